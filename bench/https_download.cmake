vexel_add_bench(https_download SOURCES ${CMAKE_CURRENT_LIST_DIR}/https_download_bench.cpp
                LIBS platform_https platform_https_testing platform_system_testing)
