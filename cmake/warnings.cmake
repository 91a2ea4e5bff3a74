# Warnings for our own targets only; system headers stay quiet. Whether a warning stops the
# build is CMake's CMAKE_COMPILE_WARNING_AS_ERROR: on in the test command and CI, off otherwise.
function(kelmo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()
