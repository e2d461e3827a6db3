/*
 * Mirrors the shown report; ruled lines are traced at once, plain text per complete CRLF line.
 */
#include "install/traced_report.h"

#include "app/installation_trace.h"

void TracedReport::AppendLog(const std::wstring& text, bool ruled)
{
    m_shown.AppendLog(text, ruled);
    if (ruled) {
        m_trace.Step(L"log", trace_result::note, L"-- " + text + L" --");
        return;
    }
    m_pending += text;
    // For "a.dll" then " ok" with CRLF, one line "a.dll ok" is traced; any tail waits.
    for (std::size_t end = m_pending.find(L"\r\n"); end != std::wstring::npos; end = m_pending.find(L"\r\n")) {
        m_trace.Step(L"log", trace_result::note, m_pending.substr(0, end));
        m_pending.erase(0, end + 2);
    }
}
