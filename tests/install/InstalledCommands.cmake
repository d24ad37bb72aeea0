cmake_minimum_required(VERSION 3.25)
# Installs the build into a fresh prefix and checks the commands there.
include(${CMAKE_CURRENT_LIST_DIR}/../support/InstallIntoPrefix.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/CommandChecks.cmake)
