if(LANXI_WITH_GUI)
  # Page 7 "修改资料", ProfileWindow and the documentation link end to end
  # against the platform simulator.
  lanxi_test(account_settings_tests QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/account_settings_test.cpp
             DEPS lanxi_business lanxi_entry lanxi_simulator Qt6::Test)
endif()
