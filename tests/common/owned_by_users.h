#pragma once
// Hands a file or folder to the Users group, as a user who made it before the installer would
// own it. Header-only: its callers link the support library it needs.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <string>

#include "support/security.h"

namespace test {

constexpr const char* no_file_owners_under_wine =
    "Wine keeps no owner of a file (it reports the running account for every file it can read); the owner "
    "decision is tested on hand-built descriptors";

// True when `path` now reads back as owned by Users; false where the system keeps no owner.
inline bool give_to_users(const std::wstring& path)
{
    const tal::enabled_privilege restore(SE_RESTORE_NAME);
    PSID users = nullptr;
    if (!::ConvertStringSidToSidW(L"S-1-5-32-545", &users))
        return false;
    const std::unique_ptr<void, decltype(&::LocalFree)> owned(users, &::LocalFree);
    std::wstring name = path;
    ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, users, nullptr, nullptr, nullptr);
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                nullptr, &raw) != ERROR_SUCCESS)
        return false;
    const std::unique_ptr<void, decltype(&::LocalFree)> descriptor(raw, &::LocalFree);
    return ::EqualSid(owner, users) != FALSE;
}

} // namespace test
