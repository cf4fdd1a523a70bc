vestamor_add_test(shell_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp ${CMAKE_CURRENT_LIST_DIR}/main_form_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/navigation_test.cpp ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/whole_window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/window_place_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/error_box_test.cpp ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/open_busy_test.cpp ${CMAKE_CURRENT_LIST_DIR}/private_ledger_notice_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/restored_ledger_test.cpp
  LIBS vestamor_shell_ui)
# The command-line tools are tested on the real program, copied beside a ledger of the test's.
target_compile_definitions(shell_tests PRIVATE VESTAMOR_EXE="$<TARGET_FILE:vestamor>")
add_dependencies(shell_tests vestamor)

# Every top-level window on three screens: the offscreen platform is given each screen's size, and
# the scaled one is the same screen at 150 %.
add_executable(screen_fit_tests ${CMAKE_CURRENT_LIST_DIR}/screen_fit_test.cpp)
target_link_libraries(screen_fit_tests PRIVATE vestamor_shell_ui vestamor_testsupport)
vestamor_use_pch(screen_fit_tests vestamor_pch_tests)
vestamor_test_flags(screen_fit_tests)
foreach(screen "1280x900:1:1280x900" "1280x800:1:1280x800" "1366x768:1:1366x768" "1366x768:1.5:911x512"
               "1920x1080:1:1920x1080")
  string(REPLACE ":" ";" parts "${screen}")
  list(GET parts 0 pixels)
  list(GET parts 1 scale)
  list(GET parts 2 logical)
  string(REPLACE "x" ";" wh "${pixels}")
  list(GET wh 0 w)
  list(GET wh 1 h)
  set(config "${CMAKE_CURRENT_BINARY_DIR}/screen-${pixels}.json")
  file(WRITE "${config}"
    "{ \"screens\": [ { \"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": ${w}, \"height\": ${h}, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n")
  add_test(NAME screen_fit_${pixels}_at_${scale} COMMAND screen_fit_tests)
  set_tests_properties(screen_fit_${pixels}_at_${scale} PROPERTIES TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${config};QT_SCALE_FACTOR=${scale};VESTAMOR_TEST_SCREEN=${logical};VESTAMOR_SITE=")
endforeach()

# The main window on a ledger of a household's twenty years, made once per program by the
# benchmarks' ledger builder: every action answers without holding the window up.
vestamor_add_test(lifetime_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lifetime_window_test.cpp
  LIBS vestamor_shell_ui)
target_include_directories(lifetime_window_tests PRIVATE ${PROJECT_SOURCE_DIR}/bench)
