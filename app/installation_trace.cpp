/*
 * Formats and writes the lines of the /TRACE file. Step, Win32 and Engine each turn their kind of
 * outcome into a result word and an error text, then hand both to Line. Line prefixes the
 * milliseconds since the trace object was made and writes five tab-separated fields through the
 * log file, or does nothing when that file is not open. The free functions format single fields,
 * so that a line can be built or read back piece by piece.
 */
#include "app/installation_trace.h"

#include <cwchar>

#include "support/error_box.h"

namespace {

// Tabs and line breaks in a path or a system text would split the line's fields.
std::wstring one_field(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c == L'\t' || c == L'\r' || c == L'\n')
            c = L' ';
    }
    return text;
}

} // namespace

std::wstring TraceResultText(trace_result result)
{
    switch (result) {
    case trace_result::ok: return L"OK";
    case trace_result::failed: return L"Failed";
    case trace_result::skipped: return L"Skipped";
    case trace_result::note: break;
    }
    // note, and any value outside the four named ones, give "-".
    return L"-";
}

std::wstring TraceCodeText(DWORD code)
{
    wchar_t number[32] = {};
    // An HRESULT has its severity bit set; a Win32 code never has.
    std::swprintf(number, 32, L"%ls 0x%08x ", (code & 0x80000000u) ? L"hresult" : L"win32", static_cast<unsigned>(code));
    return number + tal::system_message_text(code, 0);
}

std::wstring TraceMilliseconds(double ms)
{
    wchar_t text[32] = {};
    std::swprintf(text, 32, L"%.3f", ms);
    return text;
}

double InstallationTrace::Now() const noexcept
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
}

void InstallationTrace::Step(const std::wstring& step, trace_result result, const std::wstring& detail)
{
    Line(step, result, detail, {});
}

void InstallationTrace::Win32(const std::wstring& step, const std::wstring& detail, DWORD error)
{
    // ERROR_SUCCESS gives OK with an empty code field; any other value gives Failed with the code
    // in hex and its text.
    Line(step, error == ERROR_SUCCESS ? trace_result::ok : trace_result::failed, detail,
         error == ERROR_SUCCESS ? std::wstring() : TraceCodeText(error));
}

void InstallationTrace::Engine(const std::wstring& step, const std::wstring& detail, const std::error_code& code)
{
    if (!code) {
        Line(step, trace_result::ok, detail, {});
        return;
    }
    std::wstring text;
    // Codes of the system category are Win32 codes, so they are written just as Win32 writes them.
    if (code.category() == std::system_category()) {
        text = TraceCodeText(static_cast<DWORD>(code.value()));
    } else {
        // The engine's own codes: its category's name, the number and its message, all ASCII.
        const std::string name = code.category().name(), message = code.message();
        text = std::wstring(name.begin(), name.end()) + L" " + std::to_wstring(code.value()) + L" "
               + std::wstring(message.begin(), message.end());
    }
    Line(step, trace_result::failed, detail, text);
}

void InstallationTrace::Line(const std::wstring& step, trace_result result, const std::wstring& detail,
                             const std::wstring& code)
{
    if (!m_file.is_open())
        return;
    m_file.Write(TraceMilliseconds(Now()) + L"\t" + step + L"\t" + TraceResultText(result) + L"\t" + one_field(detail)
                 + L"\t" + one_field(code) + L"\r\n");
}
