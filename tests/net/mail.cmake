# The mail sender against the simulator's SMTP sink on loopback.
lanxi_test(mail_sender_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/mail_sender_test.cpp DEPS lanxi_net lanxi_simulator)
