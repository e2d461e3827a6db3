/*
 * Reads the entry list from the head of the payload, turns each entry stored below the
 * install-path token into a path relative to the installation folder, and judges a folder against
 * those paths with the Win32 path limit. InstallerPathsBelowInstallFolder computes the list for
 * the installer's own payload once and keeps it for every later call. LongestFolderFor and
 * FitsBelow both take that list.
 */
#include "install/installation_paths.h"

#include <algorithm>
#include <exception>

#include "payload/archive_format.h"
#include "payload/archive_header.h"
#include "payload/destination.h"
#include "payload/payload_resource.h"
#include "state/uninstall_log_name.h"
#include "support/path.h"

namespace {

const wchar_t install_path_token[] = L"<InstallPath>";

} // namespace

std::vector<payload::archive_entry> ReadPayloadDirectory(payload::byte_source& compressed)
{
    const std::string header = payload::read_archive_header(compressed);
    return payload::decode_directory(header.data(), header.size());
}

std::vector<std::wstring> PathsBelowInstallFolder(const std::vector<payload::archive_entry>& directory)
{
    std::vector<std::wstring> paths;
    for (const payload::archive_entry& entry : directory) {
        const std::vector<std::wstring> elements = payload::split_path(entry.destination);
        // Entries under any other root are skipped; an entry whose destination is just the token
        // lands directly in the folder.
        if (elements.empty() || elements.front() != install_path_token)
            continue;
        std::wstring folder;
        // Starts past the token, so only the elements below it make up the relative folder.
        for (auto element = elements.begin() + 1; element != elements.end(); ++element)
            folder = tal::append_path(folder, *element);
        paths.push_back(tal::append_path(folder, payload::last_element(entry.source)));
        if (entry.kind == static_cast<std::uint32_t>(payload::entry_kind::uninstaller))
            paths.push_back(tal::append_path(folder, uninstall_log_name));
    }
    return paths;
}

const std::vector<std::wstring>& InstallerPathsBelowInstallFolder()
{
    // Built on the first call only; a failed read yields an empty list, and that empty list is
    // kept rather than retried.
    static const std::vector<std::wstring> paths = [] {
        try {
            tal::imemstream compressed = payload::open_payload(nullptr);
            return PathsBelowInstallFolder(ReadPayloadDirectory(compressed));
        } catch (const std::exception&) {
            return std::vector<std::wstring>();
        }
    }();
    return paths;
}

std::size_t LongestFolderFor(const std::vector<std::wstring>& below)
{
    std::size_t longest = 0;
    for (const std::wstring& path : below)
        longest = std::max(longest, path.size());
    // Room for the terminator, and for the separator before the deepest path.
    const std::size_t room = tal::max_path - 1;
    // With room R and a longest path of 40 characters, the result is R - 41; std::min keeps a path
    // longer than R from wrapping below zero.
    return below.empty() ? room : room - std::min(room, longest + 1);
}

bool FitsBelow(const std::wstring& folder, const std::vector<std::wstring>& below)
{
    return tal::fits_max_path(folder)
           && std::all_of(below.begin(), below.end(), [&folder](const std::wstring& path) {
                  return tal::fits_max_path(tal::append_path(folder, path));
              });
}
