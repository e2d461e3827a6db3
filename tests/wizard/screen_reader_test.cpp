// What a screen reader finds in the wizard: every control it lands on has a name, the fields
// and pictures take theirs from the label before them, and the language list tells its value.
// Read through oleacc from this process, as a screen reader reads the wizard's real windows.
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "holders/handles.h"
#include "installation_fixture.h"
#include "state_fixture.h"
#include "wizard_driver.h"

namespace {

// What the standard accessible object of `window` (OBJID_CLIENT) says.
struct accessible_view {
    HRESULT found = E_FAIL;
    std::wstring name;
    std::wstring value;
    long role = 0;
};

std::wstring take(BSTR text)
{
    std::wstring result = text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
    ::SysFreeString(text);
    return result;
}

accessible_view accessible(HWND window)
{
    accessible_view view;
    IAccessible* object = nullptr;
    view.found = ::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                              reinterpret_cast<void**>(&object));
    if (FAILED(view.found) || !object)
        return view;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    if (object->get_accName(self, &text) == S_OK)
        view.name = take(text);
    text = nullptr;
    if (object->get_accValue(self, &text) == S_OK)
        view.value = take(text);
    VARIANT role{};
    if (object->get_accRole(self, &role) == S_OK && role.vt == VT_I4)
        view.role = role.lVal;
    object->Release();
    return view;
}

