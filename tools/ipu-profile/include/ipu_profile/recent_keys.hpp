#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace ipu_profile {

// The last few distinct keys looked up, with their values: a profile's samples mostly
// repeat a short round of steps, and comparing a key with a handful of recent ones
// costs less than hashing it. Put in front of a hash map, never instead of one.
template <typename Key, typename Value, std::size_t Count = 8>
class RecentKeys {
  public:
    // The value remembered for `key`, if it is among the recent ones.
    std::optional<Value> find(const Key& key) const {
        const std::size_t filled = added_ < Count ? added_ : Count;
        for (std::size_t i = 0; i < filled; ++i) {
            if (entries_[i].key == key) {
                return entries_[i].value;
            }
        }
        return std::nullopt;
    }

    // Remembers `key` with `value` in place of the one remembered longest.
    void remember(const Key& key, const Value& value) { entries_[added_++ % Count] = {key, value}; }

  private:
    struct Entry {
        Key key{};
        Value value{};
    };

    std::array<Entry, Count> entries_{};
    std::size_t added_ = 0;
};

}  // namespace ipu_profile
