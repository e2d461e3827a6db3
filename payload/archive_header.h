#pragma once
// The one reader of an archive's header, for the extraction and for whoever only needs the
// directory (the folder rules, the payload tool).
#include <cstdint>
#include <string>

#include "payload/byte_source.h"

namespace payload {

// The header_size that the archive's first 8 bytes give. Raises unexpected_error, the size in
// its text, for one below minimal_header_size or above maximal_header_size, so that a few
// compressed bytes cannot make a reader hold gigabytes.
std::uint64_t checked_header_size(const char* first_eight);

// The whole header (its first 8 bytes included) of the bzip2-compressed archive `compressed`,
// gathered piece by piece: a size that lies, yet stays under the cap, costs no more memory
// than the archive really holds. Raises archive_damaged when the stream ends inside it.
std::string read_archive_header(byte_source& compressed);

} // namespace payload
