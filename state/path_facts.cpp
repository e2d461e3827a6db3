#include "state/path_facts.h"

#include <shlwapi.h>

#include <algorithm>
#include <cerrno>

#include "holders/handles.h"

namespace state {
namespace {

bool is_separator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

bool is_absolute(const std::wstring& path)
{
    return path.size() >= 3 && path[1] == L':' && is_separator(path[2]);
}

// A length as two characters, so that keys made of several strings cannot run together.
void append_length(std::wstring& key, std::size_t length)
{
    key += static_cast<wchar_t>(length & 0xFFFF);
    key += static_cast<wchar_t>((length >> 16) & 0xFFFF);
}

// An existing file or folder opened for its identity alone: no access asked, full sharing,
// and backup semantics, without which a folder does not open.
tal::unique_hfile open_for_identity(const std::wstring& path)
{
    return tal::unique_hfile(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

} // namespace

std::vector<std::wstring> path_elements(const std::wstring& path)
{
    std::vector<std::wstring> result;
    std::size_t at = 0;
    if (path.size() >= 2 && path[1] == L':') {
        result.push_back(path.substr(0, 2));
        at = 2;
    }
    if (at < path.size() && is_separator(path[at])) {
        result.push_back(path.substr(at, 1));
        while (at < path.size() && is_separator(path[at]))
            ++at;
    }
    while (at < path.size()) {
        const std::size_t end = path.find_first_of(L"/\\", at);
        result.push_back(path.substr(at, end - at));
        if (end == std::wstring::npos)
            break;
        at = path.find_first_not_of(L"/\\", end);
        if (at == std::wstring::npos)
            result.emplace_back();
    }
    return result;
}

std::wstring absolute_path(const std::wstring& path)
{
    if (path.empty() || is_absolute(path))
        return path;
    // GetFullPathNameW reads "//x" as a server name: of several leading separators, one.
    const std::size_t first = path.find_first_not_of(L"/\\");
    const wchar_t* const start = path.c_str() + (first == 0 ? 0 : std::min(first, path.size()) - 1);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(start, static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return {};
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

const std::wstring& path_facts::elements_key()
{
    if (!elements_key_) {
        std::wstring key;
        for (const std::wstring& element : path_elements(path_)) {
            append_length(key, element.size());
            key += element;
        }
        elements_key_ = std::move(key);
    }
    return *elements_key_;
}

const path_presence& path_facts::presence()
{
    if (!presence_) {
        path_presence p;
        if (::_wstat64(path_.c_str(), &p.status) == 0)
            p.exists = true;
        else
            p.missing = errno == ENOENT || errno == ENOTDIR;
        presence_ = p;
    }
    return *presence_;
}

const file_identity& path_facts::identity()
{
    if (!identity_) {
        file_identity id;
        if (const tal::unique_hfile file = open_for_identity(path_)) {
            BY_HANDLE_FILE_INFORMATION information{};
            if (::GetFileInformationByHandle(file.get(), &information)) {
                id.how = file_identity::state::known;
                id.volume = information.dwVolumeSerialNumber;
                id.index_high = information.nFileIndexHigh;
                id.index_low = information.nFileIndexLow;
            } else {
                id.how = file_identity::state::not_queried;
            }
        }
        identity_ = id;
    }
    return *identity_;
}

const std::vector<std::wstring>& path_facts::absolute_elements()
{
    if (!absolute_elements_)
        absolute_elements_ = path_elements(absolute_path(path_));
    return *absolute_elements_;
}

const std::wstring& path_facts::folded_key()
{
    if (!folded_key_) {
        // The sort key of a string ignoring case is equal for all strings that CompareStringW
        // finds equal with NORM_IGNORECASE in the same locale, which StrIsIntlEqualW asks.
        const LCID locale = ::GetThreadLocale();
        std::wstring key(1, L'k'); // never empty, so that empty means no key
        for (const std::wstring& element : absolute_elements()) {
            append_length(key, element.size());
            if (element.empty())
                continue;
            const int length = static_cast<int>(element.size());
            const int bytes = ::LCMapStringW(locale, LCMAP_SORTKEY | NORM_IGNORECASE, element.c_str(), length, nullptr, 0);
            std::string sort_key(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
            if (bytes <= 0
                || ::LCMapStringW(locale, LCMAP_SORTKEY | NORM_IGNORECASE, element.c_str(), length,
                                  reinterpret_cast<LPWSTR>(sort_key.data()), bytes)
                       != bytes) {
                key.clear();
                break;
            }
            append_length(key, sort_key.size());
            key.append(sort_key.begin(), sort_key.end());
        }
        folded_key_ = std::move(key);
    }
    return *folded_key_;
}

std::optional<bool> same_file(path_facts& a, path_facts& b)
{
    const path_presence& first = a.presence();
    const path_presence& second = b.presence();
    if (!first.exists || !second.exists) {
        if ((first.exists && second.missing) || (first.missing && second.exists))
            return false;
        return std::nullopt;
    }
    // A file and a folder, or names on different drives (the drive as the path gives it).
    if (first.status.st_mode != second.status.st_mode || first.status.st_dev != second.status.st_dev)
        return false;
    // One file has one size and one time of its last change: two that differ are two files,
    // told without the opens and the queries that cost milliseconds under Wine.
    if (first.status.st_size != second.status.st_size || first.status.st_mtime != second.status.st_mtime)
        return false;
    using how = file_identity::state;
    const file_identity& x = a.identity();
    const file_identity& y = b.identity();
    if (x.how == how::not_opened && y.how == how::not_opened)
        return std::nullopt;
    if (x.how == how::not_opened || y.how == how::not_opened)
        return false;
    if (x.how == how::not_queried || y.how == how::not_queried)
        return std::nullopt;
    return x.volume == y.volume && x.index_high == y.index_high && x.index_low == y.index_low;
}

bool same_folded_elements(path_facts& a, path_facts& b)
{
    const std::vector<std::wstring>& x = a.absolute_elements();
    const std::vector<std::wstring>& y = b.absolute_elements();
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].size() != y[i].size()
            || !::StrIsIntlEqualW(FALSE, x[i].c_str(), y[i].c_str(), static_cast<int>(x[i].size())))
            return false;
    }
    return true;
}

bool same_path(path_facts& a, path_facts& b)
{
    if (a.elements_key() == b.elements_key())
        return true;
    if (const std::optional<bool> same = same_file(a, b))
        return *same;
    return same_folded_elements(a, b);
}

} // namespace state
