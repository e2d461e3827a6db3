// The installer started with /S as an administrator's tools start it: no window, the exit code,
// the /LOG file, and what it leaves on the machine beside what the wizard's run leaves.
// They install and use the product's Uninstall key: run alone.
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/exit_codes.h"
#include "command_line.h"
#include "helper_process.h"
#include "holders/handles.h"
#include "installation_fixture.h"
#include "shell_link.h"
#include "silent_log.h"
#include "state_fixture.h"
#include "temp_pointed_at.h"
#include "support/object_names.h"
#include "wizard_driver.h"

namespace {

using test::product_key;
using test::registry_number;
using test::registry_text;
using test::shell_folder;

// A folder with blanks of the test's own, below the drive so that nothing else is in it.
const std::wstring tests_root = L"C:\\Silent Tests";

// Result of one installer run. code starts at 0xFFFFFFFF, and run_installer puts that value back
// when the final wait reports failure, so the tests' EXPECT_EQ against an EXIT_ value then fails
// visibly instead of reading a stale code.
struct silent_run {
    DWORD code = 0xFFFFFFFF;
    // The visible top-level windows the installer showed while it ran: class and title.
    std::vector<std::wstring> windows;
};

// What note_window gets through EnumWindows' LPARAM: the process whose windows count, and the list
// to add them to. The list belongs to the caller: silent_run::windows in run_installer, or a local
// vector in the test that expects one box.
struct window_watch {
    DWORD pid;
    std::vector<std::wstring>* seen;
};

// EnumWindows callback. It returns TRUE on every path, so the enumeration always visits every
// top-level window. It records only visible windows of the watched process, each once, as "class
// 'title'".
BOOL CALLBACK note_window(HWND window, LPARAM parameter)
{
    auto* watch = reinterpret_cast<window_watch*>(parameter);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    // Windows of other processes and hidden windows are skipped. A silent run may create hidden
    // windows; only what a user could see counts.
    if (pid != watch->pid || !::IsWindowVisible(window))
        return TRUE;
    // The API calls cut longer class names and titles to fit these buffers, with a terminator. The
    // braces zero the buffers, so a failed call leaves an empty text rather than garbage.
    wchar_t name[128] = {}, title[256] = {};
    ::GetClassNameW(window, name, 128);
    ::GetWindowTextW(window, title, 256);
    // The entry's form, for example a standard dialog (class #32770) titled Setup gives "#32770
    // 'Setup'". windows_text prints these entries when a test fails.
    const std::wstring seen = std::wstring(name) + L" '" + title + L"'";
    // run_installer calls this every 10 ms, so the same window would otherwise be added hundreds
    // of times. A window whose title changes is added again under its new title.
    if (std::find(watch->seen->begin(), watch->seen->end(), seen) == watch->seen->end())
        watch->seen->push_back(seen);
    return TRUE;
}

// Starts the installer with `arguments` and watches its windows until it ends (two minutes
// at most; a box waiting for an answer would keep it from ending).
silent_run run_installer(const std::wstring& arguments, const std::wstring& exe = test::installer_path())
{
    // Starts the program at once, through test::program, and reads its process id for the watch
    // before the first poll.
    silent_run run;
    test::program installer(exe, arguments);
    window_watch watch{installer.id(), &run.windows};
    // 12000 polls, each waiting up to 10 ms, give the 120-second limit. Windows are enumerated
    // before each wait, so one that shows and closes between two polls can be missed, but one that
    // stays for 10 ms is recorded.
    for (int i = 0; i < 12000; ++i) {
        ::EnumWindows(note_window, reinterpret_cast<LPARAM>(&watch));
        // WAIT_OBJECT_0 means the process has ended. The loop stops there, after the last
        // enumeration, so windows shown just before the end are kept.
        if (::WaitForSingleObject(installer.handle(), 10) == WAIT_OBJECT_0)
            break;
    }
    // A zero timeout: the code is read without waiting any longer. If the wait reports failure,
    // for example when the process still runs after the two minutes, the code becomes 0xFFFFFFFF
    // again.
    if (!installer.wait(0, run.code))
        run.code = 0xFFFFFFFF;
    return run;
}

// One narrowed line per recorded window. The tests stream this after
// EXPECT_TRUE(run.windows.empty()), so a failure names each window the silent run showed.
std::string windows_text(const silent_run& run)
{
    std::string text;
    for (const std::wstring& window : run.windows)
        text += test::narrow(window) + "\n";
    return text;
}

using test::lines_of;
using test::read_log;
using test::without_run_folders;

// A ruled line reduced to its text: the page rules by pixels, the log by characters.
std::vector<std::wstring> without_rules(std::vector<std::wstring> lines)
{
    // Only lines that both begin and end with '-' are rewritten. Other lines, and the empty ones,
    // stay as they are.
    for (std::wstring& line : lines) {
        if (line.empty() || line.front() != L'-' || line.back() != L'-')
            continue;
        // first and last mark the text between the dashes. For the 64-dash separator both are
        // npos. For "--------------------- Installation Options ---------------------" they are 21
        // and 42.
        const std::size_t first = line.find_first_not_of(L'-'), last = line.find_last_not_of(L'-');
        // The 64-dash line becomes "<rule>". The options heading becomes "<rule> Installation
        // Options " with its blanks. A page rule and a log rule of different lengths then compare
        // equal.
        line = first == std::wstring::npos ? L"<rule>" : L"<rule>" + line.substr(first, last - first + 1);
    }
    return lines;
}

// Whole-line equality, not a substring search. A check for "Shortcuts Creation...OK" therefore
// does not match a longer line that merely contains it.
bool contains(const std::vector<std::wstring>& lines, const std::wstring& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}


using machine_state = std::map<std::wstring, std::pair<DWORD, std::string>>;

// True for a path ending in ".lnk" with at least one character before it. The compare is
// case-sensitive, so ".LNK" does not count.
bool is_link(const std::wstring& path)
{
    return path.size() > 4 && path.compare(path.size() - 4, 4, L".lnk") == 0;
}

// A link by what it points at: its bytes also hold the target's times, which differ between runs.
std::string link_text(const std::wstring& link)
{
    // read_link gives the link's target and folder, the pair the tests compare against the
    // program's path and the installation folder.
    const auto [target, folder] = test::read_link(link);
    // For example "C:\Silent Tests\Vantrel Seven\Vantrel.exe in C:\Silent Tests\Vantrel Seven".
    // Two runs that make the same link compare equal even though the link files' bytes differ.
    return test::narrow(target + L" in " + folder);
}

// What an installation touches: the product's folders, the test's own folder and the desktop link.
machine_state machine_snapshot()
{
    // Maps each path to its attributes and its bytes, or to link_text for a link.
    machine_state all;
    // The test's own root comes first. Each product root is the Marrowin folder below Program
    // Files, the common Start menu, the common application data and the user's application data.
    std::vector<std::wstring> roots{tests_root};
    for (const int csidl : {CSIDL_PROGRAM_FILES, CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_APPDATA, CSIDL_APPDATA})
        roots.push_back(shell_folder(csidl) + L"\\Marrowin");
    for (const std::wstring& folder : roots) {
        // Each root's own entry is always present. A missing root has INVALID_FILE_ATTRIBUTES, so
        // a root that appears or vanishes shows as "changed" in differences even when
        // test::snapshot lists nothing under it.
        all[folder] = {::GetFileAttributesW(folder.c_str()), ""};
        for (const auto& [path, item] : test::snapshot(folder)) {
            // snapshot keys are relative to the root, so the full path is rebuilt. Each key is
            // then unique across roots.
            const std::wstring full = folder + L"\\" + path;
            // Links keep their attributes but their bytes are replaced by target and folder, for
            // the reason given above link_text.
            all[full] = is_link(full) ? std::make_pair(item.first, link_text(full)) : item;
        }
    }
    // The desktop link lies outside every root, so it is recorded on its own.
    const std::wstring link = shell_folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Vantrel 7.05a.lnk";
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    // A missing link is recorded as INVALID_FILE_ATTRIBUTES with an empty text, so its appearing
    // or vanishing is caught like any other change. link_text is only called when the link exists.
    all[link] = {attributes, attributes == INVALID_FILE_ATTRIBUTES ? "" : link_text(link)};
    return all;
}

// The paths whose attributes or bytes differ between two snapshots, or that only one has:
// readable where a whole snapshot would bury the difference in file contents.
std::vector<std::string> differences(const machine_state& now, const machine_state& expected)
{
    // Each entry starts "added ", "changed " or "missing " before the narrowed path. Callers
    // compare the result with an empty vector, so a failure lists exactly these paths.
    std::vector<std::string> paths;
    // First every path in now: absent from expected means added; a different attributes-and-bytes
    // pair means changed.
    for (const auto& [path, item] : now) {
        const auto other = expected.find(path);
        if (other == expected.end())
            paths.push_back("added " + test::narrow(path));
        else if (other->second != item)
            paths.push_back("changed " + test::narrow(path));
    }
    // Then every path that only expected has. Both maps iterate in key order, so the list is
    // sorted within each group and stable between runs.
    for (const auto& [path, item] : expected) {
        if (now.find(path) == now.end())
            paths.push_back("missing " + test::narrow(path));
    }
    return paths;
}

// True when the temporary folder holds any entry whose name begins "marrowin_{", checked after
// runs that must have cleaned up behind them.
bool temporary_folder_left()
{
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((std::wstring(temp) + L"marrowin_{*").c_str(), &found);
    // No match, or a failed search, means nothing is left. One match is enough, so the search
    // handle is closed after the first.
    if (search == INVALID_HANDLE_VALUE)
        return false;
    ::FindClose(search);
    return true;
}

// The bytes of the files an installation into `folder` wrote: the folder's, the shared and
// the user's data; not the uninstall log, which is the journal's record of them.
DWORD installed_bytes(const std::wstring& folder)
{
    // 64 bits while summing, so the three roots can add up without wrapping before the final cast.
    std::uint64_t bytes = 0;
    // The installation folder, the shared Marrowin data and the user's Marrowin data: the three
    // places the fresh-installation test expects EstimatedSize to account for.
    for (const std::wstring& root : {folder, shell_folder(CSIDL_COMMON_APPDATA) + L"\\Marrowin",
                                     shell_folder(CSIDL_APPDATA) + L"\\Marrowin"}) {
        for (const auto& [path, item] : test::snapshot(root)) {
            // Directories carry no bytes of their own. The uninstall log is excluded only at the
            // root's top level, case-insensitively, since snapshot paths are relative and a deeper
            // copy would read "sub\Uninstall.ulog".
            if (!(item.first & FILE_ATTRIBUTE_DIRECTORY) && ::lstrcmpiW(path.c_str(), L"Uninstall.ulog") != 0)
                bytes += item.second.size();
        }
    }
    // The caller rounds up to kibibytes: (bytes + 1023) / 1024, so 1 byte gives 1, 1024 gives 1
    // and 1025 gives 2.
    return static_cast<DWORD>(bytes);
}

// The local date as eight digits, year then month then day, zero-padded: the form compared with
// the InstallDate value.
std::wstring today()
{
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    wchar_t text[16] = {};
    // 16 wide characters hold the eight digits and the terminator with room to spare.
    std::swprintf(text, 16, L"%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return text;
}

// Fixture for the tests that install. test::Installation cleans up install_folder and the
// product's traces. The members give each test a log file in a scratch folder and the paths of the
// Start-menu folder and desktop link the installer makes.
class SilentInstallation : public test::Installation {
protected:
    // The fixture takes the test's own folder away with the product's.
    SilentInstallation() { install_folder = tests_root; }

    // Declared before log_file, so it is constructed first. log_file's initializer reads it, and
    // swapping the two declarations would build the path from an unconstructed folder.
    test::scratch_folder logs;
    const std::wstring log_file = logs / L"silent install.log";
    // The Start-menu folder with both product links. Several tests expect its path inside the log
    // line about the Start-menu shortcut.
    const std::wstring menu = shell_folder(CSIDL_COMMON_PROGRAMS) + L"\\Marrowin\\Vantrel 7";
    const std::wstring desktop_link = shell_folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Vantrel 7.05a.lnk";

    // Runs /S /D=`folder`: refused, with `reason` at the start of the log's second line, and
    // nothing on the machine changed.
    void expect_folder_refused(const std::wstring& folder, const std::wstring& reason) const
    {
        // Every check below is tagged with the folder, so a failure inside a loop over cases names
        // the case.
        SCOPED_TRACE(test::narrow(folder));
        // Taken before the run: the run must leave this exact state behind.
        const auto before = machine_snapshot();
        // /D= comes last and its folder is not quoted even with blanks, as in every /D= use in
        // this file. The log's path is quoted because it contains blanks.
        const silent_run run = run_installer(L"/S /LOG=\"" + log_file + L"\" /D=" + folder);
        EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_FOLDER_REFUSED));
        EXPECT_TRUE(run.windows.empty()) << windows_text(run);
        const std::vector<std::wstring> lines = lines_of(read_log(log_file));
        // Exactly two lines: the folder, then the reason. ASSERT rather than EXPECT, because the
        // next lines index both.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], L"Installation Folder: " + quoted(folder) + L".");
        // rfind(reason, 0) returns 0 only when the line starts with reason, so the line may
        // continue after it.
        EXPECT_EQ(lines[1].rfind(reason, 0), 0u) << test::narrow(lines[1]);
        EXPECT_EQ(differences(machine_snapshot(), before), std::vector<std::string>{});
    }

