# ipu-host-e2e: host-to-device and device-to-host transfer patterns.
add_runner(ipu-host-e2e
  FOLDER host
  SOURCES
    host_program.cpp
    host_reference.cpp
    host_run.cpp
    host_scenario.cpp
    host_settings.cpp
    transfer_shapes.cpp
  LINKS PUBLIC ipu_runner ipu_exchange PRIVATE ipu_text
  TESTS
    host_run_test.cpp
    host_scenario_test.cpp
    host_settings_test.cpp
  TEST_LINKS ipu_text
)

# A suite-only build stops here; the rest runs the runner end to end.
if(QUILLMESH_SUITE_ONLY)
  return()
endif()

# A broken device fails the host runner with status 1; a bad setting stops it with 2.
runner_e2e_test(runner.host.fault.route-lane-stuck ipu-host-e2e 1 IPU_SIM_FAULT=route-lane-stuck)
runner_e2e_test(runner.host.fault.h2d-packet-drop ipu-host-e2e 1 IPU_SIM_FAULT=h2d-packet-drop
  IPU_HOST_TEST_BYTES=65536)
runner_e2e_test(runner.host.bad-setting ipu-host-e2e 2 IPU_HOST_TEST_BYTES=0x10)
runner_e2e_test(runner.host.bad-fault-name ipu-host-e2e 2 IPU_SIM_FAULT=route-stuck)
# The device's settings are read with the same grammar as the runner's own.
runner_e2e_test(runner.host.bad-jitter ipu-host-e2e 2 IPU_HOST_WRITE_JITTER_MAX_US=007
  STDERR "ipu-host-e2e: IPU_HOST_WRITE_JITTER_MAX_US=\"007\": written with a leading zero")
runner_e2e_test(runner.host.bad-bytes ipu-host-e2e 2 IPU_HOST_TEST_BYTES=007
  STDERR "ipu-host-e2e: IPU_HOST_TEST_BYTES=\"007\": written with a leading zero")
