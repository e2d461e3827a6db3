#pragma once
// The /TRACE file: one line per step of the run, with the time since the installer started,
// for the support cases that the /LOG file does not explain. UTF-8 with a byte order mark,
// opened as the /LOG file is. Lines are tab-separated:
//   milliseconds <TAB> step <TAB> result <TAB> detail <TAB> error code and its text
#include <windows.h>

#include <chrono>
#include <string>
#include <system_error>

#include "app/installation_log_file.h"

// How a traced step ended.
enum class trace_result { note, ok, failed, skipped };

class InstallationTrace {
public:
    // The clock starts here: the application object makes its trace as the process starts.
    InstallationTrace() : m_start(std::chrono::steady_clock::now()) {}

    // As InstallationLogFile::Open: a link, or a folder below the root that is one, is refused.
    DWORD Open(const std::wstring& path) { return m_file.Open(path); }
    bool is_open() const noexcept { return m_file.is_open(); }

    // Milliseconds since the start, for a step's own duration.
    double Now() const noexcept;

    // One line; nothing happens when the file is not open.
    void Step(const std::wstring& step, trace_result result, const std::wstring& detail = {});
    // A line with a Win32 error code (or an HRESULT), written as hex with the system's text.
    void Win32(const std::wstring& step, const std::wstring& detail, DWORD error);
    // A line with an engine's or the system's std::error_code.
    void Engine(const std::wstring& step, const std::wstring& detail, const std::error_code& code);

private:
    void Line(const std::wstring& step, trace_result result, const std::wstring& detail, const std::wstring& code);

    std::chrono::steady_clock::time_point m_start;
    InstallationLogFile m_file;
};

// A line's fields, as the trace writes them (for the tests that read one back).
std::wstring TraceResultText(trace_result result);
// "win32 0x00000005 Access is denied." or "hresult 0x80070005 ...": the kind by the code's
// severity bit.
std::wstring TraceCodeText(DWORD code);
// A duration in milliseconds, three decimals.
std::wstring TraceMilliseconds(double ms);
