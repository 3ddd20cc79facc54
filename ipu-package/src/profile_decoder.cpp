#include "profile_decoder.hpp"

#include <capnp/serialize.h>

#include <string_view>

#include "capnp_failure.hpp"
#include "decoding_budget.hpp"
#include "ipu_package/profile.capnp.h"
#include "ipu_package/profile_report.hpp"
#include "ipu_package/reader_options.hpp"
#include "ipu_try/try.hpp"
#include "message_words.hpp"
#include "utf8.hpp"
#include "utf8_fault_place.hpp"

namespace ipu_package {
namespace {

namespace schema = profile_capnp;

using Decoded = std::expected<void, PackageError>;

constexpr std::uint32_t kFirstVersion = 1;
constexpr std::uint32_t kLastVersion = 3;

// The schema's StepKind values, in order, as the model's.
constexpr ProfileStepKind step_kinds[] = {ProfileStepKind::Exchange, ProfileStepKind::Compute,
                                          ProfileStepKind::Synchronization, ProfileStepKind::Idle};

// The checks of a profile, in the order in which the reader applies them, written
// once: each check_* function checks one part of the message and hands what passed
// to a sink, which keeps as much of it as its reader needs. A sink has
//   begin_profile(clock_hz, tile_count)                once the version is accepted
//   begin_tile(physical_tile, sample_count)
//   begin_sample(CheckedSample, metadata_count)        after the operation, kind and kernel
//   metadata_entry(name, value)                        for each entry of that sample's step
// The owned read and the in-place view are sinks of the same checks, so both refuse
// the same files alike.

// The failures are kept small here and become a PackageError only on the way out.
[[gnu::always_inline]] inline std::expected<std::string_view, Utf8Error> check_text(
    capnp::Text::Reader text) {
    const std::string_view bytes(text.begin(), text.size());
    if (is_ascii(bytes)) [[likely]] {
        return bytes;
    }
    if (auto fault = find_utf8_error(bytes)) {
        return std::unexpected(*fault);
    }
    return bytes;
}

std::expected<ProfileStepKind, UndefinedEnumerant> check_kind(schema::StepKind kind) {
    const auto raw = static_cast<std::uint16_t>(kind);
    if (raw >= std::size(step_kinds)) {
        return std::unexpected(UndefinedEnumerant{raw});
    }
    return step_kinds[raw];
}

template <typename Sink>
Decoded check_metadata(capnp::List<schema::MetadataEntry>::Reader entries, Sink& sink) {
    for (const auto entry : entries) {
        const auto name = check_text(entry.getName());
        IPU_TRY(name);
        const auto value = check_text(entry.getValue());
        IPU_TRY(value);
        sink.metadata_entry(*name, *value);
    }
    return {};
}

template <typename Sink>
Decoded check_sample(schema::CycleSample::Reader sample, Sink& sink) {
    const auto step = sample.getStep();
    const auto operation = check_text(step.getOperation());
    IPU_TRY(operation);
    const auto kind = check_kind(step.getKind());
    IPU_TRY(kind);
    const auto kernel = check_text(step.getKernel());
    IPU_TRY(kernel);
    const auto metadata = step.getMetadata();
    sink.begin_sample(CheckedSample{.kind = *kind,
                                    .start_cycle = sample.getStartCycle(),
                                    .end_cycle = sample.getEndCycle(),
                                    .operation = *operation,
                                    .kernel = *kernel,
                                    .local_index = step.getLocalIndex(),
                                    .phase = step.getPhase(),
                                    .epoch = step.getEpoch()},
                      metadata.size());
    return check_metadata(metadata, sink);
}

// The message library has charged a list's elements against the traversal budget by
// the time its size is known, so a sink that sizes its vectors by it never trusts a
// count that the budget has not paid for.
template <typename Sink>
Decoded check_profile(schema::Profile::Reader root, Sink& sink) {
    const std::uint32_t version = root.getSchemaVersion();
    if (version < kFirstVersion || version > kLastVersion) {
        return std::unexpected(
            PackageError::invalid("unsupported profile schema version " + std::to_string(version)));
    }
    const auto tiles = root.getTiles();
    sink.begin_profile(root.getClockHz(), tiles.size());
    for (const auto tile : tiles) {
        const auto samples = tile.getSamples();
        sink.begin_tile(tile.getPhysicalTile(), samples.size());
        for (const auto sample : samples) {
            if (auto checked = check_sample(sample, sink); !checked) {
                return checked;
            }
        }
    }
    return {};
}

// Keeps everything, as an owned report.
class ReportSink {
  public:
    explicit ReportSink(ProfileReport& report) : report_(report) {}

