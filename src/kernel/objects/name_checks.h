// Name rules of schema objects: a well-formed name, names not yet used in
// their name space (tables and links share one), the names the system
// gives objects created without one, and the stored names of a client's
// local temporary tables. Lookups run with warnings off.
#pragma once

#include <cstdint>

#include "zshared/strings/string.h"

namespace orx {

class I_TableEx;
class I_DatabaseEx;

// 1 to 128 UTF-16 units, beginning with a letter or "_" (or "#" when allowed).
bool isWellFormedName(String const& name, bool allowHash);
// An identifier of an enumeration: 1 to 128 units without : , " \ or '.
bool isWellFormedName_Ident(String const& name);
// xFieldError 0x80501 with the name when the table has a field of that name;
// a query's result table (any table that is not a usual one) takes names twice.
void CheckFieldNameIsUnique(I_TableEx* table, String const& name);
// xTableError 0x70506 with the name when a table or a link has it; a view
// of the name only gives a warning (while warnings are on), since the view
// then hides the table from the statements that name it.
void CheckTableNameIsUnique(I_DatabaseEx* db, String const& name);
// xLinkError 0x81501 with the name when a table or a link has it.
void CheckLinkNameIsUnique(I_DatabaseEx* db, String const& name);
// xKeyValueError 0x69506 with the name when the database has a store of it.
void CheckKeyValueNameIsUnique(I_DatabaseEx* db, String const& name);
// xViewError 0x88502 with the name when a view has it; a table of the name
// only gives a warning (while warnings are on), since the view then hides it.
void CheckViewNameIsUnique(I_DatabaseEx* db, String const& name);
// xTriggerError 0x91502 with the name when a trigger has it.
void CheckTriggerNameIsUnique(I_DatabaseEx* db, String const& name);
// xTypeError 0x96502 with the name when a type has it.
void CheckTypeNameIsUnique(I_DatabaseEx* db, String const& name);
// xSequenceError 0x52502 with the name when a sequence has it.
void CheckSequenceNameIsUnique(I_DatabaseEx* db, String const& name);
// xStoredProcedureError 0x92502 with the name when a stored procedure has it.
void CheckStoredProcedureNameIsUnique(I_DatabaseEx* db, String const& name);

// The prefix and the number, the number appended again while a table or a
// link has the name: "table_", "tmp_table_", "Link_", "_LNK_".
String ChooseUniqueTableName(I_DatabaseEx* db, int number);
String ChooseUniqueTmpTableName(I_DatabaseEx* db, int number);
String ChooseUniqueLinkName(I_DatabaseEx* db, int number);
String ChooseUniqueTmpLinkName(I_DatabaseEx* db, int number);
// "Sequence_" and the number, appended again while a sequence has the name.
String ChooseUniqueSequenceName(I_DatabaseEx* db, int number);

// The stored name of a local temporary table of the calling thread's
// client: the name, "_" and the client key, and under a host server "_"
// and the server's number for the client.
String GetRealNameForLocalTmpTable(String const& name);
// Strips those suffixes in place; true when the table is the calling
// client's (the name is then the visible one).
bool Build_VisibleName_From_RealName_For_LocalTmpTable(String& name);
// Whether a stored name of a local temporary table ("#" first) belongs to
// the client of that key and, when given, of that host server number.
bool IsLocalTmpTableOfClient(String const& realName, std::uint64_t clientKey, std::uint32_t const* clientNumber);
// xConstraintError 0x2350A with the name when an index of the database has it.
void CheckIndexNameIsUnique(I_DatabaseEx* db, String const& name);
// "Index_" and the id, the id repeated until no index of the database has
// the name (5 gives Index_5, then Index_55, ...).
String ChooseUniqueIndexName(I_DatabaseEx* db, std::uint32_t id);

}  // namespace orx
