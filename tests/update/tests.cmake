vestamor_add_test(update_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_reply_test.cpp ${CMAKE_CURRENT_LIST_DIR}/update_store_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/update_request_test.cpp
  LIBS vestamor_update)
vestamor_add_test(update_ui_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_notice_test.cpp ${CMAKE_CURRENT_LIST_DIR}/update_query_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_http_server.h ${CMAKE_CURRENT_LIST_DIR}/qstring_print.h
  LIBS vestamor_update_ui)
