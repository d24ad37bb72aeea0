cmake_minimum_required(VERSION 3.25)
# Installs the build into a fresh prefix and checks that a desktop finds what
# it needs there: the launcher entry that starts the installed program, the
# icon in every size, and the MIME type in the prefix's database.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install into ${PREFIX} failed")
endif()

set(share ${PREFIX}/share)
set(expected
    ${share}/applications/tambrel.desktop
    ${share}/mime/packages/tambrel.xml
    ${share}/icons/hicolor/scalable/apps/tambrel.svg)
foreach(size 16 32 48 64 128 256)
  list(APPEND expected ${share}/icons/hicolor/${size}x${size}/apps/tambrel.png)
endforeach()
foreach(path IN LISTS expected)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

file(STRINGS ${share}/applications/tambrel.desktop exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=${PREFIX}/bin/tambrel")
  message(FATAL_ERROR "the launcher says ${exec}, not the installed program ${PREFIX}/bin/tambrel")
endif()
if(NOT EXISTS ${PREFIX}/bin/tambrel)
  message(FATAL_ERROR "the launcher's program ${PREFIX}/bin/tambrel is not there")
endif()
execute_process(COMMAND ${VALIDATE} ${share}/applications/tambrel.desktop
                RESULT_VARIABLE valid OUTPUT_VARIABLE remarks ERROR_VARIABLE remarks)
if(NOT valid EQUAL 0 OR NOT remarks STREQUAL "")
  message(FATAL_ERROR "the installed entry does not validate: ${remarks}")
endif()

file(STRINGS ${share}/mime/types types)
if(NOT "text/x-mml" IN_LIST types)
  message(FATAL_ERROR "the prefix's MIME database has no text/x-mml")
endif()
