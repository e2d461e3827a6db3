#include "framework/message_box.h"

namespace {

// Plain values, set before any constructor may run: the start-up checks use them first.
bool unattended = false;
AfxUnattendedNote unattended_note = nullptr;

} // namespace

void AfxSetUnattended(bool on, AfxUnattendedNote note) noexcept
{
    unattended = on;
    unattended_note = on ? note : nullptr;
}

bool AfxIsUnattended() noexcept
{
    return unattended;
}

int AfxUnattendedAnswer(UINT style) noexcept
{
    switch (style & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL; // OK/Cancel, Yes/No/Cancel, Retry/Cancel, Cancel/Try/Continue
    }
}

int AfxShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style)
{
    if (unattended) {
        if (unattended_note && text && *text)
            unattended_note(text);
        return AfxUnattendedAnswer(style);
    }
    return ::MessageBoxW(owner, text, caption, style);
}
