#pragma once

#include <cstdint>

namespace ipu_runner_testing {

// Which bits of the values of a binary format have been seen set, and which clear:
// a stuck-at fault on a bit can change a result only where that bit is the
// other way.
struct BitsSeen {
    std::uint64_t set = 0;
    std::uint64_t clear = 0;

    void add(std::uint64_t bits) {
        set |= bits;
        clear |= ~bits;
    }

    // The bits of a `width`-bit format not yet seen both ways: 0 once every bit was.
    std::uint64_t one_way(unsigned width) const {
        const std::uint64_t format =
            width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
        return format & ~(set & clear);
    }
};

}  // namespace ipu_runner_testing
