// Which folders a 64-bit Windows shows a 32-bit program in place of others: decided on
// hand-made folders of a 64-bit and of a 32-bit system, then on this system's own.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/wow64_redirection.h"

namespace {

// These are the folders of a 64-bit system. The system folder is spelled "system32" on purpose,
// and the Sysnative case expects that spelling back verbatim.
const tal::wow64_folders sixty_four{L"C:\\Windows", L"C:\\Windows\\system32", L"C:\\Windows\\SysWOW64"};

// One folder and the folder it lands in. An empty result means nothing redirects it.
struct redirection_case {
    const wchar_t* folder;
    const wchar_t* lands; // empty: nothing redirects it
};

// Matching ignores case, reads '/' as '\', drops a trailing backslash and resolves "..". The
// result is spelled as in wow64_folders. Sysnative leads to the real system folder. drivers is
// redirected but its etc subfolder and spool are not, and SysWOW64 itself is left alone.
TEST(Wow64Redirection, TheSystemFolderAndItsAliasAreRedirected)
{
    const redirection_case cases[] = {
        {L"C:\\Windows\\System32\\Vantrel", L"C:\\Windows\\SysWOW64\\Vantrel"},
        {L"c:\\windows\\SYSTEM32", L"C:\\Windows\\SysWOW64"},
        {L"C:\\Windows\\System32\\", L"C:\\Windows\\SysWOW64"},
        {L"C:/Windows/System32/Marrowin/Vantrel 7", L"C:\\Windows\\SysWOW64\\Marrowin\\Vantrel 7"},
        {L"C:\\Windows\\Temp\\..\\System32\\Vantrel", L"C:\\Windows\\SysWOW64\\Vantrel"},
        {L"C:\\Windows\\System32\\drivers\\Vantrel", L"C:\\Windows\\SysWOW64\\drivers\\Vantrel"},
        {L"C:\\Windows\\Sysnative\\Vantrel", L"C:\\Windows\\system32\\Vantrel"},
        // Shared by both kinds of programs, and folders that only look alike.
        {L"C:\\Windows\\System32\\spool\\Vantrel", L""},
        {L"C:\\Windows\\System32\\drivers\\etc\\Vantrel", L""},
        {L"C:\\Windows\\System32x\\Vantrel", L""},
        {L"C:\\Windows\\SysWOW64\\Vantrel", L""},
        {L"C:\\Program Files\\Marrowin\\Vantrel 7", L""},
        {L"C:\\Program Files (x86)\\Marrowin\\Vantrel 7", L""},
        {L"D:\\Windows\\System32\\Vantrel", L""},
        {L"\\\\server\\share\\Windows\\System32", L""},
    };
    for (const redirection_case& c : cases)
        EXPECT_EQ(tal::redirected_folder(c.folder, sixty_four), c.lands) << testing::PrintToString(std::wstring(c.folder));
}

TEST(Wow64Redirection, A32BitSystemRedirectsNothing)
{
    // An empty system_wow64 marks a 32-bit system, where nothing is redirected, not even
    // Sysnative.
    const tal::wow64_folders thirty_two{L"C:\\Windows", L"C:\\Windows\\system32", L""};
    for (const wchar_t* folder : {L"C:\\Windows\\System32\\Vantrel", L"C:\\Windows\\Sysnative\\Vantrel"})
        EXPECT_EQ(tal::redirected_folder(folder, thirty_two), L"");
}

TEST(Wow64Redirection, ThisSystemsFolders)
{
    const tal::wow64_folders folders = tal::current_wow64_folders();
    wchar_t system[MAX_PATH] = {};
    ASSERT_NE(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    EXPECT_EQ(folders.system, system);
    EXPECT_FALSE(folders.windows.empty());
    BOOL wow64 = FALSE;
    ASSERT_TRUE(::IsWow64Process(::GetCurrentProcess(), &wow64));
    // Only a process running under WOW64 gets a 32-bit twin of the system folder. For any other
    // process the test expects none and stops here.
    if (!wow64) {
        EXPECT_TRUE(folders.system_wow64.empty());
        GTEST_SKIP() << "a 32-bit Windows has no 32-bit twin of its system folder";
    }
    wchar_t twin[MAX_PATH] = {};
    ASSERT_NE(::GetSystemWow64DirectoryW(twin, MAX_PATH), 0u);
    EXPECT_EQ(folders.system_wow64, twin);
    // Under WOW64, a folder below the system folder lands below the twin that the API reports.
    EXPECT_EQ(tal::redirected_folder(folders.system + L"\\Vantrel", folders), std::wstring(twin) + L"\\Vantrel");
}

} // namespace
