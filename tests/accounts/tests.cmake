vestamor_add_test(accounts_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fina_list_panel_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/fina_row_test.cpp
  LIBS vestamor_accounts_ui)
