# A stamp whose header declares the largest grid (4095 x 4095 modules) beside the honest stamp
# of the same kind, on both decoding roads: the crafted one is refused at the header.
vexel_add_bench(declared_grid
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/declared_grid_bench.cpp
  LIBS decoding platform_bitmap vexeldec stampgen_core shell_services)
