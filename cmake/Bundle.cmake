# The application bundle: a directory that holds the program and its own
# toolchain, laid out the same in the build tree and under the install prefix.
set(TAMBREL_BUNDLE_DIR ${CMAKE_BINARY_DIR}/Tambrel CACHE INTERNAL "The bundle in the build tree")
set(TAMBREL_BUNDLE_INSTALL_DIR lib/tambrel CACHE INTERNAL "The bundle under the install prefix")
include(BundleLayout)

# Everything the bundle holds: what running the program needs, without the
# tests and benchmarks.
add_custom_target(bundle)

# Puts an executable target at <bundle>/<path> (one of the TAMBREL_BUNDLE_*
# paths) and installs it there.
function(tambrel_bundle_program target path)
  cmake_path(GET path PARENT_PATH folder)
  cmake_path(GET path FILENAME name)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${TAMBREL_BUNDLE_DIR}/${folder} OUTPUT_NAME ${name})
  install(TARGETS ${target} RUNTIME DESTINATION ${TAMBREL_BUNDLE_INSTALL_DIR}/${folder})
  add_dependencies(bundle ${target})
endfunction()

# Puts a module target at <bundle>/<path>, named exactly so, and installs it there.
function(tambrel_bundle_module target path)
  cmake_path(GET path PARENT_PATH folder)
  cmake_path(GET path FILENAME name)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${TAMBREL_BUNDLE_DIR}/${folder} PREFIX "" SUFFIX "" OUTPUT_NAME ${name})
  install(TARGETS ${target} LIBRARY DESTINATION ${TAMBREL_BUNDLE_INSTALL_DIR}/${folder})
  add_dependencies(bundle ${target})
endfunction()

# Copies a script to <bundle>/<path> at build time (kept executable) and installs it there.
function(tambrel_bundle_script target source path)
  cmake_path(GET path PARENT_PATH folder)
  cmake_path(GET path FILENAME name)
  set(output ${TAMBREL_BUNDLE_DIR}/${path})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TAMBREL_BUNDLE_DIR}/${folder}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${output}
    COMMAND chmod 0755 ${output}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
  install(PROGRAMS ${source} DESTINATION ${TAMBREL_BUNDLE_INSTALL_DIR}/${folder} RENAME ${name})
  add_dependencies(bundle ${target})
endfunction()

# Puts the program at <bundle>/<path> on the PATH of the install prefix as
# PREFIX/bin/<name>: a relative link into the installed bundle, which the
# program follows back to find the rest of its bundle.
function(tambrel_bundle_command name path)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK ../${TAMBREL_BUNDLE_INSTALL_DIR}/${path}
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${name}\" SYMBOLIC)
  ")
endfunction()

# Copies a file, or a folder with everything below it, to <bundle>/<path> at
# build time and installs it there.
function(tambrel_bundle_data target source path)
  set(output ${TAMBREL_BUNDLE_DIR}/${path})
  if(IS_DIRECTORY ${source})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${source}/*)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.copied)
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${source} ${output}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${files}
      VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${stamp})
    install(DIRECTORY ${source}/ DESTINATION ${TAMBREL_BUNDLE_INSTALL_DIR}/${path})
  else()
    cmake_path(GET path PARENT_PATH folder)
    cmake_path(GET path FILENAME name)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${TAMBREL_BUNDLE_DIR}/${folder}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${output}
      DEPENDS ${source}
      VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${output})
    install(FILES ${source} DESTINATION ${TAMBREL_BUNDLE_INSTALL_DIR}/${folder} RENAME ${name})
  endif()
  add_dependencies(bundle ${target})
endfunction()
