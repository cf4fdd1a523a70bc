vestamor_add_test(common_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/money_test.cpp ${CMAKE_CURRENT_LIST_DIR}/passwords_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/engine_errors_test.cpp ${CMAKE_CURRENT_LIST_DIR}/stall_watch_test.cpp
  LIBS vestamor_common)
vestamor_add_test(common_ui_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/message_boxes_test.cpp
  LIBS vestamor_common_ui)
