# DecodeVexel on an A4 page at 300 dpi with one stamp of 1,500 payload bytes, beside zxing-cpp
# reading a QR code of the same bytes on the same page, and the decode's stages one by one;
# DecodeVexel on one thread and on the default count, idle and under a load it starts itself.
# zxing-cpp is found by its library and header here: its package configuration cannot be
# loaded twice in one folder, and another benchmark of this folder loads it.
find_library(VEXEL_ZXING_LIBRARY ZXing REQUIRED)
find_path(VEXEL_ZXING_INCLUDE_DIR ZXing/ReadBarcode.h REQUIRED)
find_program(QRENCODE_EXECUTABLE qrencode REQUIRED)
find_package(OpenMP REQUIRED COMPONENTS CXX)

vexel_add_bench(decode_page
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/decode_page_bench.cpp
  LIBS decoding platform_bitmap vexeldec stampgen_core shell_services ${VEXEL_ZXING_LIBRARY}
       OpenMP::OpenMP_CXX)
target_include_directories(bench_decode_page PRIVATE ${PROJECT_SOURCE_DIR}/decoder/tests)
target_include_directories(bench_decode_page SYSTEM PRIVATE ${VEXEL_ZXING_INCLUDE_DIR})
target_compile_definitions(bench_decode_page PRIVATE ZX_USE_UTF8
  VEXEL_QRENCODE="${QRENCODE_EXECUTABLE}")
