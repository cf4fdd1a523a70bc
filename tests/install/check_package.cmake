# cmake -DBUILD_DIR=... -DWORK_DIR=... -DAPP_ID=... -DVERSION=... -DCONTACT=... -P check_package.cmake
cmake_minimum_required(VERSION 3.25)
# Builds the Debian package of the build tree as make deb does, and looks at it as Debian's own
# tools do: lintian, the desktop's validators and the shared MIME database.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} gave ${result}:\n${output}${errors}")
  endif()
  set(output "${output}" PARENT_SCOPE)
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

function(require text expected what)
  string(FIND "${text}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${what} lacks \"${expected}\":\n${text}")
  endif()
endfunction()

# make deb builds the program alone: the install step cpack runs first (the preinstall target)
# builds nothing, where it would otherwise build every test program too.
if(EXISTS ${BUILD_DIR}/Makefile)
  file(STRINGS ${BUILD_DIR}/Makefile rule REGEX "^preinstall:")
  if(NOT rule STREQUAL "preinstall: cmake_check_build_system")
    message(FATAL_ERROR "cpack's install builds first: ${rule}")
  endif()
endif()

run(cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR})
file(GLOB debs ${WORK_DIR}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages: ${debs}")
endif()
set(deb ${debs})
get_filename_component(name ${deb} NAME)
if(NOT name MATCHES "^vestamor_${VERSION}_[a-z0-9]+\\.deb$")
  message(FATAL_ERROR "the package is called ${name}")
endif()

# lintian: no error and no warning; what it only mentions (I:, P:) is shown.
execute_process(COMMAND lintian --display-info --fail-on error,warning ${deb}
  RESULT_VARIABLE result OUTPUT_VARIABLE tags ERROR_VARIABLE lintian_errors)
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" bad "${tags}")
if(NOT result EQUAL 0 OR bad)
  message(FATAL_ERROR "lintian gave ${result}:\n${tags}${lintian_errors}")
endif()
# Lintian only mentions a program that binds its symbols lazily; that is not accepted either.
foreach(tag hardening-no-bindnow hardening-no-relro hardening-no-pie)
  string(FIND "${tags}" "${tag}" at)
  if(NOT at LESS 0)
    message(FATAL_ERROR "lintian: ${tag}\n${tags}")
  endif()
endforeach()
if(NOT tags MATCHES "^[\n]*$")
  message(STATUS "lintian, for information:\n${tags}")
endif()

# The control fields: the contact, and a description whose every line fits a terminal.
run(dpkg-deb --field ${deb} Maintainer Description Depends Section)
set(control "${output}")
require("${control}" "Maintainer: ${CONTACT}\n" "the control file")
require("${control}" "Description: household income and expense ledger\n" "the control file")
require("${control}" "qt6-qpa-plugins" "the dependencies")
string(REGEX MATCH "Description: [^\n]*\n(( [^\n]*\n)+)" described "${control}")
set(long "${CMAKE_MATCH_1}")
if(long STREQUAL "")
  message(FATAL_ERROR "the package has no extended description:\n${control}")
endif()
string(REPLACE "\n" ";" long_lines "${long}")
list(REMOVE_ITEM long_lines "")
list(LENGTH long_lines line_count)
if(line_count LESS 5)
  message(FATAL_ERROR "the extended description has ${line_count} lines:\n${long}")
endif()
foreach(line IN LISTS long_lines)
  string(LENGTH "${line}" length)
  if(length GREATER 79)
    message(FATAL_ERROR "a description line has ${length} characters: ${line}")
  endif()
endforeach()
require("${long}" "\n .\n" "the description (two paragraphs)")

# What the package holds.
set(root ${WORK_DIR}/root)
run(dpkg-deb -x ${deb} ${root})
foreach(file
    usr/bin/vestamor
    usr/share/applications/${APP_ID}.desktop
    usr/share/metainfo/${APP_ID}.metainfo.xml
    usr/share/mime/packages/${APP_ID}.xml
    usr/share/icons/hicolor/16x16/apps/${APP_ID}.png
    usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg
    usr/share/man/man1/vestamor.1.gz
    usr/share/man/zh_CN/man1/vestamor.1.gz
    usr/share/doc/vestamor/changelog.gz
    usr/share/doc/vestamor/copyright)
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "the package lacks /${file}")
  endif()
endforeach()

# The copyright file is Debian's machine-readable one, the licence GPL 3 or later, its text the
# system's copy.
file(READ ${root}/usr/share/doc/vestamor/copyright copyright)
foreach(line "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: Vestamor\n" "Files: *\n" "License: GPL-3+\n" "/usr/share/common-licenses/GPL-3"
    "either version 3 of the License, or\n (at your option) any later version.")
  require("${copyright}" "${line}" "the copyright file")
endforeach()

