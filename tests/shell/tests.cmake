vestamor_add_test(shell_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp ${CMAKE_CURRENT_LIST_DIR}/main_form_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/navigation_test.cpp ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/whole_window_test.cpp
  LIBS vestamor_shell_ui)
# The command-line tools are tested on the real program, copied beside a ledger of the test's.
target_compile_definitions(shell_tests PRIVATE VESTAMOR_EXE="$<TARGET_FILE:vestamor>")
add_dependencies(shell_tests vestamor)
