// Cloning a database: every schema object of a source database is made
// again in a target database through the target's own creation operations,
// then the records of the source's system tables and, on request, of its
// user tables follow, with every RecID that a record, a pointer value or a
// link pair names translated to the RecID of the copy. The target is a new
// database made at a location, or an open or closed database without tables.
//
// The steps run in a fixed order (CloneDB): database settings, sequences,
// the database's key-value stores, types, index styles, tables with their
// fields, keys and compound indexes, views, links, stored procedures; then
// the system records and the user records; then the triggers (so that none
// fires during the copy) and last the pairs of the database's key-value
// stores. Objects of the target are found by the names of the source's; the
// target hands out its own IDs. The source is only read.
#pragma once

#include <cstdint>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/i_schema_storable.h"
#include "fields/i_field_ex.h"
#include "kernel/objects/schema_object_lists.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/i_location.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

// The public side of a database the clone was given by its storage side.
inline I_Database* PublicSideOf(I_DatabaseEx* db) {
    return db ? static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)) : nullptr;
}

// ---- the driver ----

// Clones the source into a new database at the location (made like the
// source: its segment size and mode). A closed source is opened for the
// clone and closed again; the new database ends closed. Null arguments do
// nothing.
void CloneDB(smart_ptr<I_Database> source, smart_ptr<I_Location> location, bool withData);

// Clones the source into an existing database that has no tables yet;
// each of the two that was closed is opened for the clone and closed again.
// A target that already has tables is refused (xDBError 0x51519) before
// anything changes.
void CloneDB(smart_ptr<I_Database> source, smart_ptr<I_Database> target, bool withData);

// ---- database settings and the global schema objects ----

void CloneDbProperties(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target);
// The custom properties of one object, written at once under the target's
// item; both are taken through their schema sides.
void CloneCustomProperties(I_Unknown* source, I_Unknown* target);
// The language settings of a database, table or string field (those that
// answer for them): its own locale, all collation attributes when it has
// any of its own, and its I/O encoding. The storage encoding stays the
// copy's own.
void CloneLocalizableProperties(I_Unknown* source, I_Unknown* target);
// The encryption of a database, table or field: a source encrypted with a
// key of its own makes the copy encrypted with the same ciphers (so the
// same key opens it) before any data reaches it; a database's structure
// encryption likewise. A source whose key was not supplied is refused
// (xEncryptionError 0x61502) rather than copied in the clear.
void CloneEncryptedProperties(I_Unknown* source, I_Unknown* target);
void CloneSequences(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target);
void CloneKeyValues(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target);
void CloneTypes(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target);
void CloneIndexStyles(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target);

// ---- tables ----

// The user and system tables (temporary ones are left out), first all of
// them empty, then their fields, keys, compound indexes and key-value
// stores, so a pointer field may name a table later in the list.
void CloneTables(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target);
// dropMethods turns calculated fields into plain ones of the same type.
void CloneFields(smart_ptr<I_TableEx> source, smart_ptr<I_TableEx> target, bool dropMethods);
void CloneConstraints(smart_ptr<I_TableEx> source, smart_ptr<I_TableEx> target);
void CloneCompoundIndexes(smart_ptr<I_TableEx> source, smart_ptr<I_TableEx> target);

// ---- views, links, stored procedures, triggers ----

void CloneViews(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target);
void Clone_Links(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target);
void CloneStoredProcedures(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target);
void CloneTriggers(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target);

// ---- data ----

// Copies the records of the listed source tables into the target's tables
// of the same names and translates the pointers that name their records
// (see clone_data.cpp). Returns the number of records or values that could
// not be copied; each is logged. The target is flushed at the end, and with
// flushEachStep also after each table, link and pass of pointers.
std::uint32_t CloneData(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target,
                        smart_ptr<TableExList> const& tables, bool flushEachStep = true);
// The pairs of the database's own persistent key-value stores.
void LoadData_KeyValue(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target);

}  // namespace orx
