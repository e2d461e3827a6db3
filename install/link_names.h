#pragma once
// The names the run gives its links, in the current language, without ".lnk".
#include <string>
#include <vector>

struct LinkNames {
    std::wstring program;     // in the Start-menu folder and on the desktop
    std::wstring uninstaller; // in the Start-menu folder
};

LinkNames ProductLinkNames();

// The files of the links that the run makes in the Start-menu folder.
std::vector<std::wstring> StartMenuLinkFiles();
