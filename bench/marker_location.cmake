vexel_add_bench(marker_location
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/marker_location_bench.cpp
  LIBS vexeldec_internal)
# The stamp is drawn by the test kit's renderer when the benchmark starts.
if(TARGET stampgen)
  add_dependencies(bench_marker_location stampgen)
  target_compile_definitions(bench_marker_location PRIVATE VEXEL_STAMPGEN="$<TARGET_FILE:stampgen>")
endif()
