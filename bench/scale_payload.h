#pragma once
// A large product for the installation benchmark's scale case: the reference payload plus
// thousands of data files in nested folders below the installation folder, in two versions
// that differ as releases do (files added, retired and changed).
#include <filesystem>

namespace bench {

// Writes the reference payload and `data_files` data files with their manifest below
// `folder`, as the current version or, with `older`, as the version before it; returns the
// manifest's path.
std::filesystem::path write_scale_payload(const std::filesystem::path& folder, unsigned data_files, bool older);

} // namespace bench
