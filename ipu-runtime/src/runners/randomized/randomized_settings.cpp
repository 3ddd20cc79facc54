/*
 * Reads the random seed from its setting as a decimal number up to the full unsigned 64-bit range,
 * and takes the default seed when the variable is unset.
 */
#include "randomized_settings.hpp"

#include <limits>

#include "ipu_runner_contract/names.hpp"
#include "ipu_try/try.hpp"

namespace ipu_randomized_runner {

namespace contract = ipu_runner_contract;

ipu_settings::Setting<std::uint64_t> read_random_seed() {
    const auto seed = ipu_settings::decimal_setting(contract::random_seed,
                                                    std::numeric_limits<std::uint64_t>::max());
    IPU_TRY(seed);
    return seed->value_or(default_seed);
}

}  // namespace ipu_randomized_runner
