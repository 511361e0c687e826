# Numbers and SMS: delay from an SMS landing on the platform to its code in
# the numbers list, and the GUI thread's event-loop latency meanwhile.
if(LANXI_WITH_GUI)
  add_executable(bench_sms_latency ${CMAKE_CURRENT_LIST_DIR}/bench_sms_latency.cpp)
  target_link_libraries(bench_sms_latency PRIVATE lanxi_hall lanxi_simulator benchmark::benchmark)
endif()
