if(LANXI_WITH_GUI)
  # Page 1 of the hall (project list, search, favourites) and the project
  # application window, end to end against the platform simulator.
  lanxi_test(projects_tests QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/projects_test.cpp
             DEPS lanxi_hall lanxi_entry lanxi_simulator Qt6::Test)
endif()
