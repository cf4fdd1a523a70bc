# The layer check of src/CMakeLists.txt refuses an include against the layers.
add_test(NAME LayerCheck.RefusesAPlantedUpwardOrSidewaysInclude
  COMMAND ${CMAKE_COMMAND} -DMODULE=${PROJECT_SOURCE_DIR}/cmake/LayerCheck.cmake
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/layer_check -P ${CMAKE_CURRENT_LIST_DIR}/planted_include.cmake)

# ... and names two files that include each other both ways.
add_test(NAME LayerCheck.NamesFilesThatIncludeEachOther
  COMMAND ${CMAKE_COMMAND} -DMODULE=${PROJECT_SOURCE_DIR}/cmake/LayerCheck.cmake
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/mutual_include_check -P ${CMAKE_CURRENT_LIST_DIR}/planted_mutual_include.cmake)
