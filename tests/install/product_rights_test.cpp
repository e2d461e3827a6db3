// The rights of a new installation folder outside Program Files and of the uninstall log: which
// folders are made with them, and that a link in the log's place is refused, not followed.
// (The descriptors themselves are read back in the uninstaller's tests: Wine keeps no DACL on
// files.)
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "command_line.h"
#include "holders/handles.h"
#include "install/product_rights.h"
#include "state/journal.h"
#include "support/protected_descriptor.h"
#include "state_fixture.h"

namespace {

// ERROR_REPARSE_POINT_ENCOUNTERED.
constexpr DWORD reparse_point_encountered = 4395;

std::wstring program_files()
{
    wchar_t path[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, path);
    return path;
}

TEST(ProductRights, BelowProgramFiles)
{
    const std::vector<std::wstring> both{L"C:\\Program Files (x86)", L"C:\\Program Files"};
    struct below_case {
        const wchar_t* folder;
        bool below;
    };
    const below_case cases[] = {
        {L"C:\\Program Files\\Marrowin\\Vantrel 7", true},
        {L"c:\\program files (x86)\\Marrowin\\Vantrel 7", true},
        {L"C:\\Program Files", true},
        {L"C:\\Program Files\\", true},
        {L"C:\\Programs\\Vantrel 7", false},
        {L"C:\\Program Files2\\Vantrel 7", false},
        {L"C:\\Program Files\\..\\Vantrel 7", false},
        {L"C:\\Vantrel 7", false},
        {L"D:\\Program Files\\Vantrel 7", false},
    };
    for (const below_case& c : cases)
        EXPECT_EQ(IsBelowProgramFiles(c.folder, both), c.below) << test::narrow(c.folder);
    const std::vector<std::wstring> folders = ProgramFilesFolders();
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(folders.front(), program_files());
    EXPECT_TRUE(IsBelowProgramFiles(program_files() + L"\\Marrowin\\Vantrel 7", folders));
}

TEST(ProductRights, ProgramFilesFoldersComeFromTheSystemNotTheEnvironment)
{
    // What the user who starts the installer may set: none of it names Program Files.
    const std::wstring planted = L"C:\\Users\\Public\\Planted";
    for (const wchar_t* variable : {L"ProgramW6432", L"ProgramFiles", L"ProgramFiles(x86)"})
        ASSERT_TRUE(::SetEnvironmentVariableW(variable, planted.c_str()));
    const std::vector<std::wstring> folders = ProgramFilesFolders();
    EXPECT_FALSE(IsBelowProgramFiles(planted + L"\\Vantrel 7", folders));
    EXPECT_TRUE(IsBelowProgramFiles(program_files() + L"\\Marrowin\\Vantrel 7", folders));
    BOOL wow64 = FALSE;
    if (::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64) {
        // The native folder, from the registry's 64-bit view.
        HKEY raw = nullptr;
        ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", 0,
                                  KEY_READ | KEY_WOW64_64KEY, &raw),
                  ERROR_SUCCESS);
        const tal::unique_hkey key(raw);
        wchar_t native[MAX_PATH] = {};
        DWORD size = sizeof native;
        ASSERT_EQ(::RegQueryValueExW(key.get(), L"ProgramFilesDir", nullptr, nullptr, reinterpret_cast<BYTE*>(native),
                                     &size),
                  ERROR_SUCCESS);
        EXPECT_NE(::CompareStringOrdinal(native, -1, program_files().c_str(), -1, TRUE), CSTR_EQUAL);
        EXPECT_TRUE(IsBelowProgramFiles(std::wstring(native) + L"\\Marrowin\\Vantrel 7", folders));
    }
}