    // Quotes only a folder with a blank. "C:\" stays bare; "C:\Silent Tests\Made Before" gets
    // quotes. This reproduces how the log writes the folder.
    static std::wstring quoted(const std::wstring& folder)
    {
        return folder.find(L' ') == std::wstring::npos ? folder : L"\"" + folder + L"\"";
    }
};

TEST_F(SilentInstallation, FreshIntoAFolderWithBlanksWithoutAnyWindowThenUninstalled)
{
    // Both "Silent Tests" and "Vantrel Seven" contain blanks, and neither exists before the run:
    // the fixture's constructor points its cleanup at tests_root.
    const std::wstring folder = tests_root + L"\\Vantrel Seven";
    // Here the whole /LOG option is quoted, where other tests quote only its value; both forms
    // must work.
    const silent_run run = run_installer(L"/S \"/LOG=" + log_file + L"\" /D=" + folder);
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_INSTALLED));
    EXPECT_TRUE(run.windows.empty()) << windows_text(run);

    // The log: the page's summary, then the run's lines, each step OK.
    const std::vector<std::wstring> lines = lines_of(read_log(log_file));
    // Twelve lines at least: the seven fixed head lines read below and the four tail lines, so no
    // index below runs past the end.
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], L"'Vantrel 7.05a' Installation.");
    EXPECT_EQ(lines[1], L"--------------------- Installation Options ---------------------");
    EXPECT_EQ(lines[2], L"Installation Folder: \"" + folder + L"\".");
    EXPECT_EQ(lines[3], L"Creating a Shortcut in the Start Menu (Folder \"" + menu + L"\").");
    EXPECT_EQ(lines[4], L"Creating a Shortcut on the Desktop.");
    // The closing rule is exactly 64 dashes, unlike the ruled heading above it.
    EXPECT_EQ(lines[5], std::wstring(64, L'-'));
    EXPECT_EQ(lines[6], L"Preparing Installation...OK");
    // "Copying File" is followed by two blanks in every copy line. Each of these two checks looks
    // for one whole line.
    EXPECT_TRUE(contains(lines, L"Copying File  \"" + folder + L"\\Vantrel.exe\"...OK"));
    EXPECT_TRUE(contains(lines, L"Copying File  \"" + folder + L"\\Uninstall.exe\"...OK"));
    // The last four lines are the steps after the copy, in order: nothing follows the
    // registration.
    const std::vector<std::wstring> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::wstring>{L"Shortcuts Creation...OK", L"DirectX Update...OK",
                                                L"Registry Data Writing...OK", L"Installation Data Writing...OK"}));
    // A fresh installation copies every one of the payload's 54 entries.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::wstring& line) { return line.rfind(L"Copying File  ", 0) == 0; }),
              54);

    // On the machine: the files with their rights, the key, the links, the uninstall log.
    EXPECT_TRUE(::GetFileAttributesW((folder + L"\\Vantrel.exe").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(::GetFileAttributesW((folder + L"\\Uninstall.exe").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(::PathFileExistsW((folder + L"\\Lang\\Vantrel.en.dll").c_str()));
    // The command is quoted because the folder has blanks; the uninstall step below runs this
    // exact value.
    EXPECT_EQ(registry_text(L"UninstallString"), L"\"" + folder + L"\\Uninstall.exe\"");
    // ",0" names the program's first icon.
    EXPECT_EQ(registry_text(L"DisplayIcon"), folder + L"\\Vantrel.exe,0");
    EXPECT_EQ(registry_text(L"DisplayName"), L"Vantrel 7.05a");
    EXPECT_EQ(registry_number(L"TalLanguage"), 1u);
    // The values that deployment engines read.
    EXPECT_EQ(registry_text(L"QuietUninstallString"), L"\"" + folder + L"\\Uninstall.exe\" /S");
    EXPECT_EQ(registry_text(L"InstallLocation"), folder);
    // Compares with the installed bytes rounded up to whole kibibytes, computed by installed_bytes
    // from the files actually written.
    EXPECT_EQ(registry_number(L"EstimatedSize"), (installed_bytes(folder) + 1023) / 1024);
    // Compared with the local date at check time.
    EXPECT_EQ(registry_text(L"InstallDate"), today());
    // Each link is read as target and folder, and both must name the installation folder the
    // switches chose.
    EXPECT_EQ(test::read_link(menu + L"\\Vantrel 7.05a.lnk"), std::make_pair(folder + L"\\Vantrel.exe", folder));
    EXPECT_EQ(test::read_link(menu + L"\\Uninstall Vantrel.lnk"), std::make_pair(folder + L"\\Uninstall.exe", folder));
    EXPECT_EQ(test::read_link(desktop_link), std::make_pair(folder + L"\\Vantrel.exe", folder));
    // Read as bytes, because the uninstall log is UTF-16 text.
    const std::string log = test::read_bytes(folder + L"\\Uninstall.ulog");
    // The line is encoded by utf16_file and its first two bytes dropped before the search, so only
    // the line's own text has to match somewhere inside the file.
    EXPECT_NE(log.find(test::utf16_file(L"// Install Path : " + folder + L"\r\n").substr(2)), std::string::npos);
    // tests_root is named too: this run created it above the installation folder, and the
    // uninstall below removes it along with the rest.
    EXPECT_NE(log.find(test::utf16_file(L":00ff:1 -- " + tests_root + L"\r\n").substr(2)), std::string::npos);
    // The run's work folder in TEMP is gone after a successful run.
    EXPECT_FALSE(temporary_folder_left());

    // The stand-in uninstaller, started as the system starts the key's command, takes
    // everything away again: the folders the run made, the links, the key, the document type.
    DWORD code = 1;
    // Runs the key's own value with " /S" as a command line, waiting up to 20 seconds for its exit
    // code.
    ASSERT_TRUE(test::run_command_line(registry_text(L"UninstallString") + L" /S", 20000, code));
    EXPECT_EQ(code, 0u);
    // The folders this run made and the desktop link. tests_root stands for both it and the
    // installation folder inside it.
    const std::vector<std::wstring> removed = {tests_root, shell_folder(CSIDL_COMMON_PROGRAMS) + L"\\Marrowin",
                                    shell_folder(CSIDL_COMMON_APPDATA) + L"\\Marrowin",
                                    shell_folder(CSIDL_APPDATA) + L"\\Marrowin", desktop_link};
    // Waits for the listed paths before the per-path checks below, which then name each path that
    // is still there.
    test::wait_until_gone(removed);
    for (const std::wstring& gone : removed)
        EXPECT_FALSE(::PathFileExistsW(gone.c_str())) << test::narrow(gone);
    EXPECT_TRUE(test::product_key_values().empty());
    HKEY raw = nullptr;
    // The product's file type is gone from HKEY_CLASSES_ROOT: opening it must fail.
    EXPECT_NE(::RegOpenKeyExW(HKEY_CLASSES_ROOT, L".vantrel", 0, KEY_READ, &raw), ERROR_SUCCESS);
}

TEST_F(SilentInstallation, LeavesWhatTheWizardsQuickInstallationLeaves)
{
    // The wizard's quick installation first, as a user makes it.
    std::vector<std::wstring> page_lines;
    {
        // In its own block, so the wizard is destroyed before the machine is snapshotted.
        test::wizard w;
        // Rules and run folders are normalized by the same two helpers used on the silent log at
        // the end, so the page and the log compare line by line.
        page_lines = without_run_folders(without_rules(lines_of(test::install_quickly(w))));
        // Closes the finished wizard from its frame, and then its exit code is still read as
        // installed.
        w.press_frame(IDCANCEL);
        DWORD code = 0xFFFFFFFF;
        ASSERT_TRUE(w.ended(10000, code));
        EXPECT_EQ(code, static_cast<DWORD>(EXIT_INSTALLED));
    }
    // The state the wizard left: the reference for the silent run.
    const auto wizard_machine = machine_snapshot();
    const auto wizard_key = test::product_key_values();
    ASSERT_FALSE(wizard_key.empty());
    // Called here, inside the test, to remove the wizard's installation, so that the silent run
    // starts from an empty machine; the next assert confirms the key is gone.
    TearDown();
    ASSERT_TRUE(test::product_key_values().empty());

    // No /D=, so the default folder, which is where the quick installation went.
    const silent_run run = run_installer(L"/S /LOG=\"" + log_file + L"\"");
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_INSTALLED));
    EXPECT_TRUE(run.windows.empty()) << windows_text(run);
    // The same files with the same bytes and attributes, the same uninstall log, links, key.
    EXPECT_EQ(differences(machine_snapshot(), wizard_machine), std::vector<std::string>{});
    EXPECT_EQ(test::product_key_values(), wizard_key);
    // The default folder is Program Files\Marrowin\Vantrel 7, and the link's folder is that
    // installation folder.
    EXPECT_EQ(test::read_link(menu + L"\\Vantrel 7.05a.lnk"),
              std::make_pair(test::shell_folder(CSIDL_PROGRAM_FILES) + L"\\Marrowin\\Vantrel 7\\Vantrel.exe",
                             test::shell_folder(CSIDL_PROGRAM_FILES) + L"\\Marrowin\\Vantrel 7"));
    // The log has the page's lines, in their order.
    EXPECT_EQ(without_run_folders(without_rules(lines_of(read_log(log_file)))), page_lines);
}

// One run's switches and which links it must produce: the two Start-menu links together, the
// desktop link alone.
struct shortcut_case {
    const wchar_t* switches;
    bool menu_links;
    bool desktop_link;
};

TEST_F(SilentInstallation, ShortcutSwitches)
{
    // The switches are matched regardless of case and order, and /S need not come first.
    const shortcut_case cases[] = {
        {L"/S", true, true},
        {L"/S /NOSHORTCUTS", false, true},
        {L"/s /nodesktop", true, false},
        {L"/NoDesktop /NoShortcuts /S", false, false},
    };
    for (const shortcut_case& c : cases) {
        SCOPED_TRACE(test::narrow(c.switches));
        // Every case installs into the same tests_root\Links. TearDown at the end of each
        // iteration removes it, so each case starts from an empty machine.
        const silent_run run = run_installer(std::wstring(c.switches) + L" /LOG=\"" + log_file + L"\" /D=" +
                                             tests_root + L"\\Links");
        EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_INSTALLED));
        EXPECT_TRUE(run.windows.empty()) << windows_text(run);
        // PathFileExistsW returns a BOOL, so it is compared with FALSE to make a bool that
        // EXPECT_EQ can set against the case's flag.
        EXPECT_EQ(::PathFileExistsW((menu + L"\\Vantrel 7.05a.lnk").c_str()) != FALSE, c.menu_links);
        EXPECT_EQ(::PathFileExistsW((menu + L"\\Uninstall Vantrel.lnk").c_str()) != FALSE, c.menu_links);
        EXPECT_EQ(::PathFileExistsW(desktop_link.c_str()) != FALSE, c.desktop_link);
        const std::vector<std::wstring> lines = lines_of(read_log(log_file));
        // The log's options summary names only the links that are made.
        EXPECT_EQ(contains(lines, L"Creating a Shortcut in the Start Menu (Folder \"" + menu + L"\")."), c.menu_links);
        EXPECT_EQ(contains(lines, L"Creating a Shortcut on the Desktop."), c.desktop_link);
        // Without any shortcut the step writes nothing, not even its heading.
        EXPECT_EQ(contains(lines, L"Shortcuts Creation...OK"), c.menu_links || c.desktop_link);
        // The final step still runs when no links are made.
        EXPECT_TRUE(contains(lines, L"Installation Data Writing...OK"));
        TearDown();
    }
}

