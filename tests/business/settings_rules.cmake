# The refusal rules of the account operations and the amount reading.
lanxi_test(settings_rules_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_rules_test.cpp DEPS lanxi_business)
