#pragma once

// The suite's own settings: the environment variables that whoever starts the
// suite (a user, CTest, the fault-coverage tool) may set. The suite alone reads
// them, and no runner does; each carries the word TEST after IPU_.
namespace ipu_runner_contract {

// The bound on each runner's running time, in seconds.
inline constexpr const char* test_runner_timeout_seconds = "IPU_TEST_RUNNER_TIMEOUT_SECONDS";

// Forwarded unchanged to every host and GEMM run as host_write_jitter_max_us and
// host_write_jitter_seed (names.hpp).
inline constexpr const char* test_host_write_jitter_max_us = "IPU_TEST_HOST_WRITE_JITTER_MAX_US";
inline constexpr const char* test_host_write_jitter_seed = "IPU_TEST_HOST_WRITE_JITTER_SEED";

}  // namespace ipu_runner_contract
