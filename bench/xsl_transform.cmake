vexel_add_bench(xsl_transform SOURCES ${CMAKE_CURRENT_LIST_DIR}/xsl_transform_bench.cpp
                LIBS payload platform_system)
target_include_directories(bench_xsl_transform PRIVATE ${PROJECT_SOURCE_DIR}/platform/system/testing)
