/*
 * Makes the private copy that the uninstaller runs from. A folder with a random name is made below
 * the Windows folder's Temp, and the program's bytes are written there and reopened read-only.
 * read_whole_file and write_held_copy share read_all, which reads exactly the size reported and
 * refuses a file that grew meanwhile. The caller reads its own file first, then makes the folder,
 * then writes the copy and keeps the returned handle open until the copy has started.
 */
#include "private_copy.h"

#include <system_error>

#include "support/path.h"
#include "support/protected_folder.h"
#include "support/random_uuid.h"
#include "support/temporary_folder.h"

namespace uninstaller {

// Each byte becomes two digits, high nibble first, so 16 bytes give a 32-character name; for
// example, byte 0xA7 gives "a7".
std::wstring random_hex(std::size_t count)
{
    std::string raw(count, '\0');
    try {
        tal::fill_random(raw.data(), static_cast<unsigned long>(count));
    } catch (const std::system_error&) {
        // A generator failure becomes an empty string, which make_private_folder turns into
        // ERROR_CALL_NOT_IMPLEMENTED.
        return {};
    }
    static constexpr wchar_t digits[] = L"0123456789abcdef";
    std::wstring hex;
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

std::wstring make_private_folder(const std::wstring& parent, DWORD& error)
{
    const std::wstring name = random_hex(16);
    if (name.empty()) {
        error = ERROR_CALL_NOT_IMPLEMENTED;
        return {};
    }
    std::wstring folder = parent;
    // A separator is added only when missing, so "C:\Windows\Temp" and "C:\Windows\Temp\" lead to
    // the same folder.
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    folder += L"Vantrel-Uninstall-" + name;
    // The result of create_protected_folder becomes `error`, and any failure yields an empty path.
    error = tal::create_protected_folder(folder);
    return error == ERROR_SUCCESS ? folder : std::wstring();
}

std::wstring private_copy_parent()
{
    const std::wstring windows = tal::windows_folder();
    return windows.empty() ? std::wstring() : tal::append_path(windows, L"Temp");
}

namespace {

bool read_all(HANDLE file, std::string& bytes, DWORD& error)
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size)) {
        error = ::GetLastError();
        return false;
    }
    if (size.QuadPart > 0x7FFFFFFF) { // an uninstaller is never that large
        error = ERROR_FILE_TOO_LARGE;
        return false;
    }
    // The buffer is sized once from the reported size and the loop fills it, since ReadFile may
    // return fewer bytes than asked.
    bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        if (!::ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr)) {
            error = ::GetLastError();
            return false;
        }
        // A zero read before the buffer is full means the file shrank meanwhile; it is refused
        // rather than returned short.
        if (got == 0) {
            error = ERROR_HANDLE_EOF;
            return false;
        }
        done += got;
    }
    // Nothing beyond the size asked: the file did not grow meanwhile.
    char more = 0;
    DWORD got = 0;
    if (!::ReadFile(file, &more, 1, &got, nullptr) || got != 0) {
        error = ERROR_FILE_INVALID;
        return false;
    }
    return true;
}

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    // Volume serial and file index together identify one file, so a different file reached by the
    // same path gives different values.
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh
           && a.nFileIndexLow == b.nFileIndexLow;
}

} // namespace

bool read_whole_file(const std::wstring& path, std::string& bytes, DWORD& error)
{
    // FILE_SHARE_READ alone keeps other writers out while the bytes are read.
    const tal::unique_hfile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        error = ::GetLastError();
        return false;
    }
    return read_all(file.get(), bytes, error);
}

tal::unique_hfile write_held_copy(const std::wstring& path, const std::string& bytes, DWORD& error)
{
    BY_HANDLE_FILE_INFORMATION written{};
    {
        // CREATE_NEW fails when the name already exists, so nothing placed there beforehand is
        // written over; share mode 0 keeps others out during the write.
        tal::unique_hfile file(
            ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            error = ::GetLastError();
            return {};
        }
        DWORD wrote = 0;
        if (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr)
            || wrote != bytes.size() || !::FlushFileBuffers(file.get())
            || !::GetFileInformationByHandle(file.get(), &written)) {
            // GetLastError can still be ERROR_SUCCESS when only the byte count fell short, and
            // ERROR_WRITE_FAULT is reported then.
            error = ::GetLastError() != ERROR_SUCCESS ? ::GetLastError() : static_cast<DWORD>(ERROR_WRITE_FAULT);
            // The unshared handle is closed first, or DeleteFileW could not open the file.
            file.reset();
            ::DeleteFileW(path.c_str());
            return {};
        }
    }
    // Starting a program needs no write access of anyone else: reading only, and no sharing
    // of writes or deletion, the file stays as checked while this handle is open.
    tal::unique_hfile held(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!held) {
        error = ::GetLastError();
        ::DeleteFileW(path.c_str());
        return {};
    }
    BY_HANDLE_FILE_INFORMATION reopened{};
    std::string read;
    if (!::GetFileInformationByHandle(held.get(), &reopened)) {
        error = ::GetLastError();
    } else if (!same_file(written, reopened) || (reopened.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = ERROR_FILE_INVALID;
    } else if (read_all(held.get(), read, error)) {
        if (read == bytes)
            return held;
        error = ERROR_FILE_INVALID;
    }
    // Every failure after the reopen closes the handle before the file is deleted.
    held.reset();
    ::DeleteFileW(path.c_str());
    return {};
}

} // namespace uninstaller
