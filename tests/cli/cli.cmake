# lanxi-cli run as a process against the simulator of the test process.
set(_d ${CMAKE_CURRENT_LIST_DIR})
lanxi_test(cli_tests SOURCES ${_d}/cli_test.cpp DEPS lanxi_simulator)
target_compile_definitions(cli_tests PRIVATE LANXI_CLI_PATH="$<TARGET_FILE:lanxi-cli>")
add_dependencies(cli_tests lanxi-cli)
