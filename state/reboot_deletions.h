#pragma once
// The files that an undo left to the next reboot, listed in the undone run's folder so that
// the next start deletes them as soon as their holder lets go, and takes back the deletion
// the system would otherwise make at reboot of whatever then bears the name.
#include <windows.h>

#include <string>
#include <vector>

// Lists `paths` in `folder`, each with the identity of the file it names now: ERROR_SUCCESS
// or the error.
DWORD write_reboot_deletions(const std::wstring& folder, const std::vector<std::wstring>& paths);

// Deletes every listed file that is still the one listed and forgets the ones that are done
// (deleted, or another file under the name, which is left alone): their deletion at reboot is
// taken back. True when the list is done and gone; false while a file is still held.
bool finish_reboot_deletions(const std::wstring& folder);

// Takes back a deletion at reboot of `path` that MoveFileEx scheduled.
void cancel_reboot_deletion(const std::wstring& path);

// The name of the list in a run folder.
inline constexpr const wchar_t* reboot_deletions_name = L"reboot.list";
