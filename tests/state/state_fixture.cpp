/*
 * Gives the state tests scratch folders under the temporary path, helpers to write and read raw
 * file bytes, and a snapshot of a folder tree as a map from relative path to attributes and
 * contents. Two snapshots taken before and after an action compare equal only when no entry was
 * added, removed, re-attributed or rewritten. The UTF-16 encoder builds the exact bytes a test
 * expects a log file to hold, and narrow makes wide paths printable in failure messages.
 * running_under_wine lets tests skip checks that the Wine platform cannot meet.
 */
#include "state_fixture.h"

#include <stdexcept>

#include "holders/handles.h"

namespace test {

// Depth first: each entry's attributes are reset to normal before it is deleted, so read-only
// files and folders go too, and the folder itself is removed last once empty. Every failure is
// ignored, so a folder that does not exist, or cannot be emptied, leaves the call without effect
// rather than an error.
void remove_tree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                remove_tree(path);
            else
                ::DeleteFileW(path.c_str());
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(folder.c_str());
}

namespace {

// Keys are paths relative to root, such as "Textures\wood.bmp", so trees under different roots can
// be compared. A folder records "<dir>" in place of contents; a file records its bytes through
// read_bytes. The std::map sorts the keys, so the order in which FindNextFileW returns entries
// does not matter.
void walk(const std::wstring& root, const std::wstring& relative,
          std::map<std::wstring, std::pair<DWORD, std::string>>& tree)
{
    WIN32_FIND_DATAW found;
    // An empty relative path means root itself, which avoids a trailing separator before the "\*"
    // pattern.
    const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring below = relative.empty() ? name : relative + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            tree[below] = {found.dwFileAttributes, "<dir>"};
            walk(root, below, tree);
        } else {
            tree[below] = {found.dwFileAttributes, read_bytes(root + L"\\" + below)};
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

} // namespace

// Each name joins the temporary path, the process id and a serial; up to 100 names are tried
// before giving up.
scratch_folder::scratch_folder()
{
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // Shared by every scratch_folder in the process, so two folders made in one test get different
    // names.
    static int serial = 0;
    // Wine soon gives a finished process's number to the next one: a folder that an earlier
    // test program left behind, and cannot take away, is passed by.
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = std::wstring(temp) + L"vantrel-state-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(++serial);
        // Clears whatever an earlier program left under this name, so that CreateDirectoryW can
        // succeed on a fresh folder.
        remove_tree(path_);
        if (::CreateDirectoryW(path_.c_str(), nullptr))
            return;
    }
    // Reached only after 100 names failed.
    throw std::runtime_error("cannot create the scratch folder");
}

scratch_folder::~scratch_folder()
{
    remove_tree(path_);
}

void write_text(const std::wstring& path, const std::string& bytes)
{
    // CREATE_ALWAYS truncates an existing file, and a share mode of 0 keeps others out while it is
    // written.
    const tal::unique_hfile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    if (!file || !::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        throw std::runtime_error("cannot write " + narrow(path));
}

std::string read_bytes(const std::wstring& path)
{
    const tal::unique_hfile file(
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // A marker instead of an empty string, so a file that is gone never compares equal to a file
    // that is empty.
    if (!file)
        return "<missing>";
    std::string bytes;
    char block[4096];
    DWORD got = 0;
    // Reads in 4096-byte blocks until ReadFile fails or reports 0 bytes at the end of the file.
    while (::ReadFile(file.get(), block, sizeof block, &got, nullptr) && got > 0)
        bytes.append(block, got);
    return bytes;
}

std::map<std::wstring, std::pair<DWORD, std::string>> snapshot(const std::wstring& root)
{
    std::map<std::wstring, std::pair<DWORD, std::string>> tree;
    walk(root, L"", tree);
    return tree;
}

// Starts with the FF FE byte order mark, then writes each UTF-16 unit low byte first, so L"A"
// gives FF FE 41 00. Tests that match only part of a file drop the first two bytes with substr(2).
std::string utf16_file(const std::wstring& text)
{
    std::string bytes("\xFF\xFE", 2);
    for (const wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    return bytes;
}

// Any character from 128 up becomes '?', so the result serves only for messages, not as a path.
std::string narrow(const std::wstring& text)
{
    std::string out;
    for (const wchar_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// Wine's ntdll exports wine_get_version; the Windows one has no such export.
bool running_under_wine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

} // namespace test
