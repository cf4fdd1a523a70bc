vestamor_add_test(ledger_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ledger_ops_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ledger_move_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ledger_random_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ledger_fault_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ledger_guard_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ledger_plan_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ledger_cli_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/entry_rules_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/undo_log_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/undo_two_writers_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/recycle_bin_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/undo_plan_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/day_totals_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/bulk_post_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/session_random_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/entry_draft_test.cpp
  LIBS vestamor_ledger)
# The rules again, on a ledger database on a PostgreSQL server the program starts for itself:
# posting, amending, deleting, moving, the recycle bin, undo and the random mix must leave the
# same numbers, balances and day totals on both stores. (How the file's engine plans a statement,
# and what opening an older file adds to it, are the file's own matters.)
add_test(NAME ledger_rules_on_server COMMAND ledger_tests
  --gtest_filter=LedgerTest.*:Ledger/PostingCases.*:MoveTest.*:RandomLedgerTest.*:UndoTest.*:ListUndoTest.*:Undo*/UndoFaultTest.*:Undo*/UndoRefusedTest.*:RecycleBinTest.*:*/UndoBesideAnotherCopyTest.*-LedgerTest.LedgerStatementsSeekByIndex:RecycleBinTest.AFileWithoutTheBinGetsItOnOpen)
# It counts for two processors, its own and the server's (see vestamor_add_test).
set_tests_properties(ledger_rules_on_server PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VESTAMOR_SITE=;VESTAMOR_TEST_STORE=server" TIMEOUT 900 PROCESSORS 2)
# The entry editor panel, driven through its controls.
vestamor_add_test(editor_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fina_edit_panel_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/fina_edit_history_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/fina_edit_paste_test.cpp
  LIBS vestamor_ledger_ui vestamor_accounts_ui vestamor_settings_ui)
# The account list's and the settings lists' own cores record their saves for undo.
vestamor_add_test(list_undo_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/list_cores_undo_test.cpp
  LIBS vestamor_ledger vestamor_accounts vestamor_settings)
