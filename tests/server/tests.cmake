# The ledger on a PostgreSQL server. The program starts one server of its own for all its tests.
vestamor_add_test(server_store_tests ONE_PROCESS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_server_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/server_store_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/server_schema_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/server_concurrency_test.cpp
  LIBS vestamor_data vestamor_ledger)
