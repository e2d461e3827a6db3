#pragma once
// The one judgement of an installation folder that the user names, on the folder page or
// with /D=.
#include <string>

// Why `folder` cannot take the installation, in the installer's language; empty when it can.
std::wstring InstallFolderRefusal(const std::wstring& folder);
