// Writes a synthetic full-chip profile, for trying the tool and for browser tests:
//   make_synthetic_profile OUT [--samples N] [--metadata N] [--long-texts] [--hostile-names]

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <iostream>
#include <ipu_package/profile_writer.hpp>
#include <string_view>

#include "synthetic_profile.hpp"

int main(int argc, char** argv) {
    ipu_profile::testing::SyntheticProfileShape shape;
    const char* output = nullptr;
    // Flags may come in any order; the first other argument names the output file, and a second
    // one clears it to force the usage message.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--hostile-names") {
            shape.hostile_names = true;
        } else if (arg == "--long-texts") {
            shape.long_texts = true;
        } else if ((arg == "--samples" || arg == "--metadata") && i + 1 < argc) {
            const std::string_view count = argv[++i];
            // from_chars writes whichever field the flag picks; a count that does not start with
            // digits leaves that field as it was, and trailing characters are ignored.
            std::from_chars(count.data(), count.data() + count.size(),
                            arg == "--samples" ? shape.samples_per_tile : shape.metadata_per_step);
        } else if (output == nullptr) {
            output = argv[i];
        } else {
            output = nullptr;
            break;
        }
    }
    // Exit code 2 stands for usage, file and writing failures alike.
    if (output == nullptr) {
        std::cerr
            << "usage: make_synthetic_profile OUT [--samples N] [--metadata N] [--long-texts] "
               "[--hostile-names]\n";
        return 2;
    }
    // An existing file is truncated and overwritten; a new one is created with mode 0644.
    const int fd = ::open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::cerr << "make_synthetic_profile: cannot write " << output << ": "
                  << std::strerror(errno) << '\n';
        return 2;
    }
    const auto written =
        ipu_package::write_profile(ipu_profile::testing::synthetic_profile(shape), 3, fd);
    ::close(fd);
    if (!written) {
        std::cerr << "make_synthetic_profile: " << written.error().display() << '\n';
        return 2;
    }
    return 0;
}