TEST_F(SilentInstallation, UpdateKeepsThePreviousFolder)
{
    // The first installation has no log of its own. Only its exit code matters.
    const std::wstring first = tests_root + L"\\First Folder";
    ASSERT_EQ(run_installer(L"/S /D=" + first).code, static_cast<DWORD>(EXIT_INSTALLED));
    // The installed program becomes the older 7.04.
    const std::wstring program = first + L"\\Vantrel.exe";
    // The bytes the current installer put there, to compare after the update.
    const std::string new_program = test::read_bytes(program);
    ::SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_NORMAL);
    const std::wstring older = test::test_folder() + L"..\\..\\sample\\" + OLDER_PROGRAM;
    // FALSE lets the copy replace the existing file.
    ASSERT_TRUE(::CopyFileW(older.c_str(), program.c_str(), FALSE));
    // Makes sure the copy really changed the file. Otherwise the later comparison with new_program
    // would prove nothing.
    ASSERT_NE(test::read_bytes(program), new_program);

    const std::wstring second = tests_root + L"\\Second Folder";
    // A different /D= than the first run: an update must ignore it.
    const silent_run run = run_installer(L"/S /LOG=\"" + log_file + L"\" /D=" + second);
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_INSTALLED));
    EXPECT_TRUE(run.windows.empty()) << windows_text(run);
    // The named folder is never created.
    EXPECT_FALSE(::PathFileExistsW(second.c_str()));
    EXPECT_EQ(test::read_bytes(program), new_program);
    // The key keeps pointing at the first folder.
    EXPECT_EQ(registry_text(L"UninstallString"), L"\"" + first + L"\\Uninstall.exe\"");
    const std::vector<std::wstring> lines = lines_of(read_log(log_file));
    // The read_log output is streamed on failure, so a wrong folder is visible in the report.
    EXPECT_TRUE(contains(lines, L"Installation Folder: \"" + first + L"\".")) << test::narrow(read_log(log_file));
    // An update leaves the shared textures as they are.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::wstring& line) { return line.find(L"Wood.jpg") != std::wstring::npos; }),
              0);
    const std::string log = test::read_bytes(first + L"\\Uninstall.ulog");
    // The uninstall log marks the run as an update. The text ends at "(", since what follows the
    // parenthesis is not checked.
    EXPECT_NE(log.find(test::utf16_file(L"// Install Vantrel 7.05a -- Update (").substr(2)), std::string::npos);
}

TEST_F(SilentInstallation, SameVersionAgainIsReinstalledInItsFolder)
{
    const std::wstring folder = tests_root + L"\\Again";
    ASSERT_EQ(run_installer(L"/S /D=" + folder).code, static_cast<DWORD>(EXIT_INSTALLED));
    // The second run of the same version names another folder, which must not be created.
    const silent_run run = run_installer(L"/S /LOG=\"" + log_file + L"\" /D=" + tests_root + L"\\Elsewhere");
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_INSTALLED));
    EXPECT_FALSE(::PathFileExistsW((tests_root + L"\\Elsewhere").c_str()));
    const std::vector<std::wstring> lines = lines_of(read_log(log_file));
    EXPECT_TRUE(contains(lines, L"Installation Folder: \"" + folder + L"\"."));
    EXPECT_TRUE(contains(lines, L"Installation Data Writing...OK"));
}

TEST_F(SilentInstallation, NewerVersionInstalledIsRefusedAndNothingWritten)
{
    // Puts a newer product in place for this test's duration, before the snapshot, so it counts as
    // part of the state to keep.
    const test::installed_product newer(L"program_8_0_0_0.dll");
    const auto before = machine_snapshot();
    const silent_run run = run_installer(L"/S /LOG=\"" + log_file + L"\"");
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_NEWER_VERSION));
    EXPECT_TRUE(run.windows.empty()) << windows_text(run);
    // The whole log, exactly: the heading and the refusal, each ending in CRLF, and nothing after
    // them.
    EXPECT_EQ(read_log(log_file),
              L"'Vantrel 7.05a' Installation.\r\nA more recent Version (Vantrel 8.0) is already installed.\r\n");
    EXPECT_EQ(differences(machine_snapshot(), before), std::vector<std::string>{});
    EXPECT_EQ(registry_text(L"DisplayName"), L"<none>");
}

TEST_F(SilentInstallation, DamagedPayloadWritesNothing)
{
    const auto before = machine_snapshot();
    // The second argument replaces the installer's path with a copy whose payload does not check
    // out.
    const silent_run run =
        run_installer(L"/S /LOG=\"" + log_file + L"\"", test::test_folder() + L"InstallVantrel-damaged.exe");
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_DAMAGED_PAYLOAD));
    EXPECT_TRUE(run.windows.empty()) << windows_text(run);
    const std::vector<std::wstring> lines = lines_of(read_log(log_file));
    // At least two lines, so the indexing from the end below stays in range.
    ASSERT_GE(lines.size(), 2u);
    // The failure is reported at the preparation step, before any copy line.
    EXPECT_EQ(lines[lines.size() - 2], L"Preparing Installation...Failed");
    EXPECT_EQ(lines.back(), L"Installation failed (Error Code 4).");
    EXPECT_EQ(differences(machine_snapshot(), before), std::vector<std::string>{});
    EXPECT_EQ(registry_text(L"DisplayName"), L"<none>");
    // The run's work folder is removed on this failure too.
    EXPECT_FALSE(temporary_folder_left());
}

TEST_F(SilentInstallation, ExtractionFailureIsUndone)
{
    // A file of the product is held open by another program: the copy fails there. The folder
    // exists before the run, so it lies below Program Files, where only administrators make
    // folders; anywhere else a folder made beforehand is refused before anything is copied.
    const std::wstring marrowin = shell_folder(CSIDL_PROGRAM_FILES) + L"\\Marrowin";
    // Below Program Files, so that the folder existing beforehand is taken rather than refused.
    const std::wstring folder = marrowin + L"\\Held";
    ::CreateDirectoryW(marrowin.c_str(), nullptr);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring held = folder + L"\\Vantrel.exe";
    // A file at the program's place, which the helper then keeps open.
    test::write_text(held, "a program in use");
    // Taken after the held file exists: after the rollback the machine must be back to this, held
    // file included.
    const auto before = machine_snapshot();
    {
        // hold_file.exe keeps the file open while the block runs. The block ends before the
        // checks, which then see the machine without the holder.
        const test::helper_process holder(L"hold_file.exe", L"\"" + held + L"\" 60000");
        const silent_run run = run_installer(L"/S /LOG=\"" + log_file + L"\" /D=" + folder);
        EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_INSTALLATION_FAILED));
        EXPECT_TRUE(run.windows.empty()) << windows_text(run);
    }
    const std::vector<std::wstring> lines = lines_of(read_log(log_file));
    ASSERT_GE(lines.size(), 2u);
    // The copy fails at exactly the held file, and it is the last copy line.
    EXPECT_EQ(lines[lines.size() - 2], L"Copying File  \"" + held + L"\"...Failed");
    // 0x20 is ERROR_SHARING_VIOLATION, the code of a file held open.
    EXPECT_EQ(lines.back(), L"Installation failed (Error Code 1:00000020).");
    EXPECT_EQ(differences(machine_snapshot(), before), std::vector<std::string>{});
    // No key is left, so the product does not appear as installed.
    EXPECT_EQ(registry_text(L"DisplayName"), L"<none>");
}

