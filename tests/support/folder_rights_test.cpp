// Whether others than the administrators may change an existing folder: the decision on
// hand-built descriptors (Wine keeps no DACL on files and makes up one from the Unix mode),
// then the reading of a real folder and its parents.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>

#include "holders/handles.h"
#include "sid_text.h"
#include "support/folder_rights.h"

namespace {

const auto narrow = test::ascii;

// TrustedInstaller, OWNER RIGHTS and a plain user account, which SDDL has no letters for.
#define TI L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
#define OW L"S-1-3-4"
#define USER L"S-1-5-21-1004336348-1177238915-682003330-1001"
// The rights that let an account plant, swap or take over, as masks.
#define ADD_FILE L"0x2"
#define ADD_SUBDIRECTORY L"0x4"
#define DELETE_CHILD L"0x40"
#define DELETE_RIGHT L"0x10000"
#define WRITE_DAC_RIGHT L"0x40000"
#define WRITE_OWNER_RIGHT L"0x80000"
// Read and execute, what Program Files gives Users.
#define READ_EXECUTE L"0x1200a9"
// The administrators-only part every case starts from.
#define ADMINS L"(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"

struct rights_case {
    const char* what;
    const wchar_t* sddl;
    bool dacl_read;
    bool others_may_change;
};

const rights_case cases[] = {
    // Folders only administrators may change.
    {"a new installation folder's rights", L"O:BAD:P" ADMINS L"(A;OICI;" READ_EXECUTE L";;;BU)", true, false},
    {"owned by SYSTEM", L"O:SYD:P" ADMINS, true, false},
    {"owned by TrustedInstaller, which has full control", L"O:" TI L"D:P(A;;FA;;;" TI L")" ADMINS, true, false},
    {"Program Files itself",
     L"O:" TI L"D:P(A;;FA;;;" TI L")(A;CIIO;GA;;;" TI L")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)"
     L"(A;OICIIO;GA;;;BA)(A;;" READ_EXECUTE L";;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)"
     L"(A;;" READ_EXECUTE L";;;S-1-15-2-1)(A;OICIIO;GXGR;;;S-1-15-2-1)",
     true, false},
    {"Users may read and run, generically", L"O:BAD:" ADMINS L"(A;;GRGX;;;BU)", true, false},
    {"Users may change attributes and extended attributes only", L"O:BAD:" ADMINS L"(A;;0x110;;;BU)", true, false},
    {"write for Users only on what the folder will hold", L"O:BAD:" ADMINS L"(A;OICIIO;FA;;;BU)", true, false},
    {"CREATOR OWNER full control on the folder itself names nobody", L"O:BAD:" ADMINS L"(A;;FA;;;CO)", true,
     false},
    {"OWNER RIGHTS of an administrator owner", L"O:BAD:" ADMINS L"(A;;FA;;;" OW L")", true, false},
    {"a user owner whose OWNER RIGHTS only read", L"O:" USER L"D:" ADMINS L"(A;;" READ_EXECUTE L";;;" OW L")",
     true, false},
    {"an empty DACL: nobody but an administrator owner", L"O:BAD:", true, false},
    {"write denied to Users before it is allowed",
     L"O:BAD:(D;;0xd0046;;;BU)" ADMINS L"(A;;FA;;;BU)", true, false},
    {"write denied to Everyone before Users are allowed it",
     L"O:BAD:(D;;0xd0046;;;WD)" ADMINS L"(A;;0x1301bf;;;BU)", true, false},
    {"generic write, then the other rights, denied to Users before full control",
     L"O:BAD:(D;;GW;;;BU)(D;;0xd0040;;;BU)" ADMINS L"(A;;FA;;;BU)", true, false},

    // Folders others may change, one right at a time.
    {"Users may add a file", L"O:BAD:" ADMINS L"(A;;" ADD_FILE L";;;BU)", true, true},
    {"Authenticated Users may add a folder, as on a drive's root",
     L"O:" TI L"D:" ADMINS L"(A;OICI;" READ_EXECUTE L";;;BU)(A;;" ADD_SUBDIRECTORY L";;;AU)"
     L"(A;OICIIO;SDGXGWGR;;;AU)",
     true, true},
    {"Users may delete what it holds", L"O:BAD:" ADMINS L"(A;;" DELETE_CHILD L";;;BU)", true, true},
    {"Users may delete or rename it", L"O:BAD:" ADMINS L"(A;;" DELETE_RIGHT L";;;BU)", true, true},
    {"Users may change its rights", L"O:BAD:" ADMINS L"(A;;" WRITE_DAC_RIGHT L";;;BU)", true, true},
    {"Users may take it over", L"O:BAD:" ADMINS L"(A;;" WRITE_OWNER_RIGHT L";;;BU)", true, true},
    {"inherited modify for Authenticated Users, as below a drive's root",
     L"O:BAD:AI" ADMINS L"(A;OICIID;0x1301bf;;;AU)", true, true},
    {"Everyone generic write", L"O:BAD:" ADMINS L"(A;;GW;;;WD)", true, true},
    {"Users generic all", L"O:BAD:" ADMINS L"(A;;GA;;;BU)", true, true},
    {"a user account with full control", L"O:BAD:" ADMINS L"(A;OICI;FA;;;" USER L")", true, true},
    {"a descriptor without DACL lets everyone", L"O:BA", true, true},
    {"owned by a user, who may always change the rights", L"O:" USER L"D:P" ADMINS, true, true},
    {"an empty DACL owned by a user", L"O:" USER L"D:", true, true},
    {"a user owner whose OWNER RIGHTS allow full control", L"O:" USER L"D:" ADMINS L"(A;;FA;;;" OW L")", true,
     true},
    {"write denied to Users after it was allowed", L"O:BAD:" ADMINS L"(A;;FA;;;BU)(D;;0xd0046;;;BU)", true, true},
    {"write denied to Users, allowed to Authenticated Users",
     L"O:BAD:(D;;0xd0046;;;BU)" ADMINS L"(A;;0x1301bf;;;AU)", true, true},
    {"only adding a file denied before full control", L"O:BAD:(D;;" ADD_FILE L";;;BU)" ADMINS L"(A;;FA;;;BU)", true,
     true},

    // The DACL could not be read: the owner decides.
    {"unreadable DACL, administrator owner", L"O:BA", false, false},
    {"unreadable DACL, SYSTEM owner", L"O:SY", false, false},
    {"unreadable DACL, TrustedInstaller owner", L"O:" TI, false, false},
    {"unreadable DACL, user owner", L"O:" USER, false, true},
    {"unreadable DACL, Users owner", L"O:BU", false, true},
    {"unreadable DACL and no owner", L"D:P" ADMINS, false, true},
};

TEST(FolderRights, TheDecisionOnHandBuiltDescriptors)
{
    for (const rights_case& c : cases) {
        SCOPED_TRACE(c.what);
        PSECURITY_DESCRIPTOR raw = nullptr;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1, &raw, nullptr))
            << narrow(c.sddl) << " error " << ::GetLastError();
        const tal::unique_hlocal descriptor(raw);
        EXPECT_EQ(tal::others_may_change(descriptor.get(), c.dacl_read), c.others_may_change) << narrow(c.sddl);
    }
}

