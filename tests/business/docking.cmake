if(LANXI_WITH_GUI)
  # Reading docking replies (pure functions).
  lanxi_test(docking_rows_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/docking_rows_test.cpp DEPS lanxi_business)
endif()
if(LANXI_WITH_GUI)
  # Both docking pages end to end against the platform simulator.
  lanxi_test(docking_tests QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/docking_test.cpp
             DEPS lanxi_business lanxi_entry lanxi_simulator Qt6::Test)
endif()