TEST_F(SilentInstallation, AStepAfterTheCopyFailsAndTheProductStaysInstalled)
{
    // A file where the Start-menu folder goes: the shortcuts cannot be made, the rest can.
    const std::wstring programs = shell_folder(CSIDL_COMMON_PROGRAMS) + L"\\Marrowin";
    // The folder must not exist yet. ASSERT, because its existence would make the next step write
    // into a folder that exists.
    ASSERT_TRUE(::CreateDirectoryW(programs.c_str(), nullptr));
    // A plain file at the path where the shortcuts' folder has to go.
    test::write_text(menu, "not a folder");
    const std::wstring folder = tests_root + L"\\Steps";
    const silent_run run = run_installer(L"/S /LOG=\"" + log_file + L"\" /D=" + folder);
    // Its own code: the product is installed even though a step failed.
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_STEP_FAILED));
    EXPECT_TRUE(run.windows.empty()) << windows_text(run);
    const std::vector<std::wstring> lines = lines_of(read_log(log_file));
    // The full log is streamed if the failed step is not found.
    EXPECT_TRUE(contains(lines, L"Shortcuts Creation...Failed")) << test::narrow(read_log(log_file));
    EXPECT_TRUE(contains(lines, L"Registry Data Writing...OK"));
    // The steps after the failed one still ran, up to the final one.
    EXPECT_EQ(lines.back(), L"Installation Data Writing...OK");
    EXPECT_TRUE(::PathFileExistsW((folder + L"\\Vantrel.exe").c_str()));
    EXPECT_EQ(registry_text(L"DisplayName"), L"Vantrel 7.05a");
}

TEST_F(SilentInstallation, AnExistingFolderThatOthersMayChangeIsRefused)
{
    // Made before the installation, as anybody may below a drive's root: on Windows it inherits
    // the root's modify right for every authenticated user; Wine reports every file as owned by
    // the Unix user's account with full control, which is no administrator either.
    ASSERT_TRUE(::CreateDirectoryW(tests_root.c_str(), nullptr));
    const std::wstring folder = tests_root + L"\\Made Before";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    // The reason names tests_root, the first folder on the way that others may change, and not the
    // folder that was asked for.
    const std::wstring reason = L"Accounts other than the Administrators may change " + tests_root
                                + L" and replace the installed Programs there. Please choose another Folder, or a "
                                  L"new one.";
    // Refused before anything is written: expect_folder_refused checks the log, the exit code and
    // the unchanged machine.
    expect_folder_refused(folder, reason);
    // The first folder on the way that others may change is named, whichever lies below it.
    expect_folder_refused(folder + L"\\", reason);
    // The refusal left the existing folder empty.
    EXPECT_FALSE(::PathFileExistsW((folder + L"\\Vantrel.exe").c_str()));
}

TEST_F(SilentInstallation, AnExistingFolderBelowProgramFilesIsTaken)
{
    // Only administrators make folders there, whatever Wine reports of their owner.
    const std::wstring marrowin = shell_folder(CSIDL_PROGRAM_FILES) + L"\\Marrowin";
    // The installer's default folder, made beforehand.
    const std::wstring folder = marrowin + L"\\Vantrel 7";
    ASSERT_TRUE(::CreateDirectoryW(marrowin.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const silent_run run = run_installer(L"/S /LOG=\"" + log_file + L"\" /D=" + folder);
    // The log is streamed on failure, so a refusal's reason shows.
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_INSTALLED)) << test::narrow(read_log(log_file));
    EXPECT_TRUE(::PathFileExistsW((folder + L"\\Vantrel.exe").c_str()));
}

TEST_F(SilentInstallation, RefusedFolders)
{
    // 15 characters for "C:\Silent Tests", 1 for the backslash and 230 for the name: 246. Adding
    // "\Lang\Vantrel.en.dll" gives 266, more than MAX_PATH's 260.
    const std::wstring too_long = tests_root + L"\\" + std::wstring(230, L'x');
    // Each folder with the start of its expected reason. The relative folder and the drive root
    // get the same request for a full path.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"Relative Folder\\Vantrel",
         L"Please enter the full path of a folder, such as C:\\Programs\\Vantrel or \\\\server\\share\\Vantrel."},
        {L"C:\\", L"Please enter the full path of a folder, such as C:\\Programs\\Vantrel or \\\\server\\share\\Vantrel."},
        {too_long, L"The installation folder is too long for the files installed in it."},
    };
    for (const auto& [folder, reason] : cases)
        expect_folder_refused(folder, reason);
}

// A 32-bit installer on a 64-bit Windows: the places Windows gives it, and the folders a user
// names that Windows would give it in place of others.
class Wow64 : public SilentInstallation {
protected:
    // Replaces the base's SetUp. It skips every test of this fixture unless this process is a
    // 32-bit one running under WOW64; a failed query skips too.
    void SetUp() override
    {
        BOOL wow64 = FALSE;
        if (!::IsWow64Process(::GetCurrentProcess(), &wow64) || !wow64)
            GTEST_SKIP() << "a 32-bit Windows redirects nothing: these hold on a 64-bit one";
    }

    // A value of the 64-bit view's CurrentVersion key, which a 32-bit program is not shown.
    static std::wstring native_value(const wchar_t* name)
    {
        // Opened with KEY_WOW64_64KEY, so the 64-bit key is read even though this process is
        // 32-bit.
        HKEY raw = nullptr;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", 0,
                            KEY_READ | KEY_WOW64_64KEY, &raw) != ERROR_SUCCESS)
            return L"";
        const tal::unique_hkey key(raw);
        wchar_t text[MAX_PATH] = {};
        // The size is in bytes, 520 for MAX_PATH wide characters. A longer value fails the query
        // and gives an empty text.
        DWORD size = sizeof text;
        if (::RegQueryValueExW(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
            return L"";
        return text;
    }

    // Whether the product's Uninstall key exists in the registry's 32-bit or 64-bit view.
    static bool product_key_in_view(REGSAM view)
    {
        // A failed open leaves raw null. The holder is built either way, so a successful open is
        // always closed.
        HKEY raw = nullptr;
        // The same key path in both views. The view flag alone decides which one is opened.
        const LSTATUS status = ::RegOpenKeyExW(
            HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantrel 7", 0,
            KEY_READ | view, &raw);
        const tal::unique_hkey key(raw);
        return status == ERROR_SUCCESS;
    }

    // Read when the fixture is constructed, before SetUp can skip. The tests that use it assert
    // that it is not empty.
    const std::wstring native_program_files = native_value(L"ProgramFilesDir");
};

TEST_F(Wow64, TheDefaultInstallationTakesThePlacesOfA32BitProgram)
{
    // The 32-bit Program Files, where the default installation should go.
    const std::wstring x86 = shell_folder(CSIDL_PROGRAM_FILESX86);
    ASSERT_FALSE(native_program_files.empty());
    // The two folders must differ, case-insensitively. Otherwise finding the files in one and not
    // the other would prove nothing.
    ASSERT_NE(::CompareStringOrdinal(x86.c_str(), -1, native_program_files.c_str(), -1, TRUE), CSTR_EQUAL);
    const std::wstring folder = x86 + L"\\Marrowin\\Vantrel 7";
    // The fixture's cleanup targets the folder this test installs into.
    install_folder = folder;

    const silent_run run = run_installer(L"/S /LOG=\"" + log_file + L"\"");
    ASSERT_EQ(run.code, static_cast<DWORD>(EXIT_INSTALLED)) << test::narrow(read_log(log_file));
    const std::vector<std::wstring> lines = lines_of(read_log(log_file));
    ASSERT_GE(lines.size(), 3u);
    // The third line of the log names the folder chosen by default.
    EXPECT_EQ(lines[2], L"Installation Folder: \"" + folder + L"\".");
    // The DirectX setup library and the product's own registration ran: every step OK.
    EXPECT_TRUE(contains(lines, L"DirectX Update...OK"));
    EXPECT_TRUE(contains(lines, L"Installation Data Writing...OK"));
    EXPECT_TRUE(::PathFileExistsW((folder + L"\\Vantrel.exe").c_str()));
    // Nothing was made in the native Program Files.
    EXPECT_FALSE(::PathFileExistsW((native_program_files + L"\\Marrowin").c_str()));
    // The Uninstall key where Settings looks for a 32-bit program's: the 32-bit view alone.
    EXPECT_TRUE(product_key_in_view(KEY_WOW64_32KEY));
    // Opened in the other view, the key must not be found.
    EXPECT_FALSE(product_key_in_view(KEY_WOW64_64KEY));
    EXPECT_EQ(registry_text(L"UninstallString"), L"\"" + folder + L"\\Uninstall.exe\"");
    EXPECT_EQ(test::read_link(menu + L"\\Vantrel 7.05a.lnk"), std::make_pair(folder + L"\\Vantrel.exe", folder));

    DWORD code = 1;
    ASSERT_TRUE(test::run_command_line(registry_text(L"UninstallString") + L" /S", 20000, code));
    EXPECT_EQ(code, 0u);
    // Waits for the folder and the desktop link before checking that both are gone.
    test::wait_until_gone({folder, desktop_link});
    EXPECT_FALSE(::PathFileExistsW(folder.c_str()));
    // The key is removed from the view where it was written.
    EXPECT_FALSE(product_key_in_view(KEY_WOW64_32KEY));
}

TEST_F(Wow64, TheNativeProgramFilesFolderIsTakenAsNamed)
{
    // Windows redirects no Program Files folder for a 32-bit program's files: the files land in
    // the folder named, which the key and the uninstall log name too.
    ASSERT_FALSE(native_program_files.empty());
    const std::wstring folder = native_program_files + L"\\Marrowin\\Vantrel 7";
    // The cleanup target is the Marrowin parent, because the run creates it too.
    install_folder = native_program_files + L"\\Marrowin";

    const silent_run run = run_installer(L"/S /LOG=\"" + log_file + L"\" /D=" + folder);
    ASSERT_EQ(run.code, static_cast<DWORD>(EXIT_INSTALLED)) << test::narrow(read_log(log_file));
    EXPECT_TRUE(::PathFileExistsW((folder + L"\\Vantrel.exe").c_str()));
    // The 32-bit Program Files stays untouched: the named folder was not translated into it.
    EXPECT_FALSE(::PathFileExistsW((shell_folder(CSIDL_PROGRAM_FILESX86) + L"\\Marrowin").c_str()));
    EXPECT_EQ(registry_text(L"UninstallString"), L"\"" + folder + L"\\Uninstall.exe\"");
    const std::string log = test::read_bytes(folder + L"\\Uninstall.ulog");
    // The uninstall log names the same native folder as its install path.
    EXPECT_NE(log.find(test::utf16_file(L"// Install Path : " + folder + L"\r\n").substr(2)), std::string::npos);

    DWORD code = 1;
    ASSERT_TRUE(test::run_command_line(registry_text(L"UninstallString") + L" /S", 20000, code));
    EXPECT_EQ(code, 0u);
    // Waits for the parent, which the uninstall removes along with the installation folder.
    test::wait_until_gone({install_folder});
    EXPECT_FALSE(::PathFileExistsW(install_folder.c_str()));
}

