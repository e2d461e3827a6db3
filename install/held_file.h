#pragma once
// A file the run has written, held so that nobody can change it between a check and its use.
#include <cstdint>
#include <string>

#include "holders/handles.h"

// Opens `path` for reading while denying others writing, deleting and renaming, and checks
// that it is the file the payload holds: no link, `size` bytes, CRC-32 `crc`. The file stays
// so for as long as the returned handle is open. Empty when it is not, with the reason as the
// thread's last error (ERROR_CRC for other bytes).
tal::unique_hfile HoldCheckedFile(const std::wstring& path, std::uint64_t size, std::uint32_t crc);
