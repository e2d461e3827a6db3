// Error texts, the message box rules, and real boxes answered from another thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/message_box.h"
#include "framework/winapp.h"
#include "message_box_watch.h"
#include "support/error_box.h"
#include "support/message_box.h"

namespace {

constexpr DWORD e_fail = 0x80004005;

// Strings of the tests' own table (support_tests.rc).
constexpr unsigned administrator_text_id = 1126;
constexpr unsigned installer_caption_id = 2000;

// Fetches a code's text straight from FormatMessageW in the default language, keeping the trailing
// line break, so the tests can compare it with what tal::system_message_text makes of the same
// code.
std::wstring raw_system_text(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS
                                              | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                          nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    // When FormatMessageW fails, buffer stays null and length is 0, so the result is an empty
    // string; the caller reads an empty result as "no text for this code".
    std::wstring text(buffer ? buffer : L"", length);
    ::LocalFree(buffer);
    return text;
}

TEST(SystemMessageText, SystemTextsWithoutTheirLineBreak)
{
    // The failure text must exist, or the fallback comparisons below would only be comparing empty
    // strings.
    const std::wstring fail = tal::system_message_text(e_fail, 0);
    ASSERT_FALSE(fail.empty());
    for (const DWORD code : {DWORD{ERROR_BUSY}, DWORD{0x8000FFFF}, DWORD{ERROR_ACCESS_DENIED}, e_fail}) {
        const std::wstring raw = raw_system_text(code);
        const std::wstring text = tal::system_message_text(code, 0);
        if (raw.empty()) {
            // Wine has no text for some codes (E_UNEXPECTED among them): the failure text stands in.
            EXPECT_EQ(text, fail) << std::hex << code;
            continue;
        }
        EXPECT_NE(text.back(), L'\n');
        EXPECT_NE(text.back(), L'\r');
        // Every trailing CR and LF is removed, so "Access is denied.\r\n" becomes "Access is
        // denied."; tal::system_message_text must give exactly this stripped text.
        std::wstring stripped = raw;
        while (!stripped.empty() && (stripped.back() == L'\r' || stripped.back() == L'\n'))
            stripped.pop_back();
        EXPECT_EQ(text, stripped) << std::hex << code;
    }
}

TEST(SystemMessageText, UnknownCodesGiveTheFailureText)
{
    const std::wstring fail = tal::system_message_text(e_fail, 0);
    // Codes that have no text in the system's table get the same fallback as e_fail.
    EXPECT_EQ(tal::system_message_text(0x2000ABCD, 0), fail);
    EXPECT_EQ(tal::system_message_text(0xE0001234, 0), fail);
}

TEST(SystemMessageText, LanguageWithoutTextFallsBackToTheNeutralOne)
{
    // Each language is tried until FormatMessageW reports that it has no ERROR_BUSY text; one such
    // language is enough for the check.
    for (const LANGID language : {LANGID{0x047E}, LANGID{0x0491}, LANGID{0x0436}, LANGID{0x0420}}) {
        wchar_t* buffer = nullptr;
        const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS
                                                  | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                              nullptr, ERROR_BUSY, language, reinterpret_cast<LPWSTR>(&buffer), 0,
                                              nullptr);
        // The error is read before LocalFree, so no later call can replace it.
        const DWORD error = ::GetLastError();
        ::LocalFree(buffer);
        // Only a missing language counts; any other failure moves on to the next language.
        if (length == 0 && error == ERROR_RESOURCE_LANG_NOT_FOUND) {
            EXPECT_EQ(tal::system_message_text(ERROR_BUSY, language), tal::system_message_text(ERROR_BUSY, 0));
            return;
        }
    }
    // The test is skipped rather than failed, because whether some language lacks the text depends
    // on the system's installed messages.
    GTEST_SKIP() << "every language tried has a text for ERROR_BUSY here";
}

