#include "app/installation_log_file.h"

#include "payload/plain_path.h"
#include "payload/platform.h"
#include "support/path.h"
#include "support/utf8.h"

namespace {

// The path the system opens for `path`, relative or not, so that its folders can be looked at.
DWORD full_path(const std::wstring& path, std::wstring& full)
{
    const DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return ::GetLastError();
    full.assign(length, L'\0');
    const DWORD got = ::GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (got == 0)
        return ::GetLastError();
    if (got >= length)
        return ERROR_BUFFER_OVERFLOW;
    full.resize(got);
    return ERROR_SUCCESS;
}

} // namespace

DWORD InstallationLogFile::Open(const std::wstring& path)
{
    std::wstring full;
    if (const DWORD error = full_path(path, full))
        return error;
    tal::unique_hfile file;
    try {
        // The installer runs elevated and logs go to folders others can write: no folder below
        // the volume's root, nor the file itself, may send the log, or the emptying, elsewhere.
        payload::check_plain_below(tal::path_root(full), full);
        // Readable while it grows; a second installer given the same file cannot take it over.
        file.reset(payload::platform::open_emptied_file(full, FILE_SHARE_READ).release());
    } catch (const payload::file_error& e) {
        return static_cast<DWORD>(e.code().value());
    }
    static const char bom[] = "\xEF\xBB\xBF";
    DWORD written = 0;
    if (!::WriteFile(file.get(), bom, 3, &written, nullptr))
        return ::GetLastError();
    m_file = std::move(file);
    return ERROR_SUCCESS;
}

void InstallationLogFile::Write(const std::wstring& text)
{
    if (!m_file || text.empty())
        return;
    const std::string bytes = tal::to_utf8(text);
    DWORD written = 0;
    // A log that cannot be written any more does not stop the installation it reports.
    ::WriteFile(m_file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}
