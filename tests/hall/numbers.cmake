if(LANXI_WITH_GUI)
  # Numbers and SMS end to end against the platform simulator.
  lanxi_test(numbers_tests QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/numbers_test.cpp
             DEPS lanxi_hall lanxi_entry lanxi_simulator Qt6::Test)
  # Held numbers kept in the settings store across halls, against the simulator.
  lanxi_test(kept_numbers_tests QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/kept_numbers_test.cpp
             DEPS lanxi_business lanxi_hall lanxi_entry lanxi_simulator Qt6::Test)
endif()
