# Fails unless the shared library's dynamic symbol table defines exactly the functions that
# the public header declares with VEXELDEC_API.
# Usage: cmake -DNM=<nm> -DLIBRARY=<libvexeldec.so> -DHEADER=<vexeldec.h> -P check_exports.cmake

file(READ ${HEADER} header)
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" header "${header}")
string(REGEX REPLACE "#[^\n]*" "" header "${header}")
string(REGEX MATCHALL "VEXELDEC_API[^;(]*[ *]([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(" declarations
       "${header}")
set(declared "")
foreach(declaration ${declarations})
  string(REGEX MATCH "([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\($" name "${declaration}")
  list(APPEND declared ${CMAKE_MATCH_1})
endforeach()
list(SORT declared)

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[0-9a-fA-F]+ [A-Za-z] [^\n]+" lines "${symbols}")
set(exported "")
foreach(line ${lines})
  string(REGEX REPLACE "^[0-9a-fA-F]+ [A-Za-z] " "" name "${line}")
  list(APPEND exported ${name})
endforeach()
list(SORT exported)

if(NOT declared STREQUAL exported)
  set(missing ${declared})
  list(REMOVE_ITEM missing ${exported})
  set(extra ${exported})
  list(REMOVE_ITEM extra ${declared})
  message(FATAL_ERROR "exports differ from the header\n"
                      "  declared, not exported: ${missing}\n"
                      "  exported, not declared: ${extra}")
endif()
list(LENGTH declared count)
message(STATUS "${count} exports match the header")
