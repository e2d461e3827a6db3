/*
 * Shows a modal message box for the application with a style, text and caption filled in where the
 * caller left them out. message_box_style adds a default icon when none is given and a
 * right-to-left reading flag, which message_box_right_to_left takes from the owner window or,
 * without one, from the user's UI language. text_of turns a text or a resource id into a string.
 * message_box holds modeless windows off for the duration of the box and enables the top-level
 * window again after it closes.
 */
#include "support/message_box.h"

#include <string>

#include "framework/message_box.h"
#include "framework/winapp.h"
#include "support/language.h"

namespace tal {
// An icon the caller chose is kept. Without one, OK and OK/Cancel get an exclamation icon, Yes/No
// and Yes/No/Cancel get a question icon, and any other button set gets none. For example, MB_YESNO
// becomes MB_YESNO | MB_ICONQUESTION.
UINT message_box_style(UINT type, bool right_to_left) noexcept
{
    if ((type & MB_ICONMASK) == 0) {
        switch (type & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL: type |= MB_ICONEXCLAMATION; break;
        case MB_YESNOCANCEL:
        case MB_YESNO: type |= MB_ICONQUESTION; break;
        default: break;
        }
    }
    if (right_to_left)
        type |= MB_RTLREADING;
    return type;
}

// With an owner, its own mirrored layout decides, so the box reads the same way as the window it
// belongs to.
bool message_box_right_to_left(HWND owner)
{
    if (owner)
        return (::GetWindowLongW(owner, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
    return is_right_to_left(language_from_user_ui(0));
}

namespace {

// A null pointer gives an empty text. A value that IS_INTRESOURCE accepts is a resource id in the
// low bits and is loaded as a string rather than read as characters.
std::wstring text_of(const wchar_t* value)
{
    if (!value)
        return {};
    if (IS_INTRESOURCE(value))
        return load_string(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(value)));
    return value;
}

} // namespace

int message_box(const wchar_t* text, const wchar_t* caption, UINT type)
{
    HWND top = nullptr;
    const HWND owner = AfxGetSafeOwner(nullptr, &top);
    CWinApp* app = AfxGetApp();
    if (app)
        app->EnableModeless(FALSE);
    // A disabled top-level window would leave the box's owner without focus afterwards.
    if (owner && owner != top)
        ::EnableWindow(owner, TRUE);

    const UINT style = message_box_style(type, message_box_right_to_left(owner));
    const std::wstring body = text_of(text);
    std::wstring title = text_of(caption);
    // An empty caption falls back to the application's name; if that is empty too, a null caption
    // goes to AfxShowMessageBox.
    if (title.empty() && app)
        title = app->m_strAppName;
    const int answer = AfxShowMessageBox(owner, body.c_str(), title.empty() ? nullptr : title.c_str(), style);

    // Runs after the box has closed, so the top-level window filled in by AfxGetSafeOwner takes
    // input again.
    if (top)
        ::EnableWindow(top, TRUE);
    if (app)
        app->EnableModeless(TRUE);
    return answer;
}

} // namespace tal
