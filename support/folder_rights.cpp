#include "support/folder_rights.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "holders/handles.h"
#include "support/path.h"
#include "support/security.h"

namespace tal {
namespace {

// What lets an account plant or swap a file in a folder, or take the folder itself over.
constexpr ACCESS_MASK changing_rights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;

// S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464, which has no well-known type.
bool is_trusted_installer(PSID sid)
{
    static const DWORD parts[] = {80, 956008885, 3418522649, 1831038044, 1853292631, 2271478464};
    const SID_IDENTIFIER_AUTHORITY* authority = ::GetSidIdentifierAuthority(sid);
    const SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (*::GetSidSubAuthorityCount(sid) != 6 || std::memcmp(authority, &nt, sizeof nt) != 0)
        return false;
    for (DWORD i = 0; i < 6; ++i) {
        if (*::GetSidSubAuthority(sid, i) != parts[i])
            return false;
    }
    return true;
}

// The creator entries stand for whoever creates an object below; on the folder itself no
// token holds them.
bool is_creator(PSID sid)
{
    return ::IsWellKnownSid(sid, WinCreatorOwnerSid) || ::IsWellKnownSid(sid, WinCreatorGroupSid);
}

bool is_owner_rights(PSID sid)
{
    return ::IsWellKnownSid(sid, WinCreatorOwnerRightsSid);
}

std::wstring sid_text(PSID sid)
{
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text))
        return {};
    const unique_hlocal owned(text);
    return text;
}

ACCESS_MASK mapped(ACCESS_MASK mask)
{
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    ::MapGenericMask(&mask, &mapping);
    return mask;
}

// The allowed and denied entries that name one SID where the mask and SID sit (the plain and
// the conditional kinds share that layout).
bool is_simple_allow(BYTE type)
{
    return type == ACCESS_ALLOWED_ACE_TYPE || type == ACCESS_ALLOWED_CALLBACK_ACE_TYPE;
}

bool is_allow(BYTE type)
{
    return type == ACCESS_ALLOWED_ACE_TYPE || type == ACCESS_ALLOWED_CALLBACK_ACE_TYPE
           || type == ACCESS_ALLOWED_OBJECT_ACE_TYPE || type == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE
           || type == ACCESS_ALLOWED_COMPOUND_ACE_TYPE;
}

// The SID of an entry of the plain or conditional allowed or denied kinds, which share the
// layout of ACCESS_ALLOWED_ACE.
PSID ace_sid(ACE_HEADER* header)
{
    return &reinterpret_cast<ACCESS_ALLOWED_ACE*>(header)->SidStart;
}

ACCESS_MASK ace_mask(ACE_HEADER* header)
{
    return reinterpret_cast<ACCESS_ALLOWED_ACE*>(header)->Mask;
}

} // namespace

bool is_trusted_account(PSID sid)
{
    return sid && ::IsValidSid(sid)
           && (::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid)
               || is_trusted_installer(sid));
}

