# Warnings for our own targets only; system headers stay quiet. Whether a warning stops the
# build is CMake's CMAKE_COMPILE_WARNING_AS_ERROR: on in the test command and CI, off otherwise.
# GCC 12 warns falsely (-Wrestrict) inside libstdc++'s inlined string code at -O3, on plain
# assignments and concatenations of literals alike (GCC bug 105329): off for GCC 12 only.
function(kelmo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
endfunction()