    void begin_profile(std::uint64_t clock_hz, std::size_t tile_count) {
        report_.clock_hz = clock_hz;
        report_.tiles.reserve(tile_count);
    }

    void begin_tile(std::uint32_t physical_tile, std::size_t sample_count) {
        tile_ = &report_.tiles.emplace_back();
        tile_->physical_tile = physical_tile;
        tile_->samples.reserve(sample_count);
    }

    void begin_sample(const CheckedSample& checked, std::size_t metadata_count) {
        CycleSample& sample = tile_->samples.emplace_back();
        sample.start_cycle = checked.start_cycle;
        sample.end_cycle = checked.end_cycle;
        ProfileStep& kept = sample.step;
        kept.local_index = checked.local_index;
        kept.phase = checked.phase;
        kept.epoch = checked.epoch;
        kept.operation = checked.operation;
        kept.kind = checked.kind;
        kept.kernel = checked.kernel;
        kept.metadata.reserve(metadata_count);
        metadata_ = &kept.metadata;
    }

    void metadata_entry(std::string_view name, std::string_view value) {
        // Assigned in place: cheaper than building the pair and moving it in.
        ProfileMetadata& entry = metadata_->emplace_back();
        entry.name = name;
        entry.value = value;
    }

  private:
    ProfileReport& report_;
    TileProfile* tile_ = nullptr;
    std::vector<ProfileMetadata>* metadata_ = nullptr;
};

// Shows tiles and samples to a visitor and keeps nothing.
class VisitorSink {
  public:
    explicit VisitorSink(ProfileVisitor& visitor) : visitor_(visitor) {}

    void begin_profile(std::uint64_t clock_hz, std::size_t) { visitor_.profile(clock_hz); }

    void begin_tile(std::uint32_t physical_tile, std::size_t sample_count) {
        visitor_.tile(physical_tile, sample_count);
    }
    void begin_sample(const CheckedSample& sample, std::size_t) { visitor_.sample(sample); }
    void metadata_entry(std::string_view name, std::string_view value) {
        visitor_.metadata_entry(name, value);
    }

  private:
    ProfileVisitor& visitor_;
};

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

// A UTF-8 fault that the check found, with where it lies. The checks keep no count
// of where they are, which would slow every read down; the message is walked again
// to the fault instead, with a budget of its own, which suffices since the walk reads
// no more than the check did.
PackageError placed(PackageError fault, const MessageWords& words,
                    const capnp::ReaderOptions& options) {
    capnp::SegmentArrayMessageReader message(words.segments(), options);
    if (auto located = locate_utf8_fault(message.getRoot<schema::Profile>(), words)) {
        return *located;
    }
    return fault;
}

// Runs the checks over the message in `words` with the decoding work bounded by its
// size, feeding `sink`.
template <typename Sink>
Decoded check_message(const MessageWords& words, Sink& sink) {
    capnp::ReaderOptions options = capnp_reader_options();
    options.traversalLimitInWords =
        std::min(options.traversalLimitInWords, decoding_budget(words.word_count()));
    try {
        capnp::SegmentArrayMessageReader message(words.segments(), options);
        auto checked = check_profile(message.getRoot<schema::Profile>(), sink);
        if (!checked && checked.error().variant() == PackageError::Variant::Utf8) {
            return std::unexpected(placed(std::move(checked.error()), words, options));
        }
        return checked;
    } catch (...) {
        return std::unexpected(explained(current_capnp_failure(), words));
    }
}

}  // namespace

std::expected<void, PackageError> check_message(const MessageWords& words,
                                                ProfileVisitor& visitor) {
    VisitorSink sink(visitor);
    return check_message(words, sink);
}

std::expected<ProfileReport, PackageError> ProfileReport::read(InputStream input) {
    auto words = read_message_words(input);
    input.close();
    IPU_TRY(words);
    ProfileReport report;
    ReportSink sink(report);
    IPU_TRY(check_message(*words, sink));
    return report;
}

}  // namespace ipu_package
