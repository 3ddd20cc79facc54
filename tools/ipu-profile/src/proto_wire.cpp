/*
 * Rewrites the length in front of a nested message once the body is written, widening the single
 * byte reserved at mark-1 into a longer varint by shifting the body right.
 */
#include "ipu_profile/proto_wire.hpp"

namespace ipu_profile {

void ProtoWriter::widen_length(std::size_t mark) {
    const std::size_t length = size_ - mark;
    std::size_t extra = 0;
    for (std::size_t rest = length; rest >= 0x80; rest >>= 7) {
        ++extra;
    }
    char* const data = room(extra) - size_;
    std::memmove(data + mark + extra, data + mark, length);
    size_ += extra;
    put_varint(data + mark - 1, length);
}

}  // namespace ipu_profile