bool others_may_change(PSECURITY_DESCRIPTOR descriptor, bool dacl_read)
{
    if (!descriptor)
        return true; // nothing read, nothing to vouch for
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted))
        owner = nullptr;
    const bool owner_trusted = is_trusted_account(owner);
    if (!dacl_read)
        return !owner_trusted;
    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl)
        return true; // no DACL: everyone may do anything

    // Entries for OWNER RIGHTS replace what the owner may always do (read and change rights).
    std::vector<ACE_HEADER*> entries;
    bool owner_rights_named = false;
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* ace = nullptr;
        if (!::GetAce(dacl, index, &ace))
            return true; // a DACL that cannot be walked cannot be vouched for
        auto* header = static_cast<ACE_HEADER*>(ace);
        if (header->AceFlags & INHERIT_ONLY_ACE)
            continue; // only for what the folder will hold
        entries.push_back(header);
        if ((is_simple_allow(header->AceType) || header->AceType == ACCESS_DENIED_ACE_TYPE)
            && is_owner_rights(ace_sid(header)))
            owner_rights_named = true;
    }
    if (!owner_trusted && !owner_rights_named)
        return true;

    // Entries are applied in order: a right denied before it is allowed stays denied, one
    // denied after is already granted. Only a denial to the same SID or to Everyone surely
    // reaches the account that an allowed entry names.
    std::map<std::wstring, ACCESS_MASK> denied;
    ACCESS_MASK denied_to_everyone = 0;
    const std::wstring owner_text = owner ? sid_text(owner) : L"";
    for (ACE_HEADER* header : entries) {
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
            const PSID sid = ace_sid(header);
            if (::IsWellKnownSid(sid, WinWorldSid))
                denied_to_everyone |= mapped(ace_mask(header));
            else
                denied[is_owner_rights(sid) ? owner_text : sid_text(sid)] |= mapped(ace_mask(header));
            continue;
        }
        if (!is_allow(header->AceType))
            continue; // a conditional denial may not apply; audit entries grant nothing
        if (!is_simple_allow(header->AceType))
            return true; // an entry whose account this does not read
        const PSID sid = ace_sid(header);
        if (is_creator(sid))
            continue;
        const bool for_owner = is_owner_rights(sid);
        if (for_owner ? owner_trusted : is_trusted_account(sid))
            continue;
        const std::wstring who = for_owner ? owner_text : sid_text(sid);
        ACCESS_MASK granted = mapped(ace_mask(header)) & ~denied_to_everyone;
        if (const auto found = denied.find(who); found != denied.end())
            granted &= ~found->second;
        if (granted & changing_rights)
            return true;
    }
    return false;
}

namespace {

// Reads one element's descriptor without following a link and judges it. The backup
// privilege lets an administrator read what a DACL hides from them.
bool element_open_to_others(const std::wstring& path)
{
    const unique_hfile object(::CreateFileW(path.c_str(), READ_CONTROL,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                            nullptr));
    if (!object)
        return true;
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (::GetSecurityInfo(object.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                          nullptr, nullptr, nullptr, nullptr, &raw)
        == ERROR_SUCCESS) {
        const unique_hlocal descriptor(raw);
        return others_may_change(descriptor.get(), true);
    }
    raw = nullptr;
    if (::GetSecurityInfo(object.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                          nullptr, &raw)
        == ERROR_SUCCESS) {
        const unique_hlocal descriptor(raw);
        return others_may_change(descriptor.get(), false);
    }
    return true;
}

} // namespace

std::wstring first_folder_open_to_others(const std::wstring& folder)
{
    std::wstring whole = folder;
    while (whole.size() > 1 && (whole.back() == L'\\' || whole.back() == L'/'))
        whole.pop_back();
    // A folder that cannot be reached (no such drive, server or share) is no more there than
    // one not yet made: the run makes it or fails. One that hides from this administrator is
    // judged.
    if (::GetFileAttributesW(whole.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
            return {};
    }
    const std::size_t root = path_root(whole).size();
    if (root == 0 || root >= whole.size())
        return whole; // no element below a root: nothing this can vouch for
    const enabled_privilege backup(SE_BACKUP_NAME);
    for (std::size_t end = whole.find_first_of(L"\\/", root);; end = whole.find_first_of(L"\\/", end + 1)) {
        const std::wstring element = whole.substr(0, end);
        if (element_open_to_others(element))
            return element;
        if (end == std::wstring::npos)
            return {};
    }
}

std::wstring deepest_existing_folder(const std::wstring& folder)
{
    const auto trim = [](std::wstring& path, std::size_t keep) {
        while (path.size() > keep && (path.back() == L'\\' || path.back() == L'/'))
            path.pop_back();
    };
    std::wstring whole = folder;
    const std::size_t root = path_root(whole).size();
    trim(whole, std::max<std::size_t>(root, 1));
    while (whole.size() > root && ::GetFileAttributesW(whole.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::size_t end = whole.find_last_of(L"\\/");
        if (end == std::wstring::npos || end < root)
            end = root; // only the root is left
        whole.resize(end);
        trim(whole, root);
    }
    return whole;
}

} // namespace tal
