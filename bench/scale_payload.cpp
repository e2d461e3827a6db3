#include "scale_payload.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "reference_payload.h"

namespace bench {
namespace {

// Ten files a leaf folder, ten leaves a branch: Data\d17\s09\f01709.dat and the like.
constexpr unsigned files_per_folder = 10;
constexpr unsigned leaves_per_branch = 10;

std::string folder_of(unsigned index)
{
    const unsigned leaf = index / files_per_folder;
    char text[32];
    std::snprintf(text, sizeof text, "Data/d%02u/s%02u", leaf / leaves_per_branch, leaf % leaves_per_branch);
    return text;
}

// Half text-like, half repeated runs: data files compress about as a product's assets do.
void write_data_file(const std::filesystem::path& path, unsigned index, bool older)
{
    std::mt19937_64 random(index * 2 + (older ? 1 : 0) + 1000);
    // Between 8 and 64 KB, about 36 KB on average.
    const std::size_t size = 8192 + (static_cast<std::size_t>(index) * 7919 + (older ? 1 : 0)) % (56 * 1024);
    std::string bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        const std::uint64_t r = random();
        if (r % 4 == 0)
            bytes.append(1 + (r >> 8) % 24, static_cast<char>('a' + (r >> 16) % 26));
        else
            bytes += static_cast<char>(' ' + (r >> 8) % 64);
    }
    bytes.resize(size);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(size));
}

} // namespace

std::filesystem::path write_scale_payload(const std::filesystem::path& folder, unsigned data_files, bool older)
{
    const std::filesystem::path manifest_path = write_reference_payload(folder, 1);
    std::ofstream manifest(manifest_path, std::ios::app);
    const auto add = [&](unsigned index, const char* prefix, bool older_bytes) {
        const std::string relative_folder = "files/" + folder_of(index);
        char name[32];
        std::snprintf(name, sizeof name, "%s%05u.dat", prefix, index);
        std::filesystem::create_directories(folder / relative_folder);
        write_data_file(folder / relative_folder / name, index, older_bytes);
        std::string destination = "<InstallPath>\\" + folder_of(index);
        for (char& c : destination)
            c = c == '/' ? '\\' : c;
        manifest << relative_folder << '/' << name << '\t' << destination << "\tlanguage_module\n";
    };
    for (unsigned index = 0; index < data_files; ++index) {
        // Every tenth file is new in the current version; the older one had a file of its own
        // in that place instead, which the current version retired. Every third file changed.
        if (index % 10 == 9)
            add(index, older ? "r" : "f", older);
        else
            add(index, "f", older && index % 3 == 0);
    }
    return manifest_path;
}

} // namespace bench
