/*
 * Turns three environment variables into one GemmSettings. The dimension becomes a plan through
 * plan_gemm, the optional check block is parsed and bounded by that plan's grid, and the optional
 * profile path is refused only when it is empty. The plan is read first because the block check
 * needs its grid. Each step returns its first error through IPU_TRY, so a later variable is not
 * looked at once an earlier one fails.
 */
#include "gemm_settings.hpp"

#include <limits>

#include "ipu_runner_contract/names.hpp"
#include "ipu_settings/parsers.hpp"
#include "ipu_try/try.hpp"

namespace ipu_gemm {
namespace {

using ipu_settings::Setting;

namespace contract = ipu_runner_contract;

// The largest product the runner takes: its host matrices, references and the
// device's touched SRAM then stay within a 256 MiB budget (about 235 MiB at 1024).
constexpr std::uint64_t largest_dimension = 1024;

// decimal_setting refuses values above largest_dimension, and an absent variable gives
// default_dimension. The value is at most 1024, so the cast to uint32 keeps it whole. A dimension
// that plan_gemm refuses becomes a conflict on IPU_GEMM_DIMENSION that carries plan_gemm's own
// reason.
Setting<GemmPlan> plan_setting() {
    const auto dimension =
        ipu_settings::decimal_setting(contract::gemm_dimension, largest_dimension);
    IPU_TRY(dimension);
    auto plan = plan_gemm(static_cast<std::uint32_t>(dimension->value_or(default_dimension)));
    if (!plan) {
        return std::unexpected(
            ipu_settings::setting_conflict(contract::gemm_dimension, plan.error()));
    }
    return *plan;
}

// An absent variable means no check and is not an error. Both coordinates must be below plan.grid:
// with a grid of 4, "3,3" passes and "4,0" is refused with a message naming the grid and the
// dimension.
Setting<std::optional<BlockCoordinate>> block_setting(const GemmPlan& plan) {
    const std::optional<std::string> text =
        ipu_settings::read_variable(contract::gemm_sram_check_block);
    if (!text) {
        return std::nullopt;
    }
    const auto block = parse_block_coordinate(*text);
    if (!block) {
        return std::unexpected(
            ipu_settings::SettingError{contract::gemm_sram_check_block, *text, block.error()});
    }
    if (block->row >= plan.grid || block->column >= plan.grid) {
        const std::string grid = std::to_string(plan.grid);
        const std::string n = std::to_string(plan.dimension);
        return std::unexpected(ipu_settings::SettingError{
            contract::gemm_sram_check_block, *text,
            "outside the " + grid + " x " + grid + " blocks of a " + n + " x " + n + " product"});
    }
    return std::optional{*block};
}

Setting<std::optional<std::string>> profile_setting() {
    std::optional<std::string> path = ipu_settings::read_variable(contract::profile_output);
    // A variable that is set but empty is refused here rather than treated as absent.
    if (path && path->empty()) {
        return std::unexpected(
            ipu_settings::SettingError{contract::profile_output, "", "an empty path"});
    }
    return path;
}

}  // namespace

std::expected<BlockCoordinate, std::string> parse_block_coordinate(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::unexpected("not a block \"row,column\"");
    }
    // Bounding each part by the uint32 maximum lets the casts below keep the parsed value exactly.
    constexpr std::uint64_t max = std::numeric_limits<std::uint32_t>::max();
    const auto row = ipu_settings::parse_decimal(text.substr(0, comma), max);
    const auto column = ipu_settings::parse_decimal(text.substr(comma + 1), max);
    if (!row || !column) {
        // If the row fails, its error is reported even when the column fails too; otherwise the
        // column's error is reported.
        return std::unexpected("not a block \"row,column\": " + (row ? column : row).error());
    }
    return BlockCoordinate{static_cast<std::uint32_t>(*row), static_cast<std::uint32_t>(*column)};
}

Setting<GemmSettings> gemm_settings_from_environment() {
    const auto plan = plan_setting();
    IPU_TRY(plan);
    // The block is checked against the plan, so this must come after plan_setting.
    auto block = block_setting(*plan);
    IPU_TRY(block);
    auto profile = profile_setting();
    IPU_TRY(profile);
    return GemmSettings{*plan, *block, std::move(*profile)};
}

}  // namespace ipu_gemm
