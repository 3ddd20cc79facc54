/*
 * Splits a sample's runs into N interleaved shards named "K/N": it gives their text form, parses
 * that text with range checks, and lists the run indexes a given shard owns.
 */
#include "ipu_fault_coverage/shard.hpp"

#include <limits>

#include "ipu_settings/parsers.hpp"

namespace ipu_fault_coverage {

std::string shard_text(Shard shard) {
    return std::to_string(shard.index) + "/" + std::to_string(shard.count);
}

std::expected<Shard, std::string> parse_shard(std::string_view text) {
    const std::string not_k_of_n = "is not K/N, part K of N parts";
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::unexpected(not_k_of_n);
    }
    constexpr std::uint64_t any = std::numeric_limits<std::uint64_t>::max();
    const auto index = ipu_settings::parse_decimal(text.substr(0, slash), any);
    const auto count = ipu_settings::parse_decimal(text.substr(slash + 1), any);
    if (!index || !count) {
        return std::unexpected(not_k_of_n);
    }
    // K counts from 1, so "0/3" and "4/3" are refused, as is any N above max_shards.
    if (*index < 1 || *index > *count || *count > max_shards) {
        return std::unexpected(
            "names no part (K/N needs 1 <= K <= N <= " + std::to_string(max_shards) + ")");
    }
    return Shard{static_cast<std::uint32_t>(*index), static_cast<std::uint32_t>(*count)};
}

std::vector<std::size_t> shard_part(std::size_t runs, Shard shard) {
    std::vector<std::size_t> part;
    // Shard K of N takes every Nth run starting at K-1: with 10 runs, shard 2/3 gets runs 1, 4 and
    // 7. When there are fewer runs than shards, some parts are empty.
    for (std::size_t run = shard.index - 1; run < runs; run += shard.count) {
        part.push_back(run);
    }
    return part;
}

}  // namespace ipu_fault_coverage
