if(LANXI_WITH_GUI)
  # Code-arrival notice, title count, auto-copy, auto-release and the
  # settings dialog: the real hall on the offscreen platform and the simulator.
  lanxi_test(code_notices_tests QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/code_notices_test.cpp
             DEPS lanxi_hall lanxi_entry lanxi_simulator Qt6::Test Qt6::DBus)
endif()
