if(LANXI_WITH_GUI)
  # The refusal rules of the account operations and the amount reading (they
  # live in the business layer, which exists only with the windows).
  lanxi_test(settings_rules_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_rules_test.cpp DEPS lanxi_business)
endif()
