#pragma once

#include <cstddef>

#include "ipu_package/profile_report.hpp"

namespace ipu_package::fixtures {

// The memory that `report` owns: its objects and every heap block behind them,
// without the allocator's own overhead per block.
std::size_t report_bytes(const ProfileReport& report);

}  // namespace ipu_package::fixtures
