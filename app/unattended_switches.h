#pragma once
// The switches that decide, before anything else, whether the installer may show a box: the
// start-up checks read them from the process's own command line before the application
// object exists, and a switch that is not understood does not hide a later /S.
#include <string>

struct UnattendedSwitches {
    bool unattended = false; // /S or /PASSIVE anywhere on the line: nobody is there to answer
    std::wstring logFile;    // the value of the last /LOG= with one, as the parser takes it; empty without
    std::wstring traceFile;  // likewise for /TRACE=, with or without /S
};

// Reads `arguments` as ParseInstallerCommandLine splits it (blanks outside double quotes,
// the quotes dropped, /D= taking the rest of the line), but on past a switch it does not know.
UnattendedSwitches ReadUnattendedSwitches(const std::wstring& arguments);

// What follows the program's name in a process's command line (GetCommandLineW), as the
// entry point receives it: the name is quoted or ends at the first blank.
std::wstring ArgumentsOf(const wchar_t* commandLine);
