#pragma once

#include <cstddef>
#include <string>

namespace ipu_profile {

// Appends to `out` what `write` writes through a pointer, given room for at most
// `most` bytes; `write` returns the end of what it wrote. Cheaper than appending piece
// by piece, and the room is neither cleared nor kept beyond what was written.
template <typename Write>
void append_in_place(std::string& out, std::size_t most, Write write) {
    const std::size_t start = out.size();
    out.resize_and_overwrite(start + most, [&](char* data, std::size_t) {
        return static_cast<std::size_t>(write(data + start) - data);
    });
}

}  // namespace ipu_profile
