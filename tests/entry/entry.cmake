if(LANXI_WITH_GUI)
  set(_d ${CMAKE_CURRENT_LIST_DIR})
  lanxi_test(login_window_tests SOURCES ${_d}/login_window_test.cpp
             DEPS lanxi_entry lanxi_simulator Qt6::Test Qt6::GuiPrivate QT)
endif()
