# The preview of a bill against the ledger and its posting (bills made in the test).
vestamor_add_test(import_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/import_plan_test.cpp
  LIBS vestamor_import)
# The preview window and the column choice, driven through their controls; the search list's
# own export read back.
vestamor_add_test(import_ui_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bill_import_dialog_test.cpp ${CMAKE_CURRENT_LIST_DIR}/own_export_roundtrip_test.cpp
  LIBS vestamor_import_ui vestamor_reports_ui)
