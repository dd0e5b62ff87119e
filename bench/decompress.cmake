find_package(LibLZMA REQUIRED)
find_package(ZLIB REQUIRED)
vexel_add_bench(decompress SOURCES ${CMAKE_CURRENT_LIST_DIR}/decompress_bench.cpp
                LIBS vexeldec LibLZMA::LibLZMA ZLIB::ZLIB)
target_include_directories(bench_decompress PRIVATE ${PROJECT_SOURCE_DIR}/decoder/tests)
