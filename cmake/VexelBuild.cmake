# Compiler settings shared by every target, and the helpers that add tests.

add_compile_options(-Wall -Wextra -ffp-contract=off)
if(VEXEL_WERROR)
  add_compile_options(-Werror)
endif()

if(VEXEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzzing build: every object carries libFuzzer's coverage hooks; only the fuzz targets
# link the fuzzing engine itself (fuzz/CMakeLists.txt).
if(VEXEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VEXEL_FUZZ needs clang (libFuzzer); use the fuzz preset")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Shared libraries resolve every symbol when they are linked. Clang puts the sanitizer
# runtimes into the executable only, so a sanitized shared library of clang's leaves their
# symbols to the program that loads it.
if(VEXEL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(VEXEL_NO_UNDEFINED "")
else()
  set(VEXEL_NO_UNDEFINED -Wl,--no-undefined)
endif()

# vexel_add_program_module(NAME SOURCES ... LIBS ... [INCLUDES ...])
# A module the program loads with the first use of what it holds (lib<NAME>.so beside the
# executable), so that the program starts without the libraries it brings. Only what the
# module marks for export is visible; the static libraries linked into it export nothing.
function(vexel_add_program_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  if(M_INCLUDES)
    target_include_directories(${name} PRIVATE ${M_INCLUDES})
  endif()
  target_link_libraries(${name} PRIVATE ${M_LIBS})
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${VEXEL_PROGRAM_DIR} PREFIX "lib" CXX_VISIBILITY_PRESET hidden)
endfunction()

# vexel_link_front_or_library(TARGET FRONT LIBRARY)
# What the interface target TARGET links: FRONT in an executable whose VEXEL_LIBRARY_MODULES
# property is on (the program, and what is linked as it is), LIBRARY everywhere else (tests,
# fuzz targets, tools).
function(vexel_link_front_or_library target front library)
  target_link_libraries(${target} INTERFACE
    $<IF:$<BOOL:$<TARGET_PROPERTY:VEXEL_LIBRARY_MODULES>>,${front},${library}>)
endfunction()

# vexel_add_test(NAME SOURCES ... LIBS ... [LABELS ...] [FIXTURES ...])
# One GoogleTest executable, its cases registered with CTest one by one; FIXTURES names CTest
# fixtures every case requires.
function(vexel_add_test name)
  if(NOT VEXEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;FIXTURES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(props TIMEOUT 600)
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${props})
endfunction()

# A compiler cache where one is installed: several build trees of one machine share its objects.
find_program(VEXEL_CCACHE ccache)
if(VEXEL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${VEXEL_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VEXEL_CCACHE})
endif()

# The program folder in the build tree: the executable and the sibling programs it starts.
set(VEXEL_PROGRAM_DIR ${CMAKE_BINARY_DIR}/app/shell/ui)
