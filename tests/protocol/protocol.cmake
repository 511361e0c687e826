set(_d ${CMAKE_CURRENT_LIST_DIR})
lanxi_test(protocol_tests SOURCES ${_d}/url_test.cpp DEPS lanxi_protocol)
lanxi_test(protocol_server_tests SOURCES ${_d}/request_log_test.cpp DEPS lanxi_protocol lanxi_simulator)
