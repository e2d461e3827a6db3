// The installer started with /PASSIVE, as winget starts it when not asked for silence: the
// unattended run of /S with a small window that shows its progress and closes by itself.
// They install and use the product's Uninstall key: run alone.
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/exit_codes.h"
#include "holders/handles.h"
#include "installation_fixture.h"
#include "resources/resource_ids.h"
#include "silent_log.h"
#include "state_fixture.h"
#include "wizard_driver.h"

namespace {

const std::wstring tests_root = L"C:\\Passive Tests";

// What a test saw of the installer's windows while it ran.
struct watched_run {
    DWORD code = 0xFFFFFFFF;
    // Every visible top-level window other than the progress window: a question, a box.
    std::set<std::wstring> other_windows;
    HWND progress_window = nullptr;
    std::wstring title;
    std::wstring product_line;
    std::set<std::wstring> statuses;
    std::set<int> positions; // the bar's positions while it was visible
    // The labels that a screen reader names the bar and the icon by (their control ids), and
    // what oleacc calls the bar, read when the window first shows.
    int bar_label = 0;
    int icon_label = 0;
    std::wstring bar_name = L"<not read>";
    long bar_role = 0;
    bool topmost = false;
    bool took_focus = false; // the foreground moved away from the user's window while it showed
    bool gone_at_end = false;
    // Still there after the close box and Escape (IDCANCEL) were sent to it while it ran.
    bool outlived_closing = false;
};

struct window_search {
    DWORD pid;
    watched_run* run;
    HWND found = nullptr;
};

// What the standard accessible object of `window` gives a screen reader: its name and role.
std::pair<std::wstring, long> accessible(HWND window)
{
    IAccessible* object = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                            reinterpret_cast<void**>(&object))) || !object)
        return {L"<no object>", 0};
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    std::wstring name = L"<no name>";
    if (object->get_accName(self, &text) == S_OK && text)
        name.assign(text, ::SysStringLen(text));
    ::SysFreeString(text);
    VARIANT role{};
    const long role_value = object->get_accRole(self, &role) == S_OK && role.vt == VT_I4 ? role.lVal : 0;
    object->Release();
    return {name, role_value};
}

// The id of the label that Windows' standard accessible objects name a control by: going back
// in the Z order, the first static text; a visible control that starts a group or is a tab
// stop ends the search without one (0).
int label_before(HWND control)
{
    for (HWND window = ::GetWindow(control, GW_HWNDPREV); window; window = ::GetWindow(window, GW_HWNDPREV)) {
        const LONG style = ::GetWindowLongW(window, GWL_STYLE);
        if ((::SendMessageW(window, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) && (style & SS_TYPEMASK) != SS_ICON)
            return ::GetDlgCtrlID(window);
        if ((style & WS_VISIBLE) && (style & (WS_GROUP | WS_TABSTOP)))
            return 0;
    }
    return 0;
}

HWND icon_of(HWND dialog)
{
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            return child;
    }
    return nullptr;
}

BOOL CALLBACK note_window(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<window_search*>(parameter);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if (pid != search->pid || !::IsWindowVisible(window))
        return TRUE;
    if (::GetDlgItem(window, IDC_PRODUCT_TITLE) && ::GetDlgItem(window, IDC_PROGRESS)) {
        search->found = window;
        return TRUE;
    }
    wchar_t name[128] = {};
    ::GetClassNameW(window, name, 128);
    search->run->other_windows.insert(std::wstring(name) + L" '" + test::window_text(window) + L"'");
    return TRUE;
}

// A window of the test's own in the foreground, as the user's work would be while an
// administrator's tool installs beside it.
class user_window {
public:
    user_window()
        : window_(::CreateWindowExW(0, L"STATIC", L"User's work", WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20, 300, 100,
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr))
    {
        ::SetForegroundWindow(window_);
        pump();
    }
    ~user_window() { ::DestroyWindow(window_); }
    user_window(const user_window&) = delete;
    user_window& operator=(const user_window&) = delete;

    HWND get() const noexcept { return window_; }
    // Keeps the window answering: the installer's broadcasts wait for every top-level window.
    static void pump()
    {
        MSG msg{};
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }

private:
    HWND window_;
};

