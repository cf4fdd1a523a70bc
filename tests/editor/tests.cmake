vestamor_add_test(editor_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fina_edit_panel_test.cpp
  LIBS vestamor_ledger_ui)
