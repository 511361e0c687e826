# SMS detail records: one page of 10,000 records from the button to the
# painted list, with the loading animation's pauses left out.
if(LANXI_WITH_GUI)
  add_executable(bench_records ${CMAKE_CURRENT_LIST_DIR}/bench_records.cpp)
  target_link_libraries(bench_records PRIVATE lanxi_business lanxi_hall lanxi_entry lanxi_simulator
                        benchmark::benchmark)
endif()
