# The include root of the installed client. A program includes the client's headers as
# "quorvane/<path>" and nothing else of ours, and the headers include each other the same way.
# In the tree the client's headers keep their folder, client/; the build makes quorvane/ a
# symbolic link to it under <build>/include/<target>/, so that a target reaches only the headers
# of what it links. (The two platform layers the client exposes hold their public headers at
# their path already: platform/<layer>/include/quorvane/qv/.)
#
# qv_include_root(<target> <folder>)
#   quorvane/ is <folder> as a whole (a header added to it needs no new configure).
function(qv_include_root target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${folder} ${root}/quorvane SYMBOLIC)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
