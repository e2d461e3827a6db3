#pragma once
// Acting by name below a folder that another account may change is sound only while no folder
// on the way can be swapped for a link. A pinned chain holds every folder from the system's
// own folder (or the volume's root) down to the one acted in open, sharing neither deletion
// nor renaming, once each has been seen to be a plain folder that an administrator owns.
#include <windows.h>

#include <string>
#include <vector>

#include "holders/handles.h"

namespace tal {

// ERROR_STOPPED_ON_SYMLINK, which these headers lack: a folder on the way is a link.
inline constexpr DWORD error_folder_is_link = 681;
// A folder on the way that neither an administrator nor the system owns.
inline constexpr DWORD error_untrusted_owner = ERROR_INVALID_OWNER;

// Whether the folders of `owner` may be acted in: SYSTEM, Administrators, TrustedInstaller,
// or `running_administrator` (the account of this process when it is an administrator; null
// otherwise). Any other account could have put a link in the place of what it holds.
bool is_trusted_owner(PSID owner, PSID running_administrator);
// The same decision on a descriptor's owner; false when it names none.
bool has_trusted_owner(PSECURITY_DESCRIPTOR descriptor, PSID running_administrator);

// The folder a chain to `path` starts at: the longest of `anchors` that is `path` or lies
// above it, else the volume's root ("C:\" or "\\server\share"). Empty for a path that is not
// a plain full one.
std::wstring pin_anchor(const std::wstring& path, const std::vector<std::wstring>& anchors);

// The system's folders that the product's folders lie in (data, Start menu, desktop, Program
// Files, Windows), as the system names them; asked once per process.
const std::vector<std::wstring>& system_anchors();

class pinned_folders {
public:
    pinned_folders() = default;
    pinned_folders(pinned_folders&&) noexcept = default;
    pinned_folders& operator=(pinned_folders&&) noexcept = default;

    // Holds `folder` and each folder above it up to its anchor among system_anchors() (or
    // `anchor`, followed as the system has it). ERROR_SUCCESS, or the failure with refused()
    // naming the folder: error_folder_is_link, error_untrusted_owner, ERROR_DIRECTORY for a
    // file, or the system's error (ERROR_PATH_NOT_FOUND when a folder is missing). On
    // failure nothing stays held.
    DWORD pin(const std::wstring& folder);
    DWORD pin(const std::wstring& folder, const std::wstring& anchor);
    // Adds the folder that holds `path`, so that `path` itself can be acted on by its name.
    DWORD pin_parent(const std::wstring& path);

    const std::wstring& refused() const noexcept { return refused_; }
    void release() noexcept { held_.clear(); }

private:
    DWORD fail(const std::wstring& folder, DWORD error, std::size_t keep);

    std::vector<unique_hfile> held_;
    std::wstring refused_;
};

// Whether the name `path` itself is a link (a reparse point), looked at without following it.
bool is_link_name(const std::wstring& path);

// A missing folder or file, as the pins and the calls after them report it.
inline bool is_missing_error(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

} // namespace tal
