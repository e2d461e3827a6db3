#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

class InstallJournal;

// Registers the product in the system's list of installed programs, saving the key's old
// content in the journal first: the twelve values of the product's design, then those that
// deployment engines and Settings read (QuietUninstallString, InstallLocation, EstimatedSize
// of `installedBytes`, InstallDate). True when the key was written.
bool WriteUninstallKey(InstallJournal& journal, const std::wstring& program, const std::wstring& uninstaller,
                       int language, const std::wstring& installFolder, std::uint64_t installedBytes);

// EstimatedSize: whole kilobytes, rounded up, at most what a REG_DWORD holds.
DWORD EstimatedSizeKilobytes(std::uint64_t bytes) noexcept;

// InstallDate: the date as YYYYMMDD.
std::wstring InstallDateText(const SYSTEMTIME& date);
