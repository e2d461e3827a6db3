#pragma once
// The program's one way to show a message box. Unattended (/S), nobody is there to read or
// answer it: nothing is shown, the text is handed to the program's log, and the box answers
// for itself with the button that goes no further.
#include <windows.h>

// MessageBoxW, or with unattended boxes the unattended answer without showing anything.
int AfxShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);

// Where the text of a box that is not shown goes; null for nowhere.
using AfxUnattendedNote = void (*)(const wchar_t* text);

// From now on no box is shown (or, with false, boxes are shown again); each one's text goes
// to `note`. Safe during static initialisation, before any other object of the program exists.
void AfxSetUnattended(bool unattended, AfxUnattendedNote note = nullptr) noexcept;
bool AfxIsUnattended() noexcept;

// The answer of a box that nobody can answer: OK where it only tells, otherwise the button
// that stops (Cancel, No, Abort).
int AfxUnattendedAnswer(UINT style) noexcept;
