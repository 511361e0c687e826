# QR entry against libqrencode: encode, scale and draw the same 300 × 300 BMP.
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
add_executable(bench_qr ${CMAKE_CURRENT_LIST_DIR}/bench_qr.cpp)
target_link_libraries(bench_qr PRIVATE lanxi_qr PkgConfig::QRENCODE benchmark::benchmark)
