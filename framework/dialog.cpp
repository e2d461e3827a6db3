/*
 * A small dialog framework: CDialog runs a resource template modally through DialogBoxParamW or
 * modelessly through CreateDialogParamW, and DialogProc finds the object again through the
 * window's GWLP_USERDATA. UpdateData moves values between controls and members by calling
 * DoDataExchange with a CDataExchange, whose DDX_ and DDV_ helpers each prepare their control
 * first so that a failure can focus it. A failed check throws CUserException, which UpdateData
 * turns into FALSE, so OnOK ends the dialog only when every exchange succeeded.
 */
#include "framework/dialog.h"

#include <cwchar>
#include <vector>

#include "framework/message_box.h"

// Remembers the control as the one a later Fail focuses, and as no edit, so that Fail selects no
// text in it.
HWND CDataExchange::PrepareCtrl(int id)
{
    m_hWndLastControl = m_pDlgWnd->GetDlgItem(id);
    m_bEditLastControl = false;
    return m_hWndLastControl;
}

// The edit flag is set after PrepareCtrl, which clears it, so that Fail selects all of the edit's
// text (EM_SETSEL 0 to -1).
HWND CDataExchange::PrepareEditCtrl(int id)
{
    const HWND control = PrepareCtrl(id);
    m_bEditLastControl = true;
    return control;
}

void CDataExchange::Fail()
{
    // Only when reading controls back is focus moved; an exchange into the controls throws without
    // touching focus.
    if (m_bSaveAndValidate && m_hWndLastControl) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl)
            ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    // This throw ends DoDataExchange, and UpdateData catches it and returns FALSE.
    throw CUserException{};
}

void CDataExchange::Fail(const std::wstring& prompt)
{
    HWND top = nullptr;
    const HWND owner = AfxGetSafeOwner(m_pDlgWnd->m_hWnd, &top);
    CWinApp* app = AfxGetApp();
    // When boxes are unattended, AfxShowMessageBox shows nothing and answers by itself; the
    // caption is null when there is no app.
    AfxShowMessageBox(owner, prompt.c_str(), app ? app->m_strAppName.c_str() : nullptr, MB_OK | MB_ICONEXCLAMATION);
    if (top)
        ::EnableWindow(top, TRUE);
    Fail();
}

void DDX_Text(CDataExchange* pDX, int id, std::wstring& value)
{
    const HWND control = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        const int length = ::GetWindowTextLengthW(control);
        // One more character for the terminator that GetWindowTextW writes, which the resize then
        // drops: a length of 5 gives a buffer of 6 and a value of 5 characters.
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        ::GetWindowTextW(control, text.data(), length + 1);
        text.resize(static_cast<std::size_t>(length));
        value = text;
    } else {
        ::SetWindowTextW(control, value.c_str());
    }
}

