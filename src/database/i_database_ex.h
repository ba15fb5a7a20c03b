// I_DatabaseEx (interface id 451): a database as its storage sees it: the
// page caches its volumes use, its tables, links and key-value stores.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "database/i_view.h"
#include "expressions/i_func_map.h"
#include "expressions/i_node.h"
#include "kernel/objects/database_serial.h"
#include "kernel/objects/gone_mark.h"
#include "links/i_link.h"
#include "schema/i_key_value.h"
#include "schema/i_sequence.h"
#include "schema/i_stored_procedure.h"
#include "schema/i_type.h"
#include "tables/i_table_ex.h"
#include "zshared/system/i_index_style.h"
#include "zshared/system/i_property_container.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/storage_type.h"
#include "zshared/strings/string.h"
#include "zshared/values/types.h"

namespace orx {

class Cache;
class ChangeLog;
class LockManager;
class I_TableEx;
class I_Link;
class I_KeyValue;
class I_DatabaseStorage;
class I_Index;
class I_FldStorage;
class Database_imp;
struct DTFormat;

class I_DatabaseEx : public I_Unknown {
public:
    static constexpr unsigned int kIID = 451;

    // The kernel's own database object behind this face (null for any
    // other): what a statement asks at every run, without a dynamic_cast.
    virtual Database_imp* get_Imp() { return nullptr; }

    // The caches of the database's volumes: the process-wide ones unless
    // the database made a private set.
    virtual Cache* get_Cache() const = 0;
    virtual Cache* get_FilesTableCache() const = 0;
    virtual Cache* get_SegmentMapCache() const = 0;
    virtual Cache* get_TmpVolumeCache() const = 0;

    // Items count from 1.
    virtual std::uint32_t get_TableCount() const = 0;
    virtual smart_ptr<I_TableEx> get_TableEx(std::uint32_t i) const = 0;
    // For passes that need only what was opened: the count of tables
    // without reading those that wait for their first use, and the table at
    // a position unless it waits so (null then).
    virtual std::uint32_t get_ListedTableCount() const { return get_TableCount(); }
    virtual smart_ptr<I_TableEx> get_TableExIfRead(std::uint32_t i) const { return get_TableEx(i); }
    virtual std::uint32_t get_LinkCount() const = 0;
    virtual smart_ptr<I_Link> get_Link(std::uint32_t i) const = 0;
    virtual std::uint32_t get_KeyValueCount() const = 0;
    virtual smart_ptr<I_KeyValue> get_KeyValue(std::uint32_t i) const = 0;

    // Releases the per-application objects once the table, link and
    // key-value storages are closed and before the volumes close.
    virtual void DestroyApplicationDomain() = 0;
    virtual bool get_IsReadOnly() const = 0;
    virtual bool get_IsOpen() const = 0;
    // Whether the database was open once (created or opened). Closed after
    // that, it takes no new definitions: only a database object not opened
    // yet is given its static tables, fields and links.
    virtual bool get_UsedBefore() const { return false; }
    // Whether identifiers compare with letter case.
    virtual bool get_IdentsCaseSensitive() const { return false; }
    // The database's storage: its volumes by slot.
    virtual I_DatabaseStorage* get_Storage() const { return nullptr; }
    // Index styles: a new one (a temporary one lives in memory only) and
    // one by its ID; null when the database keeps no styles.
    virtual smart_ptr<I_IndexStyle> CreateIndexStyle(String const& /*name*/, bool /*temporary*/) { return nullptr; }
    virtual smart_ptr<I_IndexStyle> get_IndexStyle(std::uint32_t /*id*/) const { return nullptr; }

    // What tables ask of their database.

    // The table of that name (the database's case rule), null when none.
    virtual smart_ptr<I_TableEx> get_Table(String const& /*name*/) const { return nullptr; }
    // The link of that name (the database's case rule), null when none.
    virtual smart_ptr<I_Link> get_Link(String const& /*name*/) const { return nullptr; }
    // Files a table read from the schema under its name.
    virtual void AddNameToHashOf(I_TableEx* /*table*/) {}
    // Re-keys the table in the database's name map before it takes the new
    // name; adds it when it is not there.
    virtual void ChangeNameHashOf(I_TableEx* /*table*/, String const& /*newName*/) {}
    // Views and triggers by name (null without a registry); a renamed view
    // moves in the name map.
    virtual smart_ptr<I_View> get_View(String const& /*name*/) const { return nullptr; }
    virtual smart_ptr<I_Trigger> get_Trigger(String const& /*name*/) const { return nullptr; }
    virtual bool ChangeNameHashOf(I_View* /*view*/, String const& /*newName*/) { return false; }
    // A trigger attached to the database: refused when its time, events or
    // slot do not allow it; then put into its slot, or taken out of it.
    virtual void CheckDbTrigger(I_Trigger* /*trigger*/) {}
    virtual void RegisterDbTrigger(I_Trigger* /*trigger*/) {}
    virtual void UnRegisterDbTrigger(I_Trigger* /*trigger*/) {}
    // The serialisation of the database (the process's, which every
    // database shares): every operation a host can reach holds it, and a
    // host holds it to make several calls in one piece (inner calls nest).
    // Null: the caller serialises.
    virtual DatabaseSerial* get_Mutex() const { return nullptr; }
    // The database's one lock manager, which takes the record locks of an
    // owner over several tables as a unit; null when the database has none.
    virtual LockManager* get_LockManager() const { return nullptr; }

