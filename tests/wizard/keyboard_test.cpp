// The wizard with the keyboard alone, through real key presses: each page opens on its first
// control, Tab runs through the page and then Back, Next and Exit, Enter is Next wherever the
// focus is, and whole installations are made without a click.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helper_process.h"
#include "installation_fixture.h"
#include "real_keys.h"
#include "wizard_driver.h"

namespace {

using test::Installation;

// A place that the focus can be: a control of the shown page or of the frame.
struct stop {
    bool on_page;
    int id;
};

constexpr stop back{false, IDC_BACK};
constexpr stop next{false, IDOK};
constexpr stop exit_button{false, IDCANCEL};

HWND resolve(const test::wizard& w, stop s)
{
    return ::GetDlgItem(s.on_page ? w.page() : w.frame(), s.id);
}

std::string describe(stop s)
{
    return (s.on_page ? "page control " : "frame button ") + std::to_string(s.id);
}

std::string describe_focus(const test::wizard& w)
{
    const HWND focus = test::focused_window(w.frame());
    if (!focus)
        return "nothing";
    const HWND parent = ::GetParent(focus);
    return "control " + std::to_string(::GetDlgCtrlID(focus)) + " of "
           + (parent == w.frame() ? "the frame" : "control " + std::to_string(::GetDlgCtrlID(parent)));
}

// Tab from the page's first control runs through `order` and back to it; Shift+Tab goes back.
void expect_tab_order(test::wizard& w, int page, const std::vector<stop>& order)
{
    ASSERT_TRUE(w.wait_page(page));
    ASSERT_TRUE(test::wait_focus(w.frame(), resolve(w, order.front())))
        << "page " << page << " opens on " << describe_focus(w) << " instead of " << describe(order.front());
    for (std::size_t i = 1; i <= order.size(); ++i) {
        const stop expected = order[i % order.size()];
        test::press_keys("Tab");
        EXPECT_TRUE(test::wait_focus(w.frame(), resolve(w, expected)))
            << "page " << page << ", Tab " << i << ": " << describe_focus(w) << " instead of " << describe(expected);
    }
    test::press_keys("shift+Tab");
    EXPECT_TRUE(test::wait_focus(w.frame(), resolve(w, order.back())))
        << "page " << page << ", Shift+Tab: " << describe_focus(w);
    test::press_keys("Tab");
    ASSERT_TRUE(test::wait_focus(w.frame(), resolve(w, order.front())));
}

// Enter, wherever the focus is, goes to page `page`.
void enter_to(test::wizard& w, int page)
{
    test::press_keys("Return");
    ASSERT_TRUE(w.wait_page(page)) << "Enter did not lead to page " << page << " but to " << w.page_index();
}

bool wait_text(HWND dialog, int id, const std::wstring& text)
{
    for (int i = 0; i < 100 && test::item_text(dialog, id) != text; ++i)
        ::Sleep(50);
    return test::item_text(dialog, id) == text;
}

TEST(Keyboard, EachPageOpensOnItsFirstControlAndTabEndsWithTheFrameButtons)
{
    test::wizard w;
    // Back is disabled on the start page and skipped.
    expect_tab_order(w, PAGE_START, {{true, IDC_LANGUAGE}, next, exit_button});
    enter_to(w, PAGE_MODE);
    expect_tab_order(w, PAGE_MODE, {{true, IDC_QUICK_MODE}, back, next, exit_button});
    // Down moves the choice, not only the focus.
    test::press_keys("Down");
    ASSERT_TRUE(test::wait_focus(w.frame(), resolve(w, {true, IDC_ADVANCED_MODE})));
    EXPECT_TRUE(test::item_checked(w.page(), IDC_ADVANCED_MODE));
    EXPECT_FALSE(test::item_checked(w.page(), IDC_QUICK_MODE));
    enter_to(w, PAGE_PATH);
    expect_tab_order(w, PAGE_PATH, {{true, IDC_FOLDER}, {true, IDC_BROWSE}, back, next, exit_button});
    enter_to(w, PAGE_SHORTCUT);
    expect_tab_order(w, PAGE_SHORTCUT, {{true, IDC_MENU_SHORTCUT}, {true, IDC_FOLDER}, {true, IDC_BROWSE},
                                        {true, IDC_DESKTOP_SHORTCUT}, back, next, exit_button});
    // Unticked, the folder and its Browse button are disabled and Tab passes them by.
    test::press_keys("space");
    for (int i = 0; i < 100 && test::item_checked(w.page(), IDC_MENU_SHORTCUT); ++i)
        ::Sleep(50);
    ASSERT_FALSE(test::item_checked(w.page(), IDC_MENU_SHORTCUT));
    test::press_keys("Tab");
    EXPECT_TRUE(test::wait_focus(w.frame(), resolve(w, {true, IDC_DESKTOP_SHORTCUT}))) << describe_focus(w);
    test::press_keys("shift+Tab space");
    for (int i = 0; i < 100 && !test::item_checked(w.page(), IDC_MENU_SHORTCUT); ++i)
        ::Sleep(50);
    ASSERT_TRUE(test::item_checked(w.page(), IDC_MENU_SHORTCUT));
    enter_to(w, PAGE_INSTALL);
    // The installation page's action is Install: it opens on Next; its log is a Tab away.
    expect_tab_order(w, PAGE_INSTALL, {next, exit_button, {true, IDC_LOG}, back});
    EXPECT_EQ(test::item_text(w.frame(), IDOK), L"Install");

    // Back with the keyboard: the previous page opens on its first control again.
    test::press_keys("shift+Tab space");
    ASSERT_TRUE(w.wait_page(PAGE_SHORTCUT));
    EXPECT_TRUE(test::wait_focus(w.frame(), resolve(w, {true, IDC_MENU_SHORTCUT}))) << describe_focus(w);

    // Escape is Exit, which asks.
    test::press_keys("Escape");
    const HWND confirm = test::wait_for_message_box(w.pid(), 5000);
    ASSERT_TRUE(confirm);
    test::press_keys("Return"); // No is the default answer
    test::settle();
    EXPECT_FALSE(w.ended(0));
    EXPECT_TRUE(w.leave());
}

TEST(Keyboard, ANewerVersionOpensOnTheLanguageListAndEnterLeaves)
{
    const test::installed_product newer(L"program_8_0_0_0.dll");
    test::wizard w;
    ASSERT_FALSE(test::item_enabled(w.frame(), IDOK));
    EXPECT_TRUE(test::wait_focus(w.frame(), resolve(w, {true, IDC_LANGUAGE}))) << describe_focus(w);
    // Next is disabled: the default button is Exit, which leaves without a question.
    test::press_keys("Return");
    DWORD code = 0;
    EXPECT_TRUE(w.ended(10000, code));
    EXPECT_EQ(test::wait_for_message_box(w.pid(), 0), nullptr);
}

// Enter through the installation page: the run, then the end page, which opens on Exit, and out.
void install_and_leave(test::wizard& w)
{
    ASSERT_TRUE(test::wait_focus(w.frame(), resolve(w, next))) << describe_focus(w);
    test::press_keys("Return");
    // Exit is enabled before the run as after it: first the run's start.
    for (int i = 0; i < 100 && test::item_text(w.page(), IDC_LOG).find(L"Preparing Installation") == std::wstring::npos; ++i)
        ::Sleep(50);
    ASSERT_TRUE(test::wait_run_end(w));
    const std::wstring log = test::item_text(w.page(), IDC_LOG);
    EXPECT_NE(log.find(L"Installation Data Writing...OK"), std::wstring::npos) << test::narrow(log);
    EXPECT_EQ(test::item_text(w.frame(), IDOK), L"Next  >");
    EXPECT_EQ(test::item_text(w.frame(), IDCANCEL), L"Exit");
    EXPECT_TRUE(test::wait_focus(w.frame(), resolve(w, next))) << describe_focus(w);
    enter_to(w, PAGE_END);
    EXPECT_TRUE(test::wait_focus(w.frame(), resolve(w, exit_button))) << describe_focus(w);
    test::press_keys("Return");
    EXPECT_TRUE(w.ended(10000));
    EXPECT_EQ(test::wait_for_message_box(w.pid(), 0), nullptr);
}

TEST_F(Installation, QuickInstallationWithTheKeyboardAlone)
{
    test::wizard w;
    ASSERT_TRUE(test::wait_focus(w.frame(), resolve(w, {true, IDC_LANGUAGE}))) << describe_focus(w);
    enter_to(w, PAGE_MODE);
    ASSERT_TRUE(test::wait_focus(w.frame(), resolve(w, {true, IDC_QUICK_MODE}))) << describe_focus(w);
    enter_to(w, PAGE_INSTALL);
    install_and_leave(w);
    EXPECT_NE(::GetFileAttributesW((install_folder + L"\\Vantrel.exe").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(test::registry_text(L"DisplayIcon"), install_folder + L"\\Vantrel.exe,0");
}

TEST_F(Installation, AdvancedInstallationIntoAFolderTypedWithTheKeyboard)
{
    const std::wstring default_folder = install_folder;
    const std::wstring parent = L"C:\\Keyboard Test";
    install_folder = parent + L"\\Vantrel 7";
    test::remove_tree(parent);
    test::wizard w;
    enter_to(w, PAGE_MODE);
    test::press_keys("Down");
    ASSERT_TRUE(test::wait_focus(w.frame(), resolve(w, {true, IDC_ADVANCED_MODE}))) << describe_focus(w);
    enter_to(w, PAGE_PATH);
    ASSERT_TRUE(test::wait_focus(w.frame(), resolve(w, {true, IDC_FOLDER}))) << describe_focus(w);
    // The whole folder is selected: typing replaces it.
    test::type_text("C:\\Keyboard Test\\Vantrel 7");
    ASSERT_TRUE(wait_text(w.page(), IDC_FOLDER, install_folder)) << test::narrow(test::item_text(w.page(), IDC_FOLDER));
    enter_to(w, PAGE_SHORTCUT);
    ASSERT_TRUE(test::wait_focus(w.frame(), resolve(w, {true, IDC_MENU_SHORTCUT}))) << describe_focus(w);
    enter_to(w, PAGE_INSTALL);
    const std::wstring summary = test::item_text(w.page(), IDC_LOG);
    EXPECT_NE(summary.find(L"Installation Folder: \"" + install_folder + L"\"."), std::wstring::npos)
        << test::narrow(summary);
    install_and_leave(w);
    EXPECT_NE(::GetFileAttributesW((install_folder + L"\\Vantrel.exe").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesW((default_folder + L"\\Vantrel.exe").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(test::registry_text(L"DisplayIcon"), install_folder + L"\\Vantrel.exe,0");
    TearDown();
    test::remove_tree(parent);
}

} // namespace
