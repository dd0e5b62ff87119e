find_library(FEC_LIBRARY fec REQUIRED)
vexel_add_bench(reed_solomon SOURCES ${CMAKE_CURRENT_LIST_DIR}/reed_solomon_bench.cpp
                LIBS vexeldec ${FEC_LIBRARY})
target_include_directories(bench_reed_solomon PRIVATE ${PROJECT_SOURCE_DIR}/decoder/tests)
