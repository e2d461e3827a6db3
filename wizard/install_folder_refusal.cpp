#include "wizard/install_folder_refusal.h"

#include "app/localized_strings.h"
#include "app/message_keys.h"
#include "support/path.h"
#include "support/wow64_redirection.h"
#include "wizard/installation_paths.h"

std::wstring InstallFolderRefusal(const std::wstring& folder)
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
    return {};
}
