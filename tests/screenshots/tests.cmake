# Not a test: `make screenshots` writes pictures of the windows into build/screenshots/.
add_executable(vestamor_screenshots ${CMAKE_CURRENT_LIST_DIR}/screenshots.cpp)
target_include_directories(vestamor_screenshots PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../support)
target_link_libraries(vestamor_screenshots PRIVATE vestamor_shell_ui Qt6::Test)
add_custom_target(screenshots
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen VESTAMOR_SITE=
          $<TARGET_FILE:vestamor_screenshots> ${CMAKE_BINARY_DIR}/screenshots
  DEPENDS vestamor_screenshots
  COMMENT "Writing pictures of the windows into ${CMAKE_BINARY_DIR}/screenshots")
