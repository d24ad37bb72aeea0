# One place for the warning flags that every target of ours gets.
option(TAMBREL_WERROR "Treat warnings as errors" ON)

function(tambrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(TAMBREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
