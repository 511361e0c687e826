# Hostile input: regular expressions and the SMS code reader over crafted subjects, cookie store and jar.
add_executable(bench_hostile ${CMAKE_CURRENT_LIST_DIR}/bench_hostile.cpp)
target_link_libraries(bench_hostile PRIVATE lanxi_net lanxi_protocol PkgConfig::PCRE2 benchmark::benchmark)