// The label that Windows' standard accessible objects name a field or a picture after: going
// back in the Z order, the first static text, hidden ones included; a visible control that
// starts a group or is a tab stop ends the search without a label.
HWND label_before(HWND control)
{
    for (HWND window = ::GetWindow(control, GW_HWNDPREV); window; window = ::GetWindow(window, GW_HWNDPREV)) {
        if (::SendMessageW(window, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)
            return window;
        const LONG style = ::GetWindowLongW(window, GWL_STYLE);
        if ((style & WS_VISIBLE) && (style & (WS_GROUP | WS_TABSTOP)))
            return nullptr;
    }
    return nullptr;
}

std::wstring label_text(HWND control)
{
    const HWND label = label_before(control);
    return label ? test::window_text(label) : L"<no label>";
}

HWND side_picture(HWND frame)
{
    for (HWND child = ::GetWindow(frame, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP)
            return child;
    }
    return nullptr;
}

HWND about_icon(HWND about)
{
    for (HWND child = ::GetWindow(about, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            return child;
    }
    return nullptr;
}

HWND inner_combo(HWND comboEx)
{
    return reinterpret_cast<HWND>(::SendMessageW(comboEx, CBEM_GETCOMBOCONTROL, 0, 0));
}

// The fields and pictures of the wizard that have no text of their own, with the name a
// screen reader must give them.
struct unnamed_control {
    const char* what;
    HWND window;
    std::wstring name;
    long role;
};

std::vector<unnamed_control> unnamed_controls(const test::wizard& w, HWND about)
{
    const HWND start = w.page_with(IDC_LANGUAGE);
    const HWND path = w.page_with(IDC_FOLDER_LABEL);
    const HWND shortcut = w.page_with(IDC_MENU_SHORTCUT);
    const HWND install = w.page_with(IDC_LOG);
    return {
        {"language list", ::GetDlgItem(start, IDC_LANGUAGE), L"Select Installation Language", ROLE_SYSTEM_COMBOBOX},
        {"installation folder", ::GetDlgItem(path, IDC_FOLDER), L"Select 'Vantrel' Installation Folder.",
         ROLE_SYSTEM_TEXT},
        {"Start-menu folder", ::GetDlgItem(shortcut, IDC_FOLDER), L"Create a Shortcut in the following Menu:",
         ROLE_SYSTEM_TEXT},
        {"installation log", ::GetDlgItem(install, IDC_LOG), L"Installation Options", ROLE_SYSTEM_TEXT},
        // The bar is named after the status line, which says what it measures.
        {"progress bar", ::GetDlgItem(install, IDC_PROGRESS), L"Click on 'Install' to start Installation.",
         ROLE_SYSTEM_PROGRESSBAR},
        {"side picture", side_picture(w.frame()), L"Vantrel 7.05a", ROLE_SYSTEM_GRAPHIC},
        {"About box icon", about_icon(about), L"Vantrel 7.05a", ROLE_SYSTEM_GRAPHIC},
    };
}

HWND open_about(const test::wizard& w)
{
    ::PostMessageW(w.frame(), WM_SYSCOMMAND, IDM_ABOUT, 0);
    return test::wait_for_dialog(w.pid(), IDC_ABOUT_TITLE, 10000);
}

// Wine 8's oleacc has a generic object for every window: named by the window's own text, in the
// client role, without a value. Windows has one per standard control class.
bool standard_proxies_missing(HWND button)
{
    return test::running_under_wine() && accessible(button).role == ROLE_SYSTEM_CLIENT;
}

// The controls that carry their own text, with the name and role a screen reader gives them.
struct named_control {
    HWND window;
    std::wstring name;
    long role;
};

std::vector<named_control> named_controls(const test::wizard& w)
{
    const HWND mode = w.page_with(IDC_QUICK_MODE);
    const HWND path = w.page_with(IDC_FOLDER_LABEL);
    const HWND shortcut = w.page_with(IDC_MENU_SHORTCUT);
    return {
        {::GetDlgItem(w.frame(), IDC_BACK), L"<  Back", ROLE_SYSTEM_PUSHBUTTON},
        {::GetDlgItem(w.frame(), IDOK), L"Next  >", ROLE_SYSTEM_PUSHBUTTON},
        {::GetDlgItem(w.frame(), IDCANCEL), L"Cancel", ROLE_SYSTEM_PUSHBUTTON},
        {::GetDlgItem(mode, IDC_QUICK_MODE), L"Quick Installation (Recommended)", ROLE_SYSTEM_RADIOBUTTON},
        {::GetDlgItem(mode, IDC_ADVANCED_MODE), L"Advanced Installation", ROLE_SYSTEM_RADIOBUTTON},
        {::GetDlgItem(path, IDC_BROWSE), L"Browse...", ROLE_SYSTEM_PUSHBUTTON},
        {::GetDlgItem(shortcut, IDC_MENU_SHORTCUT), L"Create a Shortcut in the following Menu:",
         ROLE_SYSTEM_CHECKBUTTON},
        {::GetDlgItem(shortcut, IDC_DESKTOP_SHORTCUT), L"Create a Shortcut on the Desktop.", ROLE_SYSTEM_CHECKBUTTON},
    };
}

TEST(ScreenReader, ButtonsChecksAndRadiosAreNamedByTheirTexts)
{
    const tal::com_initialization com;
    test::wizard w;
    for (const named_control& c : named_controls(w)) {
        const accessible_view view = accessible(c.window);
        ASSERT_EQ(view.found, S_OK) << test::narrow(c.name);
        EXPECT_EQ(view.name, c.name);
    }
    EXPECT_TRUE(w.leave());
}

TEST(ScreenReader, ButtonsChecksAndRadiosHaveTheirRoles)
{
    const tal::com_initialization com;
    test::wizard w;
    if (standard_proxies_missing(::GetDlgItem(w.frame(), IDOK))) {
        EXPECT_TRUE(w.leave());
        GTEST_SKIP() << "Wine 8's oleacc gives every window the client role";
    }
    for (const named_control& c : named_controls(w))
        EXPECT_EQ(accessible(c.window).role, c.role) << test::narrow(c.name);
    EXPECT_TRUE(w.leave());
}

TEST(ScreenReader, FieldsListsAndPicturesAreNamedByTheLabelBeforeThem)
{
    const tal::com_initialization com;
    test::wizard w;
    if (standard_proxies_missing(::GetDlgItem(w.frame(), IDOK))) {
        EXPECT_TRUE(w.leave());
        GTEST_SKIP() << "Wine 8's oleacc names a window by its own text only: no label rule, no roles, no "
                        "values (the labels themselves are checked in EachFieldListAndPictureHasItsLabelRightBeforeIt)";
    }
    const HWND about = open_about(w);
    ASSERT_TRUE(about);
    for (const unnamed_control& c : unnamed_controls(w, about)) {
        ASSERT_TRUE(c.window) << c.what;
        // The list's focus is on its inner combo, which Windows names as the whole list.
        const HWND target = c.role == ROLE_SYSTEM_COMBOBOX ? inner_combo(c.window) : c.window;
        const accessible_view view = accessible(target);
        ASSERT_EQ(view.found, S_OK) << c.what;
        EXPECT_EQ(view.name, c.name) << c.what;
        EXPECT_EQ(view.role, c.role) << c.what;
    }
    EXPECT_EQ(accessible(inner_combo(::GetDlgItem(w.page(), IDC_LANGUAGE))).value, L"English");
    test::press(about, IDOK);
    test::settle();
    EXPECT_TRUE(w.leave());
}

TEST(ScreenReader, EachFieldListAndPictureHasItsLabelRightBeforeIt)
{
    test::wizard w;
    const HWND about = open_about(w);
    ASSERT_TRUE(about);
    for (const unnamed_control& c : unnamed_controls(w, about)) {
        ASSERT_TRUE(c.window) << c.what;
        EXPECT_EQ(label_text(c.window), c.name) << c.what;
    }
    test::press(about, IDOK);
    test::settle();

    // The labels follow the language.
    w.pick_language(2); // Deutsch
    EXPECT_EQ(label_text(::GetDlgItem(w.page(), IDC_LANGUAGE)), L"W\u00e4hlen Sie die Installationssprache");
    EXPECT_EQ(label_text(::GetDlgItem(w.page_with(IDC_MENU_SHORTCUT), IDC_FOLDER)),
              test::item_text(w.page_with(IDC_MENU_SHORTCUT), IDC_MENU_SHORTCUT));
    EXPECT_EQ(label_text(::GetDlgItem(w.page_with(IDC_LOG), IDC_LOG)), L"Installationsoptionen");
    EXPECT_TRUE(w.leave());
}

// The text that `window` answers to WM_GETTEXT with a buffer of `size` characters, and what
// WM_GETTEXTLENGTH and WM_GETTEXT return.
struct text_answer {
    LRESULT length;
    LRESULT copied;
    std::wstring text;
};

text_answer ask_text(HWND window, std::size_t size)
{
    std::wstring buffer(size, L'#');
    text_answer answer{};
    answer.length = ::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    answer.copied = ::SendMessageW(window, WM_GETTEXT, size, reinterpret_cast<LPARAM>(buffer.data()));
    answer.text = buffer.c_str();
    return answer;
}

TEST(ScreenReader, TheLanguageListAnswersTheSelectedLanguageAsItsText)
{
    test::wizard w;
    const HWND list = ::GetDlgItem(w.page(), IDC_LANGUAGE);
    const struct {
        int position; // -1: as the wizard opens
        std::wstring text;
    } cases[] = {{-1, L"English"}, {2, L"Deutsch"}, {0, L"Fran\u00e7ais"}};
    for (const auto& c : cases) {
        if (c.position >= 0)
            w.pick_language(c.position);
        for (const HWND window : {list, inner_combo(list)}) {
            const text_answer whole = ask_text(window, 64);
            EXPECT_EQ(whole.length, static_cast<LRESULT>(c.text.size())) << test::narrow(c.text);
            EXPECT_EQ(whole.copied, static_cast<LRESULT>(c.text.size())) << test::narrow(c.text);
            EXPECT_EQ(whole.text, c.text);
            // A short buffer gets what fits, ended.
            const text_answer cut = ask_text(window, 4);
            EXPECT_EQ(cut.copied, 3);
            EXPECT_EQ(cut.text, c.text.substr(0, 3));
        }
    }
    EXPECT_TRUE(w.leave());
}

} // namespace
