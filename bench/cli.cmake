# lanxi-cli: delay from an SMS landing on the platform to its code printed
# by `lanxi-cli wait`, the real executable run as a process.
add_executable(bench_cli_latency ${CMAKE_CURRENT_LIST_DIR}/bench_cli_latency.cpp)
target_link_libraries(bench_cli_latency PRIVATE lanxi_simulator lanxi_core benchmark::benchmark)
target_compile_definitions(bench_cli_latency PRIVATE LANXI_CLI_PATH="$<TARGET_FILE:lanxi-cli>")
add_dependencies(bench_cli_latency lanxi-cli)
