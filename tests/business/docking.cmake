if(LANXI_WITH_GUI)
  # Reading docking replies (pure functions).
  lanxi_test(docking_rows_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/docking_rows_test.cpp DEPS lanxi_business)
endif()
