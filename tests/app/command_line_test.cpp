// The switches as the installer reads them.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "command_line.h"
#include "state_fixture.h"

namespace {

// One line that is parsed, together with every option the parser should make of it. An empty
// string means the option was not given, and bad holds the first switch that was refused.
struct parse_case {
    const wchar_t* line;
    bool silent;
    const wchar_t* folder;
    bool no_shortcuts;
    bool no_desktop;
    // Otherwise this is the index that LanguageOfCode gives for the code.
    int language; // -1: none
    const wchar_t* log;
    const wchar_t* bad;
    // It defaults to empty so that the rows written without a trace value still compile and expect
    // none.
    const wchar_t* trace = L"";
};

// Several rows pin down rules that no comment states. With "/S /LANG=tr /LANG=nl" the later switch
// wins, giving 5. "/SILENT", "-S" and "S" are all refused, so only the exact switch counts,
// whatever its case. "/S /LANG=it" refuses a code missing from the language table and leaves the
// language empty.
const parse_case parse_cases[] = {
    {L"", false, L"", false, false, -1, L"", L""},
    {L"/S", true, L"", false, false, -1, L"", L""},
    {L"  /s  ", true, L"", false, false, -1, L"", L""},
    {L"/S /D=C:\\Program Files\\My Vantrel", true, L"C:\\Program Files\\My Vantrel", false, false, -1, L"", L""},
    // The folder is the rest of the line, whatever it holds; trailing blanks go.
    {L"/d=C:\\A b /NODESKTOP  ", false, L"C:\\A b /NODESKTOP", false, false, -1, L"", L""},
    {L"/S /D=\"C:\\Quoted Folder\"", true, L"C:\\Quoted Folder", false, false, -1, L"", L""},
    {L"/S \"/D=C:\\Quoted Switch\"", true, L"C:\\Quoted Switch", false, false, -1, L"", L""},
    {L"/NoShortcuts /nodesktop /S", true, L"", true, true, -1, L"", L""},
    {L"/S /LANG=de", true, L"", false, false, 2, L"", L""},
    {L"/S /lang=EL", true, L"", false, false, 14, L"", L""},
    {L"/S /LANG=tr /LANG=nl", true, L"", false, false, 5, L"", L""},
    {L"/S /LOG=C:\\logs\\v.log", true, L"", false, false, -1, L"C:\\logs\\v.log", L""},
    {L"/S /LOG=\"C:\\my logs\\v.log\" /NODESKTOP", true, L"", false, true, -1, L"C:\\my logs\\v.log", L""},
    {L"/S \"/LOG=C:\\my logs\\v.log\"", true, L"", false, false, -1, L"C:\\my logs\\v.log", L""},
    // /TRACE works with the wizard too, and beside /LOG; a quoted path may hold blanks.
    {L"/TRACE=C:\\t\\v.trace", false, L"", false, false, -1, L"", L"", L"C:\\t\\v.trace"},
    {L"/S /LOG=C:\\v.log /trace=\"C:\\my traces\\v.trace\" /NODESKTOP", true, L"", false, true, -1, L"C:\\v.log", L"",
     L"C:\\my traces\\v.trace"},
    {L"/PASSIVE \"/TRACE=C:\\my traces\\v.trace\"", true, L"", false, false, -1, L"", L"", L"C:\\my traces\\v.trace"},
    {L"/S /TRACE=a.trace /D=C:\\A b", true, L"C:\\A b", false, false, -1, L"", L"", L"a.trace"},
    {L"/S /TRACE=", true, L"", false, false, -1, L"", L"/TRACE="},
    {L"/S /TRACE", true, L"", false, false, -1, L"", L"/TRACE"},
    // /D= ends the switches: a /TRACE after it is part of the folder.
    {L"/S /D=C:\\X /TRACE=t.log", true, L"C:\\X /TRACE=t.log", false, false, -1, L"", L"", L""},
    // What is not understood is kept as written, and nothing after it is read.
    {L"/S /BOGUS /NODESKTOP", true, L"", false, false, -1, L"", L"/BOGUS"},
    {L"/S /LANG=it", true, L"", false, false, -1, L"", L"/LANG=it"},
    {L"/S /LANG=", true, L"", false, false, -1, L"", L"/LANG="},
    {L"/S /LOG=", true, L"", false, false, -1, L"", L"/LOG="},
    {L"/S /D=", true, L"", false, false, -1, L"", L"/D="},
    {L"/S /D=   ", true, L"", false, false, -1, L"", L"/D=   "},
    {L"/SILENT", false, L"", false, false, -1, L"", L"/SILENT"},
    {L"-S", false, L"", false, false, -1, L"", L"-S"},
    {L"S", false, L"", false, false, -1, L"", L"S"},
};

// SCOPED_TRACE labels each failure with its command line, so a failing row can be found in the
// table.
TEST(InstallerCommandLine, EverySwitchAndWhatIsRefused)
{
    for (const parse_case& c : parse_cases) {
        SCOPED_TRACE(test::narrow(c.line));
        const InstallerOptions options = ParseInstallerCommandLine(c.line);
        EXPECT_EQ(options.silent, c.silent);
        EXPECT_EQ(options.installFolder, c.folder);
        EXPECT_EQ(options.noShortcuts, c.no_shortcuts);
        EXPECT_EQ(options.noDesktop, c.no_desktop);
        // The -1 sentinel becomes std::nullopt, so a row expecting no language fails if the parser
        // sets one.
        EXPECT_EQ(options.language, c.language < 0 ? std::nullopt : std::optional<int>(c.language));
        EXPECT_EQ(options.logFile, c.log);
        EXPECT_EQ(options.badSwitch, c.bad);
        EXPECT_EQ(options.traceFile, c.trace);
    }
}

// A separate table covers the options that only matter for unattended runs: whether the run is
// silent and whether the progress window shows.
struct unattended_case {
    const wchar_t* line;
    bool silent;
    bool progress_window;
    const wchar_t* bad;
};

// /PASSIVE is unattended like /S, with its window; with /S as well, /S wins and nothing shows.
const unattended_case unattended_cases[] = {
    {L"/PASSIVE", true, true, L""},
    {L"/passive /LOG=C:\\v.log", true, true, L""},
    {L"/S", true, false, L""},
    {L"/PASSIVE /S", true, false, L""},
    {L"/s /Passive", true, false, L""},
    {L"/PASSIVE /D=C:\\A /S", true, true, L""}, // /S here is part of the folder
    {L"/PASSIVE /BOGUS", true, true, L"/BOGUS"},
    {L"/PASSIVE=1", false, false, L"/PASSIVE=1"},
    {L"/QB", false, false, L"/QB"},
    {L"", false, false, L""},
};

// Each row checks the combination of silent and progressWindow along with the refused switch. A
// refused switch does not undo an unattended mode that was already read, as "/PASSIVE /BOGUS"
// shows.
TEST(InstallerCommandLine, PassiveIsUnattendedWithAWindowUnlessSilent)
{
    for (const unattended_case& c : unattended_cases) {
        SCOPED_TRACE(test::narrow(c.line));
        const InstallerOptions options = ParseInstallerCommandLine(c.line);
        EXPECT_EQ(options.silent, c.silent);
        EXPECT_EQ(options.progressWindow, c.progress_window);
        EXPECT_EQ(options.badSwitch, c.bad);
    }
    // Confirms the reason for that row's result: after /D= the "/S" was taken into the folder and
    // never read as a switch.
    EXPECT_EQ(ParseInstallerCommandLine(L"/PASSIVE /D=C:\\A /S").installFolder, L"C:\\A /S");
}

// The indices are not consecutive: "el" maps to 14 and "tr" maps to 7. The table has to be checked
// code by code rather than by position.
TEST(InstallerCommandLine, TheStartPagesEightLanguages)
{
    const std::pair<const wchar_t*, int> codes[] = {{L"fr", 0}, {L"en", 1}, {L"de", 2}, {L"es", 3},
                                                   {L"pt", 4}, {L"nl", 5}, {L"el", 14}, {L"tr", 7}};
    for (const auto& [code, index] : codes)
        EXPECT_EQ(LanguageOfCode(code), index) << test::narrow(code);
    // Only whole codes from the table match. An empty code, a single letter, a full language name
    // and codes outside the table all give std::nullopt.
    for (const wchar_t* other : {L"it", L"ro", L"he", L"", L"english", L"e"})
        EXPECT_EQ(LanguageOfCode(other), std::nullopt) << test::narrow(other);
}

} // namespace
