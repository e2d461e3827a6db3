#include "app/startup_checks.h"

#include <cstdlib>
#include <string>

#include "app/exit_codes.h"
#include "app/installation_log_file.h"
#include "app/installation_trace.h"
#include "app/unattended_switches.h"
#include "framework/message_box.h"
#include "support/dll_search.h"
#include "support/platform_check.h"

bool windows_version_ok = false;

void EndStartup(int code, const wchar_t* text, UINT style, bool runDestructors)
{
    // The application object does not exist yet: the switches come from the process itself.
    const UnattendedSwitches switches = ReadUnattendedSwitches(ArgumentsOf(::GetCommandLineW()));
    if (!switches.traceFile.empty()) {
        // Before the application object: the trace's clock starts here.
        InstallationTrace trace;
        if (trace.Open(switches.traceFile) == ERROR_SUCCESS) {
            trace.Step(L"command line", trace_result::note, ArgumentsOf(::GetCommandLineW()));
            trace.Step(L"system check", trace_result::failed, text);
            trace.Step(L"exit", trace_result::note, L"exit code " + std::to_wstring(code));
        } else {
            code = EXIT_LOG_FILE; // as the startup ends when the trace cannot be made
        }
    }
    if (switches.unattended) {
        AfxSetUnattended(true);
        if (!switches.logFile.empty()) {
            InstallationLogFile log;
            if (log.Open(switches.logFile) == ERROR_SUCCESS)
                log.Write(std::wstring(text) + L"\r\n");
            else
                code = EXIT_LOG_FILE; // as the startup ends when the log cannot be made
        }
    }
    AfxShowMessageBox(nullptr, text, nullptr, style);
    if (runDestructors)
        std::exit(code);
    ::ExitProcess(static_cast<UINT>(code));
}

namespace {

struct version_check {
    version_check()
    {
        // Before anything is loaded by name.
        tal::restrict_dll_search();
        const tal::version_verdict verdict = tal::check_windows_version();
        if (verdict != tal::version_verdict::accepted)
            EndStartup(EXIT_UNSUPPORTED_SYSTEM, tal::version_verdict_text(verdict), tal::version_refusal_style, false);
        windows_version_ok = true;
    }
};

struct locale_check {
    locale_check()
    {
        // A system whose text conversion cannot be set up cannot run the installer either.
        if (!tal::check_locale_initialization())
            EndStartup(EXIT_UNSUPPORTED_SYSTEM, tal::locale_failure_text, tal::locale_failure_style, true);
    }
};

// Static initialisation order: the DLL search restricted and this check first (only the
// runtime's own initialisers come earlier, so nothing is loaded by name before), then the
// running-instance registration (102), the framework's initialisers (103), the locale check
// (104), and the application object last.
const version_check check_version_first __attribute__((init_priority(101), used));
const locale_check check_locale_later __attribute__((init_priority(104), used));

} // namespace
