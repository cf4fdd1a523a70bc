# Precompiled headers. Nearly every file of the program and of its tests parses the same Qt (and,
# for a test, GoogleTest) headers, which are most of its compile time. Each kind of file gets one
# precompiled header, built once and reused by every target of that kind: the engine libraries
# (Qt Core), the window libraries (Qt Widgets) and the test programs (Qt Widgets, QtTest and
# GoogleTest). A target that takes a precompiled header must be compiled with the flags it was
# made with, so each is made by a small target of the same type linking the same Qt modules.

option(VESTAMOR_PRECOMPILE "Use precompiled headers" ON)

# Makes the precompiled header `name`: a target of `type` (STATIC or EXECUTABLE) over `headers`,
# linking `libraries`.
function(vestamor_add_pch name type)
  cmake_parse_arguments(P "" "" "HEADERS;LIBRARIES" ${ARGN})
  if(type STREQUAL "EXECUTABLE")
    add_executable(${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pch_anchor_main.cpp)
  else()
    add_library(${name} STATIC ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pch_anchor.cpp)
  endif()
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE ${P_LIBRARIES})
  target_precompile_headers(${name} PRIVATE ${P_HEADERS})
endfunction()

# Lets `target` reuse precompiled header `pch`.
function(vestamor_use_pch target pch)
  if(VESTAMOR_PRECOMPILE AND TARGET ${target} AND TARGET ${pch})
    target_precompile_headers(${target} REUSE_FROM ${pch})
  endif()
endfunction()
