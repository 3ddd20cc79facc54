/*
 * Tests trace_wrong_data and trace_gathered_data. Both walk a DataCopy chain backwards and name
 * the first link whose bytes went wrong. In the chain, a result is computed on tile 2 from an
 * operand copy that tile 2 received by exchange from tile 1, where the host wrote it. FlowOnDevice
 * writes the flow's bytes to a simulated device, lets each case corrupt the copies for tiles 1 and
 * 2 first, then fences before any trace reads.
 */
#include "ipu_runner/data_trace.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ipu_runner/tile_io.hpp"
#include "ipu_sim/device.hpp"

namespace ipu_runner {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A small data flow: the host writes an operand to logical tile 1 at 0x100, tile
// 2 receives it at 0x200 and computes a result from it at 0x300.
const Bytes operand_bytes = {1, 2, 3, 4, 5, 6, 7, 8};
// These are the result's bytes on the device; result_copy gives the result no bytes of its own, so
// it is judged only through its source.
const Bytes result_bytes = {9, 9, 9, 9};

DataCopy result_copy() {
    const DataCopy operand{"operand", 1, 0x100, operand_bytes, Arrival::host_write, {}};
    const DataCopy received{"operand copy", 2, 0x200, operand_bytes, Arrival::exchange, {operand}};
    // Each DataCopy lists the copy it came from, so the chain is result → operand copy → operand,
    // ending at the host write with no sources.
    return DataCopy{"result", 2, 0x300, {}, Arrival::compute, {received}};
}

// The device as the flow left it, each byte right but those `corrupt` changes.
struct FlowOnDevice {
    ipu_sim::Device device;

    explicit FlowOnDevice(const std::function<void(Bytes& on_1, Bytes& on_2)>& corrupt) {
        Bytes on_1 = operand_bytes;
        Bytes on_2 = operand_bytes;
        // corrupt edits the local copies before they are written, so each case chooses which tile
        // holds wrong bytes.
        corrupt(on_1, on_2);
        EXPECT_TRUE(write_tile(device, 1, 0x100, on_1).has_value());
        EXPECT_TRUE(write_tile(device, 2, 0x200, on_2).has_value());
        EXPECT_TRUE(write_tile(device, 2, 0x300, result_bytes).has_value());
        device.fence();
    }
};

TEST(TraceWrongData, FollowsTheFirstWrongSourceToWhereItWentWrong) {
    const struct {
        const char* name;
        std::function<void(Bytes&, Bytes&)> corrupt;
        std::string clause;
    } cases[] = {
        {"inputs right", [](Bytes&, Bytes&) {},
         "result went wrong where computed, on tile 2 (physical 64, row 1 column 0 lane 0) at "
         "address 0x302, from inputs that are right there"},
        {"received wrong", [](Bytes&, Bytes& on_2) { on_2[5] ^= 0x10; },
         "operand copy went wrong on the way from tile 1 (physical 2, row 0 column 0 lane 1) at "
         "address 0x105, which holds the right bytes, to tile 2 (physical 64, row 1 column 0 lane "
         "0), which holds wrong ones from address 0x205"},
        {"written wrong", [](Bytes& on_1, Bytes& on_2) { on_1[3] = on_2[3] = 0; },
         "operand went wrong where the host wrote to tile 1 (physical 2, row 0 column 0 lane 1) "
         "at address 0x103"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlowOnDevice flow(c.corrupt);
        // Case by case: with both operand copies right, the blame falls on the compute at 0x302.
        // With only tile 2's byte 5 changed, tile 1 still agrees, so the exchange is blamed from
        // 0x105 to 0x205. With byte 3 zeroed on both tiles they agree with each other, so the host
        // write at 0x103 is blamed.
        EXPECT_EQ(trace_wrong_data(flow.device, result_copy(), 0x302), c.clause);
    }
}

TEST(TraceWrongData, SaysNothingWhenTheDeviceRefusesARead) {
    FlowOnDevice flow([](Bytes&, Bytes&) {});
    DataCopy result = result_copy();
    // Tile 1472 lies past the last logical tile, 1471, so reading the source fails and the trace
    // gives no clause instead of a guess.
    result.sources.front().tile = 1472;
    EXPECT_EQ(trace_wrong_data(flow.device, result, 0x300), std::nullopt);
}

// The host got the result with its third byte wrong.
TEST(TraceGatheredData, TellsAWrongSendFromAWrongResultOnTheTile) {
    Bytes gathered = result_bytes;
    gathered[2] = 0;
    FlowOnDevice right([](Bytes&, Bytes&) {});
    // The tile's result is right but the host got byte 2 wrong, so the send to the host is blamed
    // at 0x302.
    EXPECT_EQ(trace_gathered_data(right.device, result_copy(), gathered, 0x302),
              "result went wrong on the way to the host: tile 2 (physical 64, row 1 column 0 lane "
              "0) holds other bytes than the host got, from address 0x302");

    FlowOnDevice wrong([](Bytes&, Bytes& on_2) { on_2[0] = 0; });
    // Here the host's bytes match the tile, so the trace goes on to the operand copy, whose byte 0
    // differs from tile 1's, and blames the exchange at 0x100.
    EXPECT_EQ(trace_gathered_data(wrong.device, result_copy(), result_bytes, 0x302),
              "operand copy went wrong on the way from tile 1 (physical 2, row 0 column 0 lane 1) "
              "at address 0x100, which holds the right bytes, to tile 2 (physical 64, row 1 "
              "column 0 lane 0), which holds wrong ones from address 0x200");
}

}  // namespace
}  // namespace ipu_runner
