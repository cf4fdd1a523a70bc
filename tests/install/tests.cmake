# Installs the build into a temporary DESTDIR as a package would, and checks what lands where:
# the program, its menu entry, icon and metainfo, each accepted by the desktop's own validators.
add_test(NAME install_layout
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install-check
          -DAPP_ID=${VESTAMOR_APP_ID} -DVERSION=${PROJECT_VERSION}
          -P ${CMAKE_CURRENT_LIST_DIR}/check_install.cmake)
set_tests_properties(install_layout PROPERTIES TIMEOUT 600)

# Builds the Debian package from this build tree and checks it as a Debian user's tools would:
# lintian (no error, no warning), the validators (with the network checks), the MIME database,
# the hardening of the program, the copyright, changelog and manual pages.
add_test(NAME package_deb
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/package-check
          -DAPP_ID=${VESTAMOR_APP_ID} -DVERSION=${PROJECT_VERSION} "-DCONTACT=${VESTAMOR_CONTACT}"
          -P ${CMAKE_CURRENT_LIST_DIR}/check_package.cmake)
set_tests_properties(package_deb PROPERTIES TIMEOUT 900)

# The 16-pixel icon as it is kept in the repository and installed.
vestamor_add_test(icon_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/icon_test.cpp LIBS Qt6::Gui)
target_compile_definitions(icon_tests PRIVATE VESTAMOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
