# The include root of the installed client. A program includes the client's headers as
# "quorvane/<path>" and nothing else of ours, and the headers include each other the same way.
# In the tree the headers keep their folders (client/, platform/<layer>/include/qv/); the build
# makes the root from symbolic links under <build>/include/<target>/quorvane/, one folder per
# target, so that a target reaches only the headers of what it links.
#
# qv_include_root(<target> <folder>)
#   quorvane/ is <folder> as a whole (a header added to it needs no new configure).
# qv_include_root(<target> <folder> SUBDIR <path> FILES <header>...)
#   quorvane/<path>/<header> is <folder>/<header>, for the listed headers only; the target's
#   properties QV_ROOT_HEADERS (their paths) and QV_ROOT_SUBDIR (<path>) say what to install.
function(qv_include_root target folder)
  cmake_parse_arguments(R "" "SUBDIR" "FILES" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  if(R_FILES)
    file(MAKE_DIRECTORY ${root}/quorvane/${R_SUBDIR})
    set(paths)
    foreach(f ${R_FILES})
      file(CREATE_LINK ${folder}/${f} ${root}/quorvane/${R_SUBDIR}/${f} SYMBOLIC)
      list(APPEND paths ${folder}/${f})
    endforeach()
    set_target_properties(${target} PROPERTIES QV_ROOT_HEADERS "${paths}" QV_ROOT_SUBDIR "${R_SUBDIR}")
  else()
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${folder} ${root}/quorvane SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
