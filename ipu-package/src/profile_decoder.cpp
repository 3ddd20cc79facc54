#include "profile_decoder.hpp"

#include <capnp/serialize.h>

#include <string_view>

#include "capnp_failure.hpp"
#include "decoding_budget.hpp"
#include "ipu_package/profile.capnp.h"
#include "ipu_package/profile_report.hpp"
#include "ipu_package/reader_options.hpp"
#include "message_words.hpp"
#include "utf8.hpp"

namespace ipu_package {
namespace {

namespace schema = profile_capnp;

using Decoded = std::expected<void, PackageError>;

constexpr std::uint32_t kFirstVersion = 1;
constexpr std::uint32_t kLastVersion = 3;

// The schema's StepKind values, in order, as the model's.
constexpr ProfileStepKind step_kinds[] = {ProfileStepKind::Exchange, ProfileStepKind::Compute,
                                          ProfileStepKind::Synchronization, ProfileStepKind::Idle};

// Each decode_* function checks one part of the message and, when given somewhere
// to put it, copies it into the model; without, it only checks. The owned read and
// the in-place view share these checks, so both refuse the same files alike.

Decoded decode_text(capnp::Text::Reader text, std::string* into) {
    const std::string_view bytes(text.begin(), text.size());
    if (auto fault = find_utf8_error(bytes)) {
        return std::unexpected(*fault);
    }
    if (into != nullptr) {
        into->assign(bytes);
    }
    return {};
}

Decoded decode_kind(std::uint16_t raw, ProfileStepKind* into) {
    if (raw >= std::size(step_kinds)) {
        return std::unexpected(UndefinedEnumerant{raw});
    }
    if (into != nullptr) {
        *into = step_kinds[raw];
    }
    return {};
}

Decoded decode_metadata(capnp::List<schema::MetadataEntry>::Reader entries,
                        std::vector<ProfileMetadata>* into) {
    if (into != nullptr) {
        into->reserve(entries.size());
    }
    for (const auto entry : entries) {
        ProfileMetadata* metadata = into != nullptr ? &into->emplace_back() : nullptr;
        if (auto done = decode_text(entry.getName(), metadata ? &metadata->name : nullptr); !done) {
            return done;
        }
        if (auto done = decode_text(entry.getValue(), metadata ? &metadata->value : nullptr);
            !done) {
            return done;
        }
    }
    return {};
}

Decoded decode_sample(schema::CycleSample::Reader sample, CycleSample* into) {
    const auto step = sample.getStep();
    ProfileStep* model = into != nullptr ? &into->step : nullptr;
    if (model != nullptr) {
        model->local_index = step.getLocalIndex();
        model->phase = step.getPhase();
        model->epoch = step.getEpoch();
    }
    if (auto done = decode_text(step.getOperation(), model ? &model->operation : nullptr); !done) {
        return done;
    }
    if (auto done =
            decode_kind(static_cast<std::uint16_t>(step.getKind()), model ? &model->kind : nullptr);
        !done) {
        return done;
    }
    if (auto done = decode_text(step.getKernel(), model ? &model->kernel : nullptr); !done) {
        return done;
    }
    if (auto done = decode_metadata(step.getMetadata(), model ? &model->metadata : nullptr);
        !done) {
        return done;
    }
    if (into != nullptr) {
        into->start_cycle = sample.getStartCycle();
        into->end_cycle = sample.getEndCycle();
    }
    return {};
}

Decoded decode_tile(schema::TileProfile::Reader tile, TileProfile* into) {
    const auto samples = tile.getSamples();
    if (into != nullptr) {
        into->samples.reserve(samples.size());
    }
    for (const auto sample : samples) {
        if (auto done = decode_sample(sample, into ? &into->samples.emplace_back() : nullptr);
            !done) {
            return done;
        }
    }
    if (into != nullptr) {
        into->physical_tile = tile.getPhysicalTile();
    }
    return {};
}

// Decodes the root into `into`, or only checks it when `into` is null. The message
// library has charged a list's elements against the traversal budget by the time
// its size is known, so sizing the model's vectors by it never trusts a count that
// the budget has not paid for.
Decoded decode_profile(schema::Profile::Reader root, ProfileReport* into) {
    const std::uint32_t version = root.getSchemaVersion();
    if (version < kFirstVersion || version > kLastVersion) {
        return std::unexpected(
            PackageError::invalid("unsupported profile schema version " + std::to_string(version)));
    }
    const auto tiles = root.getTiles();
    if (into != nullptr) {
        into->tiles.resize(tiles.size());
    }
    for (unsigned i = 0; i < tiles.size(); ++i) {
        if (auto done = decode_tile(tiles[i], into ? &into->tiles[i] : nullptr); !done) {
            return done;
        }
    }
    if (into != nullptr) {
        into->clock_hz = root.getClockHz();
    }
    return {};
}

// The message library's words for an exhausted budget point at its options, which
// have no limit; say what the limit is about instead.
CapnpError explained(CapnpError failure, const MessageWords& words) {
    if (failure.description.find("traversal limit") != std::string::npos) {
        failure.description = "message claims more content than its " +
                              std::to_string(words.word_count()) +
                              " words can hold: decoding it would traverse more than " +
                              std::to_string(decoding_budget(words.word_count())) + " words";
    }
    return failure;
}

}  // namespace

std::expected<void, PackageError> decode_message(const MessageWords& words, ProfileReport* into) {
    capnp::ReaderOptions options = capnp_reader_options();
    options.traversalLimitInWords =
        std::min(options.traversalLimitInWords, decoding_budget(words.word_count()));
    try {
        capnp::SegmentArrayMessageReader message(words.segments(), options);
        return decode_profile(message.getRoot<schema::Profile>(), into);
    } catch (...) {
        return std::unexpected(explained(current_capnp_failure(), words));
    }
}

std::expected<ProfileReport, PackageError> ProfileReport::read(InputStream input) {
    auto words = read_message_words(input);
    input.close();
    if (!words) {
        return std::unexpected(words.error());
    }
    ProfileReport report;
    if (auto decoded = decode_message(*words, &report); !decoded) {
        return std::unexpected(decoded.error());
    }
    return report;
}

}  // namespace ipu_package
