cmake_minimum_required(VERSION 3.25)
# Installs the build into a fresh prefix and checks that a desktop finds what
# it needs there: the launcher entry that starts the installed program with a
# file, the icon in every size, the MIME type in the prefix's database, and
# the entry as the type's application.
include(${CMAKE_CURRENT_LIST_DIR}/../support/InstallIntoPrefix.cmake)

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
if(NOT exec STREQUAL "Exec=${PREFIX}/bin/tambrel %f")
  message(FATAL_ERROR "the launcher says ${exec}, not the installed program ${PREFIX}/bin/tambrel %f")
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

# A file manager (GIO's, here) with the prefix's data alone finds a score to
# be text/x-mml and offers the entry to open it.
set(home ${PREFIX}-home)
file(REMOVE_RECURSE ${home})
file(WRITE ${home}/song.mml "#TITLE Song\nA c d e\n")
set(gio ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${home} XDG_CONFIG_HOME=${home} XDG_DATA_DIRS=${share} ${GIO})
execute_process(COMMAND ${gio} info -a standard::content-type ${home}/song.mml OUTPUT_VARIABLE info)
if(NOT info MATCHES "standard::content-type: text/x-mml")
  message(FATAL_ERROR "a score is not text/x-mml to GIO: ${info}")
endif()
execute_process(COMMAND ${gio} mime text/x-mml OUTPUT_VARIABLE handlers)
if(NOT handlers MATCHES "Default application for [^\n]*text/x-mml[^\n]*: tambrel.desktop")
  message(FATAL_ERROR "the entry does not open text/x-mml: ${handlers}")
endif()
