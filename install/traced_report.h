#pragma once
// The run's report with /TRACE: every line the log gets goes to the trace too, with its time,
// then on to the report that shows it (the installation page, or the silent run's log).
#include <string>

#include "install/installation_report.h"

class InstallationTrace;

class TracedReport : public InstallationReport {
public:
    TracedReport(InstallationReport& shown, InstallationTrace& trace) : m_shown(shown), m_trace(trace) {}

    void SetStatus(const std::wstring& text) override { m_shown.SetStatus(text); }
    void SetStatusPath(const std::wstring& text) override { m_shown.SetStatusPath(text); }
    // A line is traced once it is complete: a file's line and its outcome come in two parts.
    void AppendLog(const std::wstring& text, bool ruled) override;
    void StartProgress() override { m_shown.StartProgress(); }
    void SetProgress(int percent) override { m_shown.SetProgress(percent); }

private:
    InstallationReport& m_shown;
    InstallationTrace& m_trace;
    std::wstring m_pending;
};