void DDX_Check(CDataExchange* pDX, int id, int& value)
{
    const HWND control = pDX->PrepareCtrl(id);
    // The value is the button's BST_ state, so a three-state box can give 2.
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageW(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* pDX, int id, int& value)
{
    HWND control = pDX->PrepareCtrl(id);
    // -1 remains when no button of the group is checked.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    // The group runs from `id` to the next control that starts a group.
    for (int index = 0; control; ++index) {
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        } else {
            ::SendMessageW(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        control = ::GetWindow(control, GW_HWNDNEXT);
        // The index counts windows in z-order from `id`, not control ids: with buttons A, B, C and
        // a WS_GROUP control after C, a checked B gives 1.
        if (!control || (::GetWindowLongW(control, GWL_STYLE) & WS_GROUP))
            break;
    }
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    // A control is attached once; later exchanges keep its handle.
    if (!control.m_hWnd)
        control.m_hWnd = pDX->PrepareCtrl(id);
}

void DDV_MaxChars(CDataExchange* pDX, const std::wstring& value, int count, const std::wstring& prompt)
{
    if (!pDX->m_bSaveAndValidate) {
        // The limit goes to the last prepared control, so this call must follow the DDX_Text of
        // the same edit.
        if (pDX->m_hWndLastControl)
            ::SendMessageW(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(count), 0);
        return;
    }
    if (value.size() <= static_cast<std::size_t>(count))
        return;
    // Fail throws, so the default text below is used only for an empty prompt.
    if (!prompt.empty())
        pDX->Fail(prompt);
    wchar_t text[96];
    std::swprintf(text, 96, L"Please enter no more than %d characters.", count);
    pDX->Fail(text);
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog()
{
    // Only modeless windows are destroyed here; a modal one is gone by the time DoModal returns.
    if (m_hWnd && !m_bModal && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
}

INT_PTR CDialog::DoModal()
{
    // Set before the dialog runs, so that EndDialog takes the ::EndDialog path.
    m_bModal = true;
    CWinApp* app = AfxGetApp();
    const HINSTANCE instance = app && app->m_hInstance ? app->m_hInstance : ::GetModuleHandleW(nullptr);
    const HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : AfxGetSafeOwner(nullptr, nullptr);
    const INT_PTR result = ::DialogBoxParamW(instance, MAKEINTRESOURCEW(m_nIDTemplate), owner, DialogProc,
                                             reinterpret_cast<LPARAM>(this));
    // DialogBoxParamW returns only after the window is destroyed, so the handle no longer names
    // it.
    m_hWnd = nullptr;
    return result;
}

BOOL CDialog::Create(CWnd* parent)
{
    m_pParentWnd = parent;
    CWinApp* app = AfxGetApp();
    const HINSTANCE instance = app && app->m_hInstance ? app->m_hInstance : ::GetModuleHandleW(nullptr);
    const HWND window = ::CreateDialogParamW(instance, MAKEINTRESOURCEW(m_nIDTemplate), parent ? parent->m_hWnd : nullptr,
                                             DialogProc, reinterpret_cast<LPARAM>(this));
    // WM_INITDIALOG, and so OnInitDialog, has already run inside this call.
    return window != nullptr;
}

BOOL CDialog::OnInitDialog()
{
    // Fills the controls from the members; TRUE lets the dialog manager focus the first control.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // When validation fails, the dialog stays open with the failing control focused.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange exchange(this, saveAndValidate);
    try {
        // Only CUserException is caught; any other exception leaves UpdateData.
        DoDataExchange(&exchange);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::EndDialog(int result)
{
    if (m_bModal)
        ::EndDialog(m_hWnd, result);
    else
        ::DestroyWindow(m_hWnd);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM)
{
    // BN_CLICKED is 0, so only notification code 0 passes, which is also what menus and the dialog
    // manager's Enter and Esc send.
    if (HIWORD(wParam) != BN_CLICKED && HIWORD(wParam) != 0)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return FALSE;
    }
}

BOOL CDialog::OnMessage(UINT, WPARAM, LPARAM, LRESULT&)
{
    // FALSE leaves every such message to the dialog manager's default handling.
    return FALSE;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // lParam is the `this` that DoModal or Create passed; messages sent before WM_INITDIALOG find
    // no object and get FALSE.
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CDialog*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
        dialog->m_hWnd = window;
        return dialog->OnInitDialog();
    }
    auto* dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!dialog)
        return FALSE;
    if (message == WM_COMMAND)
        return dialog->OnCommand(wParam, lParam);
    // WM_NCDESTROY is the window's last message: clearing the pointer keeps later lookups from
    // reaching the object.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        dialog->m_hWnd = nullptr;
        return FALSE;
    }
    LRESULT result = 0;
    if (!dialog->OnMessage(message, wParam, lParam, result))
        return FALSE;
    // These answer through the return value itself; every other message through DWLP_MSGRESULT.
    if ((message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) || message == WM_QUERYDRAGICON)
        return static_cast<INT_PTR>(result);
    ::SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}
