#include "install/install_folder_refusal.h"

#include <windows.h>

#include "app/localized_strings.h"
#include "app/message_keys.h"
#include "install/product_rights.h"
#include "support/folder_rights.h"
#include "support/path.h"
#include "support/wow64_redirection.h"
#include "install/installation_paths.h"

namespace {

bool same_folder(std::wstring a, std::wstring b)
{
    for (std::wstring* path : {&a, &b}) {
        while (path->size() > 1 && (path->back() == L'\\' || path->back() == L'/'))
            path->pop_back();
    }
    return !a.empty() && ::lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

} // namespace

std::wstring InstallFolderRefusal(const std::wstring& folder, const std::wstring& previous_folder)
{
    if (!tal::is_full_folder_path(folder))
        return LoadLocalizedString(MSG_FOLDER_NOT_FULL_PATH);
    const std::vector<std::wstring>& below = InstallerPathsBelowInstallFolder();
    if (!FitsBelow(folder, below))
        return FormatLocalizedMessage(MSG_FOLDER_TOO_LONG, {std::to_wstring(LongestFolderFor(below))});
    // On a 64-bit Windows the files would silently land somewhere else than the folder named,
    // and the uninstall log would name the one they are not in.
    const std::wstring redirected = tal::redirected_folder(folder, tal::current_wow64_folders());
    if (!redirected.empty())
        return FormatLocalizedMessage(MSG_FOLDER_REDIRECTED, {redirected});
    // A folder that exists already belongs to whoever made it: one who may write there could
    // swap the program between its copy and its elevated start. Only administrators make
    // folders below Program Files, and an update keeps the folder its installation made.
    if (!same_folder(folder, previous_folder) && !IsBelowProgramFiles(folder, ProgramFilesFolders())) {
        const std::wstring open = tal::first_folder_open_to_others(folder);
        if (!open.empty())
            return FormatLocalizedMessage(MSG_FOLDER_OPEN_TO_OTHERS, {open});
    }
    return {};
}
