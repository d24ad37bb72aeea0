# The application bundle: a directory that holds the program and its own
# toolchain, laid out the same in the build tree and under the install prefix.
set(TAMBREL_BUNDLE_DIR ${CMAKE_BINARY_DIR}/Tambrel CACHE INTERNAL "The bundle in the build tree")
set(TAMBREL_BUNDLE_INSTALL_DIR lib/tambrel CACHE INTERNAL "The bundle under the install prefix")

# Puts an executable target at <bundle>/Contents/<subdir>/<name> and installs it there.
function(tambrel_bundle_program target subdir)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TAMBREL_BUNDLE_DIR}/Contents/${subdir})
  install(TARGETS ${target} RUNTIME DESTINATION ${TAMBREL_BUNDLE_INSTALL_DIR}/Contents/${subdir})
endfunction()

# Copies a script into <bundle>/Contents/<subdir>/ at build time (kept executable) and installs it.
function(tambrel_bundle_script target source subdir)
  get_filename_component(name ${source} NAME)
  set(output ${TAMBREL_BUNDLE_DIR}/Contents/${subdir}/${name})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TAMBREL_BUNDLE_DIR}/Contents/${subdir}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${output}
    COMMAND chmod 0755 ${output}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
  install(PROGRAMS ${source} DESTINATION ${TAMBREL_BUNDLE_INSTALL_DIR}/Contents/${subdir})
endfunction()
