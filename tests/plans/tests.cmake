# Recurring entries (their rules, store, due list and posting) and budgets against what was
# spent, on ledgers made in the tests.
vestamor_add_test(plans_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/recurring_rule_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/recurring_due_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/budget_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/plans_check_test.cpp
  LIBS vestamor_plans)
# The windows: the budget window through its sheet, buttons and report, and the recurring
# entries' templates and due list, driven with real keys and clicks.
vestamor_add_test(plans_ui_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/budget_window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/recurring_windows_test.cpp
  LIBS vestamor_plans_ui)
