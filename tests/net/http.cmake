# The HTTP tests run against real servers on loopback (cpp-httplib).
pkg_check_modules(HTTPLIB_TEST REQUIRED IMPORTED_TARGET cpp-httplib)
set(_d ${CMAKE_CURRENT_LIST_DIR})
foreach(_t web_request fetch_page)
  lanxi_test(${_t}_tests SOURCES ${_d}/${_t}_test.cpp
             DEPS lanxi_net PkgConfig::HTTPLIB_TEST OpenSSL::SSL OpenSSL::Crypto)
  target_include_directories(${_t}_tests PRIVATE ${PROJECT_SOURCE_DIR})
endforeach()
