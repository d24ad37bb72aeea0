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
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" program "${exec}")
if(NOT EXISTS ${PREFIX}/bin/${program})
  message(FATAL_ERROR "the launcher's Exec=${program} is not at ${PREFIX}/bin/${program}")
endif()

file(STRINGS ${share}/mime/types types)
if(NOT "text/x-mml" IN_LIST types)
  message(FATAL_ERROR "the prefix's MIME database has no text/x-mml")
endif()
