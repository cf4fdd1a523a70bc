# cmake -DBUILD_DIR=... -DWORK_DIR=... -DAPP_ID=... -DVERSION=... -P check_install.cmake
set(destdir ${WORK_DIR}/root)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${destdir})

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${destdir} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

file(GLOB_RECURSE installed RELATIVE ${destdir} ${destdir}/*)
list(SORT installed)
set(expected
  usr/bin/vestamor
  usr/share/applications/${APP_ID}.desktop
  usr/share/icons/hicolor/128x128/apps/${APP_ID}.png
  usr/share/icons/hicolor/16x16/apps/${APP_ID}.png
  usr/share/icons/hicolor/24x24/apps/${APP_ID}.png
  usr/share/icons/hicolor/256x256/apps/${APP_ID}.png
  usr/share/icons/hicolor/32x32/apps/${APP_ID}.png
  usr/share/icons/hicolor/48x48/apps/${APP_ID}.png
  usr/share/icons/hicolor/64x64/apps/${APP_ID}.png
  usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg
  usr/share/metainfo/${APP_ID}.metainfo.xml
  usr/share/mime/packages/${APP_ID}.xml
  usr/share/man/man1/vestamor.1.gz
  usr/share/man/zh_CN/man1/vestamor.1.gz
  usr/share/doc/vestamor/changelog.gz
  usr/share/doc/vestamor/copyright)
list(SORT expected)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n  " got "${installed}")
  string(REPLACE ";" "\n  " want "${expected}")
  message(FATAL_ERROR "installed files differ\ngot:\n  ${got}\nexpected:\n  ${want}")
endif()

# Each PNG is the size its folder says (the PNG header holds width and height at bytes 16..23).
foreach(size 16 24 32 48 64 128 256)
  file(READ ${destdir}/usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 32 16 dimensions)
  string(SUBSTRING "${dimensions}" 0 8 wide)
  string(SUBSTRING "${dimensions}" 8 8 high)
  math(EXPR w "0x${wide}")
  math(EXPR h "0x${high}")
  if(NOT w EQUAL size OR NOT h EQUAL size)
    message(FATAL_ERROR "icon ${size}x${size} is ${w}x${h}")
  endif()
endforeach()

# The menu entry starts the installed program by name and shows the installed icon.
file(READ ${destdir}/usr/share/applications/${APP_ID}.desktop desktop)
foreach(line "Exec=vestamor %f\n" "Icon=${APP_ID}" "Categories=Office;Finance;" "Name[zh_CN]=" "Comment[zh_CN]="
    "MimeType=application/x-vestamor-ledger;\n")
  string(FIND "${desktop}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the menu entry lacks ${line}")
  endif()
endforeach()
file(READ ${destdir}/usr/share/metainfo/${APP_ID}.metainfo.xml metainfo)
foreach(part "<release version=\"${VERSION}\"" "<launchable type=\"desktop-id\">${APP_ID}.desktop"
    "<project_license>GPL-3.0-or-later</project_license>" "<mediatype>application/x-vestamor-ledger</mediatype>")
  string(FIND "${metainfo}" "${part}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the metainfo lacks ${part}")
  endif()
endforeach()
# It names no address that leads nowhere: no home page, no pictures on a site, nothing reserved
# for examples.
foreach(address "<url" "<screenshot" "http:" "https:" ".example")
  string(FIND "${metainfo}" "${address}" at)
  if(NOT at LESS 0)
    message(FATAL_ERROR "the metainfo names ${address}")
  endif()
endforeach()

# The compressed pages and changelog hold no name or time (gzip -n): the flags byte (offset 3)
# is 0 and the time (offsets 4..7) is zero.
foreach(file usr/share/man/man1/vestamor.1.gz usr/share/man/zh_CN/man1/vestamor.1.gz usr/share/doc/vestamor/changelog.gz)
  file(READ ${destdir}/${file} header LIMIT 10 HEX)
  string(SUBSTRING "${header}" 0 16 start)
  if(NOT start STREQUAL "1f8b080000000000")
    message(FATAL_ERROR "${file} is not gzip -n: ${header}")
  endif()
endforeach()

foreach(check
    "desktop-file-validate;${destdir}/usr/share/applications/${APP_ID}.desktop"
    "appstreamcli;validate;--no-net;--pedantic;${destdir}/usr/share/metainfo/${APP_ID}.metainfo.xml")
  execute_process(COMMAND ${check} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${check} failed:\n${output}")
  endif()
  # desktop-file-validate reports hints and warnings with exit 0; none are accepted.
  if(NOT output STREQUAL "" AND check MATCHES "^desktop-file-validate")
    message(FATAL_ERROR "${check}:\n${output}")
  endif()
endforeach()

# The installed program answers for its version without a display or a ledger.
execute_process(COMMAND ${destdir}/usr/bin/vestamor --version
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT output MATCHES "^vestamor ${VERSION}\n")
  message(FATAL_ERROR "vestamor --version gave ${result}: ${output}${errors}")
endif()
file(GLOB_RECURSE after RELATIVE ${destdir} ${destdir}/*)
list(SORT after)
if(NOT after STREQUAL installed)
  message(FATAL_ERROR "vestamor --version left files behind")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "installed ${destdir}: ok")
