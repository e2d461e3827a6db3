// The start-up checks of static initialisation: their order, and the switches they read
// from the process's own command line before the application object exists.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/startup_checks.h"
#include "app/unattended_switches.h"
#include "holders/handles.h"
#include "support/counted_semaphore.h"

namespace {

// Built at the default priority, like the application object: both checks and the
// registration have run by then.
struct observed_at_start {
    bool version_ok = windows_version_ok;
    bool registered = tal::running_instance_registered();
};
const observed_at_start at_start;

TEST(StartupChecks, RunBeforeTheProgramsOwnObjects)
{
    EXPECT_TRUE(at_start.version_ok);
    EXPECT_TRUE(at_start.registered);
}

// The first initialiser has left this program's folder out of the DLL search: a library that
// lies beside the program is not found by its name, although it loads from there when asked.
TEST(StartupChecks, DllsByNameComeFromTheSystemFolderOnly)
{
    const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
    if (!::GetProcAddress(kernel32, "SetDefaultDllDirectories"))
        GTEST_SKIP() << "this system cannot restrict the search";
    // A resource-only module of the tests, in the folder of this program. By name first: a
    // module already loaded would be found by its name wherever it came from.
    const wchar_t* const beside = L"version_release.dll";
    ::SetLastError(ERROR_SUCCESS);
    const tal::unique_hmodule by_name(::LoadLibraryW(beside));
    const DWORD error = ::GetLastError();
    const tal::unique_hmodule from_program_folder(
        ::LoadLibraryExW(beside, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR));
    ASSERT_TRUE(from_program_folder) << ::GetLastError();
    EXPECT_FALSE(by_name) << "found beside the program by its name alone";
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    const tal::unique_hmodule system_version(::LoadLibraryW(L"version.dll"));
    ASSERT_TRUE(system_version);
    wchar_t system[MAX_PATH];
    ASSERT_NE(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    wchar_t loaded[MAX_PATH];
    ASSERT_NE(::GetModuleFileNameW(system_version.get(), loaded, MAX_PATH), 0u);
    EXPECT_EQ(::CompareStringOrdinal(loaded, static_cast<int>(wcslen(system)), system, -1, TRUE), CSTR_EQUAL);
}

struct switches_case {
    const wchar_t* line;
    bool unattended;
    const wchar_t* log;
    const wchar_t* trace = L"";
};

TEST(UnattendedSwitches, ReadAsTheParserSplitsTheLine)
{
    const std::vector<switches_case> cases{
        {L"", false, L""},
        {L"/S", true, L""},
        {L"  /s\t/LOG=C:\\logs\\v.log", true, L"C:\\logs\\v.log"},
        {L"/S \"/LOG=C:\\my logs\\v.log\" /NODESKTOP", true, L"C:\\my logs\\v.log"},
        {L"/S /LOG=\"C:\\my logs\\v.log\"", true, L"C:\\my logs\\v.log"},
        {L"/LANG=de /NOSHORTCUTS", false, L""},
        {L"/passive /LOG=p.log", true, L"p.log"},
        {L"/S /LOG=first.log /LOG=second.log", true, L"second.log"},
        {L"/S /LOG=", true, L""},
        // The folder is the rest of the line: what it holds is no switch.
        {L"/D=C:\\Apps\\ /S /LOG=x.log", false, L""},
        {L"/S /D=C:\\A /LOG=x.log", true, L""},
        {L"\"/S\"", true, L""},
        {L"/SILENT -S S /S2", false, L""},
        // /TRACE is read with or without /S, quoted like /LOG.
        {L"/TRACE=C:\\t.trace", false, L"", L"C:\\t.trace"},
        {L"/S \"/TRACE=C:\\my traces\\t.trace\" /LOG=v.log", true, L"v.log", L"C:\\my traces\\t.trace"},
        {L"/S /TRACE=", true, L"", L""},
        {L"/S /D=C:\\A /TRACE=x.trace", true, L"", L""},
    };
    for (const switches_case& c : cases) {
        SCOPED_TRACE(std::string(c.line, c.line + wcslen(c.line)));
        const UnattendedSwitches read = ReadUnattendedSwitches(c.line);
        EXPECT_EQ(read.unattended, c.unattended);
        EXPECT_EQ(read.logFile, c.log);
        EXPECT_EQ(read.traceFile, c.trace);
        // Where the parser reads the whole line, both agree.
        const InstallerOptions options = ParseInstallerCommandLine(c.line);
        if (options.badSwitch.empty()) {
            EXPECT_EQ(read.unattended, options.silent);
            EXPECT_EQ(read.logFile, options.logFile);
            EXPECT_EQ(read.traceFile, options.traceFile);
        }
    }
}

TEST(UnattendedSwitches, ASwitchThatIsNotUnderstoodDoesNotHideALaterSilent)
{
    const UnattendedSwitches read = ReadUnattendedSwitches(L"/QUIET /S \"/LOG=C:\\my logs\\v.log\"");
    EXPECT_TRUE(read.unattended);
    EXPECT_EQ(read.logFile, L"C:\\my logs\\v.log");
    // The parser stops at the switch it does not know.
    EXPECT_EQ(ParseInstallerCommandLine(L"/QUIET /S").badSwitch, L"/QUIET");
}

TEST(UnattendedSwitches, ArgumentsAfterTheProgramsName)
{
    const std::vector<std::pair<const wchar_t*, const wchar_t*>> cases{
        {L"\"C:\\Program Files\\Setup.exe\" /S /LOG=a.log", L"/S /LOG=a.log"},
        {L"C:\\Setup.exe /S", L"/S"},
        {L"Setup.exe", L""},
        {L"\"C:\\a b\\Setup.exe\"", L""},
        {L"\"C:\\a b\\Setup.exe\"/S", L"/S"},
        {L"Setup.exe  \t /D=C:\\A  b", L"/D=C:\\A  b"},
        {L"", L""},
    };
    for (const auto& [line, arguments] : cases)
        EXPECT_EQ(ArgumentsOf(line), arguments);
    EXPECT_EQ(ArgumentsOf(nullptr), L"");
}

} // namespace
