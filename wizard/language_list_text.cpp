/*
 * Subclasses an extended combo box and its inner combo so that both answer text queries with the
 * selected entry's text, read back from the extended box. Each subclass gets the outer box's
 * handle as its data, so both windows report the same selection. Each subclass removes itself when
 * its window is destroyed.
 */
#include "wizard/language_list_text.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

namespace {

std::wstring selected_text(HWND comboEx)
{
    const LRESULT position = ::SendMessageW(comboEx, CB_GETCURSEL, 0, 0);
    return position == CB_ERR ? std::wstring() : LanguageListEntryText(comboEx, static_cast<int>(position));
}

// `data`: the extended combo box whose selection both windows show.
LRESULT CALLBACK answer_selected_text(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR data)
{
    switch (message) {
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(selected_text(reinterpret_cast<HWND>(data)).size());
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<wchar_t*>(lParam);
        // A zero-sized buffer has no room even for the terminator, so nothing is written and zero
        // is returned.
        if (!buffer || wParam == 0)
            return 0;
        const std::wstring text = selected_text(reinterpret_cast<HWND>(data));
        // wParam counts the terminator: with a buffer of 4, a 10-character entry comes back as its
        // first 3 characters and the call returns 3.
        const std::size_t count = std::min(text.size(), static_cast<std::size_t>(wParam) - 1);
        text.copy(buffer, count);
        buffer[count] = L'\0';
        return static_cast<LRESULT>(count);
    }
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(window, answer_selected_text, id);
        break;
    default: break;
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

std::wstring LanguageListEntryText(HWND comboEx, int position)
{
    // An entry's text is read back with at most this many characters.
    constexpr int max_entry_chars = 256;
    // One slot more than cchTextMax allows, and zero-filled, so the array stays terminated
    // whatever the control writes.
    wchar_t text[max_entry_chars + 1] = {};
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_TEXT;
    item.iItem = position;
    item.pszText = text;
    item.cchTextMax = max_entry_chars;
    if (!::SendMessageW(comboEx, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return {};
    // The pointer is read after the call rather than the array itself, and a null pointer yields
    // an empty string.
    return item.pszText ? item.pszText : L"";
}

void AnswerSelectedTextAsWindowText(HWND comboEx)
{
    const auto data = reinterpret_cast<DWORD_PTR>(comboEx);
    ::SetWindowSubclass(comboEx, answer_selected_text, 0, data);
    // The inner combo gets the same subclass and the outer handle as its data. The id 0 is shared,
    // but the two windows are different windows.
    if (const HWND inner = reinterpret_cast<HWND>(::SendMessageW(comboEx, CBEM_GETCOMBOCONTROL, 0, 0)))
        ::SetWindowSubclass(inner, answer_selected_text, 0, data);
}
