/*
 * Works out where a 32-bit process's writes under the system folder really land on 64-bit Windows.
 * current_wow64_folders gathers the Windows folder, the system folder and, only under WOW64, its
 * 32-bit twin. redirected_folder expands a path to full form and maps the Sysnative alias to the
 * real system folder. It maps the system folder to the twin, except for the subfolders shared by
 * both kinds of program. Both WOW64 functions are looked up at run time, so a system without them
 * reports no redirection.
 */
#include "support/wow64_redirection.h"

#include <windows.h>

#include "support/path.h"
#include "support/system_info.h"

namespace tal {
namespace {

// Subfolders of the system folder that Windows leaves to 64-bit and 32-bit programs alike.
const wchar_t* const shared_system_subfolders[] = {L"catroot", L"catroot2", L"driverstore", L"drivers\\etc",
                                                   L"logfiles", L"spool"};

// The first call asks for the needed size, terminator included, and the second fills the buffer.
// On any failure the input comes back unchanged. Trailing backslashes are dropped except for a
// drive root, so "C:\Windows\" becomes "C:\Windows" while "C:\" stays.
std::wstring full_path(const std::wstring& path)
{
    const DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return path;
    std::wstring full(length, L'\0');
    const DWORD got = ::GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    // A result as long as the buffer or longer means the path changed between the two calls, so
    // the unexpanded input is used.
    if (got == 0 || got >= length)
        return path;
    full.resize(got);
    while (full.size() > 3 && full.back() == L'\\')
        full.pop_back();
    return full;
}

// The comparison ignores case, uses the invariant locale and covers both full lengths, so texts of
// different lengths never compare equal.
bool same_text(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                            static_cast<int>(b.size()))
           == CSTR_EQUAL;
}

// True when `path` is `folder` or below it; `rest` receives what follows the folder ("" or
// "\...").
bool is_at_or_below(const std::wstring& path, std::wstring folder, std::wstring& rest)
{
    // The folder is trimmed like full_path's result, so "...\System32\" matches a path written as
    // "...\System32\x".
    while (folder.size() > 3 && folder.back() == L'\\')
        folder.pop_back();
    if (folder.empty() || path.size() < folder.size() || !same_text(path.substr(0, folder.size()), folder))
        return false;
    // Stops a mere prefix from matching: "C:\Windows\System32x" is not below
    // "C:\Windows\System32". rest is therefore either empty or starts with a backslash.
    if (path.size() > folder.size() && path[folder.size()] != L'\\')
        return false;
    rest = path.substr(folder.size());
    return true;
}

// Returns empty when the export is missing, when the call fails outside WOW64, or when the result
// does not fit in MAX_PATH.
std::wstring get_system_wow64_directory()
{
    using get_folder = UINT(WINAPI*)(LPWSTR, UINT);
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const auto function = kernel ? reinterpret_cast<get_folder>(reinterpret_cast<void*>(
                                       ::GetProcAddress(kernel, "GetSystemWow64DirectoryW")))
                                 : nullptr;
    wchar_t folder[MAX_PATH + 1] = {};
    // Outside WOW64 the call fails with ERROR_CALL_NOT_IMPLEMENTED.
    const UINT length = function ? function(folder, MAX_PATH + 1) : 0;
    return length > 0 && length <= MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

// Returns false when IsWow64Process is not exported or the call fails, and likewise when the
// process is not under WOW64.
bool is_wow64_process()
{
    using is_wow64 = BOOL(WINAPI*)(HANDLE, PBOOL);
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const auto function = kernel ? reinterpret_cast<is_wow64>(
                                       reinterpret_cast<void*>(::GetProcAddress(kernel, "IsWow64Process")))
                                 : nullptr;
    BOOL wow64 = FALSE;
    return function && function(::GetCurrentProcess(), &wow64) && wow64;
}

} // namespace

// The system folder is kept only if it fits in MAX_PATH. Outside WOW64, system_wow64 stays empty,
// which makes redirected_folder return empty for every path.
wow64_folders current_wow64_folders()
{
    wow64_folders folders;
    wchar_t windows[261] = {};
    system_windows_directory(windows);
    folders.windows = windows;
    wchar_t system[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH + 1);
    if (length > 0 && length <= MAX_PATH)
        folders.system.assign(system, length);
    if (is_wow64_process())
        folders.system_wow64 = get_system_wow64_directory();
    return folders;
}

// Sysnative is tried first because it lies beside the system folder, not below it. With a system
// folder of C:\Windows\System32 and a twin of C:\Windows\SysWOW64, "C:\Windows\System32\foo" gives
// "C:\Windows\SysWOW64\foo". "C:\Windows\System32\drivers\etc\hosts" gives empty, because it lies
// in a shared subfolder.
std::wstring redirected_folder(const std::wstring& folder, const wow64_folders& folders)
{
    if (folders.system_wow64.empty() || folders.system.empty())
        return {};
    const std::wstring path = full_path(folder);
    std::wstring rest;
    if (!folders.windows.empty() && is_at_or_below(path, append_path(folders.windows, L"Sysnative"), rest))
        return folders.system + rest;
    if (!is_at_or_below(path, folders.system, rest))
        return {};
    // The shared names are compared without regard to case, so "DriverStore" on disk matches
    // "driverstore".
    for (const wchar_t* shared : shared_system_subfolders) {
        std::wstring below;
        if (is_at_or_below(path, append_path(folders.system, shared), below))
            return {};
    }
    return folders.system_wow64 + rest;
}

} // namespace tal
