# Compiles an application's Qt Designer forms with uic into the library
# `target`, whose one function tambrel::interfaceForms() (declared in
# app/InterfaceForms.hpp) answers a builder of each form's window, in the
# order given. The generated code makes widgets, which only the platform layer
# does: it reaches them through platform/FormWindow.hpp, and the rest of the
# application sees only the builders.
function(tambrel_interface_forms target)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  set(TAMBREL_FORM_INCLUDES "")
  set(TAMBREL_FORM_BUILDERS "")
  foreach(form IN LISTS ARGN)
    set(file ${CMAKE_CURRENT_SOURCE_DIR}/${form})
    file(STRINGS ${file} class REGEX "<class>[A-Za-z]+</class>" LIMIT_COUNT 1)
    string(REGEX REPLACE ".*<class>([A-Za-z]+)</class>.*" "\\1" class "${class}")
    file(STRINGS ${file} root REGEX "<widget class=\"[A-Za-z]+\"" LIMIT_COUNT 1)
    string(REGEX REPLACE ".*<widget class=\"([A-Za-z]+)\".*" "\\1" root "${root}")
    get_filename_component(name ${form} NAME_WE)
    string(APPEND TAMBREL_FORM_INCLUDES "#include \"ui_${name}.h\"\n")
    string(APPEND TAMBREL_FORM_BUILDERS "      platform::windowFromForm<Ui::${class}, ${root}>,\n")
  endforeach()
  qt6_wrap_ui(headers ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/InterfaceForms.cpp.in ${source} @ONLY)
  add_library(${target} STATIC ${source} ${headers})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(${target} PUBLIC tambrel_platform PRIVATE Qt6::Widgets)
  tambrel_warnings(${target})
endfunction()
