// The pinned chain of folders: which owners are trusted (on hand-built descriptors), where a
// chain starts, and real chains under the test's own folder, with a link or a file on the way.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "sid_text.h"
#include "support/pinned_folders.h"

namespace {

// Turns wide paths and SDDL strings into text for gtest's failure messages.
const auto narrow = test::ascii;

// Detects Wine by the wine_get_version export in ntdll. Only the rename test uses it, to skip a
// check that Wine does not enforce.
bool running_under_wine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// Owns a SID parsed from SDDL text and frees it with LocalFree. Copying is deleted so that the
// free runs once. Null text leaves sid null, which the owner test passes to mean that no
// administrator is running.
struct sid_from_text {
    explicit sid_from_text(const wchar_t* text)
    {
        if (text) {
            EXPECT_TRUE(::ConvertStringSidToSidW(text, &sid)) << narrow(text);
        }
    }
    ~sid_from_text() { ::LocalFree(sid); }
    sid_from_text(const sid_from_text&) = delete;
    sid_from_text& operator=(const sid_from_text&) = delete;
    PSID sid = nullptr;
};

// One descriptor to judge. It is given as SDDL, with the SID of the running administrator (or
// null) and the expected verdict.
struct owner_case {
    const wchar_t* sddl;
    const wchar_t* running_administrator; // null: this process is no administrator
    bool trusted;
};

TEST(TrustedOwner, OnlyTheSystemAndAdministratorsOwnFoldersThatAreActedIn)
{
    // The fourth and fifth cases own the folder by this same SID, so they differ only in whether
    // the process counts as that administrator. The ...-1001 case differs only in its last part.
    const wchar_t* const admin = L"S-1-5-21-1004336348-1177238915-682003330-1000";
    const owner_case cases[] = {
        {L"O:SYG:SYD:(A;;FA;;;WD)", nullptr, true},  // SYSTEM
        {L"O:BAG:SY", nullptr, true},                // Administrators
        {L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", nullptr, true}, // TrustedInstaller
        {L"O:S-1-5-21-1004336348-1177238915-682003330-1000", admin, true}, // the running administrator
        {L"O:S-1-5-21-1004336348-1177238915-682003330-1000", nullptr, false}, // the same, not elevated
        {L"O:S-1-5-21-1004336348-1177238915-682003330-1001", admin, false},   // another account
        {L"O:BU", admin, false},                                              // Users
        {L"O:AU", admin, false},                                              // Authenticated Users
        {L"O:WD", admin, false},                                              // Everyone
        {L"O:CO", admin, false},                                              // Creator Owner
        {L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478465", admin, false}, // a service
        {L"G:BAD:(A;;FA;;;BA)", admin, false},                                // no owner at all
    };
    // Each case parses its SDDL with ASSERT, so a malformed string stops the test instead of
    // judging a null descriptor.
    for (const owner_case& c : cases) {
        PSECURITY_DESCRIPTOR raw = nullptr;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1, &raw, nullptr))
            << narrow(c.sddl);
        // The unique_ptr with a LocalFree deleter frees the descriptor at the end of each
        // iteration, even when the EXPECT below fails. The raw pointer is what gets passed on.
        const std::unique_ptr<void, decltype(&::LocalFree)> descriptor(raw, &::LocalFree);
        const sid_from_text running(c.running_administrator);
        EXPECT_EQ(tal::has_trusted_owner(raw, running.sid), c.trusted) << narrow(c.sddl);
    }
    // A null descriptor and a null owner are both judged untrusted rather than dereferenced.
    EXPECT_FALSE(tal::has_trusted_owner(nullptr, nullptr));
    EXPECT_FALSE(tal::is_trusted_owner(nullptr, nullptr));
}

TEST(PinAnchor, TheLongestSystemFolderAboveElseTheVolumesRoot)
{
    const std::vector<std::wstring> anchors = {L"C:\\ProgramData", L"C:\\Users\\Ann\\AppData\\Roaming",
                                               L"C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs",
                                               L"C:\\Windows\\", L"relative\\folder"};
    const struct {
        const wchar_t* path;
        const wchar_t* anchor;
    } cases[] = {
        {L"C:\\ProgramData\\Marrowin\\Vantrel\\a.dat", L"C:\\ProgramData"},
        {L"c:\\programdata\\Marrowin", L"C:\\ProgramData"},
        {L"C:\\ProgramData", L"C:\\ProgramData"},
        {L"C:\\ProgramDataX\\Marrowin", L"C:\\"}, // a longer name is not below it
        {L"C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Marrowin\\a.lnk",
         L"C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
        {L"C:\\Users\\Ann\\AppData\\Roaming\\Marrowin", L"C:\\Users\\Ann\\AppData\\Roaming"},
        {L"C:\\Windows\\Temp\\marrowin_{1}", L"C:\\Windows"},
        {L"C:/Windows/Temp", L"C:\\Windows"},
        {L"D:\\Apps\\Vantrel", L"D:\\"},
        {L"\\\\server\\share\\Vantrel\\a.dll", L"\\\\server\\share"},
        {L"relative\\folder\\x", L""},
        {L"\\\\?\\C:\\ProgramData\\x", L""},
        {L"\\\\.\\C:\\x", L""},
        {L"C:relative", L""},
        {L"", L""},
    };
    // The expected anchors keep the listed spelling, so "c:\programdata\Marrowin" yields
    // "C:\ProgramData". The listed "C:\Windows\" comes back without its trailing backslash.
    for (const auto& c : cases)
        EXPECT_EQ(tal::pin_anchor(c.path, anchors), c.anchor) << narrow(c.path);
}

// A scratch tree below TEMP: Anchor\A\B, and Elsewhere beside Anchor.
class PinnedFolders : public ::testing::Test {
protected:
    // The process ID in root's name keeps parallel runs apart. Every CreateDirectoryW must
    // succeed, so each test starts on a freshly made tree. Parents come before children because
    // each call makes only one level.
    void SetUp() override
    {
        wchar_t temp[MAX_PATH] = {};
        ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
        root = std::wstring(temp) + L"vantrel-pin-" + std::to_wstring(::GetCurrentProcessId());
        anchor = root + L"\\Anchor";
        for (const std::wstring& folder : {root, anchor, anchor + L"\\A", anchor + L"\\A\\B", root + L"\\Elsewhere",
                                           root + L"\\Elsewhere\\B"})
            ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << narrow(folder);
    }
    // The link goes first, then the file, then the folders from deepest to shallowest, since
    // RemoveDirectoryW removes only empty folders. Failures are ignored because each test leaves a
    // different subset behind (Linked, A\file, Moved).
    void TearDown() override
    {
        test::remove_folder_link(anchor + L"\\Linked");
        for (const std::wstring& path : {anchor + L"\\A\\file"})
            ::DeleteFileW(path.c_str());
        for (const std::wstring& folder : {anchor + L"\\A\\B", anchor + L"\\A", anchor + L"\\Moved", anchor,
                                           root + L"\\Elsewhere\\B", root + L"\\Elsewhere", root})
            ::RemoveDirectoryW(folder.c_str());
    }

    // anchor is the folder each chain in these tests is pinned from.
    std::wstring root, anchor;
};

TEST_F(PinnedFolders, APlainChainIsHeldAndAChainThroughALinkOrAFileIsNot)
{
    tal::pinned_folders pins;
    // Pinning from anchor down to A\B succeeds and names no refused folder.
    EXPECT_EQ(pins.pin(anchor + L"\\A\\B", anchor), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(pins.refused().empty());
    // Under Wine the owner read back is the running account; on Windows the folders this
    // elevated test made are the Administrators'. Either is trusted.
    pins.release();
    // Only the folder holding missing.txt is pinned, so the file itself need not exist. The
    // release before it frees the first chain.
    EXPECT_EQ(pins.pin_parent(anchor + L"\\A\\B\\missing.txt"), static_cast<DWORD>(ERROR_SUCCESS));
    pins.release();

    // Linked points at Elsewhere, which has a B, so anchor\Linked\B resolves to a real folder and
    // only the link can be the reason for refusing it.
    ASSERT_TRUE(test::make_folder_link(anchor + L"\\Linked", root + L"\\Elsewhere"))
        << "a folder link is what this test is about";
    // The same pins object serves every case. refused() names the first folder that failed, such
    // as Linked rather than Linked\B, or Missing. A folder outside its anchor is refused as a
    // whole path.
    const struct {
        const char* name;
        std::wstring folder;
        DWORD error;
        std::wstring refused;
    } cases[] = {
        {"a link on the way", anchor + L"\\Linked\\B", tal::error_folder_is_link, anchor + L"\\Linked"},
        {"the folder itself a link", anchor + L"\\Linked", tal::error_folder_is_link, anchor + L"\\Linked"},
        {"a missing folder", anchor + L"\\Missing\\B", ERROR_FILE_NOT_FOUND, anchor + L"\\Missing"},
        {"outside its anchor", root + L"\\Elsewhere\\B", ERROR_BAD_PATHNAME, root + L"\\Elsewhere\\B"},
    };
    for (const auto& c : cases) {
        const DWORD error = pins.pin(c.folder, anchor);
        // A missing folder is reported as the system reports it, path or file.
        if (c.error == ERROR_FILE_NOT_FOUND)
            EXPECT_TRUE(tal::is_missing_error(error)) << c.name << ": " << error;
        else
            EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(pins.refused(), c.refused) << c.name;
    }
    // CREATE_NEW makes sure a plain file, not a leftover folder, now sits at A\file.
    const HANDLE file = ::CreateFileW((anchor + L"\\A\\file").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::CloseHandle(file);
    // A file where a folder is expected gives ERROR_DIRECTORY. With pin_parent, the link on the
    // way is reported even though x.dat itself does not exist.
    EXPECT_EQ(pins.pin(anchor + L"\\A\\file", anchor), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_EQ(pins.pin_parent(anchor + L"\\Linked\\B\\x.dat"), tal::error_folder_is_link);
}

TEST_F(PinnedFolders, AFolderOfAFailedChainIsNotHeld)
{
    // The chain to A\B fails at B, which is a file's name here: A must be free again.
    ASSERT_TRUE(::RemoveDirectoryW((anchor + L"\\A\\B").c_str()));
    const HANDLE file = ::CreateFileW((anchor + L"\\A\\B").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::CloseHandle(file);
    tal::pinned_folders pins;
    // RemoveDirectoryW on A below succeeds only if the failed chain left nothing holding A, since
    // the rename test shows that a held folder cannot be moved.
    EXPECT_EQ(pins.pin(anchor + L"\\A\\B", anchor), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_TRUE(::DeleteFileW((anchor + L"\\A\\B").c_str()));
    EXPECT_TRUE(::RemoveDirectoryW((anchor + L"\\A").c_str()));
    // These lines restore the A\B tree that SetUp made.
    ASSERT_TRUE(::CreateDirectoryW((anchor + L"\\A").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW((anchor + L"\\A\\B").c_str(), nullptr));
}

TEST_F(PinnedFolders, AHeldFolderCannotBeRenamedOrDeleted)
{
    tal::pinned_folders pins;
    ASSERT_EQ(pins.pin(anchor + L"\\A", anchor), static_cast<DWORD>(ERROR_SUCCESS));
    // If the rename went through, A is moved back first, so the release check below and TearDown
    // still find A where they expect it.
    const BOOL moved = ::MoveFileW((anchor + L"\\A").c_str(), (anchor + L"\\Moved").c_str());
    if (moved) {
        ::MoveFileW((anchor + L"\\Moved").c_str(), (anchor + L"\\A").c_str());
        if (running_under_wine())
            GTEST_SKIP() << "Wine renames a folder that another handle holds without delete sharing; Windows refuses";
    }
    EXPECT_FALSE(moved);
    pins.release();
    // Once released, A can be renamed both ways, which shows that the earlier refusal came from
    // the pin.
    EXPECT_TRUE(::MoveFileW((anchor + L"\\A").c_str(), (anchor + L"\\Moved").c_str()));
    EXPECT_TRUE(::MoveFileW((anchor + L"\\Moved").c_str(), (anchor + L"\\A").c_str()));
}

TEST(PinnedFoldersAnchors, TheSystemsOwnFoldersAreKnown)
{
    // Smoke test of the shell's answers: the data and Windows folders are among them.
    const std::vector<std::wstring>& anchors = tal::system_anchors();
    wchar_t windows[MAX_PATH] = {};
    ASSERT_NE(::GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    // The Windows folder is among the system anchors, so a path in its Temp anchors there and not
    // at the drive root.
    EXPECT_EQ(tal::pin_anchor(std::wstring(windows) + L"\\Temp\\marrowin_{x}", anchors), windows);
    EXPECT_FALSE(anchors.empty());
}

} // namespace
