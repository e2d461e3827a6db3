#pragma once
// The uninstaller runs elevated from a copy of itself. The copy goes into a folder that only
// SYSTEM and Administrators may change, under a name nobody can guess, below the Windows
// folder's Temp: the user owns TEMP and may rename any folder in it, whatever its DACL, and
// so swap the program or plant a library beside it between the copy and its start.
#include <windows.h>

#include <string>

#include "holders/handles.h"

namespace uninstaller {

// `count` random bytes from the system's generator, as lower-case hexadecimal; empty when the generator cannot be had.
std::wstring random_hex(std::size_t count);

// A new private folder below `parent` with a random name; empty with `error` set on failure.
std::wstring make_private_folder(const std::wstring& parent, DWORD& error);

// Where the private folders go: the Windows folder's Temp, named from the Windows folder and
// never from TEMP or TMP; empty when the Windows folder cannot be had.
std::wstring private_copy_parent();

// Writes `bytes` to the new file `path`, then opens it again for reading with a share mode that
// lets nobody write, rename or delete it, and checks that it is the file written and holds
// those bytes. The handle keeps it so until it closes: hold it until the copy has been
// started. None, with `error` set, on any failure; a file made is removed then.
tal::unique_hfile write_held_copy(const std::wstring& path, const std::string& bytes, DWORD& error);

// The bytes of the file `path`, read through a handle that denies writes meanwhile; false
// with `error` set on failure.
bool read_whole_file(const std::wstring& path, std::string& bytes, DWORD& error);

} // namespace uninstaller
