// The uninstaller's private copy: a random name, a folder that must be new, and the protected
// descriptors (built and read back here: Wine keeps no DACL on files).
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "helper_process.h"
#include "private_copy.h"
#include "support/protected_folder.h"
#include "state_fixture.h"
#include "support/protected_descriptor.h"

namespace {

struct expected_entry {
    WELL_KNOWN_SID_TYPE who;
    ACCESS_MASK mask;
    BYTE flags;
};

void expect_protected(const tal::security_descriptor_block& block, const std::vector<expected_entry>& expected)
{
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(block.descriptor.get(), &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PRESENT);
    EXPECT_TRUE(control & SE_DACL_PROTECTED); // nothing inherited from the parent
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(block.descriptor.get(), &present, &dacl, &defaulted));
    ASSERT_TRUE(present);
    ASSERT_NE(dacl, nullptr); // a null DACL would let everyone in
    EXPECT_TRUE(::IsValidAcl(dacl));
    ASSERT_EQ(dacl->AceCount, expected.size());
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* raw = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &raw));
        const auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE) << i;
        EXPECT_EQ(ace->Header.AceFlags, expected[i].flags) << i; // explicit, never INHERITED_ACE
        EXPECT_EQ(ace->Mask, expected[i].mask) << i;
        BYTE sid[SECURITY_MAX_SID_SIZE] = {};
        DWORD size = sizeof sid;
        ASSERT_TRUE(::CreateWellKnownSid(expected[i].who, nullptr, sid, &size));
        EXPECT_TRUE(::EqualSid(const_cast<DWORD*>(&ace->SidStart), sid)) << i;
    }
}

constexpr BYTE folder_content = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

TEST(ProtectedDescriptor, PrivateFolderIsSystemAndAdministratorsOnly)
{
    expect_protected(tal::private_folder_descriptor(), {{WinLocalSystemSid, FILE_ALL_ACCESS, folder_content},
                                                        {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS, folder_content}});
}

TEST(ProtectedDescriptor, ProgramFolderLetsUsersReadAndRun)
{
    expect_protected(tal::program_folder_descriptor(),
                     {{WinLocalSystemSid, FILE_ALL_ACCESS, folder_content},
                      {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS, folder_content},
                      {WinBuiltinUsersSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, folder_content}});
    // Read and execute, and no right to write, append, delete or change the rights.
    const ACCESS_MASK users = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;
    EXPECT_EQ(users & (FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC
                       | WRITE_OWNER | FILE_DELETE_CHILD),
              0u);
}

TEST(ProtectedDescriptor, UninstallLogIsReadOnlyForUsers)
{
    expect_protected(tal::read_only_file_descriptor(), {{WinLocalSystemSid, FILE_ALL_ACCESS, 0},
                                                        {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS, 0},
                                                        {WinBuiltinUsersSid, FILE_GENERIC_READ, 0}});
}

TEST(PrivateCopy, RandomNamesDiffer)
{
    std::set<std::wstring> names;
    for (int i = 0; i < 64; ++i) {
        const std::wstring name = uninstaller::random_hex(16);
        ASSERT_EQ(name.size(), 32u);
        EXPECT_EQ(name.find_first_not_of(L"0123456789abcdef"), std::wstring::npos) << test::narrow(name);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 64u);
}

