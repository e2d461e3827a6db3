#include "install/held_file.h"

#include <windows.h>

#include <vector>

#include "payload/crc32.h"

tal::unique_hfile HoldCheckedFile(const std::wstring& path, std::uint64_t size, std::uint32_t crc)
{
    // A folder on the way may belong to a user: the file itself is opened, never a link in its
    // place, and kept from being replaced while it is held.
    tal::unique_hfile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        return file;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file.get(), &information))
        return tal::unique_hfile();
    const std::uint64_t found = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || information.nNumberOfLinks != 1
        || found != size) {
        ::SetLastError(ERROR_CRC);
        return tal::unique_hfile();
    }
    payload::crc32 sum;
    std::vector<char> block(64 * 1024);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr))
            return tal::unique_hfile();
        if (got == 0)
            break;
        sum.update(block.data(), got);
    }
    if (sum.value() != crc) {
        ::SetLastError(ERROR_CRC);
        return tal::unique_hfile();
    }
    return file;
}