TEST(ErrorText, TheMarkedBitsSelectTheText)
{
    const std::wstring fail = tal::system_message_text(e_fail, 0);
    // With both marked bits set, the low part is a string id in the tests' table: 0x28000000 |
    // 1126 is 0x28000466, which gives the administrator text.
    EXPECT_EQ(tal::error_text(0x28000000 | 1126, 0),
              L"You should have Administrator Rights in order to proceed to Installation.");
    EXPECT_EQ(tal::error_text(0x28000000 | 1130, 0), fail); // empty string
    EXPECT_EQ(tal::error_text(0x28000000 | 1999, 0), fail); // no such string
    EXPECT_EQ(tal::error_text(0x20000000 | 1126, 0), fail); // without the string bit
    EXPECT_EQ(tal::error_text(ERROR_BUSY, 0), tal::system_message_text(ERROR_BUSY, 0));
}

// One row of the style rules: the type passed in, whether the box reads right to left, and the
// style expected back.
struct style_case {
    UINT type;
    bool rtl;
    UINT expected;
};

TEST(MessageBoxStyle, IconAndReadingOrderRules)
{
    // In these rows, OK and OK/Cancel gain an exclamation icon, Yes/No kinds gain a question icon,
    // retry kinds gain no icon, a given icon is kept, and rtl adds MB_RTLREADING.
    const std::vector<style_case> cases{
        {0, false, MB_OK | MB_ICONEXCLAMATION},
        {MB_OKCANCEL, false, MB_OKCANCEL | MB_ICONEXCLAMATION},
        {MB_YESNO, false, MB_YESNO | MB_ICONQUESTION},
        {MB_YESNOCANCEL, false, MB_YESNOCANCEL | MB_ICONQUESTION},
        {MB_RETRYCANCEL, false, MB_RETRYCANCEL},
        {MB_ABORTRETRYIGNORE, false, MB_ABORTRETRYIGNORE},
        {MB_OK | MB_ICONINFORMATION, false, MB_OK | MB_ICONINFORMATION},
        {MB_YESNO | MB_ICONSTOP, false, MB_YESNO | MB_ICONSTOP},
        {MB_RETRYCANCEL | MB_ICONEXCLAMATION, false, MB_RETRYCANCEL | MB_ICONEXCLAMATION},
        {0, true, MB_OK | MB_ICONEXCLAMATION | MB_RTLREADING},
        {MB_YESNO, true, MB_YESNO | MB_ICONQUESTION | MB_RTLREADING},
    };
    for (const style_case& c : cases)
        EXPECT_EQ(tal::message_box_style(c.type, c.rtl), c.expected) << std::hex << c.type << " " << c.rtl;
}

