#include "support/shell_folder.h"

#include <windows.h>
#include <shlobj.h>

namespace tal {

std::wstring shell_folder(int csidl)
{
    // The shell writes at most MAX_PATH characters here.
    wchar_t path[MAX_PATH + 1] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return path;
}

std::wstring common_else_own_folder(int common, int own)
{
    std::wstring folder = shell_folder(common);
    return folder.empty() ? shell_folder(own) : folder;
}

} // namespace tal
