# Start-up: from process-level start to a login window that takes input, with
# the web host answering at once and not answering at all, beside a minimal
# Qt Widgets window.
if(LANXI_WITH_GUI)
  add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp)
  target_link_libraries(bench_startup PRIVATE lanxi_entry lanxi_simulator benchmark::benchmark)
endif()
