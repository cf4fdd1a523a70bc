vestamor_add_test(widgets_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_grid_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/grid_fit_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/navigation_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pick_list_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/date_field_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/work_beside_test.cpp
  LIBS vestamor_widgets vestamor_accounts vestamor_settings)
# The grids of every panel, inside the main window.
vestamor_add_test(panel_grids_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel_grids_test.cpp
  LIBS vestamor_shell_ui)
# Export of a grid's rows to CSV and Excel files, and copying them.
vestamor_add_test(grid_export_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/grid_export_test.cpp
  LIBS vestamor_widgets)
# The lists of every panel exported and printed through their pop-up menus.
vestamor_add_test(report_export_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_export_test.cpp
  LIBS vestamor_shell_ui)
# Long reports printed, previewed and written to PDF with their progress, "取消" and the window
# going on meanwhile.
vestamor_add_test(grid_print_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/grid_print_test.cpp
  LIBS vestamor_widgets)