// Sends what the close box and Escape send, each answered before it returns; true when the
// window is still there afterwards.
bool outlives_closing(HWND window)
{
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_ABORTIFHUNG, 5000, &result);
    ::SendMessageTimeoutW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0, SMTO_ABORTIFHUNG, 5000, &result);
    return ::IsWindow(window) && ::IsWindowVisible(window);
}

// Starts the installer with `arguments` and watches its windows until it ends (two minutes at
// most; a box waiting for an answer would keep it from ending). With `try_to_close`, tries to
// close the progress window when it first shows.
watched_run run_watched(const std::wstring& arguments, bool try_to_close = false)
{
    watched_run run;
    const tal::com_initialization com;
    const user_window work;
    test::program installer(test::installer_path(), arguments);
    for (int i = 0; i < 12000; ++i) {
        user_window::pump();
        window_search search{installer.id(), &run};
        ::EnumWindows(note_window, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            const HWND window = search.found;
            // Read once, when it first shows: a read as it closes at the end may find nothing.
            if (!run.progress_window) {
                run.title = test::window_text(window);
                run.product_line = test::item_text(window, IDC_PRODUCT_TITLE);
                const HWND bar = ::GetDlgItem(window, IDC_PROGRESS);
                run.statuses.insert(test::item_text(window, IDC_STATUS));
                run.bar_label = label_before(bar);
                run.icon_label = label_before(icon_of(window));
                std::tie(run.bar_name, run.bar_role) = accessible(bar);
                if (try_to_close)
                    run.outlived_closing = outlives_closing(window);
            }
            run.progress_window = window;
            run.statuses.insert(test::item_text(window, IDC_STATUS));
            const HWND bar = ::GetDlgItem(window, IDC_PROGRESS);
            if (::IsWindowVisible(bar))
                run.positions.insert(static_cast<int>(::SendMessageW(bar, PBM_GETPOS, 0, 0)));
            run.topmost = run.topmost || (::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            run.took_focus = run.took_focus || ::GetForegroundWindow() != work.get();
        }
        if (::WaitForSingleObject(installer.handle(), 10) == WAIT_OBJECT_0)
            break;
    }
    if (!installer.wait(0, run.code))
        run.code = 0xFFFFFFFF;
    run.gone_at_end = !run.progress_window || !::IsWindow(run.progress_window);
    return run;
}

std::string joined(const std::set<std::wstring>& texts)
{
    std::string all;
    for (const std::wstring& text : texts)
        all += test::narrow(text) + "\n";
    return all;
}

// The /LOG file's lines, each run's own temporary folder name taken out: two runs differ
// only there.
std::vector<std::wstring> log_lines(const std::wstring& path)
{
    return test::without_run_folders(test::lines_of(test::read_log(path)));
}

class PassiveInstallation : public test::Installation {
protected:
    PassiveInstallation() { install_folder = tests_root; }

    test::scratch_folder logs;
    const std::wstring folder = tests_root + L"\\Vantrel Passive";
};

TEST_F(PassiveInstallation, ShowsItsProgressAsksNothingAndLogsWhatSilentLogs)
{
    // The same installation with /S first: its log is the reference.
    const std::wstring silent_log = logs / L"silent.log";
    ASSERT_EQ(run_watched(L"/S /LOG=\"" + silent_log + L"\" /D=" + folder).code, static_cast<DWORD>(EXIT_INSTALLED));
    const std::vector<std::wstring> silent_lines = log_lines(silent_log);
    ASSERT_GE(silent_lines.size(), 12u);
    const auto silent_key = test::product_key_values();
    TearDown();
    ASSERT_TRUE(test::product_key_values().empty());

    const std::wstring passive_log = logs / L"passive.log";
    const watched_run run = run_watched(L"/PASSIVE /LOG=\"" + passive_log + L"\" /D=" + folder, true);
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_INSTALLED));
    EXPECT_TRUE(run.other_windows.empty()) << joined(run.other_windows);

    // The window: the installer's title, the product, a status line from the run, a bar that
    // moved, never above other programs' windows nor taking the focus, gone at the end.
    ASSERT_NE(run.progress_window, nullptr);
    EXPECT_EQ(run.title, L"Installer \u2013 Vantrel 7.05a");
    EXPECT_EQ(run.product_line, L"'Vantrel 7.05a' Installation.");
    // A screen reader names the icon by the product's line and the bar by the status line.
    EXPECT_EQ(run.icon_label, IDC_PRODUCT_TITLE);
    EXPECT_EQ(run.bar_label, IDC_STATUS);
    EXPECT_TRUE(run.statuses.count(L"Preparing Installation...") || run.statuses.size() > 1) << joined(run.statuses);
    ASSERT_FALSE(run.positions.empty());
    EXPECT_GT(*run.positions.rbegin(), 0);
    EXPECT_FALSE(run.topmost);
    EXPECT_FALSE(run.took_focus);
    // Nothing stops the run halfway: the close box and Escape do nothing, the window closes
    // by itself at the end.
    EXPECT_TRUE(run.outlived_closing);
    EXPECT_TRUE(run.gone_at_end);

    // What the run did is what /S does: the same log, line for line, and the same key.
    EXPECT_EQ(log_lines(passive_log), silent_lines);
    EXPECT_EQ(test::product_key_values(), silent_key);
    EXPECT_TRUE(::PathFileExistsW((folder + L"\\Vantrel.exe").c_str()));
}

