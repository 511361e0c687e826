# Docking pages: reading a public-list reply of 5,000 records, filling the
# list with its rows, and a whole LoadPublicDockings against the simulator.
if(LANXI_WITH_GUI)
  add_executable(bench_docking ${CMAKE_CURRENT_LIST_DIR}/bench_docking.cpp)
  target_link_libraries(bench_docking PRIVATE lanxi_business lanxi_entry lanxi_simulator benchmark::benchmark)
  # The demo user's login: #include "support/...".
  target_include_directories(bench_docking PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