    // What the schema store asks of its database.

    // Makes and registers a table object (kind as ETableKind, layout as the
    // table's structure) with no check, no files and no schema item; null
    // when the database makes no tables.
    virtual smart_ptr<I_TableEx> CreateTableInstance(String const& /*name*/, std::uint32_t /*kind*/,
                                                     EStorageType /*storage*/, std::uint32_t /*layout*/) {
        return nullptr;
    }
    // True when the last open rolled the files back from the journal.
    virtual bool get_IsRestored() const { return false; }

    // The indexes of the database (fields' and compound ones) by name.
    // Ids: ascending for persistent indexes, descending (as signed) for
    // temporary ones; 0 from a database that hands out none.
    virtual std::uint32_t GetNextIndexID(bool /*temporary*/) { return 0; }
    virtual void OnCreateIndex(I_Index* /*index*/) {}
    virtual void OnDropIndex(I_Index* /*index*/) {}
    // The index of a field whose files wait for their first use, known by
    // its name until then: a look-up of the name (get_Index) makes it.
    virtual void OnDeferIndex(String const& /*name*/, I_FldStorage* /*storage*/) {}
    virtual void OnForgetDeferredIndex(String const& /*name*/, I_FldStorage* /*storage*/) {}
    // The index of that name (letter case ignored), null when none.
    virtual smart_ptr<I_Index> get_Index(String const& name) const;

    // What key-value stores ask of their database.

    // The database's own store of that name (letter case never counts),
    // null when none.
    virtual smart_ptr<I_KeyValue> get_KeyValue(String const& /*name*/) const { return nullptr; }
    // The character that joins the parts of a key's text.
    virtual char16_t get_KeyDelimiter() const { return u'.'; }

    // What links ask of their database.

    // The database's name, for the messages that name it.
    virtual String get_DatabaseName() const { return String(); }
    // Why the objects the database lets go of went, which their later calls
    // answer: the database closed (0x59505 naming it), or a ROLLBACK read
    // it anew.
    virtual GoneMark get_WhyObjectsGo() const;
    virtual smart_ptr<I_TableEx> GetTableByID(std::int32_t /*id*/) const { return nullptr; }
    // The link registry: lookups by name use the database's case rule.
    virtual void AddLink(smart_ptr<I_Link> /*link*/) {}
    virtual void RemoveLink(I_Link* /*link*/) {}
    // Re-keys the link in the name index before it takes the new name.
    virtual bool ChangeNameHashOf(I_Link* /*link*/, String const& /*newName*/) { return false; }
    virtual std::int32_t GetNextLinkID(bool /*temporary*/) { return 0; }
    // Takes the next table id (temporary ids count down from -1); 0 from a
    // database that hands out none.
    virtual std::int32_t GetNextTableID(bool /*temporary*/) { return 0; }
    // Makes and registers a link with no check, no files and no schema item
    // (note the flags: registration first); null when no class makes it.
    virtual smart_ptr<I_Link> CreateLinkInstance(String const& /*name*/, std::uint32_t /*kind*/,
                                                 smart_ptr<I_PropertyContainer const> /*properties*/,
                                                 bool /*flag*/, bool /*temporary*/) {
        return nullptr;
    }
    // Drops the link from the registry, its tables and the schema.
    virtual void DropLink(smart_ptr<I_Link> /*link*/) {}

    // The RecID the calling thread's client added last.
    virtual void put_LastInserted_RecID(RecID /*id*/) {}
    // The log of record changes that lets a statement or a transaction be
    // undone (tables/changes/change_log.h); null for a database that keeps none.
    virtual ChangeLog* get_ChangeLog() { return nullptr; }
    // Schema changes a ROLLBACK undoes in place (see database/schema_undo.h):
    // whether a change made now can tell its undo (a transaction runs and
    // every schema change of it so far told one), and, once it is made, its
    // undo, which lets go of what it made. `madeTable` is the table it made,
    // if any: a drop of it inside the transaction needs no undo of its own.
    virtual bool get_SchemaUndoable() const { return false; }
    // Whether an undo of the change log runs (a statement's or a ROLLBACK's).
    virtual bool get_Undoing() const { return false; }
    // Whether an open cursor reads the field's cells: its rows share the
    // field's files or compute a column from the field. A drop that throws
    // the files out under it asks first.
    virtual bool get_FieldRead(I_FieldEx const& /*field*/) const { return false; }
    // Lets go of the cursors that read the field; their calls answer `why`.
    virtual void LetGoOfCursorsReading(I_FieldEx const& /*field*/, String const& /*why*/) {}
    virtual void NoteSchemaUndo(bool /*undoableBefore*/, std::function<void()> /*undo*/,
                                I_TableEx* /*madeTable*/ = nullptr) {}
    // A column of an old table dropped inside the transaction while the
    // table stays keeps its files until the COMMIT: the table hands over
    // how to let go of them (with `throwOut` at the COMMIT, else closed as
    // they are, at a rollback that reads anew or a close), and takes the
    // column back at a ROLLBACK in place (false when it was let go).
    virtual void KeepDroppedField(I_FieldEx& /*field*/, std::function<void(bool throwOut)> /*letGo*/) {}
    virtual bool TakeBackDroppedField(I_FieldEx const& /*field*/) { return false; }
    // Throws xDBError 0x51503 while a read-only transaction runs: every
    // change of what its journal keeps is refused before it starts.
    virtual void CheckChangeAllowed() const {}
    virtual RecID get_LastInserted_RecID() const { return 0; }

