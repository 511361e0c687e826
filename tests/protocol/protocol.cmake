set(_d ${CMAKE_CURRENT_LIST_DIR})
lanxi_test(protocol_tests SOURCES ${_d}/url_test.cpp DEPS lanxi_protocol)
lanxi_test(protocol_server_tests SOURCES ${_d}/request_log_test.cpp DEPS lanxi_protocol lanxi_simulator)
# Failures, replies and the diagnostic log, against the simulator and a scripted loopback server.
pkg_check_modules(PROTOCOL_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
lanxi_test(protocol_reply_tests SOURCES ${_d}/reply_test.cpp
           DEPS lanxi_protocol lanxi_simulator PkgConfig::PROTOCOL_HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
target_include_directories(protocol_reply_tests PRIVATE ${PROJECT_SOURCE_DIR})
# The verification code of an SMS: the corpus, hostile texts and the simulator's SMS plan.
lanxi_test(protocol_sms_code_tests SOURCES ${_d}/sms_code_test.cpp DEPS lanxi_protocol lanxi_simulator)
