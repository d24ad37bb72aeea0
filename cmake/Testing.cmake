# A test of the program: real widgets on the offscreen platform, with the
# settings store and the home directory in a folder of the test's own, so that
# no test touches a real user's files.
function(tambrel_qt_test name)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE tambrel_program_testing Qt6::Widgets Qt6::Test)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  tambrel_warnings(${name})
  set(home ${CMAKE_CURRENT_BINARY_DIR}/${name}-home)
  file(MAKE_DIRECTORY ${home}/.config)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/.config;TAMBREL_TEST_BUNDLE=${TAMBREL_BUNDLE_DIR}")
endfunction()
