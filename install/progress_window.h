#pragma once
// The small window of an unattended installation with progress (/PASSIVE): the product's
// name, the status line and the progress bar, and nothing to answer. What the run reports
// also goes on to the log's report, so the /LOG file is the one /S writes.
#include <string>

#include "framework/dialog.h"
#include "holders/handles.h"
#include "install/installation_report.h"

class CProgressWindow : public CDialog, public InstallationReport {
public:
    // `log` receives every report as well; it outlives the window.
    explicit CProgressWindow(InstallationReport& log);

    // Makes the window and shows it without taking the focus from the user's work: the
    // installation runs beside whatever the user does. False when it could not be made.
    bool Open();

    BOOL OnInitDialog() override;

    void SetStatus(const std::wstring& text) override;
    void SetStatusPath(const std::wstring& text) override;
    void AppendLog(const std::wstring& text, bool ruled) override;
    void StartProgress() override;
    void SetProgress(int percent) override;

protected:
    // Enter, Escape and the close box do nothing: the run cannot be stopped halfway, and the
    // window closes by itself when it ends.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    InstallationReport& m_log;
    tal::unique_hicon m_hIcon;
    tal::unique_hicon m_hSmallIcon;
    int m_nShownPercent = -1;
};
