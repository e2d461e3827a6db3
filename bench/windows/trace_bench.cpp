// The /TRACE file's cost per extracted file: the lines one file adds (its log line through the
// traced report, then its file line), written for FILES files, against the same report
// untraced. Prints milliseconds in all and microseconds per file; it is not a test.
//   trace_bench TRACE_FILE [FILES]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>

#include "app/installation_trace.h"
#include "install/installation_report.h"
#include "install/traced_report.h"

namespace {

// What the silent run's report does without a /LOG file: keeps nothing.
class quiet_report : public InstallationReport {
public:
    void SetStatus(const std::wstring&) override {}
    void SetStatusPath(const std::wstring&) override {}
    void AppendLog(const std::wstring& text, bool) override { last_ = text; }
    void StartProgress() override {}
    void SetProgress(int) override {}

private:
    std::wstring last_;
};

std::wstring file_path(int i)
{
    wchar_t path[MAX_PATH] = {};
    std::swprintf(path, MAX_PATH, L"C:\\Program Files\\Marrowin\\Vantrel 7\\Data\\d%02d\\s%02d\\file%05d.dat", i / 100,
                  (i / 10) % 10, i);
    return path;
}

template <class Report>
double run(Report& report, InstallationTrace* trace, int files)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < files; ++i) {
        const std::wstring path = file_path(i);
        report.AppendLog(L"Copying File  \"" + path + L"\"...", false);
        report.AppendLog(L"OK\r\n", false);
        if (trace)
            trace->Step(L"file", trace_result::ok, path + L" | 32768 bytes | " + TraceMilliseconds(0.25) + L" ms");
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fwprintf(stderr, L"usage: trace_bench TRACE_FILE [FILES]\n");
        return 2;
    }
    const int files = argc > 2 ? _wtoi(argv[2]) : 4000;
    quiet_report shown;
    const double untraced = run(shown, nullptr, files);
    InstallationTrace trace;
    if (const DWORD opened = trace.Open(argv[1]); opened != ERROR_SUCCESS) {
        std::fwprintf(stderr, L"cannot open the trace: %lu\n", opened);
        return 1;
    }
    TracedReport traced(shown, trace);
    const double with_trace = run(traced, &trace, files);
    std::wprintf(L"%d files: untraced %.1f ms, traced %.1f ms, %.1f us per file\n", files, untraced, with_trace,
                 (with_trace - untraced) * 1000.0 / files);
    return 0;
}
