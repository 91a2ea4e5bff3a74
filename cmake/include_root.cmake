# A target's include root: a folder of the build holding only the links named, so that the
# target, and whoever links it, sees those headers and no others.
#   kelmo_include_root(<target> <PUBLIC|INTERFACE> <name> <path> [<name> <path> ...])
# <name> is what an include names ("conf", or "embedded/config_text.hpp"); it links to <path>,
# a folder or a header.
function(kelmo_include_root target scope)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  set(links ${ARGN})
  while(links)
    list(POP_FRONT links name path)
    get_filename_component(parent ${root}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${path} ${root}/${name} SYMBOLIC)
  endwhile()
  target_include_directories(${target} ${scope} ${root})
endfunction()
