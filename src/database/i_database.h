// I_Database (interface id 0x191): a database as a host program uses it:
// where its files lie, creating, opening, flushing, closing and deleting
// them, and its tables, links and types. CreateDatabase makes one.
//
// Every operation holds the serialisation for its length (one for the
// process, kernel/objects/database_serial.h), so a host may call in from several
// threads and use several databases; the objects it hands out (tables,
// fields, indexes, links, stores) take the same serialisation.
#pragma once

#include <cstdint>

#include "database/i_diagnose_reporter.h"
#include "database/i_view.h"
#include "database/dump_kinds.h"
#include "links/i_link.h"
#include "schema/i_key_value.h"
#include "schema/i_type.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/i_location.h"
#include "zshared/system/i_property_container.h"
#include "zshared/streams/i_stream.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/storage_type.h"
#include "zshared/strings/string.h"

namespace orx {
class I_Node;
}  // namespace orx

namespace orx {

// The kinds of a table: 0 user, 1 temporary, 2 system, 3 internal temporary.
enum ETableKind_DB : std::uint32_t {
    kTableKindUser = 0,
    kTableKindTemporary = 1,
    kTableKindSystem = 2,
    kTableKindInternalTemporary = 3,
};

// The kinds of a link.
enum ELinkKind : std::uint32_t {
    kLink_ObjectPtr = 0,
    kLink_ObjectsPtr = 1,
    kLink_Binary = 2,
    kLink_OnValues = 3,
    kLink_Binary2 = 5,
};

class I_Database : public I_Unknown {
public:
    static constexpr unsigned int kIID = 0x191;

    // ---- files ----
    virtual smart_ptr<I_Location> get_Location() const = 0;
    // The location of the description file; the other files lie beside it.
    virtual void put_Location(smart_ptr<I_Location> location) = 0;
    virtual String get_Name() const = 0;
    virtual bool get_Exists() const = 0;
    virtual bool get_IsOpen() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    // Flushes first; a read-only database changes nothing in its files.
    virtual void put_IsReadOnly(bool readOnly) = 0;
    // Which files the volumes share (1 to 8; 4: a file each), before Create.
    virtual std::uint16_t get_Mode() const = 0;
    virtual void put_Mode(std::uint16_t mode) = 0;
    virtual std::uint32_t get_SegmentSize() const = 0;
    virtual void put_SegmentSize(std::uint32_t size) = 0;
    virtual bool get_BigEndian() const = 0;
    virtual void put_BigEndian(bool bigEndian) = 0;
    virtual std::uint64_t get_Size() const = 0;

    // ---- life ----
    virtual void Create() = 0;
    virtual void Open() = 0;
    virtual void Flush() = 0;
    virtual void Close() = 0;
    // Deletes the files, closing the database first.
    virtual void ThrowOut() = 0;
    // Whether a closed database has a journal of an interrupted flush waiting.
    virtual bool CheckRollback() = 0;
    // True when the last Open restored the files from the journal.
    virtual bool get_IsRestored() const = 0;
    // Checks the files of the database; true when they are sound.
    virtual bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) = 0;

    // ---- cloning ----
    // Every schema object of this database, and with withData the records
    // of its user tables, into a new database made at the location (it
    // ends closed), or into a database that has no tables yet (refused with
    // xDBError 0x51519 otherwise). A database that was closed is opened for
    // the clone and closed again.
    virtual void CloneDB(smart_ptr<I_Location> location, bool withData) = 0;
    virtual void CloneDB(smart_ptr<I_Database> target, bool withData) = 0;

