# ZJ_FindTag on an A4 page at 300 dpi, beside zxing-cpp reading a QR code on the same page.
find_package(ZXing REQUIRED)
find_program(QRENCODE_EXECUTABLE qrencode REQUIRED)

vexel_add_bench(tag_location
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tag_location_bench.cpp
  LIBS vexeldec_internal ZXing::ZXing)
target_include_directories(bench_tag_location PRIVATE ${PROJECT_SOURCE_DIR}/decoder/tests)
add_dependencies(bench_tag_location stampgen)
target_compile_definitions(bench_tag_location PRIVATE ZX_USE_UTF8
  VEXEL_STAMPGEN="$<TARGET_FILE:stampgen>" VEXEL_QRENCODE="${QRENCODE_EXECUTABLE}")
