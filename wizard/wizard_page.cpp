/*
 * Supplies what every wizard page shares. At creation, multiline edits are subclassed so that
 * Enter, Escape and, when read-only, Tab go to the frame's dialog manager. Enter and Escape that
 * reach the page become clicks on the frame's default and Exit buttons, and FirstControl picks
 * where the focus lands. StretchControls moves and resizes listed controls by the amount the page
 * grew, and the message and folder-length helpers take their texts from the localized strings.
 */
#include "wizard/wizard_page.h"

#include <commctrl.h>

#include <algorithm>

#include "app/localized_strings.h"
#include "app/message_keys.h"
#include "support/path.h"

namespace {

// A multiline edit wants every key, and takes Escape as a request to close its own parent, the
// page. Declining Enter and Escape leaves them to the frame's dialog manager, which gives them
// the meaning they have in every other control of the wizard; a read-only one declines Tab too,
// which it could not insert, so that Tab moves on instead of keeping the focus there.
LRESULT CALLBACK leave_dialog_keys_to_frame(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                            DWORD_PTR)
{
    if (message == WM_GETDLGCODE) {
        // The edit's own code is taken first and only the key-wanting bits are cleared, so the
        // rest of what it reports stays.
        LRESULT code = ::DefSubclassProc(edit, message, wParam, lParam);
        // lParam is null when the manager asks without a particular key; the code is then returned
        // unchanged.
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        const bool read_only = ::GetWindowLongW(edit, GWL_STYLE) & ES_READONLY;
        if (key && key->message == WM_KEYDOWN
            && (key->wParam == VK_RETURN || key->wParam == VK_ESCAPE || (key->wParam == VK_TAB && read_only)))
            code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
        return code;
    }
    if (message == WM_NCDESTROY)
        ::RemoveWindowSubclass(edit, leave_dialog_keys_to_frame, id);
    return ::DefSubclassProc(edit, message, wParam, lParam);
}

bool is_multiline_edit(HWND control)
{
    // Sixteen characters hold "Edit" and its terminator; a longer class name is cut short and can
    // never compare equal.
    wchar_t name[16] = {};
    ::GetClassNameW(control, name, 16);
    return ::lstrcmpiW(name, L"Edit") == 0 && (::GetWindowLongW(control, GWL_STYLE) & ES_MULTILINE);
}

bool is_radio_button(HWND control)
{
    const LONG type = ::GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    // Both the dialog code and the button style are tested, so check boxes and push buttons are
    // not taken for radio buttons.
    return (::SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
           && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
}

bool takes_focus(HWND control)
{
    const LONG style = ::GetWindowLongW(control, GWL_STYLE);
    // The masked style must equal exactly the visible and tab-stop bits, so a disabled, hidden or
    // non-tab-stop control never counts.
    return (style & (WS_VISIBLE | WS_DISABLED | WS_TABSTOP)) == (WS_VISIBLE | WS_TABSTOP);
}

} // namespace

HWND CWizardPage::FirstControl() const
{
    HWND first = nullptr;
    // Children are walked in Z order, which is the dialog's tab order.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child && !first; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (takes_focus(child))
            first = child;
    }
    if (!first || !is_radio_button(first))
        return first;
    // Tab lands on a group's checked button, as arrows then move the choice from there.
    HWND button = first;
    // GetNextDlgGroupItem wraps within the group, so the loop ends on returning to the first
    // button; with no enabled checked button, that first button is used.
    do {
        if (::SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED && ::IsWindowEnabled(button))
            return button;
        button = ::GetNextDlgGroupItem(m_hWnd, button, FALSE);
    } while (button && button != first);
    return first;
}

BOOL CWizardPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (is_multiline_edit(child))
            ::SetWindowSubclass(child, leave_dialog_keys_to_frame, 0, 0);
    }
    return TRUE;
}

void CWizardPage::OnOK()
{
    // The high word is DC_HASDEFID only when the frame has a default button; without one, Enter
    // does nothing.
    const DWORD id = static_cast<DWORD>(::SendMessageW(::GetParent(m_hWnd), DM_GETDEFID, 0, 0));
    if (HIWORD(id) == DC_HASDEFID)
        PressFrameButton(LOWORD(id));
}

void CWizardPage::OnCancel()
{
    PressFrameButton(IDCANCEL);
}

void CWizardPage::PressFrameButton(int id) const
{
    const HWND frame = ::GetParent(m_hWnd);
    const HWND button = ::GetDlgItem(frame, id);
    // A disabled button is never clicked, so a key cannot do what the disabled button would
    // refuse.
    if (button && ::IsWindowEnabled(button))
        ::SendMessageW(frame, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void MoveControl(HWND control, int dx, int dy, int dwidth, int dheight)
{
    // The screen rectangle is mapped into the parent's client coordinates, which SetWindowPos
    // expects for a child; its two corners are mapped as two points.
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    ::SetWindowPos(control, nullptr, r.left + dx, r.top + dy, r.right - r.left + dwidth, r.bottom - r.top + dheight,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void CWizardPage::StretchControls(int dx, int dy, std::initializer_list<int> widen, std::initializer_list<int> moveRight,
                                  std::initializer_list<int> grow, std::initializer_list<int> moveDown) const
{
    const auto has = [](std::initializer_list<int> ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(child);
        // An id can be in several lists: one both moved right and widened with dx 20 has its left
        // edge shifted 20 and its width grown 20.
        const int x = has(moveRight, id) ? dx : 0;
        const int y = has(moveDown, id) ? dy : 0;
        const int w = has(widen, id) ? dx : 0;
        const int h = has(grow, id) ? dy : 0;
        // Controls in no list are left alone, with no SetWindowPos call.
        if (x || y || w || h)
            MoveControl(child, x, y, w, h);
    }
}

void CWizardPage::SetMessage(int id, unsigned key) const
{
    SetDlgItemText(id, LoadLocalizedString(key));
}

void CWizardPage::SetMessage(int id, unsigned key, std::initializer_list<std::wstring> arguments) const
{
    SetDlgItemText(id, FormatLocalizedMessage(key, arguments));
}

void CWizardPage::LimitFolderText(CDataExchange* pDX, const std::wstring& text)
{
    // The same value sets the limit and the number named in the refusal, so the two always agree.
    const int limit = static_cast<int>(tal::max_path);
    DDV_MaxChars(pDX, text, limit, FormatLocalizedMessage(MSG_TOO_MANY_CHARACTERS, {std::to_wstring(limit)}));
}
