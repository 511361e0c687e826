pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
set(_d ${CMAKE_CURRENT_LIST_DIR})
lanxi_test(qr_tests SOURCES ${_d}/qr_encoder_test.cpp ${_d}/qr_image_test.cpp ${_d}/qr_test_support.cpp
           DEPS lanxi_qr PkgConfig::ZBAR)
