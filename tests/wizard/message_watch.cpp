// The hook library of message_watch.h, loaded into the wizard's process by the system.
#include "message_watch.h"

#include "holders/handles.h"

namespace {

// Opens the named section and maps it once, on the first call, and keeps both for the life of the
// process; returns null if the section cannot be opened or mapped.
message_watch_counts* counts()
{
    // Mapped at the first message, for the life of the process.
    static const tal::unique_handle section(::OpenFileMappingW(FILE_MAP_WRITE, FALSE, message_watch_section));
    static const unique_mapped_view view(
        section ? ::MapViewOfFile(section.get(), FILE_MAP_WRITE, 0, 0, sizeof(message_watch_counts)) : nullptr);
    return static_cast<message_watch_counts*>(view.get());
}

HWND as_window(LONG value)
{
    // The counts hold window handles as 32-bit LONG values; widening through LONG_PTR lets them
    // compare equal to the message's HWND.
    return reinterpret_cast<HWND>(static_cast<LONG_PTR>(value));
}

bool is_button_of(HWND window, HWND frame)
{
    // Class names longer than 15 characters are cut short, but "Button" fits.
    wchar_t name[16] = {};
    ::GetClassNameW(window, name, 16);
    return ::GetParent(window) == frame && ::lstrcmpiW(name, L"Button") == 0;
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK watch_messages(int code, WPARAM wParam, LPARAM lParam)
{
    // Only HC_ACTION calls carry a CWPSTRUCT, so other codes are passed on uncounted.
    message_watch_counts* c = code == HC_ACTION ? counts() : nullptr;
    if (c) {
        const auto* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
        ::InterlockedIncrement(&c->messages);
        if (m->message == WM_SHOWWINDOW && m->hwnd == as_window(c->page))
            ::InterlockedIncrement(m->wParam ? &c->page_shows : &c->page_hides);
        if (m->message == WM_SETTEXT && is_button_of(m->hwnd, as_window(c->frame))) {
            ::InterlockedIncrement(&c->captions);
            const auto* text = reinterpret_cast<const wchar_t*>(m->lParam);
            // A null or empty text counts both as a caption and as an empty one.
            if (!text || !*text)
                ::InterlockedIncrement(&c->empty_captions);
        }
    }
    // Every call, counted or not, goes on to the next hook.
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