TEST_F(PassiveInstallation, TheTraceSeesWhatTheWindowShows)
{
    // The window passes each line to the log; the trace sees the same lines on their way in.
    const std::wstring log = logs / L"passive.log", trace = logs / L"passive.trace";
    const watched_run run = run_watched(L"/PASSIVE /LOG=\"" + log + L"\" /TRACE=\"" + trace + L"\" /D=" + folder);
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_INSTALLED));
    std::vector<std::wstring> traced, steps;
    for (const std::wstring& line : test::lines_of(test::read_log(trace))) {
        // milliseconds, step, result, detail, code
        const std::size_t a = line.find(L'\t'), b = line.find(L'\t', a + 1), c = line.find(L'\t', b + 1),
                          d = line.find(L'\t', c + 1);
        ASSERT_NE(d, std::wstring::npos) << test::narrow(line);
        const std::wstring step = line.substr(a + 1, b - a - 1), detail = line.substr(c + 1, d - c - 1);
        steps.push_back(step + L" " + line.substr(b + 1, c - b - 1));
        if (step == L"log" && detail.rfind(L"-- ", 0) != 0)
            traced.push_back(detail);
    }
    std::vector<std::wstring> logged;
    for (const std::wstring& line : test::lines_of(test::read_log(log))) {
        if (line.empty() || line.front() != L'-')
            logged.push_back(line);
    }
    ASSERT_FALSE(traced.empty());
    ASSERT_LE(traced.size(), logged.size());
    EXPECT_EQ(traced, std::vector<std::wstring>(logged.end() - static_cast<std::ptrdiff_t>(traced.size()), logged.end()));
    for (const wchar_t* step : {L"payload check OK", L"extraction OK", L"shortcuts OK", L"uninstall log OK", L"exit -"})
        EXPECT_NE(std::find(steps.begin(), steps.end(), step), steps.end()) << test::narrow(step);
}

TEST_F(PassiveInstallation, AScreenReaderReadsTheBarByTheStatusLine)
{
    const tal::com_initialization com;
    {
        // Wine's oleacc names every window by its own text, in the client role: probe it on a
        // static text of this test's own before installing for nothing.
        const user_window probe;
        if (test::running_under_wine() && accessible(probe.get()).second == ROLE_SYSTEM_CLIENT)
            GTEST_SKIP() << "Wine 8's oleacc names a window by its own text only: no label rule, no roles (the "
                            "labels themselves are checked in ShowsItsProgressAsksNothingAndLogsWhatSilentLogs)";
    }
    const watched_run run = run_watched(L"/PASSIVE /D=" + folder);
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_INSTALLED));
    ASSERT_NE(run.progress_window, nullptr);
    EXPECT_EQ(run.bar_role, ROLE_SYSTEM_PROGRESSBAR);
    EXPECT_TRUE(run.statuses.count(run.bar_name)) << test::narrow(run.bar_name) << "\n" << joined(run.statuses);
}

