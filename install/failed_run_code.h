#pragma once
// The exit code of a run whose copy failed and was undone, from the engine's reason.
#include <system_error>

// The archive itself is at fault, not the machine: nothing of it can be installed anywhere.
bool IsDamagedPayload(const std::error_code& failure);

// The volume had no room left for a file (a Windows error or the runtime's errno).
bool IsDiskFull(const std::error_code& failure);

// EXIT_DAMAGED_PAYLOAD, EXIT_DISK_FULL, or EXIT_INSTALLATION_FAILED for any other reason.
int FailedRunExitCode(const std::error_code& failure);
