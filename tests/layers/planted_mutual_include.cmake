# Run with -DMODULE=<LayerCheck.cmake> -DWORK=<scratch folder>.
cmake_minimum_required(VERSION 3.20)
include(${MODULE})
file(REMOVE_RECURSE "${WORK}")
# Two files that include each other's headers (one through its .cpp, one through its header) are
# named as a pair; a one-way include is not.
file(WRITE "${WORK}/widgets/data_grid.h" "#include \"widgets/row_source.h\"\n")
file(WRITE "${WORK}/widgets/row_source.h" "#include <QString>\n")
file(WRITE "${WORK}/widgets/row_source.cpp" "#include \"widgets/row_source.h\"\n#include \"widgets/data_grid.h\"\n")
vestamor_find_mutual_includes(pairs ROOT "${WORK}")
if(NOT pairs STREQUAL "widgets/data_grid <-> widgets/row_source")
  message(FATAL_ERROR "the planted pair was not found: ${pairs}")
endif()
file(WRITE "${WORK}/widgets/row_source.cpp" "#include \"widgets/row_source.h\"\n")
vestamor_find_mutual_includes(pairs ROOT "${WORK}")
if(pairs)
  message(FATAL_ERROR "a one-way include was taken for a pair: ${pairs}")
endif()
