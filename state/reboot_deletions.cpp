#include "state/reboot_deletions.h"

#include <cwchar>

#include "holders/handles.h"
#include "state/journal_file.h"
#include "support/path.h"
#include "support/pinned_folders.h"
#include "support/registry.h"

namespace {

constexpr const wchar_t* session_manager = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const wchar_t* pending_renames = L"PendingFileRenameOperations";
constexpr const wchar_t* folder_mark = L"folder";

// Volume serial number, file index, size and time of the last write of the file at `path`;
// empty when it is not there. The index alone is not enough: a file system may give a deleted
// file's number to the next file made. Attributes alone are asked: that open is not refused by
// a holder that shares nothing.
std::wstring file_identity(const std::wstring& path)
{
    const tal::unique_hfile handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                                 nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!handle || !::GetFileInformationByHandle(handle.get(), &information))
        return {};
    // A folder is only ever removed when empty: whose it is does not matter.
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return folder_mark;
    wchar_t text[80] = {};
    std::swprintf(text, 80, L"%08lX%08lX%08lX-%08lX%08lX-%08lX%08lX",
                  static_cast<unsigned long>(information.dwVolumeSerialNumber),
                  static_cast<unsigned long>(information.nFileIndexHigh),
                  static_cast<unsigned long>(information.nFileIndexLow),
                  static_cast<unsigned long>(information.nFileSizeHigh),
                  static_cast<unsigned long>(information.nFileSizeLow),
                  static_cast<unsigned long>(information.ftLastWriteTime.dwHighDateTime),
                  static_cast<unsigned long>(information.ftLastWriteTime.dwLowDateTime));
    return text;
}

bool gone(const std::wstring& path)
{
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::string read_all(const std::wstring& path)
{
    std::string bytes;
    const tal::unique_hfile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
        return bytes;
    char buffer[16384];
    DWORD got = 0;
    while (::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    return bytes;
}

// Writes the list whole, flushed, under its name; an empty list removes it.
DWORD write_list(const std::wstring& folder, const std::string& bytes)
{
    const std::wstring path = tal::append_path(folder, reboot_deletions_name);
    if (bytes.empty())
        return ::DeleteFileW(path.c_str()) || gone(path) ? ERROR_SUCCESS : ::GetLastError();
    const tal::unique_hfile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || !::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
        || !::FlushFileBuffers(file.get()))
        return ::GetLastError();
    return ERROR_SUCCESS;
}

} // namespace

DWORD write_reboot_deletions(const std::wstring& folder, const std::vector<std::wstring>& paths)
{
    std::string bytes;
    // The journal's line format, its two-field record: the path and the identity.
    for (const std::wstring& path : paths)
        bytes += journal_line(journal_tag::log, {path, file_identity(path)});
    return write_list(folder, bytes);
}

bool finish_reboot_deletions(const std::wstring& folder)
{
    const std::wstring list = tal::append_path(folder, reboot_deletions_name);
    if (gone(list))
        return true;
    std::string left;
    for (const JournalRecord& record : parse_journal(read_all(list))) {
        if (record.tag != journal_tag::log)
            continue;
        const std::wstring& path = record.fields[0];
        const std::wstring& identity = record.fields[1];
        const std::string line = journal_line(record.tag, record.fields);
        // Nothing is acted on below a folder that is missing, a link or another account's:
        // the deletion at reboot, which would go by name too, is taken back.
        tal::pinned_folders pins;
        if (pins.pin_parent(path) != ERROR_SUCCESS) {
            cancel_reboot_deletion(path);
            continue;
        }
        if (identity == folder_mark) {
            // Listed after the files in it: while one of them is held, so is the folder.
            const bool removed = left.empty() && ::RemoveDirectoryW(path.c_str());
            const DWORD why = removed ? ERROR_SUCCESS : ::GetLastError();
            // One that holds something else now is another's folder: it stays, and is no
            // longer this list's.
            if (!left.empty() || (!removed && why != ERROR_DIR_NOT_EMPTY && !gone(path))) {
                left += line;
                continue;
            }
        } else if (!gone(path) && !identity.empty() && file_identity(path) == identity) {
            // Only the file the undo left: a later installation's file under the name stays.
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!::DeleteFileW(path.c_str()) && !gone(path)) {
                left += line;
                continue;
            }
        }
        cancel_reboot_deletion(path);
    }
    return write_list(folder, left) == ERROR_SUCCESS && left.empty();
}

void cancel_reboot_deletion(const std::wstring& path)
{
    const tal::unique_hkey key = tal::open_key(HKEY_LOCAL_MACHINE, session_manager, KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (!key)
        return;
    DWORD type = 0, size = 0;
    if (::RegQueryValueExW(key.get(), pending_renames, nullptr, &type, nullptr, &size) != ERROR_SUCCESS
        || type != REG_MULTI_SZ)
        return;
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(key.get(), pending_renames, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size)
        != ERROR_SUCCESS)
        return;
    data.resize(size / sizeof(wchar_t));
    // Pairs of strings, source then target; an empty target is a deletion.
    std::vector<std::wstring> strings;
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t end = data.find(L'\0', at);
        strings.push_back(data.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at));
        if (end == std::wstring::npos)
            break;
        at = end + 1;
    }
    while (!strings.empty() && strings.back().empty() && strings.size() % 2 == 1)
        strings.pop_back();
    std::wstring kept;
    bool changed = false;
    for (std::size_t i = 0; i + 1 < strings.size(); i += 2) {
        const std::wstring& source = strings[i];
        const std::wstring plain = source.rfind(L"\\??\\", 0) == 0 ? source.substr(4) : source;
        if (strings[i + 1].empty() && ::lstrcmpiW(plain.c_str(), path.c_str()) == 0) {
            changed = true;
            continue;
        }
        kept += source + L'\0' + strings[i + 1] + L'\0';
    }
    if (!changed)
        return;
    if (kept.empty()) {
        ::RegDeleteValueW(key.get(), pending_renames);
        return;
    }
    kept += L'\0';
    ::RegSetValueExW(key.get(), pending_renames, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                     static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
}
