vestamor_add_test(common_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/money_test.cpp ${CMAKE_CURRENT_LIST_DIR}/passwords_test.cpp
  LIBS vestamor_common)
