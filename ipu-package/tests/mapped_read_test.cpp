// A profile in a regular file is read in place from a mapping rather than copied.
// Wherever the message starts in the file and however the file lies, the result
// must be the one that the same bytes give when read from memory, and the file's
// position must end right after the message, as if it had been read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "ipu_package/ipu_package.hpp"
#include "support/hand_made_words.hpp"
#include "support/printing.hpp"
#include "support/profile_fixtures.hpp"

namespace ipu_package {
namespace {

using namespace hand_made;

struct FileCase {
    const char* what;
    std::string message;    // the bytes that ProfileReport::read is given
    std::size_t lead = 0;   // bytes in the file before the message
    std::string trailer{};  // bytes in the file after it
};

// A descriptor of a fresh file holding `lead` bytes, `message` and `trailer`,
// positioned at the message.
int file_holding(const FileCase& c) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        ADD_FAILURE() << "tmpfile";
        return -1;
    }
    const int fd = ::dup(::fileno(file));
    std::fclose(file);
    const std::string contents = std::string(c.lead, '\x55') + c.message + c.trailer;
    EXPECT_EQ(::write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    EXPECT_EQ(::lseek(fd, static_cast<off_t>(c.lead), SEEK_SET), static_cast<off_t>(c.lead));
    return fd;
}

TEST(MappedRead, AFileReadsAsTheSameBytesInMemory) {
    const std::string small = fixtures::encoded(fixtures::varied_report());
    const std::string several_segments = fixtures::encoded(fixtures::synthetic_report(24, 150, 3));
    const FileCase cases[] = {
        {"at the start", small},
        {"after a word", small, 8},
        {"after a page and a word", several_segments, 4096 + 8},
        {"off the word grid", small, 3},
        {"followed by more bytes", small, 0, "trailing bytes"},
        {"several segments", several_segments},
        {"empty", ""},
        {"inside the segment table", small.substr(0, 6)},
        {"inside the segments", small.substr(0, small.size() - 8)},
        {"announcing terabytes", le32({0, 0xffff'ffffu}) + std::string(64, '\0')},
        {"announcing 512 segments", le32({511}) + std::string(4096, '\0')},
        {"a version the reader refuses", fixtures::encoded(fixtures::varied_report(), 4)},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = file_holding(c);
        ASSERT_GE(fd, 0);
        const int position = ::dup(fd);  // shares the position, outlives the stream
        const auto from_file = ProfileReport::read(InputStream::from_fd(fd));
        EXPECT_EQ(from_file, ProfileReport::read(InputStream::from_bytes(c.message)));
        if (from_file) {
            EXPECT_EQ(::lseek(position, 0, SEEK_CUR),
                      static_cast<off_t>(c.lead + c.message.size()));
        }
        ::close(position);
    }
}

}  // namespace
}  // namespace ipu_package