TEST(FolderRights, ANullDaclOrNoDescriptorCannotBeVouchedFor)
{
    // A null DACL lets everyone do anything, whoever the owner.
    SECURITY_DESCRIPTOR descriptor{};
    ASSERT_TRUE(::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    BYTE administrators[SECURITY_MAX_SID_SIZE] = {};
    DWORD size = sizeof administrators;
    ASSERT_TRUE(::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
    ASSERT_TRUE(::SetSecurityDescriptorOwner(&descriptor, administrators, FALSE));
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
    EXPECT_TRUE(tal::others_may_change(&descriptor, true));
    EXPECT_FALSE(tal::others_may_change(&descriptor, false)); // only the owner, an administrator
    EXPECT_TRUE(tal::others_may_change(nullptr, true));
    EXPECT_TRUE(tal::others_may_change(nullptr, false));
}

// A folder of the test's own directly below the drive, so that it is the first element
// judged, made with the given rights.
class FolderBelowTheDrive : public ::testing::Test {
protected:
    void TearDown() override
    {
        ::RemoveDirectoryW((folder + L"\\Inner").c_str());
        ::RemoveDirectoryW(folder.c_str());
    }

    const std::wstring folder = L"C:\\Vantrel Folder Rights Test";
};

TEST_F(FolderBelowTheDrive, AFolderNotYetMadeOrOutOfReachIsLeftToTheRun)
{
    ::RemoveDirectoryW(folder.c_str());
    EXPECT_EQ(tal::first_folder_open_to_others(folder), L"");
    EXPECT_EQ(tal::first_folder_open_to_others(folder + L"\\Deeper\\Vantrel 7"), L"");
    EXPECT_EQ(tal::first_folder_open_to_others(L"\\\\no-such-server\\share\\Vantrel"), L"");
}

TEST_F(FolderBelowTheDrive, EveryoneMayWriteSoTheFolderItselfIsNamed)
{
    PSECURITY_DESCRIPTOR raw = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1, &raw,
                                                                       nullptr));
    const tal::unique_hlocal descriptor(raw);
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor.get();
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), &attributes));
    ASSERT_TRUE(::CreateDirectoryW((folder + L"\\Inner").c_str(), nullptr));
    // The drive's root, which lets users make folders, is not judged; the folder is, and it
    // is named for the folder below it too, with the separator given or not.
    EXPECT_EQ(tal::first_folder_open_to_others(folder), folder);
    EXPECT_EQ(tal::first_folder_open_to_others(folder + L"\\"), folder);
    EXPECT_EQ(tal::first_folder_open_to_others(folder + L"\\Inner"), folder);
    // Below a folder that exists, one that does not is still the run's to make.
    EXPECT_EQ(tal::first_folder_open_to_others(folder + L"\\Missing"), L"");
}

