// Writes the scale case's product (the reference payload and DATA_FILES data files) and its
// manifest for the installation benchmark. scale_files FOLDER DATA_FILES [older]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scale_payload.h"

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "older") == 0))
        return 2;
    const unsigned files = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    std::printf("%s\n", bench::write_scale_payload(argv[1], files, argc == 4).string().c_str());
    return 0;
}
