# Fails when docs/architecture.md or a page of docs/architecture/ names a
# file that does not exist. A
# backticked path with a folder and an extension is looked up under src/
# (under the repository root when it starts with src/, tools/, tests/,
# docs/, bench/, examples/ or cmake/), and for files the build writes
# (the grammar's token tables) under the build's generated folder.
#
#   cmake -DROOT=<repository> -DGENERATED=<build>/generated -P check_architecture_paths.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(ROOT ${ROOT} ABSOLUTE)
# The map and the pages of its rooms.
file(GLOB pages ${ROOT}/docs/architecture/*.md)
set(map "")
foreach(page ${ROOT}/docs/architecture.md ${pages})
  file(READ ${page} text)
  string(APPEND map "${text}")
endforeach()
string(REGEX MATCHALL "`[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)+\\.[A-Za-z0-9]+`" quoted "${map}")
list(REMOVE_DUPLICATES quoted)
set(missing "")
set(count 0)
foreach(token ${quoted})
  string(REGEX REPLACE "^`(.*)`$" "\\1" path "${token}")
  string(REGEX MATCH "^[^/]+" top "${path}")
  if(top MATCHES "^(src|tools|tests|docs|bench|examples|cmake)$")
    set(where ${ROOT}/${path})
  else()
    set(where ${ROOT}/src/${path})
  endif()
  math(EXPR count "${count} + 1")
  if(EXISTS ${where})
    continue()
  endif()
  if(DEFINED GENERATED AND EXISTS ${GENERATED}/${path})
    continue()
  endif()
  string(APPEND missing "\n  ${path}")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "docs/architecture.md names no file: the path pattern no longer matches the map")
endif()
if(missing)
  message(FATAL_ERROR "docs/architecture.md and its pages name files that do not exist:${missing}")
endif()
