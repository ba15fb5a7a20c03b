# Fails when a source file includes an implementation header of a folder
# above its own. The folders stand in floors from the ground up (the order
# below); a file may include any header of its own floor or one beneath, and
# of a higher floor only an interface (i_*.h) or a hook table (*_hooks.h).
# Start-up, which wires every subsystem together, stands above them all.
#
#   cmake -DSRC=<src folder> -P check_include_layers.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(SRC ${SRC} ABSOLUTE)

# One floor a list entry; folders joined by "+" share a floor.
set(floors zshared values kernel+tasks storage fields indexes tables links database
    schema expressions planner functions sql features startup)

# The few includes allowed to run upward, each with its reason:
# "<file>|<included header>|<reason>". None is needed today.
set(allowed
)

set(rank_of "")
set(rank 0)
foreach(floor ${floors})
  string(REPLACE "+" ";" members "${floor}")
  foreach(folder ${members})
    set(rank_${folder} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

set(allowed_pairs "")
foreach(entry ${allowed})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 header)
  list(APPEND allowed_pairs "${file}>${header}")
endforeach()

file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
set(failures "")
set(used "")
foreach(source ${sources})
  string(REGEX MATCH "^[^/]+" from "${source}")
  if(NOT DEFINED rank_${from})
    string(APPEND failures "\n  ${source}: folder ${from} has no floor in check_include_layers.cmake")
    continue()
  endif()
  file(STRINGS ${SRC}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" to "${header}")
    if(NOT DEFINED rank_${to} OR NOT rank_${to} GREATER rank_${from})
      continue()
    endif()
    get_filename_component(name ${header} NAME)
    if(name MATCHES "^i_.*\\.h$" OR name MATCHES "_hooks\\.h$")
      continue()
    endif()
    if("${source}>${header}" IN_LIST allowed_pairs)
      list(APPEND used "${source}>${header}")
      continue()
    endif()
    string(APPEND failures "\n  ${source} includes ${header} (${to} stands above ${from})")
  endforeach()
endforeach()

# An allowance nothing needs any more goes, so the list only shrinks.
foreach(pair ${allowed_pairs})
  if(NOT pair IN_LIST used)
    string(APPEND failures "\n  allowed include ${pair} is no longer made: take it off the list")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes that run up the floors:${failures}\n"
          "Reach a higher floor through an i_*.h interface or a *_hooks.h table.")
endif()
