set(_d ${CMAKE_CURRENT_LIST_DIR})
lanxi_test(config_tests SOURCES ${_d}/config_test.cpp DEPS lanxi_core)
