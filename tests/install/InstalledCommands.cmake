cmake_minimum_required(VERSION 3.25)
# Installs the build into a fresh prefix and checks the commands there.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install into ${PREFIX} failed")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/CommandChecks.cmake)
