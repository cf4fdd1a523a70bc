# The preview of a bill against the ledger and its posting (bills made in the test).
vestamor_add_test(import_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/import_plan_test.cpp
  LIBS vestamor_import)
# The preview window and the column choice, driven through their controls.
vestamor_add_test(import_ui_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bill_import_dialog_test.cpp
  LIBS vestamor_import_ui)
