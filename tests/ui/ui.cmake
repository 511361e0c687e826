if(LANXI_WITH_GUI)
  # Qt6::GuiPrivate gives the window-system input queue, so the tests can feed
  # input the way the platform does.
  lanxi_test(ui_tests QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolkit_test.cpp
             DEPS lanxi_ui Qt6::Test Qt6::GuiPrivate)
endif()
