# Builds the SQL parser or the tree builder: the head (options, imported
# vocabulary, members) and the rules-only files become one grammar, which
# runantlr turns into C++.
# Fails when a rule is defined twice (the stand-ins included), when a rule
# is used and not defined, and when the grammar names a token the imported
# vocabulary lacks (the tool would give it a new number).
#
#   cmake -DHEAD=<head.g> -DRULES=<a.g;b.g;...> -DVOCAB=<ZSQLTokenTypes.txt>
#         -DOUT=<dir> -DRUNANTLR=<tool> [-DGRAMMAR=<class>] [-DLAST_TOKEN=<n>]
#         -P sql_grammar_build.cmake
# GRAMMAR is the generated class (ZSQL_Parser by default), LAST_TOKEN the
# highest type the imported vocabulary holds (716 by default).
cmake_minimum_required(VERSION 3.20)
if(NOT GRAMMAR)
  set(GRAMMAR ZSQL_Parser)
endif()
if(NOT LAST_TOKEN)
  set(LAST_TOKEN 716)
endif()

# Stops the step with the reason on one line (message() would wrap it).
function(fail reason)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "error: ${reason}")
  message(FATAL_ERROR "${GRAMMAR} was not generated")
endfunction()

file(MAKE_DIRECTORY ${OUT})
file(READ ${HEAD} grammar)
set(defined "")
foreach(part ${RULES})
  file(STRINGS ${part} lines)
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    # A rule begins at the start of a line with its name.
    if(line MATCHES "^([a-z_][A-Za-z0-9_]*)([ \t]|$|[[:!{])")
      set(rule ${CMAKE_MATCH_1})
      if(DEFINED where_${rule})
        fail("${part}:${n}: rule '${rule}' is defined twice (first at ${where_${rule}})")
      endif()
      set(where_${rule} "${part}:${n}")
      list(APPEND defined ${rule})
    endif()
  endforeach()
  file(READ ${part} text)
  get_filename_component(name ${part} NAME)
  string(APPEND grammar "\n// ---- ${name}\n" "${text}")
endforeach()

set(work ${OUT}/${GRAMMAR}.g)
file(WRITE ${work}.new "${grammar}")
file(COPY_FILE ${work}.new ${work} ONLY_IF_DIFFERENT)
file(REMOVE ${work}.new)
get_filename_component(vocab_name ${VOCAB} NAME)
configure_file(${VOCAB} ${OUT}/${vocab_name} COPYONLY)

execute_process(COMMAND ${RUNANTLR} ${GRAMMAR}.g WORKING_DIRECTORY ${OUT}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB leftovers ${OUT}/*.antlr.tmp)
if(leftovers)
  file(REMOVE ${leftovers})
endif()
# The tool's line numbers are those of ${work}; "// ---- file" lines mark
# where each rules file begins.
if(NOT rc EQUAL 0 OR err MATCHES "error" OR out MATCHES "error")
  fail("runantlr failed on ${work}:\n${out}\n${err}")
endif()

# Every token of the grammar must come from the imported vocabulary.
file(STRINGS ${OUT}/${GRAMMAR}TokenTypes.txt exported REGEX "=[0-9]+$")
foreach(entry IN LISTS exported)
  if(entry MATCHES "^(.*)=([0-9]+)$" AND CMAKE_MATCH_2 GREATER ${LAST_TOKEN})
    fail("the grammar names ${CMAKE_MATCH_1}, which the SQL vocabulary lacks")
  endif()
endforeach()
