#pragma once
// The shell's folders, as they are now; none is created.
#include <string>

namespace tal {

// The shell folder `csidl` (a CSIDL_ value); empty when the shell has none.
std::wstring shell_folder(int csidl);

// The folder for every user (`common`), else the user's own (`own`); empty when neither.
std::wstring common_else_own_folder(int common, int own);

} // namespace tal
