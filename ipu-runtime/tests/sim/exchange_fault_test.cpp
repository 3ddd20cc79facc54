/*
 * Tests fault injection in the simulated exchange. parse_fault turns a text spec of site, kind and
 * options into a fault that a DeviceConfig carries along with a fault_sink for reports. Each case
 * runs the same Scenario on a sound and a faulty device with the same data and compares the
 * watched tile bytes followed by the whole host buffer. A fault must change that output just when
 * the case says so. It must report exactly one line, beginning with its fault_text, then and no
 * line otherwise.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_types.hpp"
#include "ipu_sim/device.hpp"

namespace ipu_sim {
namespace {

using ipu_exchange::ExchangeSchedule;
using ipu_exchange::ExchangeTransfer;
using Bytes = std::vector<std::uint8_t>;

// Every transfer moves 64 bytes from `source` on a sender to `destination` on each receiver. Host
// sends land at host_offset in a 512-byte buffer.
constexpr std::uint32_t length = 64;
constexpr std::uint32_t source = 0x200, destination = 0x300, host_offset = 0x100;

// 37 is odd, so seed + 37 * i gives 64 distinct bytes, and flipped or stuck bits show.
Bytes pattern(std::uint8_t seed) {
    Bytes bytes(length);
    for (std::uint32_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + 37 * i);
    }
    return bytes;
}

// All-ones data is left unchanged by a stuck-1 bit and changed by a stuck-0 bit.
const Bytes ones(length, 0xFF);

struct Place {
    std::uint16_t tile;
    std::uint32_t address;
};

// One small program on a device whose sending tiles hold `data` at `source`, and the
// places whose bytes show what it did (followed by the host buffer, if any).
struct Scenario {
    std::string name;
    std::vector<std::uint16_t> senders;
    std::vector<ExchangeTransfer> transfers;
    std::vector<Place> watched;
    bool host_send = false;
    bool compute = false;

    // The fence makes the written data land before the exchange reads it. The buffer is made on
    // every run, so a scenario that watches no tile still compares the host buffer. The optional
    // codelet overwrites the first sender's source with pattern(99) in the same superstep.
    Bytes run(Device& device, const Bytes& data) const {
        for (const std::uint16_t tile : senders) {
            EXPECT_TRUE(device.host_write(tile, source, data).has_value());
        }
        device.fence();
        Superstep step{.exchange = ExchangeSchedule::compile(transfers).value()};
        const HostBufferId buffer = device.create_host_buffer(512);
        if (host_send) {
            step.host_sends.push_back({senders.front(), source, length, buffer, host_offset});
        }
        if (compute) {
            const Bytes fresh = pattern(99);
            step.compute.push_back(
                Codelet{.kernel = "Store",
                        .tile = senders.front(),
                        .outputs = {{source, length}},
                        .body = [=](TileView& view) { view.write<std::uint8_t>(source, fresh); }});
        }
        EXPECT_TRUE(device.run(Program{{step}}).has_value());
        Bytes seen;
        for (const Place& place : watched) {
            const Bytes bytes = device.host_read(place.tile, place.address, length).value();
            seen.insert(seen.end(), bytes.begin(), bytes.end());
        }
        const auto host = device.host_buffer(buffer);
        seen.insert(seen.end(), host.begin(), host.end());
        return seen;
    }
};

// Tile 1 sends to tile 2; also watched: where a misrouted, duplicated or wrapped
// copy lands.
const Scenario point_to_point{"point to point",
                              {1},
                              {{1, source, length, {{2, destination}}}},
                              {{2, destination}, {3, destination}, {2, destination & 0xFF}}};
const Scenario multicast{
    "multicast",
    {1},
    {{1, source, length, {{2, destination}, {5, destination}, {9, destination}}}},
    {{2, destination}, {5, destination}, {9, destination}}};
// Tiles 1 and 3 send to tile 2, one after the other at its port.
const Scenario two_into_one{
    "two into one",
    {1, 3},
    {{1, source, length, {{2, destination}}}, {3, source, length, {{2, destination + length}}}},
    {{2, destination}, {2, destination + length}}};
const Scenario to_host{"to host", {1}, {}, {}, true};
// Tile 1 computes its source, then sends it to tile 2 and the host; tile 5 sends
// bytes it did not compute to tile 6.
const Scenario compute_then_send{
    "compute then send",
    {1, 5},
    {{1, source, length, {{2, destination}}}, {5, source, length, {{6, destination}}}},
    {{2, destination}, {6, destination}},
    true,
    true};

TEST(ExchangeFaults, EachSiteChangesTheDataItPassesAndReportsOnlyThen) {
    const struct {
        std::string fault;
        const Scenario& scenario;
        const Bytes& data;
        bool changes;
    } cases[] = {
        {"exchange-sender:flip,bit=13", point_to_point, pattern(1), true},
        {"exchange-sender:stuck-0,bit=2", point_to_point, ones, true},
        {"exchange-sender:stuck-1,bit=31", point_to_point, ones, false},
        {"exchange-sender:wrap,bit=8", point_to_point, pattern(1), true},
        {"exchange-sender:wrap,bit=10", point_to_point, pattern(1), false},
        {"exchange-sender:flip,bit=0,tile=7", point_to_point, pattern(1), false},
        {"exchange-receiver:stuck-1,bit=5", point_to_point, pattern(1), true},
        {"exchange-receiver:stuck-1,bit=5", point_to_point, ones, false},
        {"exchange-receiver:flip,bit=20", multicast, pattern(1), true},
        {"exchange-receiver:drop", point_to_point, pattern(1), true},
        {"exchange-receiver:wrap,bit=8", point_to_point, pattern(1), true},
        {"exchange-receiver:wrap,bit=19", point_to_point, pattern(1), false},
        {"exchange-receiver:misroute", point_to_point, pattern(1), true},
        {"exchange-receiver:duplicate", point_to_point, pattern(1), true},
        {"exchange-receiver:duplicate,tile=7", point_to_point, pattern(1), false},
        {"multicast:drop", multicast, pattern(1), true},
        {"multicast:drop", point_to_point, pattern(1), false},
        {"multicast:misroute,tile=5", multicast, pattern(1), true},
        {"exchange-timing:delay,cycles=8,tile=1", two_into_one, pattern(1), true},
        {"exchange-timing:early,cycles=8", two_into_one, pattern(1), true},
        {"exchange-timing:delay,cycles=100", two_into_one, pattern(1), false},
        {"exchange-timing:early,cycles=5", point_to_point, pattern(1), false},
        {"host-buffer:flip,bit=9", to_host, pattern(1), true},
        {"host-buffer:stuck-0,bit=7", to_host, ones, true},
        {"host-buffer:drop", to_host, pattern(1), true},
        {"host-buffer:wrap,bit=8", to_host, pattern(1), true},
        {"host-buffer:wrap,bit=9", to_host, pattern(1), false},
        {"sync:skip", compute_then_send, pattern(1), true},
        {"sync:skip,tile=5", compute_then_send, pattern(1), false},
    };
    for (const auto& c : cases) {
        const std::string name = c.fault + " on " + c.scenario.name;
        const auto fault = parse_fault(c.fault);
        ASSERT_TRUE(fault.has_value()) << name << ": " << fault.error();
        std::vector<std::string> reports;
        Device sound;
        // The sink collects every report line, so the count below can be checked.
        Device faulty(DeviceConfig{.fault = *fault, .fault_sink = [&](std::string_view line) {
                                       reports.emplace_back(line);
                                   }});
        const Bytes expected = c.scenario.run(sound, c.data);
        const Bytes seen = c.scenario.run(faulty, c.data);
        // The faulty output must differ from the sound one exactly when the case expects a change.
        EXPECT_EQ(seen != expected, c.changes) << name;
        ASSERT_EQ(reports.size(), c.changes ? 1u : 0u) << name;
        if (c.changes) {
            EXPECT_TRUE(
                reports[0].starts_with("ipu-sim: injected fault " + fault_text(*fault) + ": "))
                << reports[0];
        }
    }
}

// Without the sync, tile 1 sends its source before its codelet overwrites it. So tile 2 and the
// host buffer get pattern(1), not pattern(99).
TEST(ExchangeFaults, ASkippedSyncSendsWhatTheTileHeldBeforeItsCompute) {
    Device device(DeviceConfig{.fault = parse_fault("sync:skip").value(),
                               .fault_sink = [](std::string_view) {}});
    const Bytes seen = compute_then_send.run(device, pattern(1));
    EXPECT_EQ(Bytes(seen.begin(), seen.begin() + length), pattern(1));
    // The output holds tile 2's bytes, then tile 6's, then the buffer, so the host copy starts at
    // 2 * length + host_offset.
    EXPECT_EQ(
        Bytes(seen.begin() + 2 * length + host_offset, seen.begin() + 3 * length + host_offset),
        pattern(1));
}

}  // namespace
}  // namespace ipu_sim
