# The simulated C600 device: tile SRAM, host link, exchange and the superstep engine.

add_library(ipu_sim
  src/sim/block_arena.cpp
  src/sim/codelet_view.cpp
  src/sim/compute_phase.cpp
  src/sim/cycle_ledger.cpp
  src/sim/device.cpp
  src/sim/early_program_end.cpp
  src/sim/early_program_start.cpp
  src/sim/exchange_fabric.cpp
  src/sim/exchange_fault.cpp
  src/sim/exchange_phase.cpp
  src/sim/fault.cpp
  src/sim/fault_injector.cpp
  src/sim/fault_wrappers.cpp
  src/sim/faulty_copies.cpp
  src/sim/faulty_d2h_payload.cpp
  src/sim/faulty_h2d_payload.cpp
  src/sim/faulty_host_buffer.cpp
  src/sim/faulty_profile.cpp
  src/sim/faulty_results.cpp
  src/sim/faulty_route.cpp
  src/sim/faulty_sender.cpp
  src/sim/faulty_sram.cpp
  src/sim/host_link.cpp
  src/sim/host_link_fault.cpp
  src/sim/host_route.cpp
  src/sim/moved_slots.cpp
  src/sim/packet_queue.cpp
  src/sim/program_check.cpp
  src/sim/program_runner.cpp
  src/sim/skipped_sync.cpp
  src/sim/superstep_cycles.cpp
  src/sim/tile_exchange.cpp
  src/sim/tile_memory.cpp
)
target_include_directories(ipu_sim PUBLIC include/sim)
target_link_libraries(ipu_sim PUBLIC ipu_card ipu_exchange ipu_random PRIVATE ipu_text ipu_try)
quillmesh_warnings(ipu_sim)

# The driver of this machine's card, which is the simulated one: ipu_card's
# open_card(), configured from the environment. Runners link it into their
# executables; their libraries see the card interface only. An object library, so
# that open_card() is there for the runner libraries that call it, whatever the
# order of the link.
add_library(ipu_sim_driver OBJECT src/sim_driver/driver_settings.cpp src/sim_driver/open_card.cpp)
target_include_directories(ipu_sim_driver PUBLIC include/sim_driver)
target_link_libraries(ipu_sim_driver
  PUBLIC ipu_card ipu_settings ipu_sim
  PRIVATE ipu_runner_contract ipu_try)
quillmesh_warnings(ipu_sim_driver)

# A suite-only build stops here; the rest is the device's and the driver's tests,
# and the device's benchmark.
if(QUILLMESH_SUITE_ONLY)
  return()
endif()

quillmesh_test(ipu_sim_tests
  SOURCES
    tests/sim/address_wrap_test.cpp
    tests/sim/device_host_test.cpp
    tests/sim/device_program_test.cpp
    tests/sim/exchange_fault_test.cpp
    tests/sim/fault_injection_test.cpp
    tests/sim/fault_space_test.cpp
    tests/sim/faulty_sram_test.cpp
    tests/sim/host_route_test.cpp
    tests/sim/tile_exchange_test.cpp
    tests/sim/tile_memory_test.cpp
    tests/sim/timed_exchange_test.cpp
  LIBRARIES ipu_sim test_support
)
# The tests speak the card's vocabulary as the simulator does.
target_include_directories(ipu_sim_tests PRIVATE src/sim)

# Device data movement against memcpy of the same bytes (build Release).
add_executable(ipu_sim_bench bench/sim/ipu_sim_bench.cpp)
target_link_libraries(ipu_sim_bench PRIVATE ipu_sim bench_support)
quillmesh_warnings(ipu_sim_bench)

quillmesh_test(ipu_sim_driver_tests
  SOURCES tests/sim_driver/driver_settings_test.cpp
  LIBRARIES ipu_sim_driver test_support
)
