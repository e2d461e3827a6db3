#include "support/pinned_folders.h"

#include <aclapi.h>
#include <shlobj.h>

#include "holders/handles.h"
#include "support/folder_rights.h"
#include "support/security.h"
#include "support/shell_folder.h"

namespace tal {
namespace {

// Names compared as the file system compares them: each character's simple upper case.
std::wstring folded(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c == L'/')
            c = L'\\';
    }
    if (!text.empty())
        ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Drops trailing separators, except the one of a drive's root.
std::wstring trimmed(std::wstring path)
{
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')
           && !(path.size() == 3 && path[1] == L':'))
        path.pop_back();
    return path;
}

// The length of the volume's root of a plain full path ("C:\" or "\\server\share"); 0 for
// anything else, "\\?\" and "\\.\" included.
std::size_t root_length(const std::wstring& path)
{
    const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'))
        && path[1] == L':' && separator(path[2]))
        return 3;
    if (path.size() < 3 || !separator(path[0]) || !separator(path[1]) || path[2] == L'?' || path[2] == L'.')
        return 0;
    const std::size_t server_end = path.find_first_of(L"\\/", 2);
    if (server_end == std::wstring::npos || server_end == 2)
        return 0;
    const std::size_t share_end = path.find_first_of(L"\\/", server_end + 1);
    if (share_end == server_end + 1)
        return 0;
    return share_end == std::wstring::npos ? path.size() : share_end;
}

// `path` is `folder` or lies below it.
bool at_or_below(const std::wstring& path, const std::wstring& folder)
{
    const std::wstring p = folded(trimmed(path)), f = folded(trimmed(folder));
    if (f.empty() || p.compare(0, f.size(), f) != 0)
        return false;
    return p.size() == f.size() || f.back() == L'\\' || p[f.size()] == L'\\';
}

PSID running_administrator()
{
    // Wine, and a Windows whose policy gives an administrator's objects to the account that
    // makes them, leave this process's own folders owned by its account.
    static const sid_holder account = []() -> sid_holder {
        try {
            return is_user_admin() ? well_known_sid(sid_kind::token_user) : sid_holder();
        } catch (long) {
            return {};
        }
    }();
    return account.get();
}

} // namespace

bool is_trusted_owner(PSID owner, PSID running_administrator)
{
    if (!owner || !::IsValidSid(owner))
        return false;
    return is_trusted_account(owner)
           || (running_administrator && ::IsValidSid(running_administrator) && ::EqualSid(owner, running_administrator));
}

bool has_trusted_owner(PSECURITY_DESCRIPTOR descriptor, PSID running_administrator)
{
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!descriptor || !::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted))
        return false;
    return is_trusted_owner(owner, running_administrator);
}

std::wstring pin_anchor(const std::wstring& path, const std::vector<std::wstring>& anchors)
{
    const std::size_t root = root_length(path);
    if (root == 0)
        return {};
    std::wstring best;
    for (const std::wstring& anchor : anchors) {
        if (root_length(anchor) != 0 && at_or_below(path, anchor) && trimmed(anchor).size() > best.size())
            best = trimmed(anchor);
    }
    return best.empty() ? trimmed(path.substr(0, root)) : best;
}

const std::vector<std::wstring>& system_anchors()
{
    static const std::vector<std::wstring> anchors = [] {
        std::vector<std::wstring> folders;
        for (const int csidl : {CSIDL_COMMON_APPDATA, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_PROGRAMS,
                                CSIDL_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY,
                                CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_WINDOWS}) {
            std::wstring folder = shell_folder(csidl);
            if (!folder.empty())
                folders.push_back(std::move(folder));
        }
        return folders;
    }();
    return anchors;
}

bool is_link_name(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

DWORD pinned_folders::fail(const std::wstring& folder, DWORD error, std::size_t keep)
{
    held_.resize(keep);
    refused_ = folder;
    return error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error;
}

DWORD pinned_folders::pin(const std::wstring& folder)
{
    return pin(folder, pin_anchor(folder, system_anchors()));
}

DWORD pinned_folders::pin(const std::wstring& given, const std::wstring& given_anchor)
{
    const std::size_t keep = held_.size();
    refused_.clear();
    const std::wstring folder = trimmed(given), anchor = trimmed(given_anchor);
    if (anchor.empty() || root_length(folder) == 0 || !at_or_below(folder, anchor))
        return fail(folder, ERROR_BAD_PATHNAME, keep);
    // The anchor is taken as the system has it, links followed: systems redirect those on
    // purpose. A volume's root cannot be swapped and is not held.
    if (root_length(anchor) != anchor.size() && !(anchor.size() == 3 && anchor[1] == L':')) {
        unique_hfile held(::CreateFileW(anchor.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!held)
            return fail(anchor, ::GetLastError(), keep);
        held_.push_back(std::move(held));
    }
    for (std::size_t at = anchor.size(); at < folder.size();) {
        const std::size_t next = folder.find_first_of(L"\\/", at + 1);
        at = next == std::wstring::npos ? folder.size() : next;
        const std::wstring element = folder.substr(0, at);
        if (element.back() == L'\\' || element.back() == L'/')
            continue; // a doubled separator
        // Held first, so that what is checked below is what stays in place: without delete
        // sharing nobody can rename or delete it, nor put a link under its name.
        unique_hfile held(::CreateFileW(element.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!held)
            return fail(element, ::GetLastError(), keep);
        BY_HANDLE_FILE_INFORMATION information{};
        if (!::GetFileInformationByHandle(held.get(), &information))
            return fail(element, ::GetLastError(), keep);
        // Asked by name too: Wine opens what a Unix link points to and shows the link only there.
        if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || is_link_name(element))
            return fail(element, error_folder_is_link, keep);
        if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return fail(element, ERROR_DIRECTORY, keep);
        PSID owner = nullptr;
        PSECURITY_DESCRIPTOR raw = nullptr;
        const DWORD read = ::GetSecurityInfo(held.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                             nullptr, nullptr, &raw);
        if (read != ERROR_SUCCESS)
            return fail(element, read, keep);
        const unique_hlocal descriptor(raw);
        if (!is_trusted_owner(owner, running_administrator()))
            return fail(element, error_untrusted_owner, keep);
        held_.push_back(std::move(held));
    }
    return ERROR_SUCCESS;
}

DWORD pinned_folders::pin_parent(const std::wstring& path)
{
    const std::wstring whole = trimmed(path);
    const std::size_t root = root_length(whole);
    const std::size_t slash = whole.find_last_of(L"\\/");
    if (root == 0 || slash == std::wstring::npos || slash + 1 < root) {
        refused_ = path;
        return ERROR_BAD_PATHNAME;
    }
    // The parent of a name right below a drive's root is the root itself ("C:\").
    const std::wstring parent = slash + 1 == root ? whole.substr(0, root) : whole.substr(0, slash);
    return pin(parent);
}

} // namespace tal
