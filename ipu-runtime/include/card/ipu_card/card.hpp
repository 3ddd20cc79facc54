#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "ipu_card/card_error.hpp"
#include "ipu_card/program.hpp"
#include "ipu_card/step_record.hpp"
#include "ipu_exchange/c600_sram.hpp"

namespace ipu_card {

// The C600's figures, as its documentation gives them.

// Nominal clock rate of the IPU; cycle counts in step records refer to it.
inline constexpr std::uint64_t c600_clock_hz = 1'850'000'000;

// Chip-wide sync cost paid by every tile in every superstep.
inline constexpr std::uint64_t chip_sync_cycles = 150;

// Cycles a tile spends starting one send to the host; the send then takes the
// cycles of its length (ipu_exchange::exchange_send_cycles). A tile's host sends
// run one after another, after its tile-to-tile exchange.
inline constexpr std::uint64_t host_send_latency_cycles = 100;

// Largest payload of one host packet; longer host transfers are split.
inline constexpr std::uint32_t host_packet_payload_bytes = 256;

// Start and end of one program run on the card's cycle counter.
struct RunCycles {
    std::uint64_t start_cycle;
    std::uint64_t end_cycle;
};

// A C600 card as its driver offers it to a program on the host: 1472 tiles,
// addressed by physical number, each with ipu_exchange::c600_tile_sram_bytes of
// SRAM; host writes and reads that move data in packets; host buffers that tiles
// send to; programs of bulk-synchronous supersteps; each tile's cycle counters and
// step records; the clock rate the card reports; and the host's time.
//
// What SRAM and host buffers hold before anything writes them is whatever power-on
// or an earlier program left there: no program can count on it. Host writes land
// some time after they are issued; fence() waits for all of them. A program run
// sees the host writes that had landed when it started. Not thread-safe.
class Card {
  public:
    virtual ~Card() = default;

    // H2D: writes `data` to `tile`'s SRAM at `address`, as packets of at most
    // host_packet_payload_bytes. The whole request is checked before any packet is
    // issued: Tile(tile) for a tile number >= 1472, Address(address) when the
    // range does not fit in SRAM; HostPacket(tile) when a packet reaches no tile.
    // An empty write issues nothing. The bytes are visible once the packets land.
    virtual std::expected<void, CardError> host_write(std::uint16_t tile, std::uint32_t address,
                                                      std::span<const std::uint8_t> data) = 0;

    // Waits until every issued H2D packet has landed.
    virtual void fence() = 0;

    // D2H: reads out.size() bytes of `tile`'s SRAM at `address` into `out`, in
    // packets routed like H2D packets. Errors as host_write; on a refusal `out` is
    // left untouched.
    virtual std::expected<void, CardError> host_read(std::uint16_t tile, std::uint32_t address,
                                                     std::span<std::uint8_t> out) = 0;

    // host_read into a fresh vector of `length` bytes.
    std::expected<std::vector<std::uint8_t>, CardError> host_read(std::uint16_t tile,
                                                                  std::uint32_t address,
                                                                  std::uint32_t length);

    // A host buffer of `length` bytes that tiles can send to (HostSend), in the
    // host's memory. Its bytes hold whatever the memory held.
    virtual HostBufferId create_host_buffer(std::uint32_t length) = 0;

    // The bytes of a host buffer, for the host to fill and read; an empty span for
    // an unknown id.
    virtual std::span<std::uint8_t> host_buffer(HostBufferId buffer) = 0;

    // Runs `program` to its end. The whole program is checked first, and nothing
    // runs when it is refused:
    // - Tile(n): a codelet or host send on a tile number >= 1472.
    // - Address(a): a codelet range or host send range outside SRAM (a = its start).
    // - HostBuffer(i): a host send to a host buffer the card never made.
    // - Length(n): a host send of length 0, or beyond its host buffer's end.
    // - HostBufferOverlap: two host sends of one superstep write overlapping bytes
    //   of one host buffer.
    // While running, a codelet body that touches memory outside its declared ranges
    // ends the run with Address(first address of that access); memory then holds
    // what the run wrote up to that point.
    virtual std::expected<RunCycles, CardError> run(const Program& program) = 0;

    // The cycle counters of a physical tile over all runs, by kind of step; zeros
    // for a tile >= 1472.
    virtual TileCycles tile_cycles(std::uint16_t tile) const = 0;

    // The recorded steps of a physical tile over all runs, in time order; empty for
    // a tile >= 1472 or when the card was opened without step records.
    virtual std::span<const StepRecord> steps(std::uint16_t tile) const = 0;

    // Whether the card records steps.
    virtual bool records_steps() const = 0;

    // The card's cycle counter: the end of the last run (0 before any).
    virtual std::uint64_t cycle() const = 0;

    // The clock rate the card reports, in Hz (c600_clock_hz on a sound card).
    virtual std::uint64_t clock_hz() = 0;

    // The host's time in nanoseconds, as the driver keeps it.
    virtual std::uint64_t host_time_ns() const = 0;

    // Which card this is, for a report that someone must be able to reproduce or
    // trace to the hardware: one line without a line break.
    virtual std::string identity() const = 0;
};

}  // namespace ipu_card
