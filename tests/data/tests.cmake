vestamor_add_test(data_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_file_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/counters_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dataset_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dataset_helpers_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ledger_files_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/backup_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/data_location_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/private_files_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ledger_key_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ledger_upgrade_test.cpp
  LIBS vestamor_data)
