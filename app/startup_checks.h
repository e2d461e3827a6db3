#pragma once
// The checks that run during static initialisation, before any object of the program: the
// DLL search restricted and the Windows version check first of all, the locale check after
// the framework's initialisers. A refusal ends the process there, with its exit code; with
// /S it shows nothing and writes its reason to the /LOG file.
#include <windows.h>

// The Windows version check's result: the check ends the process instead of answering false.
extern bool windows_version_ok;

// Ends the process with `code` after telling `text`: in a box with `style`, or, when the
// process's command line holds /S, in the /LOG file it names (EXIT_LOG_FILE when that cannot
// be written). `runDestructors` ends through the runtime's exit, else at once.
[[noreturn]] void EndStartup(int code, const wchar_t* text, UINT style, bool runDestructors);
