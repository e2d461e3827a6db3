#pragma once
// The language list keeps its entries' texts inside the extended combo box, whose inner combo
// is owner-drawn without strings: asked for their text, both windows would answer nothing.
#include <windows.h>

#include <string>

// Makes `comboEx` and its inner combo answer WM_GETTEXT and WM_GETTEXTLENGTH with the selected
// entry's text, as a plain drop-down list does; a screen reader reads its value there.
void AnswerSelectedTextAsWindowText(HWND comboEx);

// The text of the entry at `position`; empty when there is none.
std::wstring LanguageListEntryText(HWND comboEx, int position);
