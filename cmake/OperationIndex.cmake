# The index of the client's operations (docs/operations.md), read from the operation tables:
# every operation by name, with its area header, its request, its body and its result.
# (cmake -P; the build writes it into the build tree, and the test client_operation_index checks
# that the committed file is what the tables give.)
#   -DTABLES=<client/operations> -DOUTPUT=<file to write>
#   -DTABLES=<client/operations> -DEXPECTED=<committed file> [-DWRITTEN=<what the build writes>]
file(STRINGS ${TABLES}/index.def includes REGEX "^#include \"quorvane/operations/[a-z0-9_]+\\.def\"$")
set(rows)
set(areas 0)
set(id "[ \t]*([A-Za-z0-9_]+)[ \t]*")  # a name, with the blanks around it
foreach(include ${includes})
  string(REGEX REPLACE ".*/([a-z0-9_]+)\\.def\"$" "\\1" area "${include}")
  math(EXPR areas "${areas} + 1")
  file(STRINGS ${TABLES}/${area}.def lines REGEX "^[ \t]*X\\(")
  foreach(line ${lines})
    # X(operation, path, request record, response kind, variant)
    if(NOT line MATCHES "^[ \t]*X\\(${id},[ \t]*\"([^\"]*)\"[ \t]*,${id},${id}(\\(${id}\\))?[ \t]*,${id}\\)[ \t]*(//.*)?$")
      message(FATAL_ERROR "${TABLES}/${area}.def: a line of another form than X(operation, \"path\", "
                          "request record, response kind, variant): ${line}")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(path ${CMAKE_MATCH_2})
    set(request ${CMAKE_MATCH_3})
    set(kind ${CMAKE_MATCH_4})
    set(record ${CMAKE_MATCH_6})
    set(variant ${CMAKE_MATCH_7})
    set(method POST)
    if(variant STREQUAL "DeleteOptional")
      set(method DELETE)
    endif()
    if(variant STREQUAL "NoBody")
      set(body "none")
    elseif(variant STREQUAL "PostList")
      set(body "`List<${request}>`")
    elseif(variant MATCHES "Optional$")
      set(body "`${request}`, optional")
    else()
      set(body "`${request}`")
    endif()
    if(kind STREQUAL "Record")
      set(result "`${record}`")
    elseif(kind STREQUAL "ListOf")
      set(result "`List<${record}>`")
    elseif(kind STREQUAL "MapAny")
      set(result "`Map<Any>`")
    elseif(kind STREQUAL "MapText")
      set(result "`Map<Text>`")
    elseif(kind STREQUAL "ListText")
      set(result "`List<Text>`")
    elseif(kind STREQUAL "AnyValue")
      set(result "`Any`")
    else()
      set(result "none")
    endif()
    list(APPEND rows "| `${name}` | `quorvane/operations/${area}.hpp` | `${method} ${path}` | ${body} | ${result} |")
  endforeach()
endforeach()
list(SORT rows CASE INSENSITIVE)
list(LENGTH rows count)
list(JOIN rows "\n" table)

set(text "# The client's operations

Generated from the operation tables (`client/operations/<area>.def`) by the build; do not edit.
The ${count} operations of the ${areas} areas, by name: the header that declares the operation
(or `quorvane/quorvane.hpp`, every area), the request (its HTTP method and its path below the
base URL), the body it sends and what its `Execute()` gives back as `result`.

- body: the request record, given with `.Body(record)` (or the setter named after the record);
  where it is not optional, `Execute()` without it fails with \"Body() is required and must be
  specified\". `List<R>`: a list of records, sent as one JSON array. none: the builder has no
  `Body`.
- result: `Execute()` gives `{result, response, err}`, where `result` is a `std::optional` of
  the type shown, or for `Any` an `Any` (null where the answer holds nothing). none:
  `Execute()` gives `{response, err}` (`ApiStatus`).

| operation | header | request | body | result |
|---|---|---|---|---|
${table}
")

if(DEFINED EXPECTED)
  set(committed "")
  if(EXISTS ${EXPECTED})
    file(READ ${EXPECTED} committed)
  endif()
  if(NOT committed STREQUAL text)
    message(FATAL_ERROR "${EXPECTED} is not what the operation tables give: the build writes "
                        "that to ${WRITTEN}; copy it over ${EXPECTED}")
  endif()
else()
  file(WRITE ${OUTPUT} "${text}")
endif()
