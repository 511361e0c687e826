if(LANXI_WITH_GUI)
  lanxi_test(hall_frame_tests QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/hall_frame_test.cpp
             DEPS lanxi_hall Qt6::Test)
endif()
