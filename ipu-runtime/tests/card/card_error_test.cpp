/*
 * Checks that debug() names each CardError variant with its payload in parentheses, or by its bare
 * name when it has none, and that equality compares both the variant and the payload.
 */
#include "ipu_card/card_error.hpp"

#include <gtest/gtest.h>

namespace ipu_card {
namespace {

TEST(CardError, DebugFormNamesTheVariantAndItsPayload) {
    const struct {
        CardError error;
        std::string_view debug;
    } cases[] = {
        {CardError::Tile{1472}, "Tile(1472)"},
        {CardError::Address{638976}, "Address(638976)"},
        {CardError::Length{0}, "Length(0)"},
        {CardError::HostBuffer{3}, "HostBuffer(3)"},
        {CardError::HostBufferOverlap{}, "HostBufferOverlap"},
        {CardError::HostPacket{63}, "HostPacket(63)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.debug(), c.debug);
    }
}

TEST(CardError, EqualWhenVariantAndPayloadAre) {
    EXPECT_EQ(CardError(CardError::Tile{5}), CardError(CardError::Tile{5}));
    EXPECT_NE(CardError(CardError::Tile{5}), CardError(CardError::Tile{6}));
    // The payload 5 under two different variants must still compare unequal, so equality cannot
    // rest on the payload alone.
    EXPECT_NE(CardError(CardError::Address{5}), CardError(CardError::Length{5}));
}

}  // namespace
}  // namespace ipu_card
