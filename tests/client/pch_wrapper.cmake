# Checks the wrapper that CMake writes for the client's precompiled header (cmake -P, from
# CTest): it must include the client's headers and hold no system_header pragma, which would
# make them system headers in every unit of the client, so that the compiler says nothing of a
# warning in them and reports an error in a table line at its expansion rather than at the line.
# client/CMakeLists.txt keeps the pragma out through CMAKE_PCH_PROLOGUE, a variable of CMake's
# own that a later CMake may no longer read.
#   -DDIR=<the client target's folder of CMake files, holding cmake_pch*.hxx>
file(GLOB wrappers ${DIR}/cmake_pch*.hxx)
if(NOT wrappers)
  message(FATAL_ERROR "no precompiled-header wrapper cmake_pch*.hxx in ${DIR}: find where this "
                      "CMake writes it and check that one")
endif()
foreach(w ${wrappers})
  file(READ ${w} text)
  if(NOT text MATCHES "#include \"quorvane/operation.hpp\"")
    message(FATAL_ERROR "${w} does not include the client's headers:\n${text}")
  endif()
  if(text MATCHES "system_header")
    message(FATAL_ERROR "${w} makes the client's headers system headers:\n${text}")
  endif()
endforeach()
