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