TEST_F(Wow64, TheSystemFolderIsRefusedRatherThanRedirected)
{
    // System32 and SysWOW64. Under WOW64 a 32-bit program's access to the first goes to the
    // second.
    wchar_t system[MAX_PATH] = {}, wow64[MAX_PATH] = {};
    ASSERT_NE(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    ASSERT_NE(::GetSystemWow64DirectoryW(wow64, MAX_PATH), 0u);
    const std::wstring windows = shell_folder(CSIDL_WINDOWS);
    // Each folder that is asked for, paired with where Windows would put the files. System32 goes
    // to SysWOW64; Sysnative, the alias 32-bit programs use for the native System32, goes to
    // System32.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {std::wstring(system) + L"\\Vantrel", std::wstring(wow64) + L"\\Vantrel"},
        {windows + L"\\Sysnative\\Vantrel", std::wstring(system) + L"\\Vantrel"},
    };
    for (const auto& [folder, lands] : cases) {
        // The reason names where the files would land, not the folder that was asked for.
        expect_folder_refused(folder, L"Windows puts the Files of 32-bit Programs for this Folder in " + lands
                                          + L". Please choose another Folder.");
        // Nothing was created in either system folder, through either name.
        EXPECT_FALSE(::PathFileExistsW((std::wstring(wow64) + L"\\Vantrel").c_str()));
        EXPECT_FALSE(::PathFileExistsW((std::wstring(system) + L"\\Vantrel").c_str()));
    }
}

TEST_F(SilentInstallation, AnotherInstallerRunning)
{
    // hold_lock.exe holds the installers' shared lock for as long as this object lives, that is,
    // for the whole test.
    const test::helper_process other(L"hold_lock.exe", tal::installer_lock_name);
    const silent_run run = run_installer(L"/S /LOG=\"" + log_file + L"\"");
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_ANOTHER_INSTALLER));
    EXPECT_TRUE(run.windows.empty()) << windows_text(run);
    // The log is only the system's text for ERROR_BUSY, with no heading line before it.
    EXPECT_EQ(read_log(log_file), test::system_text(ERROR_BUSY) + L"\r\n");
    // The Marrowin folder under Program Files is absent after the run.
    EXPECT_FALSE(::PathFileExistsW((shell_folder(CSIDL_PROGRAM_FILES) + L"\\Marrowin").c_str()));
}

TEST_F(SilentInstallation, ProductRunningIsNotWaitedFor)
{
    // A registered process under the product's program name: the installer tells a running
    // product from a stale count by the processes' images.
    const test::helper_process product(L"product\\Vantrel.exe", L"");
    const silent_run run = run_installer(L"/S /LOG=\"" + log_file + L"\"");
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_PRODUCT_RUNNING));
    EXPECT_TRUE(run.windows.empty()) << windows_text(run);
    // The whole log: only the request to close the product.
    EXPECT_EQ(read_log(log_file), L"You should close 'Vantrel' before continuing Installation.\r\n");
    EXPECT_FALSE(::PathFileExistsW((shell_folder(CSIDL_PROGRAM_FILES) + L"\\Marrowin").c_str()));
}

TEST_F(SilentInstallation, InstalledVersionThatCannotBeReadIsRefused)
{
    // The key names a program that is gone: the installed version cannot be told.
    const std::wstring gone = L"C:\\nowhere\\Vantrel.exe";
    HKEY raw = nullptr;
    // Creates, or opens, the product's Uninstall key with only the DisplayIcon value set below.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, product_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw,
                                nullptr),
              ERROR_SUCCESS);
    const tal::unique_hkey key(raw);
    // The icon value names the program followed by ",0", the form the installer writes.
    const std::wstring icon = gone + L",0";
    ::RegSetValueExW(key.get(), L"DisplayIcon", 0, REG_SZ, reinterpret_cast<const BYTE*>(icon.c_str()),
                     static_cast<DWORD>((icon.size() + 1) * sizeof(wchar_t)));
    // Taken after the key exists, so the key is part of the state to keep.
    const auto before = machine_snapshot();
    const silent_run run = run_installer(L"/S /LOG=\"" + log_file + L"\"");
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_VERSION_UNREADABLE));
    EXPECT_TRUE(run.windows.empty()) << windows_text(run);
    // The program's path, an empty line, then the system's text for the missing file.
    EXPECT_EQ(read_log(log_file), gone + L"\r\n\r\n" + test::system_text(ERROR_FILE_NOT_FOUND) + L"\r\n");
    EXPECT_EQ(differences(machine_snapshot(), before), std::vector<std::string>{});
    // The key the test made gains no DisplayName.
    EXPECT_EQ(registry_text(L"DisplayName"), L"<none>");
}

TEST_F(SilentInstallation, LanguageSwitch)
{
    // Without shortcuts, so the run leaves less to clean up between the two languages.
    const silent_run run = run_installer(L"/S /LANG=de /NOSHORTCUTS /NODESKTOP /LOG=\"" + log_file + L"\" /D=" +
                                         tests_root + L"\\Deutsch");
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_INSTALLED));
    // 2 is the number these tests expect for de; 5 below for NL.
    EXPECT_EQ(registry_number(L"TalLanguage"), 2u);
    const std::vector<std::wstring> lines = lines_of(read_log(log_file));
    ASSERT_FALSE(lines.empty());
    // The first line is in German.
    EXPECT_EQ(lines[0], L"Installation von 'Vantrel 7.05a'.") << test::narrow(lines[0]);
    // Removes this installation, so the Dutch run starts fresh.
    TearDown();

    // Dutch has no installer texts: the product language is Dutch, the log English.
    const silent_run dutch = run_installer(L"/S /LANG=NL /NOSHORTCUTS /NODESKTOP /LOG=\"" + log_file + L"\" /D=" +
                                           tests_root + L"\\Nederlands");
    EXPECT_EQ(dutch.code, static_cast<DWORD>(EXIT_INSTALLED));
    EXPECT_TRUE(dutch.windows.empty()) << windows_text(dutch);
    // The product's language follows /LANG even when the installer has no texts for it.
    EXPECT_EQ(registry_number(L"TalLanguage"), 5u);
    // The log falls back to English.
    EXPECT_EQ(lines_of(read_log(log_file)).front(), L"'Vantrel 7.05a' Installation.");
}

TEST_F(SilentInstallation, LogFileThatCannotBeWrittenStopsBeforeAnything)
{
    // The log's folder does not exist, so the log cannot be created.
    const silent_run run = run_installer(L"/S /LOG=C:\\no\\such\\folder\\silent.log");
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_LOG_FILE));
    EXPECT_TRUE(run.windows.empty()) << windows_text(run);
    // The run stops before creating anything under Program Files.
    EXPECT_FALSE(::PathFileExistsW((shell_folder(CSIDL_PROGRAM_FILES) + L"\\Marrowin").c_str()));
}

// Links made in the test's log folder, removed before the folder goes, never what they lead to.
struct made_links {
    ~made_links()
    {
        // Each link is removed with the same helper, whether it links a folder or a file; the
        // object it leads to stays.
        for (const std::wstring& link : paths)
            test::remove_folder_link(link);
    }
    // Filled by the test after construction. Each path is removed when the object goes out of
    // scope.
    std::vector<std::wstring> paths;
};

// Administrators put logs in folders others can write, and the installer runs elevated: a
// log that leads elsewhere ends the run as a log that cannot be made, with nothing written.
struct refused_log_case {
    // Shown by SCOPED_TRACE to tell the cases apart.
    const char* name;
    std::wstring log;
    // /LOG= unless a case names /TRACE=.
    const wchar_t* option = L"/LOG=";
};

// Runs the installer with the case's option, which must end the run with EXIT_LOG_FILE. Neither
// the machine nor the folder elsewhere, where the link or the second name leads, may change.
void expect_log_refused(const refused_log_case& c, const std::wstring& elsewhere)
{
    SCOPED_TRACE(c.name);
    const auto before = machine_snapshot();
    // The folder the link leads to, snapshotted separately: it lies inside the test's log folder,
    // which machine_snapshot does not cover.
    const auto target_before = test::snapshot(elsewhere);
    // The whole option is quoted together with its value, since the scratch folder's path may
    // contain blanks.
    const silent_run run = run_installer(L"/S \"" + std::wstring(c.option) + c.log + L"\"");
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_LOG_FILE));
    EXPECT_TRUE(run.windows.empty()) << windows_text(run);
    // Also catches a new file created in the linked folder, not only changes to existing ones.
    EXPECT_EQ(test::snapshot(elsewhere), target_before);
    EXPECT_EQ(differences(machine_snapshot(), before), std::vector<std::string>{});
    EXPECT_FALSE(::PathFileExistsW((shell_folder(CSIDL_PROGRAM_FILES) + L"\\Marrowin").c_str()));
    // The run's work folder is not left behind either.
    EXPECT_FALSE(temporary_folder_left());
}

TEST_F(SilentInstallation, LogInALinkedFolderIsRefusedBeforeAnything)
{
    // The real folder, holding a file that is not the installer's.
    const std::wstring elsewhere = logs / L"Elsewhere";
    ASSERT_TRUE(::CreateDirectoryW(elsewhere.c_str(), nullptr));
    test::write_text(elsewhere + L"\\vantrel.log", "someone else's file");
    made_links links;
    links.paths = {logs / L"Linked"};
    // make_folder_link reports failure where the system cannot make a folder link that it reports
    // as one; the test is skipped there.
    if (!test::make_folder_link(links.paths[0], elsewhere))
        GTEST_SKIP() << "this system makes no folder link that it reports as one";
    // An existing file reached through the linked folder.
    expect_log_refused({"the log's folder is a link", links.paths[0] + L"\\vantrel.log"}, elsewhere);
    // A file that does not exist yet, to be made inside the linked folder: refused all the same.
    expect_log_refused({"a new log in a linked folder", links.paths[0] + L"\\new.log"}, elsewhere);
    // The file behind the link keeps its bytes.
    EXPECT_EQ(test::read_bytes(elsewhere + L"\\vantrel.log"), "someone else's file");
}

TEST_F(SilentInstallation, LogOrTraceThatIsALinkIsRefusedBeforeAnything)
{
    const std::wstring elsewhere = logs / L"Elsewhere";
    ASSERT_TRUE(::CreateDirectoryW(elsewhere.c_str(), nullptr));
    test::write_text(elsewhere + L"\\system.ini", "someone else's settings");
    // The log case and the trace case each get a file link to the same settings file.
    const refused_log_case cases[] = {
        {"the log is a link to a file", logs / L"vantrel.log"},
        {"the trace is a link to a file", logs / L"vantrel.trace", L"/TRACE="},
    };
    for (const refused_log_case& c : cases) {
        // One holder per iteration, so each link is removed before the next case makes its own.
        made_links links;
        links.paths = {c.log};
        // GTEST_SKIP inside the loop ends the whole test; the holder's destructor still runs.
        if (!test::make_file_link(c.log, elsewhere + L"\\system.ini"))
            GTEST_SKIP() << "this system shows no link to a file as a reparse point (Wine 8 shows the file it leads to)";
        expect_log_refused(c, elsewhere);
        // The file the link leads to keeps its bytes.
        EXPECT_EQ(test::read_bytes(elsewhere + L"\\system.ini"), "someone else's settings");
    }
}

