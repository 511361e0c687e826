# The platform simulator, exercised over loopback sockets.
pkg_check_modules(SIM_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
lanxi_test(simulator_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/simulator_test.cpp
           DEPS lanxi_simulator lanxi_net PkgConfig::SIM_HTTPLIB CURL::libcurl)
