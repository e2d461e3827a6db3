#include "install/product_rights.h"

#include <shlobj.h>

#include <optional>

#include "holders/handles.h"
#include "state/uninstall_scope.h"
#include "support/pinned_folders.h"
#include "support/protected_descriptor.h"
#include "support/registry.h"
#include "support/shell_folder.h"

namespace {

// ERROR_REPARSE_POINT_ENCOUNTERED, which these headers lack.
constexpr DWORD error_reparse_point_encountered = 4395;

// A known folder's path; before Vista, which has no such call, the shell folder of the same
// meaning. Empty when neither answers.
std::wstring known_folder(const KNOWNFOLDERID& id)
{
    using get_known_folder_path = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
    const HMODULE shell32 = ::GetModuleHandleW(L"shell32.dll");
    const auto get = shell32 ? reinterpret_cast<get_known_folder_path>(
                                   reinterpret_cast<void*>(::GetProcAddress(shell32, "SHGetKnownFolderPath")))
                             : nullptr;
    if (!get)
        return tal::shell_folder(IsEqualGUID(id, FOLDERID_ProgramFilesX86) ? CSIDL_PROGRAM_FILESX86 : CSIDL_PROGRAM_FILES);
    PWSTR path = nullptr;
    const HRESULT result = get(id, 0, nullptr, &path);
    std::wstring folder = SUCCEEDED(result) && path ? path : L"";
    ::CoTaskMemFree(path);
    return folder;
}

// Sets a protected DACL on the file or folder itself, never on what a link points to.
DWORD set_rights(const std::wstring& path, const tal::security_descriptor_block& descriptor)
{
    // The folders above stay as they are seen until the rights are set.
    tal::pinned_folders pins;
    if (const DWORD pinned = pins.pin_parent(path); pinned != ERROR_SUCCESS)
        return pinned;
    // Asked by path too: Wine shows a link only there, not on the opened handle.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return error_reparse_point_encountered;
    const tal::unique_hfile object(::CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING,
                                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!object)
        return ::GetLastError();
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(object.get(), &information))
        return ::GetLastError();
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return error_reparse_point_encountered;
    return tal::set_protected_dacl(object.get(), descriptor);
}

template <class Make>
DWORD set_rights_made_by(const std::wstring& path, Make make)
{
    try {
        return set_rights(path, make());
    } catch (long error) {
        // The descriptor's builders throw the HRESULT of a Win32 error.
        const auto code = static_cast<DWORD>(error);
        return (code & 0xFFFF0000u) == 0x80070000u ? code & 0xFFFFu : code;
    }
}

} // namespace

std::vector<std::wstring> ProgramFilesFolders()
{
    // From the known folders and the machine's own key, never from the environment, which the
    // user who started the installer sets.
    std::vector<std::wstring> folders;
    for (const KNOWNFOLDERID* id : {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86}) {
        std::wstring folder = known_folder(*id);
        if (!folder.empty())
            folders.push_back(std::move(folder));
    }
    // A 32-bit program is shown the 32-bit folder; the registry's 64-bit view names the native
    // one, on a 32-bit system the same folder again.
    if (const tal::unique_hkey key = tal::open_key(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion",
                                                   KEY_QUERY_VALUE | KEY_WOW64_64KEY)) {
        if (std::optional<std::wstring> native = tal::read_string(key.get(), nullptr, L"ProgramFilesDir"))
            folders.push_back(std::move(*native));
    }
    return folders;
}

bool IsBelowProgramFiles(const std::wstring& folder, const std::vector<std::wstring>& program_folders)
{
    for (const std::wstring& program_files : program_folders) {
        if (state::decide_scope(folder, {{program_files, program_files, L""}}).verdict == state::scope_verdict::inside)
            return true;
    }
    return false;
}

tal::security_descriptor_block NewInstallFolderDescriptor(const std::wstring& folder)
{
    if (IsBelowProgramFiles(folder, ProgramFilesFolders()))
        return {};
    return tal::program_folder_descriptor();
}

DWORD SecureUninstallLog(const std::wstring& path)
{
    return set_rights_made_by(path, tal::read_only_file_descriptor);
}