// The fields of the AppsAndFeaturesEntries block of the winget manifest that the build wrote
// beside the installer: name -> value, without YAML's quotes.
std::map<std::string, std::string> manifest_entry()
{
    const std::wstring installer = test::installer_path();
    const std::string text =
        test::read_bytes(installer.substr(0, installer.find_last_of(L'\\') + 1) + L"Marrowin.Vantrel.installer.yaml");
    std::map<std::string, std::string> fields;
    bool inside = false;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = text.substr(at, end - at);
        if (line.rfind("AppsAndFeaturesEntries:", 0) == 0) {
            inside = true;
            continue;
        }
        if (!inside)
            continue;
        if (line.empty() || line.front() != ' ')
            break;
        std::string item = line.substr(line.find_first_not_of(" -"));
        const std::size_t colon = item.find(": ");
        std::string value = item.substr(colon + 2);
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
            value = value.substr(1, value.size() - 2);
        fields[item.substr(0, colon)] = value;
    }
    return fields;
}

TEST_F(PassiveInstallation, TheKeyItWritesIsTheOneTheWingetManifestDescribes)
{
    // As winget runs it when not asked for silence.
    ASSERT_EQ(run_watched(L"/PASSIVE /D=" + folder).code, static_cast<DWORD>(EXIT_INSTALLED));
    const std::map<std::string, std::string> entry = manifest_entry();
    ASSERT_EQ(entry.size(), 4u);
    for (const char* name : {"DisplayName", "Publisher", "DisplayVersion"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test::narrow(test::registry_text(std::wstring(name, name + std::strlen(name)).c_str())),
                  entry.at(name));
    }
    // The key's own name, which winget matches installed packages by.
    EXPECT_EQ(test::narrow(test::product_key.substr(test::product_key.find_last_of(L'\\') + 1)),
              entry.at("ProductCode"));
}

struct refusal_case {
    const wchar_t* switches;
    int code;
    const wchar_t* log_start; // the start of the log's last line
};

TEST_F(PassiveInstallation, RefusalsGoToTheLogAndTheExitCodeWithoutABox)
{
    const std::wstring log = logs / L"refused.log";
    const refusal_case cases[] = {
        {L"/PASSIVE /BOGUS", EXIT_COMMAND_LINE, L"The installer does not know the switch /BOGUS."},
        {L"/PASSIVE /D=relative\\folder", EXIT_FOLDER_REFUSED, L"Installation Folder: relative\\folder."},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(test::narrow(c.switches));
        const watched_run run = run_watched(L"/LOG=\"" + log + L"\" " + c.switches);
        EXPECT_EQ(run.code, static_cast<DWORD>(c.code));
        EXPECT_TRUE(run.other_windows.empty()) << joined(run.other_windows);
        // Refused before the run: no window comes up only to go again.
        EXPECT_EQ(run.progress_window, nullptr);
        const std::vector<std::wstring> lines = log_lines(log);
        ASSERT_FALSE(lines.empty());
        EXPECT_FALSE(lines.back().empty());
        EXPECT_EQ(lines.front().rfind(c.log_start, 0), 0u) << test::narrow(lines.front());
        EXPECT_FALSE(::PathFileExistsW(L"relative")); // below the working folder both share
        EXPECT_TRUE(test::product_key_values().empty());
    }
}

TEST_F(PassiveInstallation, WithSilentAsWellNothingShows)
{
    const watched_run run = run_watched(L"/PASSIVE /S /D=" + folder);
    EXPECT_EQ(run.code, static_cast<DWORD>(EXIT_INSTALLED));
    EXPECT_EQ(run.progress_window, nullptr);
    EXPECT_TRUE(run.other_windows.empty()) << joined(run.other_windows);
    EXPECT_TRUE(::PathFileExistsW((folder + L"\\Vantrel.exe").c_str()));
}

} // namespace