# The changelog's newest entry is this version, signed by the package's contact.
run(gzip -dc ${root}/usr/share/doc/vestamor/changelog.gz)
string(REGEX MATCH "^[^\n]*" newest "${output}")
if(NOT newest MATCHES "^vestamor \\(${VERSION}\\) [a-z]+; urgency=[a-z]+$")
  message(FATAL_ERROR "the changelog starts with: ${newest}")
endif()
require("${output}" "\n -- ${CONTACT}  " "the changelog")

# Both manual pages name the program and tell the options, the settings, the files and the exit
# codes, each in its language.
foreach(page "man/man1;NAME;OPTIONS;ENVIRONMENT;FILES;EXIT STATUS" "man/zh_CN/man1;名称;选项;环境变量;文件;退出状态")
  list(POP_FRONT page folder)
  run(gzip -dc ${root}/usr/share/${folder}/vestamor.1.gz)
  set(text "${output}")
  require("${text}" ".TH VESTAMOR 1 " "${folder}/vestamor.1")
  require("${text}" "\"Vestamor ${VERSION}\"" "${folder}/vestamor.1")
  foreach(section IN LISTS page)
    if(section MATCHES " ")
      require("${text}" ".SH \"${section}\"\n" "${folder}/vestamor.1")
    else()
      require("${text}" ".SH ${section}\n" "${folder}/vestamor.1")
    endif()
  endforeach()
  foreach(word "\\-\\-data" "\\-\\-check" "\\-\\-recover" "\\-\\-repair" "\\-\\-backup" "\\-\\-restore" "\\-\\-help"
      "\\-\\-version" "VESTAMOR_DATA" "VESTAMOR_DB_KEY" "VESTAMOR_DEFAULT_PASSWORD" "VESTAMOR_SITE"
      "backups/vestamor\\-YYYYMMDD.db" ".local/share/Vestamor/vestamor.db" "application/x\\-vestamor\\-ledger")
    require("${text}" "${word}" "${folder}/vestamor.1")
  endforeach()
  # The exit codes of each ledger command, as the program returns them.
  foreach(code "\n.B \\-\\-check\n0 " "\n.B \\-\\-repair\n0 " "\n.BR \\-\\-backup \", \" \\-\\-restore\n0 ")
    require("${text}" "${code}" "${folder}/vestamor.1")
  endforeach()
  if(NOT text MATCHES ";[ \n]3 ")
    message(FATAL_ERROR "${folder}/vestamor.1 does not tell exit code 3")
  endif()
endforeach()

# The program is linked to resolve every symbol at start and to keep its relocations read-only.
run(readelf --dynamic --program-headers --wide ${root}/usr/bin/vestamor)
require("${output}" "GNU_RELRO" "the program's headers")
if(NOT output MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW" OR NOT output MATCHES "\\(FLAGS_1\\)[^\n]*NOW")
  message(FATAL_ERROR "the program is not linked with -z now:\n${output}")
endif()

# The menu entry opens a ledger file it is given, of the type the package declares.
file(READ ${root}/usr/share/applications/${APP_ID}.desktop desktop)
require("${desktop}" "\nExec=vestamor %f\n" "the menu entry")
require("${desktop}" "\nMimeType=application/x-vestamor-ledger;\n" "the menu entry")
run(desktop-file-validate ${root}/usr/share/applications/${APP_ID}.desktop)
if(NOT output STREQUAL "" OR NOT errors STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate:\n${output}${errors}")
endif()
# The metainfo as the software centres read it, with its network checks.
run(appstreamcli validate ${root}/usr/share/metainfo/${APP_ID}.metainfo.xml)

# The shared MIME database built from the package's type knows both names and the comment.
set(mime ${WORK_DIR}/mime)
file(MAKE_DIRECTORY ${mime}/packages)
file(COPY ${root}/usr/share/mime/packages/${APP_ID}.xml DESTINATION ${mime}/packages)
run(update-mime-database ${mime})
file(READ ${mime}/globs2 globs)
foreach(glob "application/x-vestamor-ledger:*.vestamor" "application/x-vestamor-ledger:vestamor.db")
  require("${globs}" "${glob}" "the MIME globs")
endforeach()
if(NOT EXISTS ${mime}/application/x-vestamor-ledger.xml)
  message(FATAL_ERROR "update-mime-database made no entry for application/x-vestamor-ledger")
endif()
file(READ ${mime}/application/x-vestamor-ledger.xml type)
require("${type}" "<comment xml:lang=\"zh_CN\">Vestamor 账本</comment>" "the MIME type")

# The packaged program runs, without a display.
run(${root}/usr/bin/vestamor --version)
if(NOT output MATCHES "^vestamor ${VERSION}\n")
  message(FATAL_ERROR "vestamor --version says ${output}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "package ${name}: ok")
