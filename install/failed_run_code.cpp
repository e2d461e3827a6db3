#include "install/failed_run_code.h"

#include <windows.h>

#include <cerrno>

#include "app/exit_codes.h"
#include "payload/compress_error.h"

bool IsDamagedPayload(const std::error_code& failure)
{
    using payload::compress_errc;
    return failure == compress_errc::archive_damaged || failure == compress_errc::invalid_checksum
           || failure == compress_errc::bzip2_error;
}

bool IsDiskFull(const std::error_code& failure)
{
    // The engine reports WriteFile's error, or ERROR_DISK_FULL for a short write; a write
    // through the C runtime reports ENOSPC.
    if (failure.category() == std::system_category())
        return failure.value() == ERROR_DISK_FULL || failure.value() == ERROR_HANDLE_DISK_FULL;
    return failure.category() == std::generic_category() && failure.value() == ENOSPC;
}

int FailedRunExitCode(const std::error_code& failure)
{
    if (IsDamagedPayload(failure))
        return EXIT_DAMAGED_PAYLOAD;
    if (IsDiskFull(failure))
        return EXIT_DISK_FULL;
    return EXIT_INSTALLATION_FAILED;
}
