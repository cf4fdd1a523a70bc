vestamor_add_test(login_users_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/login_users_test.cpp
  LIBS vestamor_login)
vestamor_add_test(login_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/login_form_test.cpp
  LIBS vestamor_login_ui)
