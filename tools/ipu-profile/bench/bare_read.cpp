/*
 * Times the plainest way to read a profile. fresh_words maps anonymous memory, aligned to 2 MiB
 * and advised onto huge pages when asked. bare_read fills that memory with read() calls and reads
 * the Cap'n Proto message in place, then prints the sum its traversal returns.
 */
#include "bare_read.hpp"

#include <capnp/serialize.h>
#include <fcntl.h>
#include <ipu_package/profile.capnp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ipu_package/reader_options.hpp>

#include "support/message_traversal.hpp"

namespace ipu_profile::bench {
namespace {

// Fresh memory for `bytes`, as bare_read() describes it.
kj::ArrayPtr<capnp::word> fresh_words(std::size_t bytes, bool large_pages) {
    // 2 << 20 is 2 MiB. Mapping one large page more than needed means that rounding the start up
    // to a 2 MiB boundary still leaves `bytes` of mapped memory after it.
    constexpr std::size_t large_page = 2 << 20;
    const std::size_t mapped = bytes + large_page;
    void* start =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) {
        return {};
    }
    auto at = reinterpret_cast<std::uintptr_t>(start);
    if (large_pages) {
        at = (at + large_page - 1) / large_page * large_page;
        ::madvise(reinterpret_cast<void*>(at), bytes, MADV_HUGEPAGE);
    }
    // The size is rounded down to whole 8-byte words, and bare_read fills exactly that many bytes.
    return {reinterpret_cast<capnp::word*>(at), bytes / sizeof(capnp::word)};
}

}  // namespace

int bare_read(const char* path, bool large_pages) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        std::perror(path);
        return 1;
    }
    auto words = fresh_words(static_cast<std::size_t>(status.st_size), large_pages);
    if (words.size() == 0) {
        std::perror("mmap");
        return 1;
    }
    auto* bytes = reinterpret_cast<char*>(words.begin());
    std::size_t filled = 0;
    // read() may return fewer bytes than asked, so it is called until the buffer is full. A return
    // of 0 before then means the file ended early and is reported as a failure.
    while (filled < words.size() * sizeof(capnp::word)) {
        const ssize_t count =
            ::read(fd, bytes + filled, words.size() * sizeof(capnp::word) - filled);
        if (count <= 0) {
            std::perror(path);
            return 1;
        }
        filled += static_cast<std::size_t>(count);
    }
    ::close(fd);
    // The reader works on the filled words where they lie, with the package's reader options.
    capnp::FlatArrayMessageReader message(words, ipu_package::capnp_reader_options());
    std::printf("%llu\n", static_cast<unsigned long long>(ipu_package::fixtures::traverse_message(
                              message.getRoot<ipu_package::profile_capnp::Profile>())));
    return 0;
}

}  // namespace ipu_profile::bench
