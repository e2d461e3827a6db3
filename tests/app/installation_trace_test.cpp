// The /TRACE file's lines as the writer makes them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "app/installation_trace.h"
#include "state_fixture.h"

namespace {

// The codes are classed by value: the two Win32 errors read as "win32", while E_ACCESSDENIED,
// whose high bits are set, reads as "hresult" with all eight hex digits. Each text must stay on
// one line, because a line break would split its trace line.
TEST(InstallationTrace, ErrorCodesByKindWithTheSystemsText)
{
    struct code_case {
        DWORD code;
        const wchar_t* prefix;
    };
    const code_case cases[] = {
        {ERROR_ACCESS_DENIED, L"win32 0x00000005 "},
        {ERROR_SHARING_VIOLATION, L"win32 0x00000020 "},
        {static_cast<DWORD>(E_ACCESSDENIED), L"hresult 0x80070005 "},
    };
    for (const code_case& c : cases) {
        const std::wstring text = TraceCodeText(c.code);
        SCOPED_TRACE(test::narrow(text));
        EXPECT_EQ(text.rfind(c.prefix, 0), 0u);
        EXPECT_GT(text.size(), std::wstring(c.prefix).size()); // the system's text follows
        EXPECT_EQ(text.find(L'\n'), std::wstring::npos);
    }
    // Milliseconds are rounded to three decimals, so 12.3456 becomes "12.346".
    EXPECT_EQ(TraceMilliseconds(12.3456), L"12.346");
    EXPECT_EQ(TraceResultText(trace_result::failed), L"Failed");
}

TEST(InstallationTrace, OneLineOfFiveFieldsPerStep)
{
    const test::scratch_folder folder;
    const std::wstring path = folder / L"steps.trace";
    {
        InstallationTrace trace;
        // This step comes before Open and must leave no trace. The count of four lines below would
        // catch it if it did.
        trace.Step(L"not open", trace_result::ok); // goes nowhere
        ASSERT_EQ(trace.Open(path), static_cast<DWORD>(ERROR_SUCCESS));
        // A tab or a line break in a path or a text would split its line.
        trace.Step(L"file", trace_result::ok, L"C:\\a\tb\r\nc");
        // A nonzero code gives Failed and the code's text. ERROR_SUCCESS on the next line gives OK
        // and an empty fifth field.
        trace.Win32(L"run folder", L"C:\\x", ERROR_ACCESS_DENIED);
        trace.Win32(L"run folder", L"C:\\y", ERROR_SUCCESS);
        // A std::error_code of the system category is written with the same "win32" prefix that
        // Win32 uses.
        trace.Engine(L"extraction error", L"C:\\z", std::error_code(ERROR_SHARING_VIOLATION, std::system_category()));
    }
    // The inner block has ended, so the trace is destroyed before its file is read.
    const std::string bytes = test::read_bytes(path);
    // The file starts with the UTF-8 byte order mark, which is why splitting begins at offset 3.
    ASSERT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u);
    std::vector<std::string> lines;
    // Lines end in CRLF. Text after the last CRLF is not collected, so a missing final CRLF would
    // lose a line and fail the count.
    for (std::size_t from = 3, end = bytes.find("\r\n", from); end != std::string::npos;
         from = end + 2, end = bytes.find("\r\n", from))
        lines.push_back(bytes.substr(from, end - from));
    ASSERT_EQ(lines.size(), 4u) << bytes;
    for (const std::string& line : lines) {
        std::size_t tabs = 0;
        for (const char c : line)
            tabs += c == '\t';
        // Four tabs give five fields: time, step, result, path and code text.
        EXPECT_EQ(tabs, 4u) << line;
    }
    // The first field is dropped because it holds the time, which differs from run to run.
    const auto after_time = [](const std::string& line) { return line.substr(line.find('\t') + 1); };
    // Both the tab and the CR LF in the path became spaces, so "a\tb\r\nc" is written as "a b  c".
    EXPECT_EQ(after_time(lines[0]), "file\tOK\tC:\\a b  c\t");
    EXPECT_EQ(after_time(lines[1]).rfind("run folder\tFailed\tC:\\x\twin32 0x00000005 ", 0), 0u) << lines[1];
    EXPECT_EQ(after_time(lines[2]), "run folder\tOK\tC:\\y\t");
    EXPECT_EQ(after_time(lines[3]).rfind("extraction error\tFailed\tC:\\z\twin32 0x00000020 ", 0), 0u) << lines[3];
}

// A hard link is a second name for an existing file. Open must refuse it, and a Step after the
// refused Open must leave that file's content unchanged.
TEST(InstallationTrace, ASecondNameOfAnotherFileIsRefusedUntouched)
{
    const test::scratch_folder folder;
    const std::wstring original = folder / L"precious.txt", second = folder / L"second.trace";
    test::write_text(original, "someone else's");
    ASSERT_TRUE(::CreateHardLinkW(second.c_str(), original.c_str(), nullptr));
    InstallationTrace trace;
    EXPECT_NE(trace.Open(second), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_FALSE(trace.is_open());
    trace.Step(L"file", trace_result::ok, L"nowhere");
    EXPECT_EQ(test::read_bytes(original), "someone else's");
}

} // namespace
