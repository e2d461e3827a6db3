#pragma once
// A hook library for the tests that watch the wizard from inside its GUI thread: a test maps
// `message_watch_section`, names the frame and the page to watch, and sets watch_messages as a
// WH_CALLWNDPROC hook on the wizard's thread; the system loads the library there and the counts
// appear in the section.
#include <windows.h>

#include "holders/unique_any.h"

constexpr const wchar_t* message_watch_section = L"Local\\VantrelMessageWatch";

struct message_watch_counts {
    // In: the windows to watch, as 32-bit values the two processes share.
    LONG frame;
    LONG page;
    // Out.
    LONG messages;       // every message the hook saw: the hook runs
    LONG page_hides;     // WM_SHOWWINDOW that hides `page`
    LONG page_shows;     // WM_SHOWWINDOW that shows it
    LONG captions;       // WM_SETTEXT to a button of `frame`
    LONG empty_captions; // the same, with an empty text
};

// The hook procedure's exported name.
constexpr const char* message_watch_procedure = "watch_messages";

// A view of a file mapping, unmapped with its holder.
struct mapped_view_traits {
    using type = void*;
    static type invalid() noexcept { return nullptr; }
    static void close(type view) noexcept
    {
        const DWORD error = ::GetLastError();
        ::UnmapViewOfFile(view);
        ::SetLastError(error);
    }
};
using unique_mapped_view = tal::unique_any<mapped_view_traits>;
