vestamor_add_test(widgets_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_grid_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/grid_fit_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/navigation_test.cpp
  LIBS vestamor_widgets)
