vestamor_add_test(shell_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp ${CMAKE_CURRENT_LIST_DIR}/main_form_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/navigation_test.cpp
  LIBS vestamor_shell_ui)
