# HTTP layer: one complete request sequence of the client against a loopback
# server, beside the same GET made with bare libcurl and with the curl tool.
if(NOT TARGET PkgConfig::BENCH_HTTPLIB)
  pkg_check_modules(BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
add_executable(bench_http ${CMAKE_CURRENT_LIST_DIR}/bench_http.cpp)
target_link_libraries(bench_http PRIVATE lanxi_net PkgConfig::BENCH_HTTPLIB benchmark::benchmark)