TEST(MessageBoxStyle, ReadingOrderFollowsTheOwnersLayout)
{
    const HWND ltr = ::CreateWindowExW(0, L"STATIC", L"ltr", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const HWND rtl =
        ::CreateWindowExW(WS_EX_LAYOUTRTL, L"STATIC", L"rtl", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(tal::message_box_right_to_left(ltr));
    EXPECT_TRUE(tal::message_box_right_to_left(rtl));
    // No owner: the user's language decides; Wine's user language here is left to right.
    EXPECT_FALSE(tal::message_box_right_to_left(nullptr));
    ::DestroyWindow(ltr);
    ::DestroyWindow(rtl);
}

class ApplicationBoxes : public ::testing::Test {
protected:
    // A fresh CWinApp for each test supplies the application name, which the boxes use as their
    // caption.
    CWinApp app{L"Installer \u2013 Vantrel 7.05a"};
};

TEST_F(ApplicationBoxes, ShowErrorUsesTheSystemTextAndTheApplicationName)
{
    // The answerer watches from another thread for the box and presses IDOK; result() then reports
    // what was shown.
    test::message_box_answerer answer(IDOK);
    tal::show_error(ERROR_BUSY);
    const test::shown_box box = answer.result();
    ASSERT_TRUE(box.found);
    EXPECT_EQ(box.caption, L"Installer \u2013 Vantrel 7.05a");
    EXPECT_EQ(box.text, tal::system_message_text(ERROR_BUSY, 0));
}

TEST_F(ApplicationBoxes, StringIdsAndTheAnswer)
{
    test::message_box_answerer answer(IDRETRY);
    // MAKEINTRESOURCEW passes string ids, so both the text and the caption are loaded from the
    // tests' string table.
    const int result = tal::message_box(MAKEINTRESOURCEW(administrator_text_id), MAKEINTRESOURCEW(installer_caption_id),
                                        MB_RETRYCANCEL);
    const test::shown_box box = answer.result();
    EXPECT_EQ(result, IDRETRY);
    EXPECT_EQ(box.caption, L"Installer");
    EXPECT_EQ(box.text, L"You should have Administrator Rights in order to proceed to Installation.");
    // Modeless windows must be enabled again once the box has closed.
    EXPECT_TRUE(app.IsModelessEnabled());
}

TEST_F(ApplicationBoxes, OwnerIsDisabledWhileTheBoxIsUpAndEnabledAfter)
{
    const HWND main = ::CreateWindowExW(0, L"STATIC", L"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                        nullptr, nullptr, nullptr, nullptr);
    // The wrapper only borrows the handle, so the framework sees main as its main window;
    // m_pMainWnd is cleared before the test ends so the app keeps no pointer to this stack object.
    CWnd wrapper;
    wrapper.m_hWnd = main;
    app.m_pMainWnd = &wrapper;
    ::SetActiveWindow(main);
    test::message_box_answerer answer(IDOK);
    tal::message_box(L"text", L"", MB_OK);
    const test::shown_box box = answer.result();
    EXPECT_EQ(box.caption, L"Installer \u2013 Vantrel 7.05a"); // an empty caption is the name too
    EXPECT_EQ(box.owner, main);
    // owner_enabled is the owner's state while the box was up: disabled then, and enabled again
    // afterwards.
    EXPECT_FALSE(box.owner_enabled);
    EXPECT_TRUE(::IsWindowEnabled(main));
    app.m_pMainWnd = nullptr;
    ::DestroyWindow(main);
}

// Collects every text handed on while unattended; it is global and outlives each test, so the test
// clears it first.
std::vector<std::wstring> noted_texts;

void note_text(const wchar_t* text)
{
    noted_texts.push_back(text);
}

struct unattended_case {
    UINT style;
    int answer;
};

// With /S nobody is there: no box of the library or the framework is shown, each one's text
// is handed on, and the answer is the one that goes no further.
TEST_F(ApplicationBoxes, UnattendedBoxesShowNothingAndAnswerForThemselves)
{
    // The destructor restores attended mode even when an ASSERT leaves early, so later tests show
    // real boxes again.
    struct attended_again {
        ~attended_again() { AfxSetUnattended(false); }
    } restore;
    noted_texts.clear();
    AfxSetUnattended(true, note_text);
    ASSERT_TRUE(AfxIsUnattended());
    test::message_box_answerer watch(IDOK); // presses nothing: no box comes

    // The expected answer is the one that goes no further: OK for OK alone, Cancel wherever it is
    // offered, No for Yes/No, and Abort for Abort/Retry/Ignore.
    const std::vector<unattended_case> cases{
        {MB_OK, IDOK},
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_OKCANCEL, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDNO},
        {MB_YESNOCANCEL, IDCANCEL},
        {MB_RETRYCANCEL | MB_ICONEXCLAMATION, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_CANCELTRYCONTINUE, IDCANCEL},
    };
    for (const unattended_case& c : cases) {
        EXPECT_EQ(AfxUnattendedAnswer(c.style), c.answer) << std::hex << c.style;
        // Only the library call notes a text; AfxUnattendedAnswer on the line above only computes
        // the answer.
        EXPECT_EQ(tal::message_box(L"library box", nullptr, c.style), c.answer) << std::hex << c.style;
    }
    EXPECT_EQ(AfxShowMessageBox(nullptr, L"framework box", nullptr, MB_RETRYCANCEL), IDCANCEL);
    tal::show_error(ERROR_BUSY);

    EXPECT_FALSE(watch.result().found);
    // One text for each case, then one for the framework box and one for show_error.
    ASSERT_EQ(noted_texts.size(), cases.size() + 2);
    EXPECT_EQ(noted_texts.front(), L"library box");
    // The library texts come first and in order, so index cases.size() is the framework box.
    EXPECT_EQ(noted_texts[cases.size()], L"framework box");
    EXPECT_EQ(noted_texts.back(), tal::system_message_text(ERROR_BUSY, 0));
    EXPECT_TRUE(app.IsModelessEnabled());
}

} // namespace
