/*
 * Tests how PackageError prints, compares and exposes its payload. The debug form must match both
 * debug() and operator<<. Each variant reports its own tag, and get<T> gives the payload only for
 * the held type. The display texts are distinct sentences, and a placed UTF-8 fault describes its
 * location in words. Equality takes in the variant, the payload and the place.
 */
#include "ipu_package/package_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

namespace ipu_package {
namespace {

// A fault in the value of the second metadata entry of the third sample of the first
// tile entry, tile 65.
Utf8Error placed(Utf8Error fault) {
    // Every TextPlace field is set so that each one shows up in the printed forms. tile_index 0
    // against physical_tile 65 shows that the entry index and the tile number are printed
    // separately.
    fault.place = TextPlace{.tile_index = 0,
                            .physical_tile = 65,
                            .sample_index = 2,
                            .field = TextPlace::Field::MetadataValue,
                            .metadata_index = 1,
                            .message_offset = 412};
    return fault;
}

// One error paired with the exact debug text it must produce.
struct DebugCase {
    PackageError error;
    std::string debug;
};

TEST(PackageError, DebugFormsNameTheVariantAndShowThePayload) {
    // An absent error_len prints as None. A placed fault lists its place before valid_up_to,
    // naming the field from field and metadata_index as metadata[1].value. Invalid escapes quotes
    // and backslashes. The Io case hardcodes code 2 and its message text, so it expects ENOENT to
    // be 2.
    const DebugCase cases[] = {
        {CapnpError{CapnpError::Kind::Failed, "premature end of input"},
         R"(Capnp(CapnpError { kind: Failed, description: "premature end of input" }))"},
        {CapnpError{CapnpError::Kind::Overloaded, "out of memory"},
         R"(Capnp(CapnpError { kind: Overloaded, description: "out of memory" }))"},
        {IoError{ENOENT},
         R"(Io(Os { code: 2, kind: NotFound, message: "No such file or directory" }))"},
        {Utf8Error{3, 1}, "Utf8(Utf8Error { valid_up_to: 3, error_len: Some(1) })"},
        {Utf8Error{0, std::nullopt}, "Utf8(Utf8Error { valid_up_to: 0, error_len: None })"},
        {placed(Utf8Error{3, 1}),
         "Utf8(Utf8Error { tile_index: 0, physical_tile: 65, sample_index: 2, field: "
         "metadata[1].value, message_offset: 412, valid_up_to: 3, error_len: Some(1) })"},
        {UndefinedEnumerant{4}, "SchemaEnum(4)"},
        {UndefinedEnumerant{65535}, "SchemaEnum(65535)"},
        {PackageError::invalid("unsupported profile schema version 4"),
         R"(Invalid("unsupported profile schema version 4"))"},
        {PackageError::invalid(R"(say "no" \ twice)"), R"(Invalid("say \"no\" \\ twice"))"},
    };
    for (const DebugCase& c : cases) {
        EXPECT_EQ(c.error.debug(), c.debug);
        // Streaming must give the same text as debug(), so both paths are checked for every case.
        std::ostringstream printed;
        printed << c.error;
        EXPECT_EQ(printed.str(), c.debug);
    }
}

TEST(PackageError, VariantsComeInTheirOrderAndExposeTheUnderlyingError) {
    const PackageError capnp = CapnpError{CapnpError::Kind::Disconnected, "gone"};
    const PackageError io = IoError{EIO};
    const PackageError utf8 = Utf8Error{7, 2};
    const PackageError schema_enum = UndefinedEnumerant{9};
    const PackageError invalid = PackageError::invalid("refused");

    EXPECT_EQ(capnp.variant(), PackageError::Variant::Capnp);
    EXPECT_EQ(io.variant(), PackageError::Variant::Io);
    EXPECT_EQ(utf8.variant(), PackageError::Variant::Utf8);
    EXPECT_EQ(schema_enum.variant(), PackageError::Variant::SchemaEnum);
    EXPECT_EQ(invalid.variant(), PackageError::Variant::Invalid);

    // get<T> returns nullptr when T is not the held payload, and the Invalid variant holds a
    // std::string.
    ASSERT_NE(capnp.get<CapnpError>(), nullptr);
    EXPECT_EQ(capnp.get<CapnpError>()->description, "gone");
    EXPECT_EQ(io.get<IoError>()->code, EIO);
    EXPECT_EQ(utf8.get<Utf8Error>()->error_len, std::optional<std::uint8_t>(2));
    EXPECT_EQ(schema_enum.get<UndefinedEnumerant>()->value, 9);
    EXPECT_EQ(*invalid.get<std::string>(), "refused");
    EXPECT_EQ(invalid.get<CapnpError>(), nullptr);
    EXPECT_EQ(capnp.get<std::string>(), nullptr);
}

TEST(PackageError, DisplayTextsAreDistinctSentencesCarryingThePayload) {
    const PackageError errors[] = {
        CapnpError{CapnpError::Kind::Failed, "premature end of input"},
        IoError{ENOENT},
        Utf8Error{3, 1},
        UndefinedEnumerant{4},
        PackageError::invalid("unsupported profile schema version 4"),
    };
    std::set<std::string> texts;
    for (const PackageError& error : errors) {
        texts.insert(error.display());
    }
    // The set reaches the array's size only if all five display texts differ.
    EXPECT_EQ(texts.size(), std::size(errors));
    EXPECT_NE(errors[0].display().find("premature end of input"), std::string::npos);
    EXPECT_NE(errors[1].display().find("No such file or directory"), std::string::npos);
    EXPECT_NE(errors[3].display().find('4'), std::string::npos);
    // Invalid displays its message bare, without a variant prefix.
    EXPECT_EQ(errors[4].display(), "unsupported profile schema version 4");
}

TEST(PackageError, AUtf8FaultOfAProfileSaysWhereItIs) {
    // The sentence goes from the innermost place outward: field, metadata entry, sample, physical
    // tile, then the entry index. After that come the fault and the message offset.
    EXPECT_EQ(PackageError(placed(Utf8Error{3, 1})).display(),
              "the value of metadata entry 1 of sample 2 of tile 65 (tile entry 0) is not valid "
              "UTF-8: invalid sequence of 1 byte(s) after 3 valid byte(s), at byte 412 of the "
              "message");
    Utf8Error in_kernel = placed(Utf8Error{0, std::nullopt});
    in_kernel.place->field = TextPlace::Field::Kernel;
    // The kernel field prints no metadata index, even though placed left metadata_index at 1.
    EXPECT_TRUE(PackageError(in_kernel).display().starts_with(
        "the kernel of sample 2 of tile 65 (tile entry 0) is not valid UTF-8: incomplete sequence "
        "at the end after 0 valid byte(s)"));
    // The place takes part in equality, so the same fault with and without a place compares
    // unequal.
    EXPECT_NE(PackageError(placed(Utf8Error{3, 1})), PackageError(Utf8Error{3, 1}));
}

TEST(PackageError, EqualityComparesVariantAndPayload) {
    EXPECT_EQ(PackageError(UndefinedEnumerant{4}), PackageError(UndefinedEnumerant{4}));
    EXPECT_NE(PackageError(UndefinedEnumerant{4}), PackageError(UndefinedEnumerant{5}));
    // error_len being present or absent is enough to make two faults unequal.
    EXPECT_NE(PackageError(Utf8Error{1, 1}), PackageError(Utf8Error{1, std::nullopt}));
    // The same text held in different variants does not compare equal.
    EXPECT_NE(PackageError::invalid("a"), PackageError(CapnpError{CapnpError::Kind::Failed, "a"}));
}

}  // namespace
}  // namespace ipu_package
