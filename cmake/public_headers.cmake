# The headers a host program compiles against: the host-facing interfaces
# below and every header they include, found by following their
# #include "..." lines. They install under include/zkernel/ as they lie in
# src/, so a host includes them as the library's own code does.

set(ZK_PUBLIC_HEADER_ROOTS
    kernel/process/startup.h       # ZephrineInit, ZephrineShutDown
    kernel/errors/exceptions.h     # the exception classes
    kernel/errors/error_codes.h    # named error codes
    kernel/logs/log_modes.h        # turning the Warnings log on
    database/create_database.h     # CreateDatabase
    database/i_database.h          # a database: files, tables, links, stores
    tables/i_table_ex.h            # a table: records, navigation, selections
    fields/i_field_ex.h            # a field: values, searches; the field flags (kFieldIndexed…) and value access modes (kValueAccessNew…)
    fields/i_fld_string.h          # prefix, suffix and substring searches
    fields/i_fld_blob.h            # BLOB data
    fields/i_fld_picture.h         # pictures
    fields/i_fld_array.h           # array and variant fields
    fields/i_fld_object_ptr.h      # ObjectPtr fields
    links/i_link.h                 # links: linked records
    links/i_link2.h                # binary links: linking and unlinking
    schema/i_key_value_ex.h        # key-value stores
    sql/create_sql_database.h      # CreateSqlDatabase: a database that runs SQL text, its cursors
    sql/i_sql_statement.h          # prepared statements: CreateStatement, the typed binds (Bind_int32…)
    sql/query_result.h             # what SqlQuery and SqlQueryEx answer: the count, the cursor, the warnings
    sql/sqlite/i_sqlite.h          # SQLite files: CreateSqliteDatabase, their statements and cursors
    sql/sqlite/sqlite_conversion.h # ConvertSQLiteToZDB
    features/transfer.h            # delimited text: Export, Import, ImportAnalyse
    database/dump_result.h         # what the SQL database's LoadDump answers
    zshared/system/notifications.h # GetLocalNotificationQueue: what SUBSCRIBE and NOTIFY deliver
    sql/events/effective_start_time.h # GetEffectiveStartTime: when an event of "sysevent" is due next
    zshared/streams/disk_location.h# where files lie
    zshared/errors/exception.h     # xException
    zshared/values/field_types.h   # type codes (kTypeLong…)
    zshared/system/property_container.h# properties of links and fields
    zshared/containers/range.h     # range searches
    zshared/values/value_factory.h # values of a type code (CreateValueOfType)
    zshared/values/value_string.h  # text values (CreateValueString)
    zshared/values/i_value_binary.h# bytes of binary values
)

# Fills `out` with the roots and everything they include, relative to
# `src`. An include that names no file under `src` stops the configure: it
# would install a header that cannot be compiled.
function(zk_public_header_closure src out)
  set(seen "")
  set(todo ${ZK_PUBLIC_HEADER_ROOTS})
  while(todo)
    list(POP_FRONT todo header)
    if(header IN_LIST seen)
      continue()
    endif()
    if(NOT EXISTS ${src}/${header})
      message(FATAL_ERROR "public header ${header} is not under ${src}")
    endif()
    list(APPEND seen ${header})
    file(STRINGS ${src}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      list(APPEND todo ${included})
    endforeach()
  endwhile()
  list(SORT seen)
  # A changed include list changes the set: configure again.
  list(TRANSFORM seen PREPEND ${src}/ OUTPUT_VARIABLE files)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files})
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Writes the linker version script that makes the host interface the only
# thing libzkernel.so exports: the classes the host headers define and the
# functions and variables they declare at namespace scope. Everything else
# (our internals, the ANTLR runtime linked in whole) stays local, so a host
# that links its own copies meets no clash.
function(zk_public_export_map src headers out)
  set(names "")
  set(cnames "")
  set(namespaces "")
  foreach(header ${headers})
    file(STRINGS ${src}/${header} lines)
    set(in_c FALSE)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "//.*" "" line "${line}")
      if(line MATCHES "^namespace (orx::)?([A-Za-z_][A-Za-z0-9_]*) {" AND NOT CMAKE_MATCH_2 STREQUAL "orx")
        list(APPEND namespaces ${CMAKE_MATCH_2})
      endif()
      # Names declared inside extern "C" { } are exported as they stand.
      if(line MATCHES "^extern \"C\" {")
        set(in_c TRUE)
        continue()
      elseif(line MATCHES "^}")
        set(in_c FALSE)
      endif()
      # A class or struct defined here (a forward declaration ends in ";").
      # Each test stands alone: a later MATCHES clears the earlier groups.
      if(line MATCHES "enum[ \t]+(class|struct)")
        continue()
      endif()
      if(line MATCHES "^[ \t]*(template[ \t]*<[^>]*>[ \t]*)?(class|struct)[ \t]+(ORX_EXPORT[ \t]+)?([A-Za-z_][A-Za-z0-9_]*)[^;]*$")
        list(APPEND names ${CMAKE_MATCH_4})
        continue()
      endif()
      # The exception classes are declared through a macro.
      if(line MATCHES "^ORX_DECLARE_ERROR_CLASS\\(([A-Za-z_][A-Za-z0-9_]*),")
        list(APPEND names ${CMAKE_MATCH_1})
        continue()
      endif()
      if(line MATCHES "^(namespace|class|struct|enum|template|typedef|using|return|static_assert)[ \t]")
        continue()
      endif()
      # A function or variable at namespace scope (such lines are not indented).
      if(line MATCHES "^[A-Za-z_][^;(=]*[ \t*&]([A-Za-z_][A-Za-z0-9_]*)[ \t]*(\\(|;|=|\\[)")
        set(name ${CMAKE_MATCH_1})
        if(in_c)
          list(APPEND cnames ${name})
        else()
          list(APPEND names ${name})
        endif()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(REMOVE_DUPLICATES cnames)
  list(SORT names)
  list(SORT cnames)
  # Patterns on mangled names: the length before a name fixes where it ends,
  # so "<n><name>" matches that entity alone (its members, its template
  # instances, its vtable and type information), in orx and the namespaces
  # nested in it.
  set(prefixes "3orx")
  foreach(ns ${namespaces})
    string(LENGTH ${ns} n)
    list(APPEND prefixes "3orx${n}${ns}")
  endforeach()
  list(REMOVE_DUPLICATES prefixes)
  set(text "/* generated from the host headers by cmake/public_headers.cmake */\n{\n  global:\n")
  foreach(name ${cnames})
    string(APPEND text "    ${name};\n")
  endforeach()
  foreach(name ${names})
    string(LENGTH ${name} n)
    foreach(prefix ${prefixes})
      string(APPEND text "    _ZN${prefix}${n}${name}*; _ZN?${prefix}${n}${name}*; _ZN??${prefix}${n}${name}*; _ZT?N${prefix}${n}${name}[EI]*;\n")
    endforeach()
  endforeach()
  string(APPEND text "  local: *;\n};\n")
  file(GENERATE OUTPUT ${out} CONTENT "${text}")
endfunction()
