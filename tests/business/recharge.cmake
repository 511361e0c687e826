if(LANXI_WITH_GUI)
  # Recharge and payment end to end against the platform simulator; zbar reads
  # back the QR code the page shows.
  if(NOT TARGET PkgConfig::ZBAR)
    pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
  endif()
  lanxi_test(recharge_tests QT
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/recharge_test.cpp ${PROJECT_SOURCE_DIR}/tests/qr/qr_test_support.cpp
             DEPS lanxi_business lanxi_simulator PkgConfig::ZBAR Qt6::Test)
  target_include_directories(recharge_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
