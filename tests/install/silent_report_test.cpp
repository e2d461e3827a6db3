// The silent log's lines.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/installation_log_file.h"
#include "install/silent_report.h"
#include "state_fixture.h"

namespace {

TEST(SilentLog, RuledLinesByCharacters)
{
    EXPECT_EQ(RuledLine(L"", 10), L"----------");
    EXPECT_EQ(RuledLine(L"ab", 10), L"--- ab ---");
    // An odd remainder puts the extra dash after the text, as the page does.
    EXPECT_EQ(RuledLine(L"abc", 10), L"-- abc ---");
    EXPECT_EQ(RuledLine(L"a text longer than the line", 10), L" a text longer than the line ");
    EXPECT_EQ(RuledLine(L"Installation Options").size(), log_line_width);
}

TEST(SilentLog, Utf8WithMarkAndTheFailureReasonOnce)
{
    test::scratch_folder folder;
    const std::wstring path = folder / L"silent log.txt";
    {
        InstallationLogFile file;
        ASSERT_EQ(file.Open(path), static_cast<DWORD>(ERROR_SUCCESS));
        SilentReport report(file);
        report.AppendLog(L"Options", true);
        report.SetStatus(L"Pr\u00e9paration...");
        report.AppendLog(L"Pr\u00e9paration...", false);
        report.AppendLog(L"\u00c9chec\r\n", false);
        report.SetStatus(L"Installation failed (Error Code 4).");
        report.AppendFailureReason();
        // A reason that the log's last line already gives is not repeated.
        report.SetStatus(L"Installation failed (Error Code 4).");
        report.AppendFailureReason();
    }
    EXPECT_EQ(test::read_bytes(path), "\xEF\xBB\xBF" + test::narrow(RuledLine(L"Options")) + "\r\n"
                                          "Pr\xC3\xA9paration...\xC3\x89" "chec\r\n"
                                          "Installation failed (Error Code 4).\r\n");
}

} // namespace