TEST(ProductRights, UninstallLogIsSecured)
{
    test::scratch_folder scratch;
    const std::wstring log = scratch / L"Uninstall.ulog";
    test::write_text(log, "log");
    ::SetFileAttributesW(log.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(SecureUninstallLog(log), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(test::read_bytes(log), "log"); // still readable by its owner here
    EXPECT_EQ(SecureUninstallLog(scratch / L"missing.ulog"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ::SetFileAttributesW(log.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(ProductRights, ALinkInTheLogsPlaceIsRefused)
{
    test::scratch_folder scratch;
    ::CreateDirectoryW((scratch / L"Target").c_str(), nullptr);
    const std::wstring link = scratch / L"Uninstall.ulog";
    if (!test::make_folder_link(link, scratch / L"Target"))
        GTEST_SKIP() << "this system makes no folder links";
    EXPECT_EQ(SecureUninstallLog(link), reparse_point_encountered);
    test::remove_folder_link(link);
}

// The DACL of a file or folder as SDDL text, as the system reports it.
std::wstring dacl_text(const std::wstring& path)
{
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                nullptr, &raw)
        != ERROR_SUCCESS)
        return L"<unreadable>";
    const tal::unique_hlocal descriptor(raw);
    LPWSTR text = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.get(), SDDL_REVISION_1,
                                                                DACL_SECURITY_INFORMATION, &text, nullptr))
        return L"<no text>";
    const tal::unique_hlocal owned(text);
    return text;
}

TEST(ProductRights, TheDescriptorOfANewInstallationFolder)
{
    // Below Program Files a folder keeps what Program Files passes on.
    EXPECT_EQ(NewInstallFolderDescriptor(program_files() + L"\\Marrowin\\Vantrel 7").descriptor, nullptr);
    const tal::security_descriptor_block outside = NewInstallFolderDescriptor(L"C:\\Vantrel 7");
    ASSERT_NE(outside.descriptor, nullptr);
    const tal::security_descriptor_block program = tal::program_folder_descriptor();
    LPWSTR made = nullptr, expected = nullptr;
    ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorW(outside.descriptor.get(), SDDL_REVISION_1,
                                                                       DACL_SECURITY_INFORMATION, &made, nullptr));
    const tal::unique_hlocal made_text(made);
    ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorW(program.descriptor.get(), SDDL_REVISION_1,
                                                                       DACL_SECURITY_INFORMATION, &expected, nullptr));
    const tal::unique_hlocal expected_text(expected);
    EXPECT_EQ(std::wstring(made), std::wstring(expected));
    EXPECT_EQ(std::wstring(made).rfind(L"D:P", 0), 0u) << test::narrow(made); // nothing inherited from above
}

// The journal makes the installation folder, and each missing folder above it, with the
// descriptor in the creating call; what lies below it and every other folder inherit. Each
// folder is compared with one the test makes itself the one way or the other: Wine keeps no
// DACL but turns the one a folder is made with into Unix mode bits, which it reports back.
class ProtectedChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        SECURITY_ATTRIBUTES attributes{};
        attributes.nLength = sizeof attributes;
        attributes.lpSecurityDescriptor = descriptor.descriptor.get();
        ASSERT_TRUE(::CreateDirectoryW((scratch / L"Made Protected").c_str(), &attributes));
        ASSERT_TRUE(::CreateDirectoryW((scratch / L"Made Protected\\Inside").c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryW((scratch / L"Made Plain").c_str(), nullptr));
        is_protected = dacl_text(scratch / L"Made Protected");
        inherits_protected = dacl_text(scratch / L"Made Protected\\Inside");
        inherits_scratch = dacl_text(scratch / L"Made Plain");
    }

    // The folder's DACL as made: "protected", "inherited" (from a protected folder or from
    // the scratch folder) or the text itself.
    std::string made(const std::wstring& path) const
    {
        const std::wstring text = dacl_text(path);
        if (text == is_protected)
            return "protected";
        if (text == inherits_protected || text == inherits_scratch)
            return "inherited";
        return test::narrow(text);
    }

    test::scratch_folder scratch;
    const tal::security_descriptor_block descriptor = tal::program_folder_descriptor();
    std::wstring is_protected, inherits_protected, inherits_scratch;
};

