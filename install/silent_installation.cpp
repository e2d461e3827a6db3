#include "install/silent_installation.h"

#include <exception>
#include <optional>
#include <system_error>

#include "app/exit_codes.h"
#include "app/install_app.h"
#include "app/localized_strings.h"
#include "app/message_keys.h"
#include "app/previous_installation.h"
#include "app/product.h"
#include "holders/scope_guard.h"
#include "install/application_settings.h"
#include "install/failed_run_code.h"
#include "install/installation_run.h"
#include "install/payload_check.h"
#include "install/progress_window.h"
#include "install/silent_report.h"
#include "support/folder_rights.h"
#include "support/path.h"
#include "install/install_folder_refusal.h"

namespace {

void append_line(SilentReport& report, const std::wstring& text)
{
    report.AppendLog(text + L"\r\n", false);
}

} // namespace

int RunSilentInstallation(CInstallApp& app, PayloadCheck& payload)
{
    const InstallerOptions& options = app.m_options;
    SilentReport report(app.m_silentLog);
    if (app.m_nPreviousState == PREVIOUS_NEWER_VERSION) {
        // The wizard would stay on its start page with Next disabled.
        append_line(report, FormatLocalizedMessage(MSG_INSTALLATION_OF, {GetProductName(false)}));
        append_line(report, FormatLocalizedMessage(MSG_NEWER_INSTALLED, {app.m_strPreviousVersion}));
        return EXIT_NEWER_VERSION;
    }
    // A reinstallation or an update keeps the previous installation's folder, as the folder
    // page does.
    if (!options.installFolder.empty() && app.m_nPreviousState == PREVIOUS_NONE) {
        const std::wstring refusal = InstallFolderRefusal(options.installFolder, {});
        if (!refusal.empty()) {
            append_line(report, FormatLocalizedMessage(MSG_OPTION_FOLDER, {tal::quote_spaces(options.installFolder)}));
            append_line(report, refusal);
            return EXIT_FOLDER_REFUSED;
        }
        app.m_strInstallDir = options.installFolder;
        app.m_strInstallDirExisting = tal::deepest_existing_folder(options.installFolder);
    }
    app.m_bMenuShortcut = !options.noShortcuts;
    app.m_bDesktopShortcut = !options.noDesktop;

    // /PASSIVE: the run shows itself in a window that passes every report on to the log, so
    // that the log is the one /S writes. A window that cannot be made does not stop the
    // installation that was asked for.
    InstallationReport* shown = &report;
    std::optional<CProgressWindow> window;
    if (options.progressWindow && window.emplace(report).Open()) {
        shown = &*window;
        // Its keys go through the dialog manager while the run pumps messages.
        app.m_pMainWnd = &*window;
    }
    const tal::scope_guard no_main_window([&app] { app.m_pMainWnd = nullptr; });

    InstallationSettings settings = ApplicationSettings(app, nullptr);
    AppendSummary(*shown, settings);
    try {
        InstallationRun run(std::move(settings), app.m_previousLog, app.m_instanceLock, *shown);
        app.m_bInstalled = run.Run(payload);
        if (app.m_bInstalled)
            return run.EveryStepSucceeded() ? EXIT_INSTALLED : EXIT_STEP_FAILED;
        report.AppendFailureReason();
        return FailedRunExitCode(run.Failure());
    } catch (const std::exception&) {
        // Nothing the engine or a step reports escapes the run; what does is unexpected, and
        // the run's guards have undone its copy on the way out.
        append_line(report, FormatLocalizedMessage(MSG_INSTALLATION_FAILED, {L"7"}));
        return EXIT_INSTALLATION_FAILED;
    }
}