TEST_F(SilentInstallation, LogWithASecondNameIsRefusedAPlainOneEmptied)
{
    const std::wstring elsewhere = logs / L"Elsewhere";
    ASSERT_TRUE(::CreateDirectoryW(elsewhere.c_str(), nullptr));
    const std::wstring original = elsewhere + L"\\system.ini";
    test::write_text(original, "someone else's settings");
    const std::wstring second = logs / L"second.log";
    // A second name for the same file, through which the log would overwrite the original.
    ASSERT_TRUE(::CreateHardLinkW(second.c_str(), original.c_str(), nullptr));
    expect_log_refused({"the log has a second name", second}, elsewhere);
    EXPECT_EQ(test::read_bytes(original), "someone else's settings");
    // The second name reads the unchanged bytes too.
    EXPECT_EQ(test::read_bytes(second), "someone else's settings");

    // A plain log of an earlier run is emptied before this run's lines, as ever; an unknown
    // switch ends the run at once, with its reason alone in the log.
    test::write_text(log_file, "an earlier run's log, longer than this run's message: " + std::string(200, '-'));
    // /QUIET is no switch the installer knows.
    const silent_run run = run_installer(L"/S \"/LOG=" + log_file + L"\" /QUIET");
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_COMMAND_LINE));
    // The reason, an empty line and the switch list: nothing of the earlier content remains.
    EXPECT_EQ(read_log(log_file), L"The installer does not know the switch /QUIET.\r\n\r\n"
                                  L"Switches: /S /PASSIVE /NOSHORTCUTS /NODESKTOP /LANG=xx /LOG=FILE /TRACE=FILE /D=FOLDER\r\n");
}

// A plain test without the fixture, since nothing gets installed; the log lives in its own scratch
// folder.
TEST(SilentCommandLine, UnknownSwitchEndsWithItsCodeAndABoxOnlyWithAWindow)
{
    test::scratch_folder logs;
    const std::wstring log_file = logs / L"bad.log";
    // Under /S the unknown switch goes only into the log.
    const silent_run silent = run_installer(L"/S /LOG=\"" + log_file + L"\" /QUIET");
    EXPECT_EQ(silent.code, static_cast<DWORD>(EXIT_COMMAND_LINE));
    EXPECT_TRUE(silent.windows.empty()) << windows_text(silent);
    // The same text, without the final line break, that the box below shows for its own unknown
    // switch.
    const std::wstring message = L"The installer does not know the switch /QUIET.\r\n\r\n"
                                 L"Switches: /S /PASSIVE /NOSHORTCUTS /NODESKTOP /LANG=xx /LOG=FILE /TRACE=FILE /D=FOLDER";
    EXPECT_EQ(read_log(log_file), message + L"\r\n");

    // Without /S the wizard's user is told in a box.
    test::program installer(test::installer_path(), L"/LANG=xx");
    // Waits up to 20 seconds for a message box of this process.
    const HWND box = test::wait_for_message_box(installer.id(), 20000);
    ASSERT_TRUE(box);
    // The watch that finds no window under /S finds this one.
    std::vector<std::wstring> seen;
    window_watch watch{installer.id(), &seen};
    ::EnumWindows(note_window, reinterpret_cast<LPARAM>(&watch));
    // Exactly one visible window, the box, and no wizard page before it.
    EXPECT_EQ(seen.size(), 1u);
    // The box names the literal switch it rejected.
    EXPECT_EQ(test::message_box_text(box), L"The installer does not know the switch /LANG=xx.\r\n\r\n"
                                           L"Switches: /S /PASSIVE /NOSHORTCUTS /NODESKTOP /LANG=xx /LOG=FILE /TRACE=FILE /D=FOLDER");
    // Pressing OK lets the installer end, and it then exits with the command-line code.
    test::press(box, IDOK);
    DWORD code = 0;
    ASSERT_TRUE(installer.wait(20000, code));
    EXPECT_EQ(code, static_cast<DWORD>(EXIT_COMMAND_LINE));
}

TEST(SilentCommandLine, WithoutSilentTheWizardSpeaksTheNamedLanguageAndTellsItWasClosed)
{
    // The lowercase /lang= and the uppercase DE are accepted.
    test::wizard w(test::installer_path(), L"/lang=DE");
    // The language page's label, found through the page that holds the control, is in German.
    EXPECT_EQ(test::window_text(::GetDlgItem(w.page_with(IDC_LANGUAGE_LABEL), IDC_LANGUAGE_LABEL)),
              L"W\u00e4hlen Sie die Installationssprache");
    ASSERT_TRUE(w.leave());
    DWORD code = 0xFFFFFFFF;
    // The code is read without waiting, right after the wizard has been left.
    ASSERT_TRUE(w.ended(0, code));
    // Its own code for a wizard the user closed, distinct from the code of a completed
    // installation.
    EXPECT_EQ(code, static_cast<DWORD>(EXIT_WIZARD_CLOSED));
}

TEST(SilentCommandLine, ExitCodeReachesStartWait)
{
    // An administrator's script: start /wait hands the installer's exit code on.
    const std::wstring command = L"cmd.exe /c start \"\" /wait \"" + test::installer_path() + L"\" /S /QUIET";
    DWORD code = 0;
    ASSERT_TRUE(test::run_command_line(command, 60000, code));
    // cmd returns the exit code start /wait passed on: the unknown-switch code.
    EXPECT_EQ(code, static_cast<DWORD>(EXIT_COMMAND_LINE));
}

// Wine tells a program the Windows version that the prefix's AppDefaults name for its file
// name, read when the program starts: an honest way to have the platform check refuse.
class wine_windows_version {
public:
    // Writes the Version value under the AppDefaults key named after the program's file name, in
    // the current user's hive.
    wine_windows_version(const std::wstring& program, const wchar_t* version)
        : key_(L"Software\\Wine\\AppDefaults\\" + program)
    {
        HKEY raw = nullptr;
        // On failure set_ stays false, and the test asserts it before relying on the version.
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, nullptr)
            != ERROR_SUCCESS)
            return;
        const tal::unique_hkey key(raw);
        const std::wstring value = version;
        // The size includes the terminator, in bytes.
        set_ = ::RegSetValueExW(key.get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)))
               == ERROR_SUCCESS;
    }
    // Removes the key and what it holds, so later programs again get the prefix's default version.
    ~wine_windows_version()
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
        ::RegDeleteKeyW(HKEY_CURRENT_USER, key_.c_str());
    }
    // Not copyable: one object owns the key and deletes it once.
    wine_windows_version(const wine_windows_version&) = delete;
    wine_windows_version& operator=(const wine_windows_version&) = delete;
    bool set() const noexcept { return set_; }

private:
    std::wstring key_;
    bool set_ = false;
};

// One run of the installer on the refused system: its switches, its exit code and its log.
struct refused_system_case {
    const char* name;
    std::wstring switches;
    int code;
    // nullptr means the log file must not exist after the run.
    const wchar_t* log; // the log's text, or null when no log is expected
};

TEST_F(SilentInstallation, UnsupportedSystemEndsWithItsCodeBeforeAnythingAndShowsNothing)
{
    // Windows 2000 (5.0) is no version the check knows.
    const wine_windows_version windows_2000(::PathFindFileNameW(test::installer_path().c_str()), L"win2k");
    ASSERT_TRUE(windows_2000.set());
    {
        // With a window, the user sees why.
        test::program installer(test::installer_path());
        const HWND box = test::wait_for_message_box(installer.id(), 20000);
        // Without a box the version was not applied; every case below would be meaningless.
        if (!box)
            GTEST_SKIP() << "this Wine did not report Windows 2000 to the installer from its AppDefaults";
        // The box's text is also the log's only line in the cases below.
        EXPECT_EQ(test::message_box_text(box), L"Unknown System Version");
        test::press(box, IDOK);
        DWORD code = 0;
        ASSERT_TRUE(installer.wait(20000, code));
        EXPECT_EQ(code, static_cast<DWORD>(EXIT_UNSUPPORTED_SYSTEM));
    }
    const std::wstring unwritable = L"C:\\no\\such\\folder\\silent.log";
    // The check comes before the switches, since /QUIET first still gives the system code, and
    // before the folder. An unwritable log gives EXIT_LOG_FILE with no log; an unwritable trace
    // gives EXIT_LOG_FILE while the log still receives the reason.
    const refused_system_case cases[] = {
        {"silent with a log", L"/S /LOG=\"" + log_file + L"\"", EXIT_UNSUPPORTED_SYSTEM, L"Unknown System Version\r\n"},
        {"silent without a log", L"/S", EXIT_UNSUPPORTED_SYSTEM, nullptr},
        {"silent after a switch that is not known", L"/QUIET /S \"/LOG=" + log_file + L"\"", EXIT_UNSUPPORTED_SYSTEM,
         L"Unknown System Version\r\n"},
        {"silent with a folder", L"/S /LOG=\"" + log_file + L"\" /D=" + tests_root + L"\\Old", EXIT_UNSUPPORTED_SYSTEM,
         L"Unknown System Version\r\n"},
        {"silent with a log that cannot be made", L"/S /LOG=" + unwritable, EXIT_LOG_FILE, nullptr},
        {"silent with a trace that cannot be made", L"/S /LOG=\"" + log_file + L"\" /TRACE=C:\\no\\such\\t.trace",
         EXIT_LOG_FILE, L"Unknown System Version\r\n"},
    };
    // Taken once: no case may change the machine.
    const auto before = machine_snapshot();
    for (const refused_system_case& c : cases) {
        SCOPED_TRACE(c.name);
        ::DeleteFileW(log_file.c_str());
        const silent_run run = run_installer(c.switches);
        EXPECT_EQ(run.code, static_cast<DWORD>(c.code));
        EXPECT_TRUE(run.windows.empty()) << windows_text(run);
        if (c.log)
            EXPECT_EQ(read_log(log_file), c.log);
        else
            EXPECT_FALSE(::PathFileExistsW(log_file.c_str()));
        EXPECT_EQ(differences(machine_snapshot(), before), std::vector<std::string>{});
    }
    // The trace, with or without /S, has the check that ended the run and its exit code.
    const std::wstring trace_file = logs / L"refused.trace";
    const silent_run traced = run_installer(L"/S /TRACE=\"" + trace_file + L"\"");
    EXPECT_EQ(traced.code, static_cast<DWORD>(EXIT_UNSUPPORTED_SYSTEM));
    const std::vector<std::wstring> lines = lines_of(read_log(trace_file));
    // Exactly three lines: the command line, the failed check and the exit.
    ASSERT_EQ(lines.size(), 3u) << test::narrow(read_log(trace_file));
    // Fields are tab-separated: the step name, its result and the detail follow the time.
    EXPECT_NE(lines[0].find(L"\tcommand line\t-\t/S /TRACE="), std::wstring::npos) << test::narrow(lines[0]);
    EXPECT_NE(lines[1].find(L"\tsystem check\tFailed\tUnknown System Version\t"), std::wstring::npos)
        << test::narrow(lines[1]);
    EXPECT_NE(lines[2].find(L"\texit\t-\texit code " + std::to_wstring(EXIT_UNSUPPORTED_SYSTEM) + L"\t"),
              std::wstring::npos)
        << test::narrow(lines[2]);
}

