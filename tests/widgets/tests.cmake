vestamor_add_test(widgets_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_grid_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/navigation_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pick_list_test.cpp
  LIBS vestamor_widgets vestamor_accounts vestamor_settings)
