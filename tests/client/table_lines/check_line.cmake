# Compiles one section of tables.def (cmake -P, from CTest) and checks what the compiler says:
# the section Fitting compiles without a word; every other one fails with exactly the errors
# that the comment above its #ifdef announces ("// <n> errors: <first error>"), the first at the
# section's last line.
#   -DCXX=<compiler> -DFLAGS=<response file of the client's flags> -DSOURCE=<line_unit.cpp>
#   -DTABLES=<tables.def> -DCASE=<section>
set(ENV{LC_ALL} C)  # plain quotes in the compiler's messages
execute_process(COMMAND ${CXX} @${FLAGS} -DQV_CASE_${CASE} -fsyntax-only ${SOURCE}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(CASE STREQUAL "Fitting")
  if(NOT status EQUAL 0 OR out MATCHES "(error|warning):")
    message(FATAL_ERROR "the fitting lines do not compile cleanly:\n${out}")
  endif()
  return()
endif()

file(READ ${TABLES} text)
string(FIND "${text}" "\n#ifdef QV_CASE_${CASE}\n" at)
if(at LESS 0)
  message(FATAL_ERROR "no section QV_CASE_${CASE} in ${TABLES}")
endif()
string(SUBSTRING "${text}" 0 ${at} before)
string(SUBSTRING "${text}" ${at} -1 section)
string(FIND "${section}" "\n#endif" end)
string(SUBSTRING "${section}" 0 ${end} section)
string(REGEX REPLACE "[^\n]" "" newlines "${before}${section}")
string(LENGTH "${newlines}" line)
math(EXPR line "${line} + 1")  # the section's last line, counted from 1
string(REGEX MATCH "[^\n]*$" expectation "${before}")
if(NOT expectation MATCHES "^// ([0-9]+) errors?: (.+)$")
  message(FATAL_ERROR "QV_CASE_${CASE} has no \"// <n> errors: <first error>\" above it")
endif()
set(count ${CMAKE_MATCH_1})
string(REPLACE ";" "," said "${CMAKE_MATCH_2}")
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" first "${said}")
get_filename_component(file ${TABLES} NAME)

string(REPLACE ";" "," plain "${out}")  # a list of the error lines: no ";" in them
string(REGEX MATCHALL "[^\n]*: error: [^\n]*" errors "${plain}")
list(LENGTH errors got)
if(status EQUAL 0)
  message(FATAL_ERROR "QV_CASE_${CASE} compiles:\n${out}")
endif()
if(NOT got EQUAL count)
  message(FATAL_ERROR "QV_CASE_${CASE}: ${got} errors, not ${count}:\n${out}")
endif()
list(GET errors 0 error)
if(NOT error MATCHES "${file}:${line}:[0-9]+: error: ${first}")
  message(FATAL_ERROR "QV_CASE_${CASE}: the first error is not \"${file}:${line}: ${said}\":\n${out}")
endif()
