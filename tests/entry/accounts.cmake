if(LANXI_WITH_GUI)
  pkg_check_modules(HTTPLIB_ACCOUNTS REQUIRED IMPORTED_TARGET cpp-httplib)
  set(_d ${CMAKE_CURRENT_LIST_DIR})
  lanxi_test(register_window_tests SOURCES ${_d}/register_window_test.cpp
             DEPS lanxi_entry lanxi_simulator Qt6::Test QT)
  lanxi_test(recover_window_tests SOURCES ${_d}/recover_window_test.cpp
             DEPS lanxi_entry lanxi_simulator Qt6::Test PkgConfig::HTTPLIB_ACCOUNTS QT)
  target_include_directories(register_window_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_include_directories(recover_window_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