    // ---- dumps (kind 1 an SQL dump, 2 an XML dump) ----
    // The database, or one table, written to the dump file at the location;
    // `formatted` and `os` shape XML text only.
    virtual void Dump(smart_ptr<I_Location> location, std::uint8_t kind, EDumpData data, bool formatted,
                      OS_Type os, char const* encoding) = 0;
    virtual void DumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> location, std::uint8_t kind,
                           EDumpData data, bool formatted, OS_Type os, char const* encoding) = 0;
    // A dump replayed into this database, which is created at the database
    // location when it does not exist and opened when it is closed.
    virtual void LoadDump(smart_ptr<I_Location> dump, smart_ptr<I_Location> databaseLocation, std::uint8_t kind,
                          char const* encoding) = 0;
    virtual void LoadDumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> dump, std::uint8_t kind,
                               char const* encoding) = 0;

    // ---- tables (from 1; system tables are not counted) ----
    virtual std::uint32_t get_TableCount() const = 0;
    virtual smart_ptr<I_TableEx> get_TableEx(std::uint32_t position) const = 0;
    virtual smart_ptr<I_TableEx> get_Table(String const& name) const = 0;
    virtual smart_ptr<I_TableEx> GetTableByID(std::int32_t id) const = 0;
    // An empty name gets a generated one; layout 1 keeps each field in its
    // own files.
    virtual smart_ptr<I_TableEx> CreateTable(String const& name, std::uint32_t kind = kTableKindUser,
                                             EStorageType storage = kStorage_Default, std::uint32_t layout = 1) = 0;
    virtual void DropTable(smart_ptr<I_TableEx> table) = 0;

    // ---- links ----
    virtual std::uint32_t get_LinkCount() const = 0;
    virtual smart_ptr<I_Link> get_Link(std::uint32_t position) const = 0;
    virtual smart_ptr<I_Link> get_Link(String const& name) const = 0;
    virtual smart_ptr<I_Link> GetLinkByID(std::int32_t id) const = 0;
    // Null for the kinds no link class makes.
    virtual smart_ptr<I_Link> CreateLink(String const& name, ELinkKind kind,
                                         smart_ptr<I_PropertyContainer const> properties, bool temporary,
                                         bool flag) = 0;
    virtual void DropLink(smart_ptr<I_Link> link) = 0;

    // ---- key-value stores of the database (from 1) ----
    virtual std::uint32_t get_KeyValueCount() const = 0;
    virtual smart_ptr<I_KeyValue> get_KeyValue(std::uint32_t position) const = 0;
    // Letter case never counts in store names.
    virtual smart_ptr<I_KeyValue> get_KeyValue(String const& name) const = 0;
    virtual smart_ptr<I_KeyValue> GetKeyValueByID(std::int32_t id) const = 0;
    // Flags: kKeyValueFlag_Compressed, _Temporary, _InMemory. A store has a
    // VarChar key, or the key structure given (as codes, or as type names
    // joined by ",").
    virtual smart_ptr<I_KeyValue> CreateKeyValue(String const& name, std::uint64_t flags) = 0;
    virtual smart_ptr<I_KeyValue> CreateKeyValueWithKey(String const& name, smart_ptr<KeyStructure> structure,
                                                        std::uint64_t flags) = 0;
    virtual smart_ptr<I_KeyValue> CreateKeyValueWithKey(String const& name, String const& structure,
                                                        std::uint64_t flags) = 0;
    // Drops a store of the database with its files; the stores of tables
    // and links are dropped by their owners.
    virtual void DropKeyValue(smart_ptr<I_KeyValue> store) = 0;

    // ---- views (from 1); names follow the identifier case setting ----
    virtual std::uint32_t get_ViewCount() const = 0;
    virtual smart_ptr<I_View> get_View(std::uint32_t position) const = 0;
    virtual smart_ptr<I_View> get_View(String const& name) const = 0;
    virtual smart_ptr<I_View> GetViewByID(std::int32_t id) const = 0;
    // A view of its name and text, with the column names (a list of names)
    // and the compiled query the SQL engine hands over, either may be null.
    // On a closed database the view is made but not registered.
    virtual smart_ptr<I_View> CreateView(String const& name, String const& text, I_Node* columns, I_Node* query,
                                         bool temporary) = 0;
    // Drops the view with its triggers.
    virtual void DropView(smart_ptr<I_View> view) = 0;

    // ---- triggers (from 1); names follow the identifier case setting ----
    virtual std::uint32_t get_TriggerCount() const = 0;
    virtual smart_ptr<I_Trigger> get_Trigger(std::uint32_t position) const = 0;
    virtual smart_ptr<I_Trigger> get_Trigger(String const& name) const = 0;
    virtual smart_ptr<I_Trigger> GetTriggerByID(std::int32_t id) const = 0;
    // A trigger of the database (its four database events), of a table or
    // of a view, made by the SQL engine's factory.
    virtual smart_ptr<I_Trigger> CreateTrigger(String const& name, String const& text, bool enabled,
                                               ETriggerActionTime time, std::uint16_t events) = 0;
    virtual smart_ptr<I_Trigger> CreateTrigger(String const& name, smart_ptr<I_TableEx> table, bool forEachRow,
                                               String const& text, bool enabled, ETriggerActionTime time,
                                               std::uint16_t events) = 0;
    virtual smart_ptr<I_Trigger> CreateTrigger(String const& name, smart_ptr<I_View> view, bool forEachRow,
                                               String const& text, bool enabled, ETriggerActionTime time,
                                               std::uint16_t events) = 0;
    virtual void DropTrigger(smart_ptr<I_Trigger> trigger) = 0;
    // Every trigger's setting for the current session.
    virtual void put_CurrentSession_TriggersEnabled(bool enabled) = 0;
    // The log-on and log-off database triggers; a host server calls them
    // for each client it serves.
    virtual void OnClientLogOn() = 0;
    virtual void OnClientLogOff() = 0;

    // ---- types ----
    virtual std::uint32_t get_TypeCount() const = 0;
    virtual smart_ptr<I_Type> get_Type(std::uint32_t position) const = 0;
    virtual smart_ptr<I_Type> get_Type(String const& name) const = 0;
    virtual smart_ptr<I_Type> GetTypeByID(std::int32_t id) const = 0;
};

}  // namespace orx
