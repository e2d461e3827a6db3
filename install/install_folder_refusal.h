#pragma once
// The one judgement of an installation folder that the user names, on the folder page or
// with /D=.
#include <string>

// Why `folder` cannot take the installation, in the installer's language; empty when it can.
// `previous_folder` is the previous installation's folder, which an update or a reinstallation
// keeps as it is; empty when there is none.
std::wstring InstallFolderRefusal(const std::wstring& folder, const std::wstring& previous_folder);
