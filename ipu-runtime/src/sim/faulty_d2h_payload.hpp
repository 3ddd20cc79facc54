#pragma once

#include "host_link_fault.hpp"

namespace ipu_sim {

// The d2h-payload site: a D2H packet returns its bytes with a bit stuck or flipped,
// returns nothing (the caller's bytes stay as they were), or reads from an address
// that wraps at 2^bit. The trigger is asked once for every D2H packet. Activated when
// a packet returns other bytes than its tile holds.
class FaultyD2hPayload final : public HostLinkFault {
  public:
    using HostLinkFault::HostLinkFault;

    std::expected<void, CardError> read_d2h(std::uint16_t tile, std::uint32_t address,
                                            std::span<std::uint8_t> out) override;
};

}  // namespace ipu_sim
