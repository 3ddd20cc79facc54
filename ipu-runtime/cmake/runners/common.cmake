# What every runner shares: the library ipu_runner (first-mismatch reports, the
# checked run of a piece of work on the card, and the main() wrapper) and the two
# functions that build a runner and its end-to-end tests. Runner libraries see
# the card interface (ipu_card) only, never the simulator behind it: only their
# executables link the card's driver, and only their tests the simulator itself.
# Each runner has a file of its own in this folder, named like its folder in
# src/runners/.

# add_runner(EXECUTABLE FOLDER folder SOURCES... LINKS... TESTS... [TEST_LINKS...])
# builds one runner from src/runners/FOLDER. Its code but main.cpp is the static
# library ipu_FOLDER_runner, linked with LINKS (the keywords of
# target_link_libraries), so that the unit tests ipu_FOLDER_runner_tests, built
# from TESTS in tests/runners/FOLDER, link the code the executable runs, with the
# simulator to make cards of their own. EXECUTABLE is main.cpp with that library
# and the card's driver; the global property QUILLMESH_RUNNERS lists every runner
# so built. SOURCES and TESTS are file names within those folders. A suite-only
# build leaves the tests out.
function(add_runner executable)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;LINKS;TESTS;TEST_LINKS" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND src/runners/${ARG_FOLDER}/)
  list(TRANSFORM ARG_TESTS PREPEND tests/runners/${ARG_FOLDER}/)
  set(ARG_LIBRARY ipu_${ARG_FOLDER}_runner)

  add_library(${ARG_LIBRARY} STATIC ${ARG_SOURCES})
  target_include_directories(${ARG_LIBRARY} PUBLIC src/runners/${ARG_FOLDER})
  target_link_libraries(${ARG_LIBRARY} ${ARG_LINKS})
  quillmesh_warnings(${ARG_LIBRARY})

  add_executable(${executable} src/runners/${ARG_FOLDER}/main.cpp)
  set_property(GLOBAL APPEND PROPERTY QUILLMESH_RUNNERS ${executable})
  target_link_libraries(${executable} PRIVATE ${ARG_LIBRARY} ipu_sim_driver)
  quillmesh_warnings(${executable})

  if(QUILLMESH_SUITE_ONLY)
    return()
  endif()
  quillmesh_test(${ARG_LIBRARY}_tests SOURCES ${ARG_TESTS}
    LIBRARIES ${ARG_LIBRARY} ipu_sim ipu_sim_driver test_support ${ARG_TEST_LINKS})
endfunction()

# runner_e2e_test(NAME RUNNER EXIT_STATUS [VAR=value ...] [STDERR LINE]) runs RUNNER
# as the suite starts it, with every IPU_ variable of the outer environment
# cleared and then the given variables set, and passes when it exits with
# EXIT_STATUS and, with STDERR, has written exactly the one line LINE to standard
# error (run_runner_test.sh).
set(RUN_RUNNER_TEST "${CMAKE_CURRENT_LIST_DIR}/run_runner_test.sh")
function(runner_e2e_test name runner status)
  cmake_parse_arguments(PARSE_ARGV 3 ARG "" "STDERR" "")
  if(DEFINED ARG_STDERR)
    # Quoted, so that a ';' in the line stays part of it.
    add_test(NAME ${name}
      COMMAND "${RUN_RUNNER_TEST}" $<TARGET_FILE:${runner}> ${status} --stderr "${ARG_STDERR}"
              ${ARG_UNPARSED_ARGUMENTS})
  else()
    add_test(NAME ${name}
      COMMAND "${RUN_RUNNER_TEST}" $<TARGET_FILE:${runner}> ${status} ${ARG_UNPARSED_ARGUMENTS})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS runner TIMEOUT 60)
endfunction()

add_library(ipu_runner
  src/runners/common/address_aliases.cpp
  src/runners/common/background.cpp
  src/runners/common/byte_ranges.cpp
  src/runners/common/checked_run.cpp
  src/runners/common/cycle_accounts.cpp
  src/runners/common/data_trace.cpp
  src/runners/common/first_difference.cpp
  src/runners/common/mismatch.cpp
  src/runners/common/mismatch_clues.cpp
  src/runners/common/on_card.cpp
  src/runners/common/pattern.cpp
  src/runners/common/pattern_codelet.cpp
  src/runners/common/program_timeline.cpp
  src/runners/common/run_layout.cpp
  src/runners/common/runner_main.cpp
  src/runners/common/sram_march.cpp
  src/runners/common/tile_image.cpp
  src/runners/common/tile_io.cpp
  src/runners/common/tile_place.cpp
  src/runners/common/tile_reports.cpp
)
target_include_directories(ipu_runner PUBLIC include/runners/common)
target_link_libraries(ipu_runner PUBLIC ipu_card ipu_exchange ipu_runner_contract ipu_settings ipu_try
  PRIVATE ipu_text)
quillmesh_warnings(ipu_runner)

# A suite-only build stops here; the rest is the library's tests.
if(QUILLMESH_SUITE_ONLY)
  return()
endif()

quillmesh_test(ipu_runner_tests
  SOURCES
    tests/runners/common/address_aliases_test.cpp
    tests/runners/common/byte_ranges_test.cpp
    tests/runners/common/cycle_accounts_test.cpp
    tests/runners/common/data_trace_test.cpp
    tests/runners/common/mismatch_clues_test.cpp
    tests/runners/common/mismatch_test.cpp
    tests/runners/common/pattern_test.cpp
    tests/runners/common/program_timeline_test.cpp
    tests/runners/common/physical_tile_test.cpp
    tests/runners/common/checked_run_test.cpp
    tests/runners/common/runner_main_test.cpp
    tests/runners/common/sram_march_test.cpp
  LIBRARIES ipu_runner ipu_sim ipu_sim_driver test_support
)
