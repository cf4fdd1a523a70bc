vestamor_add_test(help_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/help_forms_test.cpp
  LIBS vestamor_help_ui)
