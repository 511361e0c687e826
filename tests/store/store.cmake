set(_d ${CMAKE_CURRENT_LIST_DIR})
lanxi_test(settings_db_tests SOURCES ${_d}/settings_db_test.cpp DEPS lanxi_store)
