vexel_add_bench(image_primitives
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_primitives.cpp
  LIBS vexeldec_internal)
