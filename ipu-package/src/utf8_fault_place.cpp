/*
 * Finds the first profile text that is not valid UTF-8 and records where it lies.
 * locate_utf8_fault walks the tile entries and their samples while keeping a TextPlace of
 * counters. fault_in_step checks one step's texts in a fixed order, and fault_of fills in the
 * field and the byte offset. The place is passed by value, so metadata_index counting inside one
 * step does not carry into the next.
 */
#include "utf8_fault_place.hpp"

#include <string_view>

#include "utf8.hpp"

namespace ipu_package {
namespace {

namespace schema = profile_capnp;
using Field = TextPlace::Field;

// The fault of `text`, if it has one, as the `field` of the step at `place`.
std::optional<Utf8Error> fault_of(capnp::Text::Reader text, Field field, TextPlace place,
                                  const MessageWords& words) {
    auto fault = find_utf8_error(std::string_view(text.begin(), text.size()));
    if (fault) {
        place.field = field;
        // The offset is the text's start within the message plus the valid prefix. For example,
        // "abc\xff" starting at message byte 100 gives a valid_up_to of 3 and an offset of 103.
        place.message_offset = words.message_offset(text.begin()) + fault->valid_up_to;
        fault->place = place;
    }
    return fault;
}

std::optional<Utf8Error> fault_in_step(schema::ProfileStep::Reader step, TextPlace place,
                                       const MessageWords& words) {
    if (auto fault = fault_of(step.getOperation(), Field::Operation, place, words)) {
        return fault;
    }
    if (auto fault = fault_of(step.getKernel(), Field::Kernel, place, words)) {
        return fault;
    }
    for (const auto entry : step.getMetadata()) {
        if (auto fault = fault_of(entry.getName(), Field::MetadataName, place, words)) {
            return fault;
        }
        if (auto fault = fault_of(entry.getValue(), Field::MetadataValue, place, words)) {
            return fault;
        }
        // The index is advanced only after both texts of an entry pass, so a fault reports the
        // entry it is in.
        ++place.metadata_index;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Utf8Error> locate_utf8_fault(schema::Profile::Reader root,
                                           const MessageWords& words) {
    TextPlace place;
    for (const auto tile : root.getTiles()) {
        // The physical tile comes from the entry itself and can differ from tile_index, which
        // counts entries in list order.
        place.physical_tile = tile.getPhysicalTile();
        // sample_index restarts for each tile, while tile_index keeps counting across the whole
        // list.
        place.sample_index = 0;
        for (const auto sample : tile.getSamples()) {
            if (auto fault = fault_in_step(sample.getStep(), place, words)) {
                return fault;
            }
            ++place.sample_index;
        }
        ++place.tile_index;
    }
    return std::nullopt;
}

}  // namespace ipu_package
