# The ledger on a PostgreSQL server. Each program starts one server of its own for all its tests.
vestamor_add_test(server_store_tests ONE_PROCESS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_server_test.cpp
  LIBS vestamor_data)
