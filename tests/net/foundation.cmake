set(_d ${CMAKE_CURRENT_LIST_DIR})
lanxi_test(encodings_tests SOURCES ${_d}/encodings_test.cpp DEPS lanxi_net)
lanxi_test(regex_tests SOURCES ${_d}/regex_test.cpp DEPS lanxi_net)
lanxi_test(captcha_cipher_tests SOURCES ${_d}/captcha_cipher_test.cpp DEPS lanxi_net)
