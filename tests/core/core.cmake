set(_d ${CMAKE_CURRENT_LIST_DIR})
lanxi_test(config_tests SOURCES ${_d}/config_test.cpp DEPS lanxi_core)
lanxi_test(core_tests SOURCES ${_d}/text_test.cpp ${_d}/gbk_test.cpp ${_d}/cancel_test.cpp ${_d}/login_state_test.cpp
           DEPS lanxi_core)
