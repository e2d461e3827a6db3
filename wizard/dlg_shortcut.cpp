/*
 * The page for the shortcut options: a desktop link, and a Start menu folder whose text is shown
 * relative to a root folder. The root is fixed first in OnInitDialog, because DoDataExchange
 * measures the stored folder against it on load and joins the text back onto it on save, where the
 * links' fit is checked and all three options go back to the app. OnBrowse saves the page with
 * that check skipped, then reloads it from the folder picked. The folder and Browse controls
 * follow the Start menu box through ApplyCheckRule.
 */
#include "wizard/dlg_shortcut.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "app/install_app.h"
#include "app/localized_strings.h"
#include "app/message_keys.h"
#include "app/product.h"
#include "support/folder_browser.h"
#include "support/path.h"
#include "support/shell_folder.h"
#include "install/installation_paths.h"
#include "install/link_names.h"

namespace {

// The root joined with the relative text as the shell joins them; a join too long for the
// shell's buffer is kept whole, for the length check to refuse it.
std::wstring combine_folder(const std::wstring& root, const std::wstring& relative)
{
    wchar_t folder[MAX_PATH] = {};
    // A fully qualified second part replaces the root, so a folder outside the root, as a stored
    // or browsed one may be, comes back unchanged.
    if (::PathCombineW(folder, root.c_str(), relative.c_str()))
        return folder;
    return tal::append_path(root, relative);
}

} // namespace

BOOL CDlgShortcut::OnInitDialog()
{
    // Set before the base OnInitDialog, since DoDataExchange needs the root to show the stored
    // folder relative to it.
    m_strRoot = tal::common_else_own_folder(CSIDL_COMMON_STARTMENU, CSIDL_STARTMENU);
    CWizardPage::OnInitDialog();
    // Runs after the base so that the check box already holds the loaded state.
    ApplyCheckRule();
    return TRUE;
}

void CDlgShortcut::ApplyCheckRule() const
{
    const bool ticked = ::SendMessageW(GetDlgItem(IDC_MENU_SHORTCUT), BM_GETCHECK, 0, 0) == BST_CHECKED;
    ::EnableWindow(GetDlgItem(IDC_FOLDER), ticked);
    ::EnableWindow(GetDlgItem(IDC_BROWSE), ticked);
}

void CDlgShortcut::DoDataExchange(CDataExchange* pDX)
{
    CInstallApp& app = GetInstallApp();
    if (!pDX->m_bSaveAndValidate) {
        m_nDesktop = app.m_bDesktopShortcut;
        m_nStartMenu = app.m_bMenuShortcut;
        // A stored folder that is not below the root is shown whole; combine_folder later returns
        // it unchanged.
        if (!tal::relative_folder(m_strRoot, app.m_strStartMenuDir, m_strRelative))
            m_strRelative = app.m_strStartMenuDir;
    }
    DDX_Check(pDX, IDC_DESKTOP_SHORTCUT, m_nDesktop);
    DDX_Check(pDX, IDC_MENU_SHORTCUT, m_nStartMenu);
    DDX_Text(pDX, IDC_FOLDER, m_strRelative);
    LimitFolderText(pDX, m_strRelative);
    if (pDX->m_bSaveAndValidate) {
        // Joined even when the menu box is clear, so the folder typed is kept for a later tick.
        const std::wstring folder = combine_folder(m_strRoot, m_strRelative);
        // The links must fit the folder; the browser may start from any folder, though.
        if (m_nStartMenu != 0 && !m_bBrowsing) {
            const std::vector<std::wstring> links = StartMenuLinkFiles();
            if (!FitsBelow(folder, links))
                pDX->Fail(FormatLocalizedMessage(MSG_MENU_FOLDER_TOO_LONG, {std::to_wstring(LongestFolderFor(links))}));
        }
        app.m_bDesktopShortcut = m_nDesktop != 0;
        app.m_bMenuShortcut = m_nStartMenu != 0;
        // The app keeps the full path, not the text relative to the root.
        app.m_strStartMenuDir = folder;
    }
}

BOOL CDlgShortcut::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_MENU_SHORTCUT) {
        // Ticking or clearing the box enables or disables the folder controls at once.
        ApplyCheckRule();
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_BROWSE) {
        OnBrowse();
        return TRUE;
    }
    return CWizardPage::OnCommand(wParam, lParam);
}

void CDlgShortcut::OnBrowse()
{
    m_bBrowsing = true;
    // Saving first makes the browser start from the typed folder; a failure here, other than the
    // skipped fit check, cancels the browse.
    const bool saved = UpdateData(TRUE);
    m_bBrowsing = false;
    if (!saved)
        return;
    CInstallApp& app = GetInstallApp();
    const std::wstring title = LoadLocalizedString(MSG_MENU_SHORTCUT);
    std::wstring initial = app.m_strStartMenuDir;
    const std::wstring folder = tal::browse_for_programs_folder(initial, GetProductKeyName(), title.c_str());
    // An empty result leaves the folder as it was.
    if (!folder.empty()) {
        app.m_strStartMenuDir = folder;
        // Reloads the page, which shows the picked folder relative to the root where it lies below
        // it.
        UpdateData(FALSE);
    }
}

void CDlgShortcut::RefreshTexts()
{
    SetMessage(IDC_MENU_GROUP, MSG_START_MENU);
    SetMessage(IDC_MENU_SHORTCUT, MSG_MENU_SHORTCUT);
    // The folder's name for a screen reader: the check box's text, which ends on it.
    SetMessage(IDC_MENU_FOLDER_LABEL, MSG_MENU_SHORTCUT);
    SetMessage(IDC_BROWSE, MSG_BROWSE);
    SetMessage(IDC_DESKTOP_SHORTCUT, MSG_DESKTOP_SHORTCUT);
    SetMessage(IDC_STATUS, MSG_CLICK_TO_CONTINUE, {LoadLocalizedString(MSG_NEXT)});
}

void CDlgShortcut::Stretch(int dx, int dy)
{
    StretchControls(dx, dy, {IDC_MENU_GROUP, IDC_MENU_SHORTCUT, IDC_FOLDER, IDC_DESKTOP_SHORTCUT, IDC_STATUS},
                    {IDC_BROWSE}, {}, {IDC_STATUS});
}