TEST_F(FolderBelowTheDrive, AnAdministratorsOnlyFolderIsAccepted)
{
    PSECURITY_DESCRIPTOR raw = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", SDDL_REVISION_1, &raw, nullptr));
    const tal::unique_hlocal descriptor(raw);
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor.get();
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), &attributes));
    // Read back as the decision sees it: Wine makes up the owner (the Unix user's account) and
    // a DACL from the Unix mode, so no folder it shows is the administrators' alone.
    PSECURITY_DESCRIPTOR read = nullptr;
    ASSERT_EQ(::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT,
                                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                      nullptr, nullptr, &read),
              static_cast<DWORD>(ERROR_SUCCESS));
    const tal::unique_hlocal read_back(read);
    if (tal::others_may_change(read_back.get()))
        GTEST_SKIP() << "this system does not keep the owner and DACL a folder is made with (Wine 8 reports the "
                        "Unix user's account as the owner of every file, with full control)";
    EXPECT_EQ(tal::first_folder_open_to_others(folder), L"");
}

TEST_F(FolderBelowTheDrive, TheDeepestFolderThatExists)
{
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const std::pair<std::wstring, std::wstring> cases[] = {
        {folder, folder},
        {folder + L"\\", folder},
        {folder + L"\\Missing", folder},
        {folder + L"\\Missing\\Deeper\\", folder},
        {folder + L"/Missing/Deeper", folder},
        {L"C:\\Vantrel Never Made\\Vantrel 7", L"C:\\"},
        {L"C:\\", L"C:\\"},
    };
    for (const auto& [asked, deepest] : cases)
        EXPECT_EQ(tal::deepest_existing_folder(asked), deepest) << narrow(asked);
}

} // namespace
