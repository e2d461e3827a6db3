/*
 * Reads an archive's header from the decompressed stream: its first 8 bytes give the total header
 * size, which is checked against fixed bounds before the rest is read in pieces.
 */
#include "payload/archive_header.h"

#include <algorithm>
#include <system_error>

#include "payload/archive_format.h"
#include "payload/bzip2_reader.h"
#include "payload/compress_error.h"

namespace payload {
namespace {

void read_exactly(bzip2_reader& reader, char* out, std::size_t count)
{
    while (count > 0) {
        // A read may return fewer bytes than asked, so the loop repeats; zero means the stream has
        // ended.
        const std::size_t got = reader.read(out, count);
        if (got == 0)
            throw std::system_error(make_error_code(compress_errc::archive_damaged),
                                    "the archive ends inside its header");
        out += got;
        count -= got;
    }
}

} // namespace

std::uint64_t checked_header_size(const char* first_eight)
{
    const std::uint64_t size = read_u64(first_eight);
    // No room for entry_count, or more than any archive needs: malformed.
    if (size < minimal_header_size)
        throw std::system_error(make_error_code(compress_errc::unexpected_error),
                                "header_size " + std::to_string(size) + " is below "
                                    + std::to_string(minimal_header_size));
    if (size > maximal_header_size)
        throw std::system_error(make_error_code(compress_errc::unexpected_error),
                                "header_size " + std::to_string(size) + " is above the limit of "
                                    + std::to_string(maximal_header_size));
    return size;
}

std::string read_archive_header(byte_source& compressed)
{
    bzip2_reader reader(compressed);
    std::string header(8, '\0');
    read_exactly(reader, header.data(), header.size());
    const std::uint64_t size = checked_header_size(header.data());
    // header_size counts the first 8 bytes too. The string grows only by bytes really decoded, at
    // most 4096 at a time: if the size says 1 MB but the stream ends after 10 KB, archive_damaged
    // is raised with about 8 KB held.
    while (header.size() < size) {
        char piece[4096];
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof piece, size - header.size()));
        read_exactly(reader, piece, want);
        header.append(piece, want);
    }
    return header;
}

} // namespace payload
