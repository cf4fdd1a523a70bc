vestamor_add_test(settings_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sys_cfg_store_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/sys_cfg_row_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/sys_cfg_panel_test.cpp
  LIBS vestamor_settings_ui)
