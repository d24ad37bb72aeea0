cmake_minimum_required(VERSION 3.25)
# Makes the Debian package of the build with cpack, as scripts/package does,
# in a folder of the test's own (WORK), and checks it as dpkg sees it: its
# control fields, the files it holds, and everything in it used from a
# throw-away root it is unpacked into.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${WORK}/made
                RESULT_VARIABLE made OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${log}")
endif()
file(GLOB PACKAGE ${WORK}/made/tambrel_*.deb)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT PACKAGE MATCHES "/tambrel_${VERSION}_${architecture}\\.deb$")
  message(FATAL_ERROR "no package tambrel_${VERSION}_${architecture}.deb: ${PACKAGE}")
endif()

# A control field's value.
function(field name output)
  execute_process(COMMAND ${DPKG_DEB} --field ${PACKAGE} ${name} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${output} "${value}" PARENT_SCOPE)
endfunction()
field(Package package)
field(Version version)
field(Architecture packageArchitecture)
field(Section section)
field(Maintainer maintainer)
if(NOT package STREQUAL "tambrel" OR NOT version STREQUAL VERSION
   OR NOT packageArchitecture STREQUAL architecture OR NOT section STREQUAL "sound"
   OR maintainer STREQUAL "")
  message(FATAL_ERROR "the control fields are wrong: ${package} ${version} ${packageArchitecture} "
                      "${section} '${maintainer}'")
endif()
# dpkg-shlibdeps's libraries of the programs and modules, and what Qt loads
# beside them; nothing that only building needs.
field(Depends depends)
foreach(needed libqt6widgets6 libqt6gui6 libqt6multimedia6 libgme0 libsndfile1 libsamplerate0
               libpulse0 libc6)
  if(NOT depends MATCHES "(^|, )${needed}( |,|$)")
    message(FATAL_ERROR "Depends lacks ${needed}: ${depends}")
  endif()
endforeach()
if(depends MATCHES "cc65|-dev")
  message(FATAL_ERROR "Depends names a build tool: ${depends}")
endif()
field(Recommends recommends)
if(NOT recommends MATCHES "pulseaudio")
  message(FATAL_ERROR "Recommends names no sound server: ${recommends}")
endif()

execute_process(COMMAND ${DPKG_DEB} --contents ${PACKAGE} OUTPUT_VARIABLE contents)
foreach(entry
    "./usr/bin/tambrel -> ../lib/tambrel/Contents/bin/tambrel"
    "./usr/bin/mmlc -> ../lib/tambrel/Contents/ppmck/bin/mmlc"
    "./usr/bin/dmcconv -> ../lib/tambrel/Contents/dmcconv/bin/dmcconv"
    "./usr/lib/tambrel/Contents/ppmck/songs/makensf.sh"
    "./usr/share/applications/tambrel.desktop"
    "./usr/share/metainfo/org.tambrel.tambrel.metainfo.xml"
    "./usr/share/mime/packages/tambrel.xml"
    "./usr/share/icons/hicolor/scalable/apps/tambrel.svg"
    "./usr/share/man/man1/tambrel.1.gz"
    "./usr/share/doc/tambrel/mml.md"
    "./usr/share/tambrel/examples/drum-machine.mml")
  string(FIND "${contents}" " ${entry}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package does not hold ${entry}")
  endif()
endforeach()
if(contents MATCHES "\\.(a|o|cpp|hpp)\n|/tests?/|bench")
  message(FATAL_ERROR "the package holds build leftovers: ${contents}")
endif()

set(root ${WORK}/root)
execute_process(COMMAND dpkg -x ${PACKAGE} ${root} RESULT_VARIABLE unpacked)
if(NOT unpacked EQUAL 0)
  message(FATAL_ERROR "dpkg -x failed")
endif()
set(PREFIX ${root}/usr)
include(${CMAKE_CURRENT_LIST_DIR}/../install/CommandChecks.cmake)

set(entry ${root}/usr/share/applications/tambrel.desktop)
file(STRINGS ${entry} exec REGEX "^Exec=")
execute_process(COMMAND ${VALIDATE} ${entry} RESULT_VARIABLE valid OUTPUT_VARIABLE remarks
                ERROR_VARIABLE remarks)
if(NOT exec STREQUAL "Exec=/usr/bin/tambrel %f" OR NOT valid EQUAL 0 OR NOT remarks STREQUAL "")
  message(FATAL_ERROR "the packaged entry is wrong: ${exec} ${remarks}")
endif()
# The metainfo with the entry and the icon it names, as a software centre reads them.
execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net --pedantic ${root}
                RESULT_VARIABLE valid OUTPUT_VARIABLE remarks ERROR_VARIABLE remarks)
if(NOT valid EQUAL 0 OR remarks MATCHES "[EWIP]: ")
  message(FATAL_ERROR "the packaged metainfo does not validate: ${remarks}")
endif()
file(READ ${root}/usr/share/metainfo/org.tambrel.tambrel.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<releases>[ \n]*<release version=\"${VERSION}\"")
  message(FATAL_ERROR "the metainfo's newest release is not ${VERSION}")
endif()
