# The checks of an installed prefix (PREFIX), as a user would use it: each
# command on the PATH runs from its link into the bundle, the compiler
# compiles an installed example with its samples, the converter converts one
# of them, and each manual page renders without a warning and tells of every
# option that its command's --help lists. Included by the test of an
# install and by that of the Debian package; needs MAN and VERSION.
set(examples ${PREFIX}/share/tambrel/examples)
foreach(path share/doc/tambrel/mml.md share/tambrel/examples/first-light.mml
             share/tambrel/examples/samples/kick.wav)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${PREFIX}/${path}")
  endif()
endforeach()

# Runs a command and fails the test unless it ends with status 0.
function(run_or_fail output)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} ended with ${status}: ${err}")
  endif()
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

set(work ${PREFIX}-work)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
foreach(command tambrel mmlc dmcconv)
  if(NOT IS_SYMLINK ${PREFIX}/bin/${command})
    message(FATAL_ERROR "${PREFIX}/bin/${command} is not a link into the bundle")
  endif()
endforeach()
foreach(command tambrel mmlc)
  run_or_fail(version ${PREFIX}/bin/${command} --version)
  if(NOT version STREQUAL "${command} ${VERSION}\n")
    message(FATAL_ERROR "${command} --version says: ${version}")
  endif()
endforeach()
run_or_fail(compiled ${PREFIX}/bin/mmlc -o ${work}/drums.nsf ${examples}/drum-machine.mml)
if(NOT EXISTS ${work}/drums.nsf)
  message(FATAL_ERROR "the installed mmlc wrote no NSF: ${compiled}")
endif()
run_or_fail(converted ${PREFIX}/bin/dmcconv -o ${work}/kick.dmc ${examples}/samples/kick.wav)
if(NOT EXISTS ${work}/kick.dmc)
  message(FATAL_ERROR "the installed dmcconv wrote no sample: ${converted}")
endif()

foreach(command tambrel mmlc dmcconv)
  set(page ${PREFIX}/share/man/man1/${command}.1.gz)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C MANWIDTH=80 MANPAGER=cat
                          ${MAN} --warnings -l ${page}
                  RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "" OR NOT text MATCHES "NAME\n +${command} - ")
    message(FATAL_ERROR "${page} does not render: ${warnings}")
  endif()
  run_or_fail(help ${PREFIX}/bin/${command} --help)
  string(REGEX MATCHALL "\n  -[-A-Za-z]+" options "\n${help}")
  foreach(option IN LISTS options)
    string(STRIP "${option}" option)
    string(FIND "${text}" "${option}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${page} does not tell of ${option}")
    endif()
  endforeach()
endforeach()
