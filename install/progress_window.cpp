#include "install/progress_window.h"

#include <windows.h>
#include <commctrl.h>
#include <shlwapi.h>

#include "app/localized_strings.h"
#include "app/message_keys.h"
#include "app/product.h"
#include "install/application_icon.h"
#include "resources/resource_ids.h"

CProgressWindow::CProgressWindow(InstallationReport& log)
    : CDialog(IDD_PROGRESS_WINDOW), m_log(log), m_hIcon(LoadApplicationIcon(SM_CXICON, SM_CYICON)),
      m_hSmallIcon(LoadApplicationIcon(SM_CXSMICON, SM_CYSMICON))
{
}

bool CProgressWindow::Open()
{
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
    ::InitCommonControlsEx(&controls);
    if (!Create(nullptr))
        return false;
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    ::UpdateWindow(m_hWnd);
    return true;
}

BOOL CProgressWindow::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SetWindowTextW(m_hWnd, GetInstallerTitle(true).c_str());
    SetDlgItemText(IDC_PRODUCT_TITLE, FormatLocalizedMessage(MSG_INSTALLATION_OF, {GetProductName(false)}));
    SetDlgItemText(IDC_STATUS, LoadLocalizedString(MSG_PREPARING));
    ::SendDlgItemMessageW(m_hWnd, IDC_PROGRESS, PBM_SETRANGE32, 0, 100);
    ::ShowWindow(GetDlgItem(IDC_PROGRESS), SW_HIDE);
    // Nothing to close: the system menu keeps moving and minimising.
    if (const HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) {
        ::DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
        ::DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
        ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    }
    // Both sizes, each drawn for the scale: from the big one alone the title bar would shrink it.
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon.get()));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon.get()));
    return FALSE; // no control takes the focus: there is nothing to press
}

void CProgressWindow::SetStatus(const std::wstring& text)
{
    m_log.SetStatus(text);
    SetDlgItemText(IDC_STATUS, text);
}

void CProgressWindow::SetStatusPath(const std::wstring& text)
{
    m_log.SetStatusPath(text);
    // Compacted with an ellipsis to the status line's width, as on the installation page.
    ::PathSetDlgItemPathW(m_hWnd, IDC_STATUS, text.c_str());
}

void CProgressWindow::AppendLog(const std::wstring& text, bool ruled)
{
    m_log.AppendLog(text, ruled);
}

void CProgressWindow::StartProgress()
{
    m_log.StartProgress();
    SetProgress(0);
    ::ShowWindow(GetDlgItem(IDC_PROGRESS), SW_SHOWNA);
}

void CProgressWindow::SetProgress(int percent)
{
    m_log.SetProgress(percent);
    // The run reports the same percent for many blocks of a file: the bar repaints on a change.
    if (percent == m_nShownPercent)
        return;
    m_nShownPercent = percent;
    ::SendDlgItemMessageW(m_hWnd, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

BOOL CProgressWindow::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const WORD id = LOWORD(wParam);
    if (id == IDOK || id == IDCANCEL)
        return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CProgressWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        result = 0;
        return TRUE;
    }
    return CDialog::OnMessage(message, wParam, lParam, result);
}
