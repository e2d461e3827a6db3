#pragma once
// Real key presses for the wizard's tests: xdotool types on the X server's keyboard, and Wine
// hands the keys to the focused window as it would a user's.
#include <windows.h>

#include <string>

namespace test {

// Presses `keys`, xdotool's names separated by blanks ("Tab", "shift+Tab", "Down Return"), in
// order, and returns once they are sent; the wizard handles them a moment later: wait for the
// keys' effect before looking.
void press_keys(const std::string& keys);
// Types `text` character by character.
void type_text(const std::string& text);

// The window that has the keyboard focus in the wizard's thread, or null.
HWND focused_window(HWND frame);
// Waits up to 5 s until the focus is on `control` or inside it (an extended combo box's combo).
bool wait_focus(HWND frame, HWND control);

} // namespace test
