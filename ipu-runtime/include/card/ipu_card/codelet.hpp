#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "ipu_card/cost_table.hpp"

namespace ipu_card {

// `length` bytes of one tile's SRAM starting at `address`.
struct ByteRange {
    std::uint32_t address;
    std::uint32_t length;

    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The element types a codelet may read and write, stored little-endian, and the
// unit of a tile that produces each.
template <typename T>
concept TileElement = std::same_as<T, std::uint8_t> || std::same_as<T, std::uint32_t> ||
    std::same_as<T, float> || std::same_as<T, _Float16>;

enum class ElementType : std::uint8_t { U8, U32, F32, F16 };

template <TileElement T>
constexpr ElementType element_type() {
    if constexpr (std::same_as<T, std::uint8_t>) {
        return ElementType::U8;
    } else if constexpr (std::same_as<T, std::uint32_t>) {
        return ElementType::U32;
    } else if constexpr (std::same_as<T, float>) {
        return ElementType::F32;
    } else {
        return ElementType::F16;
    }
}

// A codelet's window on its tile's SRAM while its body runs. It may read bytes of
// its declared input and output ranges and write bytes of its output ranges; an
// access that is not wholly inside one such range does nothing (reads yield zeros)
// and the card's run then fails with Address(first address of that access). A
// view holds no pointer that outlives the body's call.
class TileView {
  public:
    TileView(const TileView&) = delete;
    TileView& operator=(const TileView&) = delete;
    virtual ~TileView() = default;

    // Physical number of the tile the codelet runs on.
    virtual std::uint16_t tile() const = 0;

    template <TileElement T>
    void read(std::uint32_t address, std::span<T> out) const {
        read_bytes(address, {reinterpret_cast<std::uint8_t*>(out.data()), out.size_bytes()});
    }

    template <TileElement T>
    std::vector<T> read(std::uint32_t address, std::size_t count) const {
        std::vector<T> values(count);
        read(address, std::span<T>(values));
        return values;
    }

    template <TileElement T>
    void write(std::uint32_t address, std::span<const T> values) {
        write_elements(address,
                       {reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()},
                       element_type<T>());
    }

    template <TileElement T>
    T load(std::uint32_t address) const {
        T value{};
        read(address, std::span<T>(&value, 1));
        return value;
    }

    template <TileElement T>
    void store(std::uint32_t address, T value) {
        write(address, std::span<const T>(&value, 1));
    }

  protected:
    TileView() = default;

    virtual void read_bytes(std::uint32_t address, std::span<std::uint8_t> out) const = 0;
    // Results of `type`, whole elements, that the tile's unit for that type made.
    virtual void write_elements(std::uint32_t address, std::span<const std::uint8_t> data,
                                ElementType type) = 0;
};

// Work for one tile in a compute phase. `kernel` names it in step records. Its
// cycle cost is codelet_cycles(cost_class, work), from the card's one cost table.
// `body` (optional) computes the result through a TileView; it must be
// deterministic and may capture the runner's own state.
struct Codelet {
    std::string kernel{};
    std::uint16_t tile = 0;
    std::vector<ByteRange> inputs{};
    std::vector<ByteRange> outputs{};
    CostClass cost_class = CostClass::Copy;
    std::uint64_t work = 0;
    std::function<void(TileView&)> body{};
};

}  // namespace ipu_card
