if(LANXI_WITH_GUI)
  pkg_check_modules(HTTPLIB_RECORDS REQUIRED IMPORTED_TARGET cpp-httplib)
  # Readers of the records and balance replies, the page arithmetic and the
  # balance poller's pauses.
  lanxi_test(record_replies_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/record_replies_test.cpp
             DEPS lanxi_business)
  # Pages 4 and 6 and the balance end to end against the platform simulator.
  lanxi_test(records_tests QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/records_test.cpp
             DEPS lanxi_business lanxi_hall lanxi_entry lanxi_simulator Qt6::Test
             PkgConfig::HTTPLIB_RECORDS OpenSSL::SSL OpenSSL::Crypto)
endif()