// The small drive that the tests' fixture mounts (a tmpfs seen as S:), or empty without it.
std::wstring small_drive()
{
    // The total size must be at most 1 MiB, 1048576 bytes; a larger S: is not the fixture's drive.
    ULARGE_INTEGER available{}, total{};
    // No drive, or a larger one, gives an empty text.
    if (!::GetDiskFreeSpaceExW(L"S:\\", &available, &total, nullptr) || total.QuadPart > 1024 * 1024)
        return {};
    return L"S:";
}

TEST_F(SilentInstallation, DiskFullIsUndoneAndEndsWithItsCode)
{
    const std::wstring drive = small_drive();
    if (drive.empty())
        GTEST_SKIP() << "no small drive S: here: its fixture (SilentInstallation.SmallDriveMount) mounts a tmpfs, "
                        "which needs root";
    // Directly below the small drive's root.
    const std::wstring folder = drive + L"\\Vantrel 7";
    const auto before = machine_snapshot();
    // The drive lies outside machine_snapshot, so it is snapshotted on its own.
    const auto drive_before = test::snapshot(drive + L"\\");
    const silent_run run = run_installer(L"/S /LOG=\"" + log_file + L"\" /D=" + folder);
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_DISK_FULL)) << test::narrow(read_log(log_file));
    EXPECT_TRUE(run.windows.empty()) << windows_text(run);
    const std::vector<std::wstring> lines = lines_of(read_log(log_file));
    ASSERT_GE(lines.size(), 2u);
    // The failing copy is one of the files in the installation folder. Which file depends on the
    // drive's space, so only the prefix is checked.
    EXPECT_EQ(lines[lines.size() - 2].rfind(L"Copying File  \"" + folder + L"\\", 0), 0u) << test::narrow(lines[lines.size() - 2]);
    // The last 9 characters: "...Failed".
    EXPECT_EQ(lines[lines.size() - 2].substr(lines[lines.size() - 2].size() - 9), L"...Failed");
    // 0x70 is ERROR_DISK_FULL.
    EXPECT_EQ(lines.back(), L"Installation failed (Error Code 1:00000070).");
    // Undone as any failed copy: nothing on the drive, nothing elsewhere.
    EXPECT_EQ(test::snapshot(drive + L"\\"), drive_before);
    EXPECT_EQ(differences(machine_snapshot(), before), std::vector<std::string>{});
    EXPECT_EQ(registry_text(L"DisplayName"), L"<none>");
    EXPECT_FALSE(temporary_folder_left());
}

// Wine's own uninstaller (its "Add/Remove Programs") run with `arguments`: its output, or
// "<not run>" when it did not end within `ms`.
std::string wine_uninstaller(const std::wstring& arguments, const std::wstring& output_file, DWORD ms)
{
    // The handle must be inheritable, so the uninstaller's standard output can be the file.
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    // CREATE_ALWAYS empties a file left by an earlier call, so only this run's output is read.
    tal::unique_hfile output(::CreateFileW(output_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    // Without the file nothing is run.
    if (!output)
        return "<not run>";
    // It lists on its standard output.
    std::wstring command = L"uninstaller.exe " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The standard handles come from startup. Output and errors both go into the file.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output.get();
    startup.hStdError = output.get();
    PROCESS_INFORMATION info{};
    // TRUE makes the child inherit the output handle.
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
        return "<not run>";
    // Both handles are closed when the function returns, whichever way it returns.
    const tal::unique_handle process(info.hProcess), thread(info.hThread);
    // Waits up to ms for the uninstaller to end.
    const bool ended = ::WaitForSingleObject(process.get(), ms) == WAIT_OBJECT_0;
    // Closes this side's handle on the file before reading it.
    output.reset();
    // The output only when the program ended in time.
    return ended ? test::read_bytes(output_file) : "<not run>";
}

TEST_F(SilentInstallation, WinesOwnUninstallerListsTheProductAndRunsItsUninstall)
{
    const std::wstring folder = tests_root + L"\\Listed";
    // Installs silently into its own folder; only the exit code is checked here.
    ASSERT_EQ(run_installer(L"/S /D=" + folder).code, static_cast<DWORD>(EXIT_INSTALLED));
    const std::wstring output = logs / L"uninstaller.txt";
    // One line a program: its key, three bars, its DisplayName.
    const std::string listed = wine_uninstaller(L"--list", output, 30000);
    // The key name, three bars and the DisplayName.
    EXPECT_NE(listed.find("Vantrel 7|||Vantrel 7.05a"), std::string::npos) << listed;

    // --remove runs the UninstallString of the key it names; the uninstaller, started without
    // /S, asks first.
    test::program remove(L"C:\\windows\\system32\\uninstaller.exe", L"--remove \"Vantrel 7\"");
    HWND question = nullptr;
    // 300 tries, 100 ms apart: about 30 seconds for the question to appear.
    for (int i = 0; i < 300 && !question; ++i) {
        // The standard dialog class with the title "Uninstall".
        question = ::FindWindowW(L"#32770", L"Uninstall");
        if (!question)
            ::Sleep(100);
    }
    ASSERT_TRUE(question) << "the product's uninstaller asked nothing";
    // The product's uninstaller asks about this exact product.
    EXPECT_EQ(test::message_box_text(question), L"Remove Vantrel 7.05a?");
    // Yes lets the removal go ahead.
    test::press(question, IDYES);
    // The installation folder, the Start-menu folder and the desktop link.
    const std::vector<std::wstring> removed = {folder, shell_folder(CSIDL_COMMON_PROGRAMS) + L"\\Marrowin", desktop_link};
    test::wait_until_gone(removed);
    for (const std::wstring& gone : removed)
        EXPECT_FALSE(::PathFileExistsW(gone.c_str())) << test::narrow(gone);
    // The key is gone as well.
    EXPECT_TRUE(test::product_key_values().empty());
    const std::string after = wine_uninstaller(L"--list", output, 30000);
    // The product no longer appears in the list.
    EXPECT_EQ(after.find("Vantrel 7.05a"), std::string::npos) << after;
}

// The Windows folder's Temp moved aside for a test's time, and put back.
class windows_temp_aside {
public:
    // The Windows folder's Temp and the name it is moved to while the test runs.
    windows_temp_aside() : temp_(shell_folder(CSIDL_WINDOWS) + L"\\Temp"), aside_(temp_ + L" (aside for a test)")
    {
        // If the move fails, moved_ is false and the error is kept for the skip message.
        moved_ = ::MoveFileW(temp_.c_str(), aside_.c_str()) != FALSE;
        error_ = moved_ ? ERROR_SUCCESS : ::GetLastError();
    }
    ~windows_temp_aside()
    {
        // Moves back only what was moved. Not copyable, so this happens once.
        if (moved_)
            ::MoveFileW(aside_.c_str(), temp_.c_str());
    }
    windows_temp_aside(const windows_temp_aside&) = delete;
    windows_temp_aside& operator=(const windows_temp_aside&) = delete;
    bool moved() const noexcept { return moved_; }
    DWORD error() const noexcept { return error_; }

private:
    std::wstring temp_, aside_;
    bool moved_ = false;
    DWORD error_ = ERROR_SUCCESS;
};

TEST_F(SilentInstallation, NoTemporaryFolderEndsWithItsCodeBeforeAnything)
{
    // TEMP too long for a run's folder below it, and no Windows Temp to fall back on.
    std::wstring long_temp = tests_root;
    ::CreateDirectoryW(long_temp.c_str(), nullptr);
    // Three nested folders: 100 t's, 100 u's and 20 v's below tests_root, 238 characters in all
    // before a run's folder is added.
    for (const wchar_t part : {L't', L'u', L'v'}) {
        long_temp += L"\\" + std::wstring(part == L'v' ? 20 : 100, part);
        // ASSERT, because a missing level would let TEMP fail for the wrong reason.
        ASSERT_TRUE(::CreateDirectoryW(long_temp.c_str(), nullptr)) << ::GetLastError();
    }
    // Taken after the folders exist: the run must add nothing inside them.
    const auto before = machine_snapshot();
    silent_run run;
    {
        // The block restores TEMP and the Windows Temp folder before the checks below.
        const test::temp_pointed_at temp(long_temp);
        ASSERT_TRUE(temp.set());
        // Declared after temp, so the Windows Temp folder is put back first, then TEMP.
        const windows_temp_aside aside;
        // GTEST_SKIP here ends the test, and both destructors restore what they changed.
        if (!aside.moved())
            GTEST_SKIP() << "the Windows folder's Temp cannot be moved aside here (error " << aside.error() << ")";
        run = run_installer(L"/S /LOG=\"" + log_file + L"\"");
    }
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_NO_TEMPORARY_FOLDER));
    EXPECT_TRUE(run.windows.empty()) << windows_text(run);
    // TEMP's path with its trailing backslash, an empty line, then the system's text for the path
    // that was not found.
    EXPECT_EQ(read_log(log_file), long_temp + L"\\\r\n\r\n" + test::system_text(ERROR_PATH_NOT_FOUND) + L"\r\n");
    EXPECT_EQ(differences(machine_snapshot(), before), std::vector<std::string>{});
    EXPECT_EQ(registry_text(L"DisplayName"), L"<none>");
}

} // namespace

