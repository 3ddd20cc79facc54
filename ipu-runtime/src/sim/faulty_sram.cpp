#include "faulty_sram.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "ipu_exchange/topology.hpp"
#include "ipu_text/hex_text.hpp"

namespace ipu_sim {

std::uint32_t FaultySram::decode(std::uint32_t address) {
    if (!faults_.fires(FaultSite::SramDecode, tile_)) {
        return address;
    }
    return static_cast<std::uint32_t>(faults_.corrupt_value(address));
}

void FaultySram::store(std::uint32_t address, std::span<std::uint8_t> bytes) {
    sound_.raw_write(address, bytes);
    // A fault of one cell acts on the writes of its byte alone.
    const FaultSpec* fault = faults_.at(FaultSite::SramStorage);
    std::span<std::uint8_t> reached = bytes;
    if (fault != nullptr && fault->address) {
        if (*fault->address < address || *fault->address - address >= bytes.size()) {
            return;
        }
        reached = bytes.subspan(*fault->address - address, 1);
    }
    if (!faults_.fires(FaultSite::SramStorage, tile_)) {
        return;
    }
    for (std::uint8_t& byte : reached) {
        byte = static_cast<std::uint8_t>(faults_.corrupt_value(byte));
    }
}

void FaultySram::loaded(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    if (faults_.activated()) {
        return;
    }
    std::array<std::uint8_t, 4> sound{};
    const std::span<std::uint8_t> expected(sound.data(), bytes.size());
    sound_.raw_read(address, expected);
    if (!std::equal(bytes.begin(), bytes.end(), expected.begin())) {
        faults_.changed("tile " + std::to_string(tile_) + " SRAM returned other bytes at address " +
                        ipu_text::hex_text(address) + " than were written there");
    }
}

std::vector<std::unique_ptr<FaultySram>> make_faulty_srams(FaultInjector& faults, BlockArena& cells,
                                                           std::uint64_t power_on_seed) {
    std::vector<std::unique_ptr<FaultySram>> srams(ipu_exchange::c600_tile_count);
    const FaultSpec* fault = faults.at(FaultSite::SramDecode);
    if (fault == nullptr) {
        fault = faults.at(FaultSite::SramStorage);
    }
    if (fault == nullptr) {
        return srams;
    }
    for (std::uint16_t tile = 0; tile < ipu_exchange::c600_tile_count; ++tile) {
        if (!fault->tile || *fault->tile == tile) {
            srams[tile] = std::make_unique<FaultySram>(tile, faults, cells, power_on_seed);
        }
    }
    return srams;
}

}  // namespace ipu_sim
