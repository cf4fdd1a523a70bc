vestamor_add_test(reports_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_statements_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/report_panels_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/stat_chart_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/report_plan_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/search_paging_test.cpp
  LIBS vestamor_reports_ui vestamor_reports vestamor_ledger)
