/*
 * Loads an installer payload from a file and lists its archive. load_payload returns a plain
 * file's bytes unchanged, but for an executable (bytes starting with "MZ") it returns the payload
 * resource found inside it. list_archive reads the archive header from the byte source, decodes
 * its directory and adds the entry sizes to the header size.
 */
#include "tools/archive_listing.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "payload/archive_format.h"
#include "payload/archive_header.h"
#include "payload/payload_resource.h"
#include "tools/pe_resource.h"

namespace tools {

std::string load_payload(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error(file.string() + ": cannot be read");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.rfind("MZ", 0) != 0)
        return bytes;
    return std::string(
        find_pe_resource(bytes, payload::payload_resource_type, payload::payload_resource_name));
}

archive_listing list_archive(payload::byte_source& compressed)
{
    const std::string header = payload::read_archive_header(compressed);
    archive_listing listing;
    listing.header_size = header.size();
    listing.entries = payload::decode_directory(header.data(), header.size());
    // For example, a 100-byte header with entries of 40 and 60 gives a total size of 200.
    listing.total_size = listing.header_size;
    for (const payload::archive_entry& entry : listing.entries)
        listing.total_size += entry.size;
    return listing;
}

} // namespace tools
