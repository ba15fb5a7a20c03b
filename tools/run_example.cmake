# Runs an example program on a database path and fails unless it exits with
# 0 and prints what the comment block "// Prints:" at the end of its source
# shows (each line there without its leading "// "; the database path
# passed in reads as <db>).
#
#   cmake -DPROGRAM=<program> -DSOURCE=<source.cpp> -DDB=<database path> -P run_example.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${PROGRAM} ${DB} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${rc}:\n${out}${err}")
endif()
string(REPLACE "${DB}" "<db>" out "${out}")

file(READ ${SOURCE} source)
string(FIND "${source}" "\n// Prints:\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${SOURCE} has no \"// Prints:\" block")
endif()
math(EXPR at "${at} + 12")
string(SUBSTRING "${source}" ${at} -1 block)
string(REGEX REPLACE "(^|\n)// " "\\1" expected "${block}")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM} printed\n${out}\ninstead of\n${expected}")
endif()
