# Start of the program to its first painted window, beside a minimal Qt Widgets program with
# one window, both on the offscreen platform and started the same way.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_executable(startup_window_child ${CMAKE_CURRENT_LIST_DIR}/startup_window_child.cpp)
target_link_libraries(startup_window_child PRIVATE shell_ui)
add_executable(minimal_window_peer ${CMAKE_CURRENT_LIST_DIR}/minimal_window_peer.cpp)
target_link_libraries(minimal_window_peer PRIVATE Qt6::Widgets)
add_executable(minimal_text_window_peer ${CMAKE_CURRENT_LIST_DIR}/minimal_text_window_peer.cpp)
target_link_libraries(minimal_text_window_peer PRIVATE Qt6::Widgets)
set_target_properties(startup_window_child minimal_window_peer minimal_text_window_peer PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/startup)
vexel_add_bench(startup_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_window_bench.cpp)
add_dependencies(bench_startup_window startup_window_child minimal_window_peer minimal_text_window_peer)
target_compile_definitions(bench_startup_window PRIVATE
  STARTUP_CHILD="$<TARGET_FILE:startup_window_child>"
  MINIMAL_PEER="$<TARGET_FILE:minimal_window_peer>"
  MINIMAL_TEXT_PEER="$<TARGET_FILE:minimal_text_window_peer>")
