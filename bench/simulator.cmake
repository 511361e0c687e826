# Platform simulator: start-up and stop, and one API round trip.
pkg_check_modules(BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_executable(bench_simulator ${CMAKE_CURRENT_LIST_DIR}/bench_simulator.cpp)
target_link_libraries(bench_simulator PRIVATE lanxi_simulator PkgConfig::BENCH_HTTPLIB benchmark::benchmark)
