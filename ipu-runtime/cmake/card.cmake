# The card interface: everything a program on the host knows of a C600 card, as
# its driver offers it. Runners drive the card through this alone; the simulated
# card implements it.

add_library(ipu_card
  src/card/card.cpp
  src/card/card_error.cpp
  src/card/cost_table.cpp
  src/card/host_route.cpp
)
target_include_directories(ipu_card PUBLIC include/card)
target_link_libraries(ipu_card PUBLIC ipu_exchange ipu_settings PRIVATE ipu_try)
quillmesh_warnings(ipu_card)

# A suite-only build stops here; the rest is the interface's tests.
if(QUILLMESH_SUITE_ONLY)
  return()
endif()

quillmesh_test(ipu_card_tests
  SOURCES tests/card/card_error_test.cpp tests/card/host_route_test.cpp
  LIBRARIES ipu_card
)
