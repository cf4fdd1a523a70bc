# Bills from the payment apps, the banks and the program's own export: reading, and what each
# row means. The workbooks are written in the tests with libxlsxwriter.
vestamor_add_test(bills_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bill_cells_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/bill_table_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/bill_known_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/bill_chosen_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/bill_verdict_test.cpp
  LIBS vestamor_bills PkgConfig::XLSXWRITER)