TEST_F(ProtectedChain, TheFolderAndTheFoldersMadeAboveItAreMadeWithTheDescriptor)
{
    if (is_protected == inherits_scratch)
        GTEST_SKIP() << "this system reports the same rights for a folder made with a descriptor as for one made "
                        "without";
    struct spelling {
        const char* what;
        std::wstring folder; // as the run was given it
    };
    const spelling spellings[] = {
        {"as the files name it", scratch / L"Above\\Vantrel 7"},
        {"another case, forward slashes, a final separator", scratch / L"ABOVE/vantrel 7/"},
    };
    for (const spelling& s : spellings) {
        SCOPED_TRACE(s.what);
        const std::wstring above = scratch / L"Above", folder = above + L"\\Vantrel 7";
        InstallJournal journal(L"Vantrel 7.05a", L"Vantrel 7");
        journal.SetProtectedFolder(s.folder, tal::program_folder_descriptor());
        journal.RecordFile(folder + L"\\Lang\\Vantrel.en.dll", 0, false);
        journal.CloseEntry(true);
        ASSERT_TRUE(journal.CreateFolders(above + L"\\Vantrel 7b"));
        ASSERT_TRUE(journal.CreateFolders(scratch / L"Data\\Marrowin"));
        EXPECT_EQ(made(above), "protected");
        EXPECT_EQ(made(folder), "protected");
        EXPECT_EQ(made(folder + L"\\Lang"), "inherited");
        EXPECT_EQ(made(above + L"\\Vantrel 7b"), "inherited"); // beside it, not on the way to it
        EXPECT_EQ(made(scratch / L"Data"), "inherited");
        EXPECT_EQ(made(scratch / L"Data\\Marrowin"), "inherited");
        // Recorded and undone as any folder the run makes.
        std::vector<std::wstring> folders;
        for (const JournalEntry& entry : journal.current_entries) {
            if (entry.kind == journal_kind::folder)
                folders.push_back(entry.path);
        }
        EXPECT_EQ(folders, (std::vector<std::wstring>{above, folder, folder + L"\\Lang", above + L"\\Vantrel 7b",
                                                      scratch / L"Data", scratch / L"Data\\Marrowin"}));
        journal.Rollback();
        EXPECT_EQ(::GetFileAttributesW(above.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(::GetFileAttributesW((scratch / L"Data").c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST_F(ProtectedChain, AFolderMadeMeanwhileWhereTheRunWasToMakeOneStopsIt)
{
    const std::wstring above = scratch / L"Above", folder = above + L"\\Vantrel 7";
    struct meanwhile {
        const char* what;
        std::wstring existing; // when the folder was chosen
        std::wstring made;     // by somebody else since
        bool taken;
    };
    const meanwhile cases[] = {
        {"the folder above, when only the scratch folder existed", scratch.path(), above, true},
        {"the folder itself, when the one above existed", above, folder, true},
        {"the folder itself, with a final separator", above + L"\\", folder, true},
        {"nothing made meanwhile", scratch.path(), L"", false},
        {"the folder existed when it was chosen", folder, folder, false},
        {"nothing asked", L"", folder, false},
    };
    for (const meanwhile& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.made.empty()) {
            ASSERT_EQ(::SHCreateDirectoryExW(nullptr, c.made.c_str(), nullptr), ERROR_SUCCESS);
        }
        InstallJournal journal(L"Vantrel 7.05a", L"Vantrel 7");
        journal.SetProtectedFolder(folder, tal::program_folder_descriptor(), c.existing);
        journal.RecordFile(folder + L"\\Vantrel.exe", 1, false);
        journal.CloseEntry(!c.taken);
        EXPECT_EQ(journal.protected_folder_taken(), c.taken);
        std::size_t folders = 0;
        for (const JournalEntry& entry : journal.current_entries)
            folders += entry.kind == journal_kind::folder;
        if (c.taken) {
            EXPECT_EQ(folders, 0u); // nothing of somebody else's is recorded as the run's
            EXPECT_EQ(::GetFileAttributesW((folder + L"\\Vantrel.exe").c_str()), INVALID_FILE_ATTRIBUTES);
        } else {
            // The run's own folders stay its own for the next file.
            journal.RecordFile(folder + L"\\Lang\\Vantrel.en.dll", 0, false);
            journal.CloseEntry(true);
            EXPECT_FALSE(journal.protected_folder_taken());
            EXPECT_EQ(::GetFileAttributesW((folder + L"\\Lang").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
                      static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
        }
        journal.Rollback();
        test::remove_tree(above);
    }
}

TEST_F(ProtectedChain, WithoutADescriptorOrForAnotherFolderEveryFolderInherits)
{
    const std::wstring folder = scratch / L"Vantrel 7";
    struct setting {
        const char* what;
        std::wstring protected_folder;
        bool with_descriptor;
    };
    const setting settings[] = {
        {"nothing set", L"", false},
        {"a folder without a descriptor (below Program Files)", folder, false},
        {"another folder whose name starts the same", scratch / L"Vantrel 7 Data", true},
        {"a folder elsewhere", scratch / L"Elsewhere\\Vantrel 7", true},
    };
    for (const setting& s : settings) {
        SCOPED_TRACE(s.what);
        InstallJournal journal(L"Vantrel 7.05a", L"Vantrel 7");
        journal.SetProtectedFolder(s.protected_folder, s.with_descriptor ? tal::program_folder_descriptor()
                                                                          : tal::security_descriptor_block{});
        journal.RecordFile(folder + L"\\Vantrel.exe", 1, false);
        journal.CloseEntry(true);
        EXPECT_EQ(made(folder), "inherited");
        journal.Rollback();
        EXPECT_EQ(::GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

} // namespace
