#include "faulty_sram.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "ipu_exchange/topology.hpp"
#include "ipu_text/hex_text.hpp"

namespace ipu_sim {

FaultySram::FaultySram(std::uint16_t tile, FaultInjector& faults, BlockArena& cells,
                       std::uint64_t power_on_seed)
    : tile_(tile), faults_(faults), sound_(cells, power_on_seed, tile) {
    decoder_ = faults.at(FaultSite::SramDecode);
    if (decoder_ != nullptr && decoder_->tile && *decoder_->tile != tile) {
        decoder_ = nullptr;
    }
    if (decoder_ != nullptr) {
        const auto zeros = static_cast<std::uint32_t>(faults.corrupt_value(0));
        const auto ones = static_cast<std::uint32_t>(faults.corrupt_value(~0u));
        keep_ = zeros ^ ones;
        set_ = zeros;
    }
}

SramFault::Decoded FaultySram::decode(std::uint32_t address, std::size_t size) {
    if (decoder_ == nullptr) {
        return {address, size};
    }
    if (decoder_->trigger.one_in != 1) {
        // A word at a time, each a trigger's event of its own.
        const bool fires = faults_.fires(FaultSite::SramDecode, tile_);
        return {fires ? (address & keep_) ^ set_ : address,
                std::min<std::size_t>(4 - address % 4, size)};
    }
    // Every word fires. Words go one after another as long as they stay in one
    // aligned block of the size of the lowest bit the fault changes (decoder
    // faults are of address bits from 2 up; a lower one would move the words a
    // word at a time).
    const std::uint32_t changed = ~keep_ | set_;
    const std::uint32_t block = changed == 0 ? 0 : std::max(changed & -changed, 4u);
    const std::size_t length =
        block == 0 ? size : std::min<std::size_t>(size, block - address % block);
    return {(address & keep_) ^ set_, length};
}

void FaultySram::store(std::uint32_t address, std::span<std::uint8_t> bytes) {
    sound_.raw_write(address, bytes);
    // A fault of one cell acts on the writes of its byte alone.
    const FaultSpec* fault = faults_.at(FaultSite::SramStorage);
    if (fault == nullptr) {
        return;
    }
    std::span<std::uint8_t> reached = bytes;
    if (fault->address) {
        if (*fault->address < address || *fault->address - address >= bytes.size()) {
            return;
        }
        reached = bytes.subspan(*fault->address - address, 1);
        address = *fault->address;
    }
    // Word by word, each a trigger's event of its own.
    std::size_t done = 0;
    while (done < reached.size()) {
        const auto at = static_cast<std::uint32_t>(address + done);
        const std::size_t length = std::min<std::size_t>(4 - at % 4, reached.size() - done);
        if (faults_.fires(FaultSite::SramStorage, tile_)) {
            for (std::uint8_t& byte : reached.subspan(done, length)) {
                byte = static_cast<std::uint8_t>(faults_.corrupt_value(byte));
            }
        }
        done += length;
    }
}

void FaultySram::loaded(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, 1024> sound{};
    for (std::size_t done = 0; done < bytes.size() && !faults_.activated();) {
        const std::size_t length = std::min(sound.size(), bytes.size() - done);
        const auto at = static_cast<std::uint32_t>(address + done);
        sound_.raw_read(at, std::span(sound.data(), length));
        const auto returned = bytes.subspan(done, length);
        const auto [differs, _] = std::mismatch(returned.begin(), returned.end(), sound.begin());
        if (differs != returned.end()) {
            // The word whose read returned it.
            const auto byte = static_cast<std::uint32_t>(at + (differs - returned.begin()));
            faults_.changed(
                "tile " + std::to_string(tile_) + " SRAM returned other bytes at address " +
                ipu_text::hex_text(std::max(address, byte & ~3u)) + " than were written there");
        }
        done += length;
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
