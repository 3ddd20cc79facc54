// Which error a profile earns: the version before anything else, then the first
// fault in document order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "ipu_package/ipu_package.hpp"
#include "support/printing.hpp"
#include "support/profile_fixtures.hpp"

namespace ipu_package {
namespace {

using std::string_literals::operator""s;

// A kind value outside the defined enumerants, used to plant an UndefinedEnumerant fault.
constexpr auto kind_4 = static_cast<ProfileStepKind>(4);

// Takes the bytes by value so they can be moved into the stream.
std::expected<ProfileReport, PackageError> read_bytes(std::string bytes) {
    return ProfileReport::read(InputStream::from_bytes(std::move(bytes)));
}

// Tile entry i is physical tile 40 + i.
ProfileReport with_steps(std::vector<std::vector<ProfileStep>> tiles) {
    // Each step becomes a sample spanning cycles 0 to 1. The physical tile comes from the number
    // of tiles pushed so far, so the first is 40 and the second 41.
    ProfileReport report{.clock_hz = 1, .tiles = {}};
    for (auto& steps : tiles) {
        TileProfile tile{.physical_tile = static_cast<std::uint32_t>(40 + report.tiles.size())};
        for (auto& step : steps) {
            tile.samples.push_back({std::move(step), 0, 1});
        }
        report.tiles.push_back(std::move(tile));
    }
    return report;
}

// One report, the schema version it is encoded at, and the error the read must give for it.
struct ErrorCase {
    const char* what;
    ProfileReport report;
    std::uint32_t version;
    PackageError error;
    // For a UTF-8 fault: the text at fault, whose place in the message the error gives.
    std::string bad_text = {};
};

// `fault` in tile entry `tile` (physical tile 40 + `tile`), sample `sample`, `field`.
Utf8Error at(Utf8Error fault, std::size_t tile, std::size_t sample, TextPlace::Field field,
             std::size_t metadata_index = 0) {
    // message_offset stays 0 here; expected_error fills it in once the encoded message is known.
    fault.place = TextPlace{.tile_index = tile,
                            .physical_tile = static_cast<std::uint32_t>(40 + tile),
                            .sample_index = sample,
                            .field = field,
                            .metadata_index = metadata_index,
                            .message_offset = 0};
    return fault;
}

// The case's error, with the offset of a UTF-8 fault's first bad byte in `message`.
PackageError expected_error(const ErrorCase& c, const std::string& message) {
    // An error that is not a UTF-8 fault is compared as it stands.
    const Utf8Error* fault = c.error.get<Utf8Error>();
    if (fault == nullptr) {
        return c.error;
    }
    // Cap'n Proto stores each text followed by a NUL, so searching for the text plus NUL finds
    // where it starts. The first bad byte lies valid_up_to bytes further on: "abc\xff" stored at
    // offset 200 gives 203.
    const std::size_t text_at = message.find(c.bad_text + '\0');
    EXPECT_NE(text_at, std::string::npos) << c.what;
    Utf8Error located = *fault;
    located.place->message_offset = text_at + located.valid_up_to;
    return located;
}

// The cases fix the order of checks. The version comes first, even over faulty content. Within a
// step the order is operation, kind, kernel, then each metadata name before its value. Earlier
// samples come before later ones, and earlier tiles before later tiles.
TEST(ReadErrors, TheFirstFaultInOrderIsReportedWithItsPlace) {
    using Field = TextPlace::Field;
    const ProfileStep good{.operation = "op", .kernel = "k", .metadata = {{"n", "v"}}};
    const std::string bad_byte_text = "abc\xff";
    const std::string cut_short_text = "ab\xe2\x82";
    // bad_byte has a valid prefix of 3 and a one-byte bad sequence. cut_short has a prefix of 2
    // and no sequence length, because the text ends inside a sequence.
    const Utf8Error bad_byte{3, 1};
    const Utf8Error cut_short{2, std::nullopt};
    // The message the read gives for an unsupported version. The cases treat 0, 4 and the maximum
    // as unsupported, and encode content faults at versions 1 to 3.
    const auto version = [](std::uint32_t v) {
        return PackageError::invalid("unsupported profile schema version " + std::to_string(v));
    };
    const ErrorCase cases[] = {
        {"version 0", with_steps({{good}}), 0, version(0)},
        {"version 4", with_steps({{good}}), 4, version(4)},
        {"version max", with_steps({{good}}), 4294967295u, version(4294967295u)},
        {"version before content", with_steps({{{.operation = "\xff", .kind = kind_4}}}), 4,
         version(4)},
        {"kind 4", with_steps({{good, {.kind = kind_4}}}), 1, UndefinedEnumerant{4}},
        {"kind 255", with_steps({{{.kind = static_cast<ProfileStepKind>(255)}}}), 2,
         UndefinedEnumerant{255}},
        {"operation before kind", with_steps({{{.operation = bad_byte_text, .kind = kind_4}}}), 1,
         at(bad_byte, 0, 0, Field::Operation), bad_byte_text},
        {"kind before kernel", with_steps({{{.kind = kind_4, .kernel = bad_byte_text}}}), 1,
         UndefinedEnumerant{4}},
        {"kind before metadata",
         with_steps({{{.kind = kind_4, .metadata = {{bad_byte_text, cut_short_text}}}}}), 1,
         UndefinedEnumerant{4}},
        {"kernel before metadata",
         with_steps({{{.kernel = cut_short_text, .metadata = {{bad_byte_text, ""}}}}}), 1,
         at(cut_short, 0, 0, Field::Kernel), cut_short_text},
        {"name before value", with_steps({{{.metadata = {{cut_short_text, bad_byte_text}}}}}), 1,
         at(cut_short, 0, 0, Field::MetadataName), cut_short_text},
        {"value", with_steps({{{.metadata = {{"ok", "ok"}, {"ok", bad_byte_text}}}}}), 3,
         at(bad_byte, 0, 0, Field::MetadataValue, 1), bad_byte_text},
        {"earlier sample first",
         with_steps({{good, {.kind = kind_4}, {.operation = bad_byte_text}}}), 1,
         UndefinedEnumerant{4}},
        {"earlier tile first",
         with_steps(
             {{good}, {{.kernel = bad_byte_text}}, {{.kind = static_cast<ProfileStepKind>(7)}}}),
         1, at(bad_byte, 1, 0, Field::Kernel), bad_byte_text},
        {"later tile and sample",
         with_steps({{good, good}, {good, good, {.metadata = {{"n", "v"}, {bad_byte_text, ""}}}}}),
         2, at(bad_byte, 1, 2, Field::MetadataName, 1), bad_byte_text},
    };
    // The report is encoded at the case's version and read back, and the expected UTF-8 offset is
    // located in that same encoded message.
    for (const ErrorCase& c : cases) {
        const std::string message = fixtures::encoded(c.report, c.version);
        EXPECT_EQ(read_bytes(message), std::unexpected(expected_error(c, message))) << c.what;
    }
}

TEST(ReadErrors, ATextWithoutItsNulCannotBeFollowed) {
    // "seven!!" and its NUL fill one word exactly; overwrite the NUL.
    std::string bytes = fixtures::encoded(with_steps({{{.operation = "seven!!"}}}));
    // Seven characters and the NUL make eight bytes, so index at + 7 is the terminator.
    const std::size_t at = bytes.find("seven!!"s + '\0');
    ASSERT_NE(at, std::string::npos);
    // Replacing the NUL with '?' keeps the text's length but removes its terminator.
    bytes[at + 7] = '?';
    const auto result = read_bytes(bytes);
    ASSERT_FALSE(result.has_value());
    // The fault comes back as a CapnpError from the library, not as a Utf8Error.
    const CapnpError* failure = result.error().get<CapnpError>();
    ASSERT_NE(failure, nullptr) << result.error();
    // The library's description holds the NUL it expected; the text after it is kept.
    EXPECT_NE(failure->description.find('\0'), std::string::npos) << result.error();
    EXPECT_TRUE(failure->description.ends_with("Message contains text that is not NUL-terminated."))
        << result.error();
}

// Bytes appended after a complete message must not change the result, even when the tail is a
// second whole message.
TEST(ReadErrors, BytesAfterTheMessageChangeNothing) {
    const std::string valid = fixtures::encoded(fixtures::varied_report());
    const std::string refused = fixtures::encoded(with_steps({{{.kind = kind_4}}}));
    // Both an accepted and a refused message are used, so a tail can neither turn success into
    // failure nor change the error.
    for (const std::string& message : {valid, refused}) {
        const auto alone = read_bytes(message);
        for (const std::string& tail :
             {"\0"s, "trailing garbage"s, valid, std::string(4096, '\xff')}) {
            EXPECT_EQ(read_bytes(message + tail), alone);
        }
    }
}

// The read closes the descriptor it was given whether it succeeds, sees empty input or refuses
// version 0.
TEST(ReadErrors, TheStreamIsClosedWhateverTheOutcome) {
    const std::string inputs[] = {fixtures::encoded(fixtures::varied_report()), "",
                                  fixtures::encoded(fixtures::varied_report(), 0)};
    for (const std::string& input : inputs) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        // The input is written in full and the write end closed, so the read meets end of file
        // after the message.
        ASSERT_EQ(::write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        ::close(ends[1]);
        (void)ProfileReport::read(InputStream::from_fd(ends[0]));
        // F_GETFD fails with EBADF only on a descriptor that is not open, which shows the read
        // closed it.
        EXPECT_EQ(::fcntl(ends[0], F_GETFD), -1);
        EXPECT_EQ(errno, EBADF);
    }
}

// Reading a descriptor opened write-only fails with EBADF. The failure must be a CapnpError whose
// description includes the system's text for that error.
TEST(ReadErrors, AStreamThatCannotBeReadIsCapnpWithTheSystemsText) {
    const int write_only = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(write_only, 0);
    const auto result = ProfileReport::read(InputStream::from_fd(write_only));
    ASSERT_FALSE(result.has_value());
    const CapnpError* failure = result.error().get<CapnpError>();
    ASSERT_NE(failure, nullptr) << result.error();
    EXPECT_NE(failure->description.find(IoError{EBADF}.message()), std::string::npos)
        << failure->description;
}

}  // namespace
}  // namespace ipu_package
