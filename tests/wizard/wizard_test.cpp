// The wizard driven from outside, as a user would: navigation, the start page's states, the
// language list, the folder and shortcut pages, leaving.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "helper_process.h"
#include "installation_fixture.h"
#include "wizard_driver.h"

namespace {

using test::installed_product;

// SHGetFolderPathW leaves the path empty if it fails, so the expected folder would then start with
// the vendor folder.
std::wstring default_folder()
{
    wchar_t path[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, path);
    return std::wstring(path) + L"\\Marrowin\\Vantrel 7";
}

// Leaving in the middle of the wizard must ask first, with exactly this English wording.
void leave_with_confirmation(test::wizard& w)
{
    std::wstring question;
    EXPECT_TRUE(w.leave(&question));
    EXPECT_EQ(question, L"Installation is not complete.\r\n\r\nDo you still confirm exit Installation ?");
}

TEST(Wizard, QuickModeSkipsTheFolderAndShortcutPages)
{
    test::wizard w;
    EXPECT_EQ(w.page_index(), PAGE_START);
    EXPECT_EQ(test::window_text(w.frame()), L"Installer \u2013 Vantrel 7.05a");
    EXPECT_EQ(test::item_text(w.frame(), IDOK), L"Next  >");
    EXPECT_EQ(test::item_text(w.frame(), IDC_BACK), L"<  Back");
    EXPECT_EQ(test::item_text(w.frame(), IDCANCEL), L"Cancel");
    // On the first page there is nowhere to go back to.
    EXPECT_FALSE(test::item_enabled(w.frame(), IDC_BACK));

    // A folder typed into the hidden folder page is neither saved nor shown while skipped.
    test::set_item_text(w.page_with(IDC_FOLDER_LABEL), IDC_FOLDER, L"C:\\Never\\Saved");

    w.next();
    ASSERT_TRUE(w.wait_page(PAGE_MODE));
    EXPECT_TRUE(test::item_checked(w.page(), IDC_QUICK_MODE));
    EXPECT_TRUE(test::item_enabled(w.frame(), IDC_BACK));
    w.next();
    ASSERT_TRUE(w.wait_page(PAGE_INSTALL));
    EXPECT_EQ(test::item_text(w.frame(), IDOK), L"Install");
    EXPECT_EQ(test::item_text(w.page(), IDC_STATUS), L"Click on 'Install' to start Installation.");
    // In quick mode the summary quotes the default folder; a typed folder appears without quotes.
    const std::wstring summary = test::item_text(w.page(), IDC_LOG);
    EXPECT_NE(summary.find(L"'Vantrel 7.05a' Installation.\r\n"), std::wstring::npos);
    EXPECT_NE(summary.find(L"Installation Options"), std::wstring::npos);
    EXPECT_NE(summary.find(L"Installation Folder: \"" + default_folder() + L"\"."), std::wstring::npos);
    EXPECT_NE(summary.find(L"Creating a Shortcut on the Desktop."), std::wstring::npos);
    // No trace of the folder typed into the skipped page.
    EXPECT_EQ(summary.find(L"Never"), std::wstring::npos);

    // Back from the install page returns to the mode page in quick mode, since no other page was
    // shown.
    w.back();
    ASSERT_TRUE(w.wait_page(PAGE_MODE));
    // Advanced: the folder page is shown and loaded from the settings.
    w.press_page(IDC_ADVANCED_MODE);
    w.next();
    ASSERT_TRUE(w.wait_page(PAGE_PATH));
    // The page shows the default folder again, not the text typed while it was hidden.
    EXPECT_EQ(test::item_text(w.page(), IDC_FOLDER), default_folder());
    w.next();
    ASSERT_TRUE(w.wait_page(PAGE_SHORTCUT));
    w.next();
    ASSERT_TRUE(w.wait_page(PAGE_INSTALL));
    // In advanced mode Back from the install page returns to the shortcut page.
    w.back();
    ASSERT_TRUE(w.wait_page(PAGE_SHORTCUT));
    leave_with_confirmation(w);
}

TEST(Wizard, FolderTypedInAdvancedModeReachesTheSummary)
{
    test::wizard w;
    w.next();
    w.press_page(IDC_ADVANCED_MODE);
    w.next();
    ASSERT_TRUE(w.wait_page(PAGE_PATH));
    EXPECT_TRUE(test::item_enabled(w.page(), IDC_BROWSE));
    test::set_item_text(w.page(), IDC_FOLDER, L"D:\\Apps\\Vantrel");
    w.next();
    ASSERT_TRUE(w.wait_page(PAGE_SHORTCUT));
    // The Start-menu folder relative to the all-users Start menu; the check-box rule.
    EXPECT_EQ(test::item_text(w.page(), IDC_FOLDER), L"Programs\\Marrowin\\Vantrel 7");
    EXPECT_TRUE(test::item_checked(w.page(), IDC_MENU_SHORTCUT));
    EXPECT_TRUE(test::item_enabled(w.page(), IDC_FOLDER));
    // Unchecking the Start-menu shortcut disables both the folder box and Browse.
    w.press_page(IDC_MENU_SHORTCUT);
    EXPECT_FALSE(test::item_checked(w.page(), IDC_MENU_SHORTCUT));
    EXPECT_FALSE(test::item_enabled(w.page(), IDC_FOLDER));
    EXPECT_FALSE(test::item_enabled(w.page(), IDC_BROWSE));
    // The desktop shortcut is checked by default (the quick summary lists it); this press unchecks
    // it.
    w.press_page(IDC_DESKTOP_SHORTCUT);
    w.next();
    ASSERT_TRUE(w.wait_page(PAGE_INSTALL));
    const std::wstring summary = test::item_text(w.page(), IDC_LOG);
    EXPECT_NE(summary.find(L"Installation Folder: D:\\Apps\\Vantrel."), std::wstring::npos);
    // With both shortcuts off, the summary mentions neither.
    EXPECT_EQ(summary.find(L"Start Menu"), std::wstring::npos);
    EXPECT_EQ(summary.find(L"Desktop"), std::wstring::npos);
    leave_with_confirmation(w);
}

TEST(Wizard, FolderBrowserAppendsTheProductFolderAndRefusesBadNames)
{
    test::wizard w;
    w.next();
    w.press_page(IDC_ADVANCED_MODE);
    w.next();
    ASSERT_TRUE(w.wait_page(PAGE_PATH));
    w.press_page(IDC_BROWSE);
    // The folder browser is recognized as a window of the wizard's process holding a tree view,
    // waited for up to 10 seconds.
    const HWND browser = test::wait_for_window_with(w.pid(), L"SysTreeView32", 10000);
    ASSERT_TRUE(browser);
    const HWND edit = test::descendant_of_class(browser, L"Edit");
    ASSERT_TRUE(edit);
    // Lets the browser finish selecting its folder before its edit box is read.
    test::settle();
    // The default folder does not exist yet: the browser selects its nearest existing folder
    // and shows it with the product's folder appended once.
    std::wstring nearest = default_folder();
    // Cuts one trailing component at a time: if Marrowin does not exist, both it and Vantrel 7 are
    // cut, leaving the Program Files folder.
    while (::GetFileAttributesW(nearest.c_str()) == INVALID_FILE_ATTRIBUTES)
        nearest.erase(nearest.find_last_of(L'\\'));
    EXPECT_EQ(test::window_text(edit), nearest + L"\\Vantrel 7");

    // A forbidden character is refused with the system's text and the browser stays.
    ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C:\\bad*name"));
    test::press(browser, IDOK);
    const HWND refusal = test::wait_for_message_box(w.pid(), 3000);
    // No refusal while the browser has closed means the typed name never reached the validation
    // callback.
    if (!refusal && !::IsWindow(browser)) {
        // Back on the page with the tree's selection alone: the typed text was never validated.
        EXPECT_EQ(test::item_text(w.page(), IDC_FOLDER), nearest);
        leave_with_confirmation(w);
        GTEST_SKIP() << "Wine's folder browser ignores BIF_VALIDATE: typed text is not handed to the callback";
    }
    ASSERT_TRUE(refusal);
    // The refusal reuses the system's own message text for a bad path name.
    EXPECT_EQ(test::message_box_text(refusal), test::system_text(ERROR_BAD_PATHNAME));
    test::press(refusal, IDOK);
    test::settle();
    EXPECT_TRUE(::IsWindowVisible(browser));

    // A typed folder that does not exist yet is taken as it is; nothing is created.
    ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C:\\Typed Here\\Vantrel 7"));
    test::press(browser, IDOK);
    test::settle();
    EXPECT_EQ(test::item_text(w.page(), IDC_FOLDER), L"C:\\Typed Here\\Vantrel 7");
    // Choosing a folder that does not exist must not create it.
    EXPECT_EQ(::GetFileAttributesW(L"C:\\Typed Here"), INVALID_FILE_ATTRIBUTES);
    leave_with_confirmation(w);
}

TEST(Wizard, FolderLongerThanTheLimitIsRefusedAndThePageKept)
{
    test::wizard w;
    w.next();
    w.press_page(IDC_ADVANCED_MODE);
    w.next();
    ASSERT_TRUE(w.wait_page(PAGE_PATH));
    // Three characters plus 300 make 303, over the 260-character limit.
    test::set_item_text(w.page(), IDC_FOLDER, L"C:\\" + std::wstring(300, L'x'));
    w.next();
    const HWND refusal = test::wait_for_message_box(w.pid(), 10000);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(test::message_box_text(refusal), L"Please enter no more than 260 characters.");
    test::press(refusal, IDOK);
    test::settle();
    // After the refusal the folder page stays current.
    EXPECT_EQ(w.page_index(), PAGE_PATH);
    test::set_item_text(w.page(), IDC_FOLDER, L"C:\\Short");
    w.next();
    EXPECT_TRUE(w.wait_page(PAGE_SHORTCUT));
    leave_with_confirmation(w);
}

TEST(Wizard, StartPageWithoutPreviousInstallation)
{
    test::wizard w;
    const HWND start = w.page();
    EXPECT_EQ(test::item_text(start, IDC_LANGUAGE_LABEL), L"Select Installation Language");
    EXPECT_EQ(test::item_text(start, IDC_TEXT), L"'Vantrel 7.05a' Installation.");
    EXPECT_EQ(test::item_text(start, IDC_STATUS), L"Click on 'Next' to continue.");
    EXPECT_EQ(test::item_text(start, IDC_VERSION), L"Version Vantrel 7.05a");
    // Eight languages in their order, English selected (the UI language here).
    const HWND combo = ::GetDlgItem(start, IDC_LANGUAGE);
    ASSERT_EQ(::SendMessageW(combo, CB_GETCOUNT, 0, 0), 8);
    EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    leave_with_confirmation(w);
}

TEST(Wizard, StartPageForTheSameVersion)
{
    // Kept alive for the whole test, so the wizard starts with this product already installed.
    const installed_product same(L"program_7_5_1_1.dll");
    test::wizard w;
    EXPECT_EQ(test::item_text(w.page(), IDC_TEXT),
              L"'Vantrel 7.05a' is already installed.\r\nDo you confirm Reinstallation ?");
    EXPECT_EQ(test::item_text(w.page(), IDC_STATUS), L"Click on 'Next' to continue or on 'Cancel' to exit Installation.");
    EXPECT_TRUE(test::item_enabled(w.frame(), IDOK));
    // The folder is the previous installation's: not editable.
    const HWND path = w.page_with(IDC_FOLDER_LABEL);
    EXPECT_FALSE(test::item_enabled(path, IDC_FOLDER_LABEL));
    EXPECT_FALSE(test::item_enabled(path, IDC_BROWSE));
    // The folder box stays enabled but read-only.
    EXPECT_TRUE(::GetWindowLongW(::GetDlgItem(path, IDC_FOLDER), GWL_STYLE) & ES_READONLY);
    // On page 1 leaving asks; on page 0 it does not.
    w.next();
    ASSERT_TRUE(w.wait_page(PAGE_MODE));
    w.press_frame(IDCANCEL);
    const HWND confirm = test::wait_for_message_box(w.pid(), 10000);
    ASSERT_TRUE(confirm);
    // Answering No to the exit question keeps the wizard running.
    test::press(confirm, IDNO);
    test::settle();
    // A timeout of zero checks the process once, without waiting.
    EXPECT_FALSE(w.ended(0));
    w.back();
    ASSERT_TRUE(w.wait_page(PAGE_START));
    w.press_frame(IDCANCEL);
    // From the start page Cancel ends at once, with no question.
    EXPECT_TRUE(w.ended(10000));
}

TEST(Wizard, StartPageForAnUpdate)
{
    const installed_product older(L"program_7_5_0_9.dll");
    test::wizard w;
    EXPECT_EQ(test::item_text(w.page(), IDC_TEXT), L"Update from 'Vantrel 7.04' to 'Vantrel 7.05a'.");
    EXPECT_EQ(test::item_text(w.page(), IDC_STATUS), L"Click on 'Next' to continue.");
    EXPECT_TRUE(test::item_enabled(w.frame(), IDOK));
    leave_with_confirmation(w);
}

TEST(Wizard, StartPageForANewerVersion)
{
    const installed_product newer(L"program_8_0_0_0.dll");
    test::wizard w;
    EXPECT_EQ(test::item_text(w.page(), IDC_TEXT),
              L"'Vantrel 7.05a' Installation.\r\nA more recent Version (Vantrel 8.0) is already installed.");
    EXPECT_EQ(test::item_text(w.page(), IDC_STATUS), L"Click on 'Cancel' to exit Installation.");
    // Next is disabled, so Cancel is the only way out.
    EXPECT_FALSE(test::item_enabled(w.frame(), IDOK));
    w.press_frame(IDCANCEL); // no question
    EXPECT_TRUE(w.ended(10000));
}

TEST(Wizard, LanguageChangeRelabelsEverything)
{
    test::wizard w;
    w.pick_language(2); // Deutsch
    EXPECT_EQ(test::window_text(w.frame()), L"Installationsprogramm \u2013 Vantrel 7.05a");
    EXPECT_EQ(test::item_text(w.frame(), IDOK), L"Weiter  >");
    EXPECT_EQ(test::item_text(w.frame(), IDC_BACK), L"<  Zur\u00fcck");
    EXPECT_EQ(test::item_text(w.frame(), IDCANCEL), L"Abbrechen");
    EXPECT_EQ(test::item_text(w.page(), IDC_LANGUAGE_LABEL), L"W\u00e4hlen Sie die Installationssprache");
    // Pages not shown yet are relabeled too, not only the visible one.
    EXPECT_EQ(test::item_text(w.page_with(IDC_QUICK_MODE), IDC_MODE_GROUP), L"Installationsart");
    EXPECT_EQ(test::item_text(w.page_with(IDC_FOLDER_LABEL), IDC_BROWSE), L"Durchsuchen...");
    EXPECT_EQ(test::item_text(w.page_with(IDC_MENU_SHORTCUT), IDC_DESKTOP_SHORTCUT), L"Eine Verkn\u00fcpfung auf dem Desktop erstellen.");
    EXPECT_EQ(test::item_text(w.page_with(IDC_LOG), IDC_STATUS),
              L"Klicken Sie auf 'Installieren', um die Installation zu starten.");

    // The About box speaks German too.
    ::PostMessageW(w.frame(), WM_SYSCOMMAND, IDM_ABOUT, 0);
    const HWND about = test::wait_for_dialog(w.pid(), IDC_ABOUT_TITLE, 10000);
    ASSERT_TRUE(about);
    EXPECT_EQ(test::window_text(about), L"\u00dcber 'Installationsprogramm'");
    // The title comes from version information and is not translated.
    EXPECT_EQ(test::item_text(about, IDC_ABOUT_TITLE), L"Install 2.02");
    EXPECT_NE(test::item_text(about, IDC_ABOUT_COPYRIGHT).find(L"Marrowin"), std::wstring::npos);
    test::press(about, IDOK);
    test::settle();

    // Greek has no installer translation: announced in English, kept selected.
    w.pick_language(6);
    const HWND notice = test::wait_for_message_box(w.pid(), 10000);
    ASSERT_TRUE(notice);
    EXPECT_EQ(test::message_box_text(notice), L"'Vantrel' will be installed in the selected Language, but the "
                                              L"Installer, still under translation, shall run in English.");
    test::press(notice, IDOK);
    test::settle();
    // The selection stays on the untranslated language while the wizard keeps its English texts.
    EXPECT_EQ(::SendMessageW(::GetDlgItem(w.page(), IDC_LANGUAGE), CB_GETCURSEL, 0, 0), 6);
    EXPECT_EQ(test::item_text(w.frame(), IDOK), L"Next  >");
    EXPECT_EQ(test::window_text(w.frame()), L"Installer \u2013 Vantrel 7.05a");
    leave_with_confirmation(w);
}

} // namespace
