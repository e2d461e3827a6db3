#pragma once
// What a 64-bit Windows shows a 32-bit program in place of the folder it names: the system
// folder is redirected to its 32-bit twin, and the Sysnative alias leads to the real one.
#include <string>

namespace tal {

struct wow64_folders {
    std::wstring windows;       // the Windows folder
    std::wstring system;        // the system folder as this program names it ("...\System32")
    std::wstring system_wow64;  // its 32-bit twin ("...\SysWOW64"); empty outside WOW64
};

// The folders of the system this process runs on.
wow64_folders current_wow64_folders();

// The folder where files written below full path `folder` really land when Windows redirects
// it for this 32-bit program; empty when nothing redirects it.
std::wstring redirected_folder(const std::wstring& folder, const wow64_folders& folders);

} // namespace tal
