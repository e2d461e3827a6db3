/*
 * Passes each extraction notification on to the run's callback and, once it returns, traces the
 * payload check, each file skipped or finished, engine errors and the totals. Times come from the
 * trace clock: m_extracting is set at started and m_fileBegun at each file_begin.
 */
#include "install/traced_extraction.h"

#include <string>

#include "app/installation_trace.h"
#include "install/payload_check.h"

payload::notification::result TracedExtraction::operator()(payload::notification n)
{
    // Read before the callback, so timings include its work; at started that is the run's wait for
    // the payload check.
    const double before = m_trace.Now();
    // Copied first: n is moved into the callback below, and entry stays valid only while the
    // engine waits on this call.
    const payload::notification::kind_type kind = n.kind;
    const payload::archive_entry* entry = n.entry;
    const std::error_code code = n.code;
    const std::wstring path = n.path;
    const std::uint64_t read = n.bytes_read, total = n.bytes_total;
    // The test may have run in the background from when the wizard opened: its own time and
    // the run's wait for it are told apart.
    const auto check_times = [&] {
        return L"test " + TraceMilliseconds(m_payload.TestMilliseconds()) + L" ms, waited "
               + TraceMilliseconds(m_trace.Now() - before) + L" ms";
    };
    payload::notification::result answer;
    try {
        answer = m_callback(std::move(n));
    } catch (...) {
        // A throwing callback still leaves a failed line for the check or the current file before
        // the exception goes on.
        if (kind == payload::notification::started)
            m_trace.Step(L"payload check", trace_result::failed, check_times());
        else if (entry)
            m_trace.Step(L"file", trace_result::failed, entry->destination);
        throw;
    }
    switch (kind) {
    case payload::notification::started:
        m_trace.Step(L"payload check", trace_result::ok, check_times());
        m_extracting = m_trace.Now();
        break;
    case payload::notification::file_begin:
        m_fileBegun = before;
        // A skipped file is traced here only; one that proceeds gets its line at file_end.
        if (answer == payload::notification::result::skip)
            m_trace.Step(L"file", trace_result::skipped, entry->destination);
        break;
    case payload::notification::file_end:
        ++m_files;
        m_trace.Step(L"file", trace_result::ok,
                     entry->destination + L" | " + std::to_wstring(entry->size) + L" bytes | "
                         + TraceMilliseconds(m_trace.Now() - m_fileBegun) + L" ms");
        break;
    case payload::notification::error: m_trace.Engine(L"extraction error", path, code); break;
    case payload::notification::finished:
        m_trace.Step(L"extraction", trace_result::note,
                     std::to_wstring(m_files) + L" files, " + std::to_wstring(read) + L" of " + std::to_wstring(total)
                         + L" archive bytes read, " + TraceMilliseconds(m_trace.Now() - m_extracting) + L" ms");
        break;
    case payload::notification::directory: // the backups it plans are traced from the journal
    case payload::notification::progress: break;
    }
    return answer;
}