    // The registries of types, sequences, stored procedures and index
    // styles. Positions count from 1; lookups by name ignore letter case
    // (index styles excepted); a miss answers null, with a warning when the
    // calling thread's warnings are on. Names are re-keyed by
    // ChangeNameHashOf before the object takes its new name.

    virtual std::uint32_t get_TypeCount() const { return 0; }
    virtual smart_ptr<I_Type> get_Type(std::uint32_t /*position*/) const { return nullptr; }
    virtual smart_ptr<I_Type> get_Type(String const& /*name*/) const { return nullptr; }
    virtual smart_ptr<I_Type> GetTypeByID(std::int32_t /*id*/) const { return nullptr; }
    // Only enumeration types can be made; built-in ones cannot be dropped.
    virtual smart_ptr<I_Type> CreateType(String const& /*name*/, TYPE_CATEGORY /*category*/) { return nullptr; }
    virtual void DropType(smart_ptr<I_Type> /*type*/) {}
    virtual bool ChangeNameHashOf(I_Type* /*type*/, String const& /*newName*/) { return false; }

    // Throws what DropTable of the table would refuse with, before any of
    // it goes: a statement that drops other objects first (the foreign keys
    // of DROP TABLE) asks here, so a refusal leaves them all.
    virtual void CheckTableDroppable(I_TableEx& /*table*/) const {}

    virtual std::uint32_t get_SequenceCount() const { return 0; }
    virtual smart_ptr<I_Sequence> get_Sequence(std::uint32_t /*position*/) const { return nullptr; }
    virtual smart_ptr<I_Sequence> get_Sequence(String const& /*name*/) const { return nullptr; }
    virtual smart_ptr<I_Sequence> GetSequenceByID(std::int32_t /*id*/) const { return nullptr; }
    // An empty name gets "Sequence_" and the new ID; a temporary sequence
    // lives in memory only, under a negative ID.
    virtual smart_ptr<I_Sequence> CreateSequence(String const& /*name*/, bool /*autoDropped*/, bool /*temporary*/,
                                                 long long /*minimum*/, long long /*maximum*/,
                                                 long long /*increment*/, bool /*cycled*/, long long /*start*/) {
        return nullptr;
    }
    virtual void DropSequence(smart_ptr<I_Sequence> /*sequence*/) {}
    virtual bool ChangeNameHashOf(I_Sequence* /*sequence*/, String const& /*newName*/) { return false; }

    virtual std::uint32_t get_StoredProcedureCount() const { return 0; }
    virtual smart_ptr<I_StoredProcedure> get_StoredProcedure(std::uint32_t /*position*/) const { return nullptr; }
    virtual smart_ptr<I_StoredProcedure> get_StoredProcedure(String const& /*name*/) const { return nullptr; }
    virtual smart_ptr<I_StoredProcedure> GetStoredProcedureByID(std::int32_t /*id*/) const { return nullptr; }
    virtual smart_ptr<I_StoredProcedure> CreateStoredProcedure(String const& /*name*/, String const& /*text*/,
                                                               smart_ptr<I_Node> /*body*/) {
        return nullptr;
    }
    virtual void DropStoredProcedure(smart_ptr<I_StoredProcedure> /*procedure*/) {}
    virtual bool ChangeNameHashOf(I_StoredProcedure* /*procedure*/, String const& /*newName*/) { return false; }

    virtual std::uint32_t get_IndexStyleCount() const { return 0; }
    virtual smart_ptr<I_IndexStyle> get_IndexStyle_ByIndex(std::uint32_t /*position*/) const { return nullptr; }
    // By exact name.
    virtual smart_ptr<I_IndexStyle> get_IndexStyle(String const& /*name*/) const { return nullptr; }
    virtual void DropIndexStyle(smart_ptr<I_IndexStyle> /*style*/) {}

    // A client connection ended: what the database keeps for it goes.
    virtual void OnClientDestroy(std::uintptr_t /*clientKey*/) {}

    // ---- expressions ----
    // The format of date and time texts; without one of its own, the
    // process's default format.
    virtual DTFormat& get_DTFormat() const;
    // The SQL functions defined in the database, by lower-case name; null
    // when the database keeps none.
    virtual FuncFactoryMap* get_FuncFactory() { return nullptr; }
};

}  // namespace orx
