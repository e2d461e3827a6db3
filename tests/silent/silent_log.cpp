/*
 * Turns an unattended run's log file into lines that tests can compare. read_log decodes the UTF-8
 * text after the byte order mark, lines_of splits it on CR LF, and without_run_folders masks each
 * line's per-run folder name.
 */
#include "silent_log.h"

#include <windows.h>

#include "state_fixture.h"

namespace test {

std::wstring read_log(const std::wstring& path)
{
    const std::string bytes = read_bytes(path);
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") != 0)
        return L"<no mark>";
    // Sizing with MB_ERR_INVALID_CHARS returns 0 for bytes that are not valid UTF-8, which leaves
    // the text empty.
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data() + 3,
                                           static_cast<int>(bytes.size() - 3), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, bytes.data() + 3, static_cast<int>(bytes.size() - 3), text.data(), size);
    return text;
}

std::vector<std::wstring> lines_of(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::size_t at = 0;
    // For example, "a\r\nb" yields "a" and leaves at = 3, so "b<no line break>" follows.
    for (std::size_t end; (end = text.find(L"\r\n", at)) != std::wstring::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    if (at < text.size())
        lines.push_back(text.substr(at) + L"<no line break>");
    return lines;
}

std::vector<std::wstring> without_run_folders(std::vector<std::wstring> lines)
{
    const std::wstring prefix = L"marrowin_{";
    for (std::wstring& line : lines) {
        const std::size_t open = line.find(prefix);
        const std::size_t close = open == std::wstring::npos ? open : line.find(L'}', open);
        // Only the first folder name on a line is masked: "marrowin_{abc}\x" becomes
        // "marrowin_{<run>}\x".
        if (close != std::wstring::npos)
            line.replace(open + prefix.size(), close - open - prefix.size(), L"<run>");
    }
    return lines;
}

} // namespace test
