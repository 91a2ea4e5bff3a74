# A system library linked from its archive rather than its shared object: every shared object is
# mapped, relocated and searched for symbols at each start, before main, about 1 ms apiece here.
#   kelmo_archive_library(<target> <archive file name> [<what it links> ...])
function(kelmo_archive_library target file)
  find_library(${target}_ARCHIVE NAMES ${file} REQUIRED)
  add_library(${target} STATIC IMPORTED)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${${target}_ARCHIVE})
  if(ARGN)
    target_link_libraries(${target} INTERFACE ${ARGN})
  endif()
endfunction()