TEST(PrivateCopy, FolderMustBeNew)
{
    test::scratch_folder scratch;
    const std::wstring folder = scratch / L"private";
    EXPECT_EQ(tal::create_protected_folder(folder), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(::GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    // A folder someone made first is never taken over.
    EXPECT_EQ(tal::create_protected_folder(folder), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    const std::wstring planted = scratch / L"planted";
    test::write_text(planted, "a file in the way");
    EXPECT_NE(tal::create_protected_folder(planted), static_cast<DWORD>(ERROR_SUCCESS));

    DWORD error = ERROR_GEN_FAILURE;
    const std::wstring made = uninstaller::make_private_folder(scratch.path(), error);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.rfind(scratch.path() + L"\\Vantrel-Uninstall-", 0), 0u) << test::narrow(made);
    EXPECT_EQ(made.size(), scratch.path().size() + 1 + 18 + 32);
    EXPECT_TRUE(::GetFileAttributesW(made.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

// The copy is written new, then held open for reading with a share mode that lets nobody
// write, delete or rename it, and it can be started while so held.
TEST(PrivateCopy, TheHeldCopyIsTheFileWrittenAndNobodyMayChangeIt)
{
    test::scratch_folder scratch;
    std::string program;
    DWORD error = ERROR_GEN_FAILURE;
    ASSERT_TRUE(uninstaller::read_whole_file(test::test_folder() + L"vantrel_uninstall.exe", program, error));
    ASSERT_GT(program.size(), 4096u);
    const std::wstring copy = scratch / L"Uninstall.exe";
    {
        error = ERROR_GEN_FAILURE;
        const tal::unique_hfile held = uninstaller::write_held_copy(copy, program, error);
        ASSERT_TRUE(held) << error;
        EXPECT_EQ(test::read_bytes(copy), program); // others may read it

        struct attempt {
            const char* what;
            DWORD access;
        };
        for (const attempt& a : {attempt{"write", GENERIC_WRITE}, attempt{"append", FILE_APPEND_DATA},
                                 attempt{"delete or rename", DELETE}}) {
            SCOPED_TRACE(a.what);
            const HANDLE other = ::CreateFileW(copy.c_str(), a.access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                               nullptr, OPEN_EXISTING, 0, nullptr);
            EXPECT_EQ(other, INVALID_HANDLE_VALUE);
            if (other != INVALID_HANDLE_VALUE)
                ::CloseHandle(other);
        }
        EXPECT_FALSE(::DeleteFileW(copy.c_str()));
        EXPECT_FALSE(::MoveFileW(copy.c_str(), (scratch / L"Other.exe").c_str()));

        // Started while held: told to remove from a folder without a log, it only says so.
        std::wstring command = L"\"" + copy + L"\" /FromCopy \"" + (scratch / L"none") + L"\" 0 /S";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        ASSERT_TRUE(::CreateProcessW(copy.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     scratch.path().c_str(), &startup, &info))
            << ::GetLastError();
        const tal::unique_handle process(info.hProcess), thread(info.hThread);
        ASSERT_EQ(::WaitForSingleObject(process.get(), 20000), WAIT_OBJECT_0);
        DWORD code = 0;
        ASSERT_TRUE(::GetExitCodeProcess(process.get(), &code));
        EXPECT_EQ(code, 2u); // no log
    }
    // Once the handle is closed, it is an ordinary file again.
    EXPECT_TRUE(::DeleteFileW(copy.c_str()));
}

// A name that exists already is never written over, taken or removed.
TEST(PrivateCopy, AFileInTheWayIsLeftAsItIs)
{
    test::scratch_folder scratch;
    const std::wstring planted = scratch / L"Uninstall.exe";
    test::write_text(planted, "someone else's program");
    DWORD error = ERROR_SUCCESS;
    EXPECT_FALSE(uninstaller::write_held_copy(planted, "the uninstaller", error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(test::read_bytes(planted), "someone else's program");
}

// The copies' parent is the Windows folder's Temp, whatever TEMP and TMP say.
TEST(PrivateCopy, TheParentIsTheWindowsFoldersTempNeverTemp)
{
    test::scratch_folder scratch;
    wchar_t windows[MAX_PATH + 1] = {};
    ASSERT_NE(::GetWindowsDirectoryW(windows, MAX_PATH + 1), 0u);
    const wchar_t* names[] = {L"TEMP", L"TMP"};
    std::wstring saved[2];
    for (int i = 0; i < 2; ++i) {
        wchar_t value[32768] = {};
        ::GetEnvironmentVariableW(names[i], value, 32768);
        saved[i] = value;
        ASSERT_TRUE(::SetEnvironmentVariableW(names[i], scratch.path().c_str()));
    }
    const std::wstring parent = uninstaller::private_copy_parent();
    for (int i = 0; i < 2; ++i)
        ::SetEnvironmentVariableW(names[i], saved[i].empty() ? nullptr : saved[i].c_str());
    EXPECT_EQ(parent, std::wstring(windows) + L"\\Temp") << test::narrow(parent);
}

} // namespace
