#pragma once
// What an installation run works with: the user's choices, the journal that records every
// change, and what the run has learnt on its way.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <utility>

#include "install/temporary_files.h"

class InstallJournal;
class InstallationTrace;

// Names the run's temporary folder (not created): true with its path, or false with the error
// text the run shows.
using TemporaryFolderNamer = std::function<bool(std::wstring& folder, std::wstring& errorText)>;

struct InstallationSettings {
    std::wstring installFolder;
    // The deepest folder on the way to the installation folder that existed when the folder
    // was chosen: the run makes every folder below it itself, or fails. Empty: none asked.
    std::wstring installFolderExisting;
    std::wstring startMenuFolder; // a full folder path
    bool menuShortcut = false;
    bool desktopShortcut = false;
    int previousState = 0; // a PreviousState
    TemporaryFolderNamer nameTemporaryFolder; // required
    // The window that owns what the run opens (the DirectX setup's boxes), or null.
    HWND owner = nullptr;
    // The /TRACE file, or null: the run then traces nothing.
    InstallationTrace* trace = nullptr;
};

struct RunState {
    RunState(InstallationSettings s, InstallJournal& j) : settings(std::move(s)), journal(j) {}

    InstallationSettings settings;
    InstallJournal& journal;
    TemporaryFiles temporary;
    // Where the payload's main program and uninstaller went; empty until extracted.
    std::wstring programPath;
    std::wstring uninstallerPath;
    // The program's size and CRC-32 in the payload, checked again before the run starts it.
    std::uint64_t programSize = 0;
    std::uint32_t programCrc = 0;
    // The bytes of the files this run wrote for the product (not the temporary ones).
    std::uint64_t installedBytes = 0;
    // The engine's reason when the extraction failed; empty otherwise.
    std::error_code failure;
};