namespace {

// One line of the /TRACE file: its five tab-separated fields.
struct trace_line {
    // -1 until parsed, which expect_monotonic would report as below zero.
    double ms = -1;
    std::wstring step, result, detail, code;
};

// Reads the trace into its five tab-separated fields per line. A line that does not have five
// fields, or has an invalid time, fails an EXPECT but is still returned.
std::vector<trace_line> read_trace(const std::wstring& path)
{
    std::vector<trace_line> trace;
    for (const std::wstring& text : test::lines_of(test::read_log(path))) {
        std::vector<std::wstring> fields;
        std::size_t from = 0;
        // Each tab closes a field. After the last tab the search gives npos and the loop ends.
        for (std::size_t tab = text.find(L'\t'); tab != std::wstring::npos; tab = text.find(L'\t', from)) {
            fields.push_back(text.substr(from, tab - from));
            from = tab + 1;
        }
        // The rest after the last tab is the final field. A trailing tab gives an empty one, so
        // "0.5\tfile\tOK\tpath\t" yields five fields with an empty code.
        fields.push_back(text.substr(from));
        EXPECT_EQ(fields.size(), 5u) << test::narrow(text);
        // Fills missing fields with empty text and drops extra ones, so the indexing below stays
        // in range after a failed EXPECT.
        fields.resize(5);
        trace_line line;
        wchar_t* end = nullptr;
        // end points past the parsed number.
        line.ms = std::wcstod(fields[0].c_str(), &end);
        // The whole field must be a number. An empty field, or one like "12ms", fails.
        EXPECT_TRUE(!fields[0].empty() && *end == L'\0') << test::narrow(text);
        line.step = fields[1];
        line.result = fields[2];
        line.detail = fields[3];
        line.code = fields[4];
        trace.push_back(line);
    }
    return trace;
}

// One line per trace line, space-separated, the time with six decimals, for failure messages.
std::string trace_text(const std::vector<trace_line>& trace)
{
    std::string text;
    for (const trace_line& line : trace)
        text += std::to_string(line.ms) + " " + test::narrow(line.step) + " " + test::narrow(line.result) + " "
                + test::narrow(line.detail) + " " + test::narrow(line.code) + "\n";
    return text;
}

// The index of the first line at or after `from` with `step` and `result`; the size when none.
std::size_t find_step(const std::vector<trace_line>& trace, std::size_t from, const std::wstring& step,
                      const std::wstring& result)
{
    // Searches from the given index. Callers pass at most the size, which then gives the size
    // back.
    for (; from < trace.size(); ++from) {
        if (trace[from].step == step && trace[from].result == result)
            break;
    }
    return from;
}

// Every step of `expected` (step, result) is found, in that order.
void expect_steps_in_order(const std::vector<trace_line>& trace,
                           const std::vector<std::pair<std::wstring, std::wstring>>& expected)
{
    // Each search starts after the line the previous entry matched, so one trace line never
    // satisfies two entries. The two "previous installation" entries need two lines, in that
    // order.
    std::size_t at = 0;
    for (const auto& [step, result] : expected) {
        const std::size_t found = find_step(trace, at, step, result);
        // On failure, ASSERT returns from this helper, not from the test. The message names the
        // entry, where the search began and the whole trace.
        ASSERT_LT(found, trace.size()) << test::narrow(step) << " " << test::narrow(result) << " after line " << at
                                       << "\n" << trace_text(trace);
        at = found + 1;
    }
}

// Every time is at least zero and none is smaller than the one before. Equal times are allowed.
void expect_monotonic(const std::vector<trace_line>& trace)
{
    for (std::size_t i = 0; i < trace.size(); ++i) {
        // Catches a time left at -1.
        EXPECT_GE(trace[i].ms, 0.0) << i;
        if (i > 0) {
            EXPECT_GE(trace[i].ms, trace[i - 1].ms) << "line " << i << "\n" << trace_text(trace);
        }
    }
}

} // namespace

TEST_F(SilentInstallation, TraceRecordsEveryStepInOrderWithItsTime)
{
    const std::wstring trace_file = logs / L"silent install.trace";
    const std::wstring folder = tests_root + L"\\Traced";
    // The full argument text, which the trace's first line must repeat exactly as its detail.
    const std::wstring line = L"/S /LOG=\"" + log_file + L"\" /TRACE=\"" + trace_file + L"\" /D=" + folder;
    const silent_run run = run_installer(line);
    // The log is streamed on failure.
    ASSERT_EQ(run.code, static_cast<DWORD>(EXIT_INSTALLED)) << test::narrow(read_log(log_file));
    const std::vector<trace_line> trace = read_trace(trace_file);
    ASSERT_FALSE(trace.empty());
    // Times from the start of the run never go backwards.
    expect_monotonic(trace);
    EXPECT_EQ(trace.front().step, L"command line");
    EXPECT_EQ(trace.front().detail, line);
    expect_steps_in_order(trace, {{L"command line", L"-"},
                                  {L"installer lock", L"OK"},
                                  {L"switches", L"OK"},
                                  {L"administrator", L"OK"},
                                  {L"running product", L"OK"},
                                  {L"interrupted runs", L"OK"},
                                  {L"previous installation", L"-"},
                                  {L"previous installation", L"OK"},
                                  {L"temporary folder", L"OK"},
                                  {L"run folder", L"OK"},
                                  {L"payload check", L"OK"},
                                  {L"file", L"OK"},
                                  {L"extraction", L"-"},
                                  {L"folder created", L"OK"},
                                  {L"extraction", L"OK"},
                                  {L"shortcuts", L"OK"},
                                  {L"self-registration", L"OK"},
                                  {L"registry", L"OK"},
                                  {L"uninstall log", L"OK"},
                                  {L"exit", L"-"}});
    // The run's last line is the exit.
    EXPECT_EQ(trace.back().step, L"exit");
    EXPECT_EQ(trace.back().detail, L"exit code " + std::to_wstring(EXIT_INSTALLED));
    // Each file written names its path, size and time; the program among them.
    bool program = false;
    for (const trace_line& file : trace) {
        if (file.step != L"file" || file.result != L"OK")
            continue;
        // Each file line gives its size before " | ".
        EXPECT_NE(file.detail.find(L" bytes | "), std::wstring::npos) << test::narrow(file.detail);
        // The program's line starts with its full path followed by " | ".
        program = program || file.detail.rfind(folder + L"\\Vantrel.exe | ", 0) == 0;
    }
    EXPECT_TRUE(program) << trace_text(trace);
    EXPECT_LT(find_step(trace, 0, L"folder created", L"OK"), trace.size());
    const std::size_t previous = find_step(trace, 0, L"previous installation", L"-");
    ASSERT_LT(previous, trace.size());
    // A fresh run finds no previous installation.
    EXPECT_EQ(trace[previous].detail, L"none");
    // No step of a sound run failed, and none has an error code.
    for (const trace_line& step : trace) {
        EXPECT_NE(step.result, L"Failed") << trace_text(trace);
        // A sound run has no error codes at all.
        EXPECT_EQ(step.code, L"");
    }
    // The run's lines of the log pass through the trace, as they were written.
    std::vector<std::wstring> logged;
    for (const trace_line& step : trace) {
        // Log lines passing through the trace, without those that begin "-- ".
        if (step.step == L"log" && step.detail.rfind(L"-- ", 0) != 0)
            logged.push_back(step.detail);
    }
    std::vector<std::wstring> written;
    for (const std::wstring& text : lines_of(read_log(log_file))) {
        // The log's lines without the rules; empty lines are kept.
        if (text.empty() || text.front() != L'-')
            written.push_back(text);
    }
    ASSERT_FALSE(logged.empty());
    // The trace may lack the log's first lines, but never has more.
    ASSERT_LE(logged.size(), written.size());
    // The traced lines must be exactly the last of the log's lines, in the same order.
    EXPECT_EQ(logged, std::vector<std::wstring>(written.end() - static_cast<std::ptrdiff_t>(logged.size()), written.end()));
}

TEST_F(SilentInstallation, TraceOfAFailedCopyHasTheErrorCodeAndTheRollback)
{
    // As ExtractionFailureIsUndone: a product's file held open by another program.
    const std::wstring trace_file = logs / L"failed.trace";
    const std::wstring marrowin = shell_folder(CSIDL_PROGRAM_FILES) + L"\\Marrowin";
    const std::wstring folder = marrowin + L"\\Held";
    ::CreateDirectoryW(marrowin.c_str(), nullptr);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring held = folder + L"\\Vantrel.exe";
    test::write_text(held, "a program in use");
    {
        const test::helper_process holder(L"hold_file.exe", L"\"" + held + L"\" 60000");
        // Only /TRACE, no /LOG: the trace alone must show the failure.
        const silent_run run = run_installer(L"/S /TRACE=\"" + trace_file + L"\" /D=" + folder);
        EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_INSTALLATION_FAILED));
    }
    const std::vector<trace_line> trace = read_trace(trace_file);
    expect_monotonic(trace);
    // The error, then the rollback starting and ending OK, then the exit.
    expect_steps_in_order(trace, {{L"payload check", L"OK"},
                                  {L"extraction error", L"Failed"},
                                  {L"rollback", L"-"},
                                  {L"rollback", L"OK"},
                                  {L"exit", L"-"}});
    const std::size_t error = find_step(trace, 0, L"extraction error", L"Failed");
    ASSERT_LT(error, trace.size());
    // The error names the held file.
    EXPECT_EQ(trace[error].detail, held);
    // ERROR_SHARING_VIOLATION, with the system's text after it.
    EXPECT_EQ(trace[error].code.rfind(L"win32 0x00000020 ", 0), 0u) << test::narrow(trace[error].code);
    // The system's text follows the number.
    EXPECT_GT(trace[error].code.size(), std::wstring(L"win32 0x00000020 ").size());
    EXPECT_EQ(trace.back().detail, L"exit code " + std::to_wstring(EXIT_INSTALLATION_FAILED));
    // No completed extraction and no shortcuts: the run stopped at the copy.
    EXPECT_EQ(find_step(trace, 0, L"extraction", L"OK"), trace.size()) << trace_text(trace);
    EXPECT_EQ(find_step(trace, 0, L"shortcuts", L"OK"), trace.size()) << trace_text(trace);
    EXPECT_EQ(registry_text(L"DisplayName"), L"<none>");
}

TEST_F(SilentInstallation, TraceIsRefusedAsTheLogIs)
{
    const std::wstring elsewhere = logs / L"Elsewhere";
    ASSERT_TRUE(::CreateDirectoryW(elsewhere.c_str(), nullptr));
    const std::wstring original = elsewhere + L"\\system.ini";
    test::write_text(original, "someone else's settings");
    const std::wstring second = logs / L"second.trace";
    // A second name for the settings file, as in LogWithASecondNameIsRefusedAPlainOneEmptied.
    ASSERT_TRUE(::CreateHardLinkW(second.c_str(), original.c_str(), nullptr));
    // As with /LOG, no log is given, so EXIT_LOG_FILE is the only report.
    expect_log_refused({"the trace has a second name", second, L"/TRACE="}, elsewhere);
    EXPECT_EQ(test::read_bytes(original), "someone else's settings");

    // With a /LOG file the reason goes there: the trace's path, then the system's text.
    const silent_run run = run_installer(L"/S /LOG=\"" + log_file + L"\" \"/TRACE=" + second + L"\"");
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_LOG_FILE));
    const std::vector<std::wstring> lines = lines_of(read_log(log_file));
    ASSERT_GE(lines.size(), 3u) << test::narrow(read_log(log_file));
    // The trace's path alone on the first line.
    EXPECT_EQ(lines[0], second);
    EXPECT_EQ(lines[1], L"");
    // The system's text is on the third line.
    EXPECT_NE(lines[2], L"");
    EXPECT_EQ(test::read_bytes(original), "someone else's settings");

    made_links links;
    links.paths = {logs / L"Linked"};
    // As in LogInALinkedFolderIsRefusedBeforeAnything, the rest is skipped where folder links
    // cannot be made.
    if (!test::make_folder_link(links.paths[0], elsewhere))
        GTEST_SKIP() << "this system makes no folder link that it reports as one";
    // A new trace file to be made inside the linked folder.
    expect_log_refused({"a trace in a linked folder", links.paths[0] + L"\\new.trace", L"/TRACE="}, elsewhere);
    // The existing settings file, reached through the link.
    expect_log_refused({"the trace's folder is a link", links.paths[0] + L"\\system.ini", L"/TRACE="}, elsewhere);
    EXPECT_EQ(test::read_bytes(original), "someone else's settings");
}

