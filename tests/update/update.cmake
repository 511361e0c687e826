# Self-update: the steps without windows (also under the sanitizers) and the
# update window with its flow against the simulator's web host.
set(_d ${CMAKE_CURRENT_LIST_DIR})
lanxi_test(update_steps_tests SOURCES ${_d}/update_steps_test.cpp
           DEPS lanxi_update_steps lanxi_protocol lanxi_simulator PkgConfig::MINIZIP ZLIB::ZLIB)
target_include_directories(update_steps_tests PRIVATE ${_d})
target_compile_definitions(update_steps_tests PRIVATE LANXI_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
if(LANXI_WITH_GUI)
  lanxi_test(update_window_tests SOURCES ${_d}/update_window_test.cpp
             DEPS lanxi_update lanxi_entry lanxi_simulator Qt6::Test Qt6::GuiPrivate PkgConfig::MINIZIP ZLIB::ZLIB QT)
  target_include_directories(update_window_tests PRIVATE ${_d})
endif()
if(LANXI_WITH_GUI)
  lanxi_test(update_demo_tests SOURCES ${_d}/update_demo_test.cpp DEPS Qt6::Core)
  target_compile_definitions(update_demo_tests PRIVATE LANXI_CLIENT_PATH="$<TARGET_FILE:lanxi-client>")
  add_dependencies(update_demo_tests lanxi-client)
endif()
