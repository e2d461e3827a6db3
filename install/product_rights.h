#pragma once
// The rights of what the installation leaves where other accounts could change it: a new
// installation folder outside Program Files, and the uninstall log that the elevated
// uninstaller later acts on.
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "support/security.h"

// The system's Program Files folders (the 32-bit one and, on 64-bit Windows, the native one).
std::vector<std::wstring> ProgramFilesFolders();

// True when `folder` is one of `program_folders` or lies below one.
bool IsBelowProgramFiles(const std::wstring& folder, const std::vector<std::wstring>& program_folders);

// The descriptor that a new installation folder, and each folder made above it, is created
// with: what Program Files gives its folders (SYSTEM and Administrators full control, Users
// read and execute, nothing inherited from above, passed on to what it holds). Null below
// Program Files, whose folders already inherit those rights. Throws the HRESULT of a failure
// as a long.
tal::security_descriptor_block NewInstallFolderDescriptor(const std::wstring& folder);

// Users may read the uninstall log and not change it: SYSTEM and Administrators full control,
// Users read, nothing inherited. Refuses a link. ERROR_SUCCESS or the error.
DWORD SecureUninstallLog(const std::wstring& path);
