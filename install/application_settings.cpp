/*
 * Copies the application's chosen folders, shortcuts and previous state into the
 * InstallationSettings that the installation reads, and writes the summary of those options at the
 * start of a report.
 */
#include "install/application_settings.h"

#include "app/install_app.h"
#include "app/localized_strings.h"
#include "app/message_keys.h"
#include "app/product.h"
#include "support/path.h"

InstallationSettings ApplicationSettings(CInstallApp& app, HWND owner)
{
    InstallationSettings settings;
    settings.installFolder = app.m_strInstallDir;
    settings.installFolderExisting = app.m_strInstallDirExisting;
    settings.startMenuFolder = app.m_strStartMenuDir;
    settings.menuShortcut = app.m_bMenuShortcut;
    settings.desktopShortcut = app.m_bDesktopShortcut;
    settings.previousState = app.m_nPreviousState;
    // The temporary folder is prepared only when the installation asks for it; the lambda holds
    // `app` by reference, so the settings must not outlive it, and on failure `folder` is left as
    // it was.
    settings.nameTemporaryFolder = [&app](std::wstring& folder, std::wstring& errorText) {
        if (!app.PrepareTempDir(errorText))
            return false;
        folder = app.m_strTempDir;
        return true;
    };
    settings.owner = owner;
    // Without an open trace file, `trace` is left as the settings' default.
    if (app.m_trace.is_open())
        settings.trace = &app.m_trace;
    return settings;
}

void AppendSummary(InstallationReport& report, const InstallationSettings& settings)
{
    report.AppendLog(FormatLocalizedMessage(MSG_INSTALLATION_OF, {GetProductName(false)}) + L"\r\n", false);
    report.AppendLog(LoadLocalizedString(MSG_OPTIONS), true);
    report.AppendLog(FormatLocalizedMessage(MSG_OPTION_FOLDER, {tal::quote_spaces(settings.installFolder)}) + L"\r\n",
                     false);
    // The Start Menu folder is named only when a menu shortcut is made.
    if (settings.menuShortcut)
        report.AppendLog(
            FormatLocalizedMessage(MSG_OPTION_MENU_SHORTCUT, {tal::quote_spaces(settings.startMenuFolder)}) + L"\r\n",
            false);
    if (settings.desktopShortcut)
        report.AppendLog(LoadLocalizedString(MSG_OPTION_DESKTOP_SHORTCUT) + L"\r\n", false);
}
