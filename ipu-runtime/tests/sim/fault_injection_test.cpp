/*
 * Drives the simulator's fault injection end to end. Each scenario pairs a fault text with a
 * function that works a Device and returns the bytes the host ends up seeing. The main test runs
 * that function on a fault-free device and on one built with the parsed fault, and expects the
 * bytes to differ. It also expects exactly one report through the shared sink, even when the
 * faulty run is repeated. A second table holds faults that fire without changing any byte and so
 * must stay silent, and a last test pins the full text of one route report.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "card_types.hpp"
#include "ipu_sim/device.hpp"

namespace ipu_sim {
namespace {

using ipu_exchange::ExchangeSchedule;
using ipu_exchange::ExchangeTransfer;
using Bytes = std::vector<std::uint8_t>;

// Two different eight-byte patterns, so a read that returns the other tile's data, or older data,
// can be told apart.
const Bytes first_bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
const Bytes second_bytes{0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xF0, 0x01};

// ASSERT in a void helper only returns from the helper; the caller keeps going, but gtest still
// marks the test failed.
void write_and_fence(Device& device, std::uint16_t tile, std::uint32_t address, const Bytes& data) {
    ASSERT_TRUE(device.host_write(tile, address, data).has_value());
    device.fence();
}

Bytes read(Device& device, std::uint16_t tile, std::uint32_t address, std::uint32_t length = 8) {
    // A failed read gives an empty vector, which differs from any eight-byte result and so still
    // shows in the comparisons.
    return device.host_read(tile, address, length).value_or(Bytes{});
}

Superstep exchange_step(std::vector<ExchangeTransfer> transfers) {
    // value() throws when the transfers do not compile, so a bad list stops the scenario instead
    // of running an empty exchange.
    return Superstep{.exchange = ExchangeSchedule::compile(std::move(transfers)).value()};
}

template <TileElement T>
Codelet store(std::uint16_t tile, std::uint32_t address, std::vector<T> values) {
    // Byte length of the values; for example two uint32_t values give 8 bytes, the output range
    // the codelet declares.
    const auto length = static_cast<std::uint32_t>(values.size() * sizeof(T));
    // The body captures address and values by copy, so it can run after store has returned.
    return Codelet{.kernel = "Store",
                   .tile = tile,
                   .outputs = {{address, length}},
                   .body = [=](TileView& view) { view.write<T>(address, values); }};
}

// Wraps one superstep into a one-step program; a failed run is reported here rather than at the
// comparison.
void run(Device& device, Superstep step) {
    ASSERT_TRUE(device.run(Program{{std::move(step)}}).has_value());
}

// Two tiles written, then both read back; a misrouted packet mixes them up.
Bytes two_tile_round_trip(Device& device, std::uint16_t a, std::uint16_t b) {
    EXPECT_TRUE(device.host_write(a, 0, first_bytes).has_value());
    EXPECT_TRUE(device.host_write(b, 0, second_bytes).has_value());
    device.fence();
    // Tile a's bytes come first and tile b's follow, so two packets delivered to each other's tile
    // swap the halves.
    Bytes both = read(device, a, 0);
    const Bytes other = read(device, b, 0);
    both.insert(both.end(), other.begin(), other.end());
    return both;
}

Bytes round_trip(Device& device) {
    // Tile 1 at 0x100, away from address 0 that the other helpers use.
    write_and_fence(device, 1, 0x100, first_bytes);
    return read(device, 1, 0x100);
}

// Host data, overwritten by a program, then read back.
Bytes write_then_overwrite(Device& device) {
    write_and_fence(device, 1, 0, first_bytes);
    run(device, Superstep{.compute = {store<std::uint8_t>(1, 0, second_bytes)}});
    return read(device, 1, 0);
}

// Host data relayed by a program to another tile.
Bytes relay(Device& device) {
    write_and_fence(device, 1, 0, first_bytes);
    run(device, exchange_step({{1, 0, 8, {{2, 0}}}}));
    return read(device, 2, 0);
}

// Little-endian: byte i holds bits 8i to 8i+7, so 0x0102 becomes 02 01 followed by six zero bytes.
Bytes bytes_of(std::uint64_t value) {
    Bytes bytes(8);
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return bytes;
}

// The cycles and kinds of every step of a tile, and its counters, after a run.
Bytes profile_of(Device& device, std::uint16_t tile) {
    // The store gives the tile a compute step, so there are records and counters to read.
    run(device, Superstep{.compute = {store<std::uint32_t>(tile, 0, {7, 8})}});
    Bytes seen;
    // Each step adds 24 bytes (kind, start cycle, end cycle), so a moved, missing or swapped
    // record changes the result.
    for (const StepRecord& step : device.steps(tile)) {
        for (const std::uint64_t value :
             {std::uint64_t(step.kind), step.start_cycle, step.end_cycle}) {
            const Bytes part = bytes_of(value);
            seen.insert(seen.end(), part.begin(), part.end());
        }
    }
    const TileCycles totals = device.tile_cycles(tile);
    // The four counters follow the records, 32 bytes more, so a single stuck counter bit also
    // shows.
    for (const std::uint64_t value : {totals.compute, totals.exchange, totals.sync, totals.idle}) {
        const Bytes part = bytes_of(value);
        seen.insert(seen.end(), part.begin(), part.end());
    }
    return seen;
}

struct FaultScenario {
    std::string_view fault;
    // A plain function pointer; the captureless lambdas in the table convert to it.
    Bytes (*observe)(Device&);
};

const FaultScenario scenarios[] = {
    {"route-lane-stuck", [](Device& d) { return two_tile_round_trip(d, 0, 2); }},
    {"route-row-stuck", [](Device& d) { return two_tile_round_trip(d, 0, 64); }},
    {"d2h-route:flip,bit=2,field=column", [](Device& d) { return two_tile_round_trip(d, 0, 4); }},
    {"h2d-payload:flip,bit=13", round_trip},
    {"h2d-payload:stuck-0,bit=0,tile=1", round_trip},
    {"h2d-payload:drop", round_trip},
    {"h2d-payload:duplicate", write_then_overwrite},
    {"h2d-payload:delay", round_trip},
    {"h2d-payload:wrap,bit=8", round_trip},
    {"h2d-payload:reorder",
     [](Device& d) {
         // The first write has no fence of its own and the second covers the same 256 bytes, so
         // only their order decides which value is left.
         EXPECT_TRUE(d.host_write(1, 0, Bytes(256, 0x33)).has_value());
         write_and_fence(d, 1, 0, Bytes(256, 0x44));
         return read(d, 1, 0, 256);
     }},
    {"d2h-payload:flip,bit=31", round_trip},
    {"d2h-payload:drop", round_trip},
    {"d2h-payload:wrap,bit=8", round_trip},
    {"sram-address-alias",
     [](Device& d) {
         // 0x100 and 0x40100 differ only in bit 18; the read of 0x100 can show the second pattern
         // only if the memory confuses the two.
         write_and_fence(d, 1, 0x100, first_bytes);
         write_and_fence(d, 1, 0x40100, second_bytes);
         return read(d, 1, 0x100);
     }},
    {"sram-decode:stuck-1,bit=3,tile=1",
     [](Device& d) {
         // 0x100 and 0x108 differ only in bit 3; with that decode bit forced to 1, both writes go
         // to 0x108, so the read of 0x100 returns second_bytes.
         write_and_fence(d, 1, 0x100, first_bytes);
         write_and_fence(d, 1, 0x108, second_bytes);
         return read(d, 1, 0x100);
     }},
    {"sram-decode:flip,bit=2,one-in=2,seed=5", round_trip},
    {"sram-storage:stuck-1,bit=7", round_trip},
    {"compute-u8:flip,bit=0", write_then_overwrite},
    {"compute-u32:drop,one-in=2,seed=3",
     [](Device& d) {
         // Eight separate words, 32 bytes, give the seeded drop several elements to act on.
         run(d, Superstep{.compute = {store<std::uint32_t>(1, 0, {1, 2, 3, 4, 5, 6, 7, 8})}});
         return read(d, 1, 0, 32);
     }},
    {"compute-f32:truncate,bit=1",
     [](Device& d) {
         // One third is not exact in binary, so its low mantissa bits are set and truncating them
         // changes the stored word.
         run(d, Superstep{.compute = {store<float>(1, 0, {1.0f / 3.0f})}});
         return read(d, 1, 0, 4);
     }},
    {"fp16-accumulation",
     [](Device& d) {
         run(d, Superstep{.compute = {store<_Float16>(1, 0, {_Float16(1.0f / 3.0f)})}});
         return read(d, 1, 0, 2);
     }},
    {"h2d-late-landing", relay},
    {"program-end:early", relay},
    {"profile-missing-tile", [](Device& d) { return profile_of(d, 1471); }},
    {"profile-records:misroute,tile=5", [](Device& d) { return profile_of(d, 5); }},
    {"profile-records:swap,one-in=4,seed=9", [](Device& d) { return profile_of(d, 5); }},
    {"profile-missing-kind", [](Device& d) { return profile_of(d, 5); }},
    {"profile-records:delay,cycles=3", [](Device& d) { return profile_of(d, 5); }},
    {"profile-counters:stuck-1,bit=40", [](Device& d) { return profile_of(d, 5); }},
    {"profile-zero-clock", [](Device& d) { return bytes_of(d.clock_hz()); }},
    {"profile-clock:flip,bit=0", [](Device& d) { return bytes_of(d.clock_hz()); }},
};

TEST(FaultInjection, EachFaultChangesWhatTheHostSeesAndIsReportedOnce) {
    for (const FaultScenario& scenario : scenarios) {
        const std::string name(scenario.fault);
        // A preset name such as "route-lane-stuck" parses to a full fault; fault_text gives its
        // canonical form for the report check.
        const auto fault = parse_fault(scenario.fault);
        ASSERT_TRUE(fault.has_value()) << name << ": " << fault.error();
        std::vector<std::string> reports;
        const auto sink = [&](std::string_view line) { reports.emplace_back(line); };
        // Both devices share one sink, so a report from the fault-free device also lands in
        // reports and fails the check below.
        Device sound(DeviceConfig{.fault_sink = sink});
        Device faulty(DeviceConfig{.fault = *fault, .fault_sink = sink});
        const Bytes expected = scenario.observe(sound);
        ASSERT_TRUE(reports.empty()) << name;
        EXPECT_NE(scenario.observe(faulty), expected) << name;
        ASSERT_EQ(reports.size(), 1u) << name;
        // Only the prefix is fixed; the detail after the second colon is checked in full by the
        // last test.
        EXPECT_TRUE(reports[0].starts_with("ipu-sim: injected fault " + fault_text(*fault) + ": "))
            << reports[0];
        // The bytes of this second run are ignored; it only shows that a fault already reported
        // stays silent.
        scenario.observe(faulty);
        EXPECT_EQ(reports.size(), 1u) << name << " reported twice";
    }
}

// A fault that fires but leaves every byte as it was is not activated.
TEST(FaultInjection, FaultsThatChangeNothingAreNotActivated) {
    const std::pair<std::string_view, Bytes (*)(Device&)> idle_faults[] = {
        {"h2d-payload:stuck-1,bit=7",
         [](Device& d) {
             // Every byte already has bit 7 set, so a stuck-1 on that bit leaves the data as it
             // was.
             write_and_fence(d, 1, 0, Bytes(8, 0xFF));
             return read(d, 1, 0);
         }},
        {"h2d-payload:drop",
         [](Device& d) {
             // The bytes written are those a fresh default device holds at that place, so dropping
             // the write need not change what is read.
             write_and_fence(d, 1, 0, *Device().host_read(1, 0, 8));
             return read(d, 1, 0);
         }},
        {"sram-decode:stuck-1,bit=12,tile=9", round_trip},
        // A decoder that only permutes addresses cannot be seen through it.
        {"sram-decode:flip,bit=2", round_trip},
        {"compute-f32:truncate,bit=3",
         [](Device& d) {
             // 0.5 and 2.0 are powers of two with all mantissa bits zero, so truncating mantissa
             // bits changes nothing.
             run(d, Superstep{.compute = {store<float>(1, 0, {0.5f, 2.0f})}});
             return read(d, 1, 0);
         }},
        {"program-end:early",
         [](Device& d) {
             run(d, Superstep{.compute = {store<std::uint8_t>(1, 0, first_bytes)}});
             return read(d, 1, 0);
         }},
    };
    for (const auto& [text, observe] : idle_faults) {
        std::vector<std::string> reports;
        // Each idle fault gets its own device and reports vector, so a report is charged to the
        // right fault.
        Device device(
            DeviceConfig{.fault = parse_fault(text).value(),
                         .fault_sink = [&](std::string_view line) { reports.emplace_back(line); }});
        observe(device);
        // The first report, if any, is printed to show which message fired.
        EXPECT_TRUE(reports.empty()) << text << ": " << (reports.empty() ? "" : reports[0]);
    }
}

TEST(FaultInjection, LaneStuckReportNamesBothTiles) {
    std::string report;
    Device device(DeviceConfig{.fault = parse_fault("route-lane-stuck").value(),
                               .fault_sink = [&](std::string_view line) { report = line; }});
    // With the lane field stuck at 1, the packet for tile 0 goes to tile 2; the whole line is
    // compared, so any change of wording fails.
    write_and_fence(device, 0, 0, first_bytes);
    EXPECT_EQ(report,
              "ipu-sim: injected fault h2d-route:stuck-1,bit=0,field=lane: H2D packet for tile 0 "
              "address 0x0 (8 bytes) delivered to tile 2");
}

}  // namespace
}  // namespace ipu_sim
