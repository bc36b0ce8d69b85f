# Adds every immediate sub-folder of DIR that has a CMakeLists.txt, in name order.
function(qv_add_subdirs dir)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# qv_test(NAME src... LIBS lib... [LABELS l...]): one GoogleTest executable registered with CTest.
# Its sources are compiled as one unit (a unity build): what they share, GoogleTest, the
# stand-ins' headers (gRPC, cpp-httplib), nlohmann's JSON and the code the compiler generates
# from them, is then compiled once for the program rather than once per file, which is most of
# what a test file costs to build. So the names a file defines at file scope, in an unnamed
# namespace too, differ from those of the program's other files (or the file opens a namespace
# of its own); a file that must be compiled by itself (one that defines a macro before it
# includes the client) sets its SKIP_UNITY_BUILD_INCLUSION.
function(qv_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 0)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})  # tests/support/...
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # One label per test (the discovered tests keep only one): "concurrency" wins, since the
  # ThreadSanitizer run selects by it.
  set(label "")
  if(T_LABELS)
    list(GET T_LABELS 0 label)
  endif()
  if("concurrency" IN_LIST T_LABELS)
    set(label concurrency)
  endif()
  if(label)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${label})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
  if("concurrency" IN_LIST T_LABELS)
    set_property(GLOBAL APPEND PROPERTY QV_CONCURRENCY_TESTS ${name})
  endif()
endfunction()

# concurrency_tests: builds every test labelled "concurrency" (for the ThreadSanitizer run).
function(qv_concurrency_target)
  get_property(targets GLOBAL PROPERTY QV_CONCURRENCY_TESTS)
  add_custom_target(concurrency_tests)
  if(targets)
    add_dependencies(concurrency_tests ${targets})
  endif()
endfunction()
