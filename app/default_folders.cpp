/*
 * Works out the folders the installer proposes for the program and for its Start menu shortcuts.
 * The install folder comes from the shell's Program Files folder, else the registry's
 * ProgramFilesDir value, else a "Program Files" folder at the root of the Windows folder, and the
 * publisher and the product key name are appended to whichever base is chosen.
 * DefaultInstallFolder gathers those three sources and hands them to default_install_folder, which
 * only picks among them.
 */
#include "app/default_folders.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "app/product.h"
#include "support/path.h"
#include "support/registry.h"
#include "support/shell_folder.h"
#include "support/system_info.h"

namespace {

// `base` with "Marrowin" and the product key name appended.
std::wstring product_folder(const std::wstring& base, const std::wstring& key_name)
{
    return tal::append_path(tal::append_path(base, product_publisher), key_name);
}

// Program Files, if the shell has it.
std::optional<std::wstring> program_files_folder()
{
    std::wstring folder = tal::shell_folder(CSIDL_PROGRAM_FILES);
    // An empty answer means the shell gave no folder, and the registry value is tried next.
    if (folder.empty())
        return std::nullopt;
    return folder;
}

} // namespace

std::wstring default_install_folder(const std::optional<std::wstring>& program_files,
                                    const std::optional<std::wstring>& registry_value,
                                    const std::wstring& windows_folder, const std::wstring& key_name)
{
    if (program_files)
        return product_folder(*program_files, key_name);
    if (registry_value)
        return product_folder(*registry_value, key_name);
    return product_folder(tal::append_path(tal::path_root(windows_folder), L"Program Files"), key_name);
}

std::wstring DefaultInstallFolder()
{
    const std::optional<std::wstring> registry_value =
        tal::read_string(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", L"ProgramFilesDir");
    wchar_t windows[261] = {};
    tal::system_windows_directory(windows);
    return default_install_folder(program_files_folder(), registry_value, windows, GetProductKeyName());
}

std::wstring DefaultStartMenuFolder()
{
    // The all-users Programs folder of the Start menu is the first choice; the current user's own
    // is the other.
    return product_folder(tal::common_else_own_folder(CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS), GetProductKeyName());
}
