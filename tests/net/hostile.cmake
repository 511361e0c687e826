# Requests against misbehaving loopback servers, and the bounded jar.
pkg_check_modules(HTTPLIB_HOSTILE REQUIRED IMPORTED_TARGET cpp-httplib)
lanxi_test(hostile_input_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/hostile_input_test.cpp
           DEPS lanxi_net PkgConfig::HTTPLIB_HOSTILE OpenSSL::SSL OpenSSL::Crypto)
target_include_directories(hostile_input_tests PRIVATE ${PROJECT_SOURCE_DIR})
lanxi_test(cookie_store_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/cookie_store_test.cpp
           DEPS lanxi_net PkgConfig::HTTPLIB_HOSTILE OpenSSL::SSL OpenSSL::Crypto)
target_include_directories(cookie_store_tests PRIVATE ${PROJECT_SOURCE_DIR})
