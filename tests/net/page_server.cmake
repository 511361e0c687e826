# The loopback page server, against real sockets.
lanxi_test(page_server_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_server_test.cpp DEPS lanxi_net)
