// I_TableEx (interface id 2051; I_Table is 2001): a table as the kernel sees
// it: identity and flags, its fields and record buffer, navigation and
// record selections, record locks, and its key-value stores, triggers and
// per-client data. Every operation answers "none" until a table class
// answers it, so that storages and fields can be tested over small doubles.
#pragma once

#include <cstdint>
#include <vector>

#include "links/i_link.h"
#include "schema/i_constraint.h"
#include "tables/lock_failure.h"
#include "values/array_forms.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/system/i_property_container.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/set.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"
#include "zshared/values/types.h"

namespace orx {

class I_TableStorage;
class I_DatabaseEx;
class I_FieldEx;
class I_Record;
class Node_Explain;
class I_KeyValue;
class I_Index;
class I_Trigger;
class SortOrder;
class I_Value;

class I_TableEx : public I_Unknown {
public:
    static constexpr unsigned int kIID = 2051;
    static constexpr unsigned int kIID_Table = 2001;

    virtual bool get_IsTemporary() const = 0;
    virtual bool get_IsStatic() const = 0;
    // The table's record storage, or null when it has none yet.
    virtual smart_ptr<I_TableStorage> get_Storage() const = 0;

    // ---- identity and flags ----
    // 0 for a table outside the schema; negative ids (as signed) live on the
    // temporary volume.
    virtual std::uint32_t get_ID() const { return 0; }
    virtual String get_Name() const { return String(); }
    virtual void put_Name(String const&) {}
    virtual I_DatabaseEx* get_DatabaseEx() const { return nullptr; }
    virtual bool get_IsSystem() const { return false; }
    virtual bool get_IsUsualTable() const { return true; }
    virtual bool get_IsIndirectTable() const { return false; }
    // Whether the table keeps its indexes up to date while records change.
    virtual bool get_IndexChanges() const { return false; }
    virtual void put_IndexChanges(bool) {}
    // A failing field read blanks that field instead of stopping the read.
    virtual bool get_ForceRead() const { return false; }
    virtual void put_ForceRead(bool) {}
    virtual void put_IdentsCaseSensitive(bool) {}
    virtual bool get_InUse() const { return false; }
    virtual void put_InUse(bool) {}
    // (ID << 32) | current RecID.
    virtual std::uint64_t get_OID() const { return 0; }
    virtual void put_OID(std::uint64_t) {}
    virtual std::uint32_t get_MethodCount() const { return 0; }
    virtual std::uint16_t get_IndexCount() const { return 0; }
    virtual std::uint64_t get_IndexSize() const { return 0; }

    // ---- record counts ----
    virtual RecID get_RecordCount() const { return 0; }
    virtual RecID get_PhysicalRecordCount() const { return 0; }
    virtual bool get_RecordExists(RecID) const { return false; }
    // xTableError 0x70504 when the record does not exist.
    virtual void CheckRecordExistsEx(RecID) const {}
    // The same for each of the records ids[0, count), the first missing one
    // named by the error.
    virtual void CheckRecordsExistEx(RecID const* ids, std::size_t count) const {
        for (std::size_t k = 0; k < count; ++k) CheckRecordExistsEx(ids[k]);
    }

    // ---- fields ----
    // Public positions leave out the internal RecID and OID fields.
    virtual std::uint16_t get_FieldCount() const { return 0; }
    virtual std::uint16_t get_InternalFieldCount() const { return 0; }
    virtual I_FieldEx* get_FieldEx(std::uint16_t /*position, from 1*/) const { return nullptr; }
    virtual I_FieldEx* get_Field(String const& /*name*/) const { return nullptr; }  // null when none
    virtual I_FieldEx* GetFieldByIDEx(std::uint16_t /*id*/) const { return nullptr; }
    // The same fields for the library's own upkeep and teardown, which may
    // run on a table that went (dropped, its database closed or read anew),
    // where the forms above refuse: no check, no serialisation of their own.
    virtual std::uint16_t get_FieldCount_Internal() const { return get_FieldCount(); }
    virtual I_FieldEx* get_FieldEx_Internal(std::uint16_t position) const { return get_FieldEx(position); }
    virtual std::uint16_t GetNextFieldID() { return 0; }
    virtual I_Record* get_Record() const { return nullptr; }
    virtual smart_ptr<I_FieldEx> CreateField(String const& name, std::uint32_t type, std::uint16_t flags,
                                             smart_ptr<I_PropertyContainer> props);
    virtual void DropField(I_FieldEx*) {}
    // Whether DropField of the field, inside a transaction, keeps its files
    // for a ROLLBACK in place; with `keysGone`, once the indexes, unique
    // keys and checks over it alone are dropped first, each with its own
    // undo (a caller that makes them again after the column is back).
    virtual bool get_DropKeepsFieldFiles(I_FieldEx& /*field*/, bool /*keysGone*/) const { return false; }

    // ---- navigation ----
    // Each move answers true when the table stands on a record and has read
    // it (the fields given, or all of them when null).
    virtual RecID get_RecID() const { return 0; }
    virtual bool put_RecID(RecID) { return false; }
    virtual bool get_BOF() const { return true; }
    virtual bool get_EOF() const { return true; }
    virtual bool FirstRecord() { return false; }
    virtual bool LastRecord() { return false; }
    virtual bool NextRecord() { return false; }
    virtual bool PrevRecord() { return false; }
    virtual void SetBlank(std::uint32_t /*access*/) {}

    // ---- selections ----
    // The existing records (null or empty when there are none), an empty set
    // of get_PhysicalRecordCount bits, and the records not in `set`.
    virtual smart_ptr<BitSet> SelectAllRecords() const { return nullptr; }
    virtual smart_ptr<BitSet> SelectNoneRecords() const { return nullptr; }
    virtual smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet> set) const {
        return InvertSelection_WithExplain(std::move(set), nullptr);
    }
    virtual smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet>, Node_Explain*) const { return nullptr; }

    // ---- record changes ----
    // Each change exists in layers: the public operation fires the
    // statement triggers, the row layer the row triggers, the core none.
    // The RecID of the new record, 0 when none was added.
    virtual RecID AddRecord() { return 0; }
    virtual RecID AddRecord_WithOut_OnEachStatement_Triggers_ex() { return 0; }
    virtual RecID AddRecord_WithOut_Triggers_ex() { return 0; }
    // 0: the current record.
    virtual void UpdateRecord(RecID) {}
    virtual void UpdateRecord_WithOut_OnEachStatement_Triggers_ex(RecID) {}
    // Records whose keys trade places (a statement's records that each take
    // a key another of them holds): they leave the indexes of the fields
    // (positions) under the values they hold, noted in the open change-log
    // scope, and each goes back into them with its next update, so that
    // its new key is judged against the others' new ones; the links' update
    // rules reach the records linked to each under the key it holds now.
    // False, with nothing changed, where no scope is open to put them back
    // or a link cannot follow the keys so (a link of the table with itself
    // whose pointers the statement sets too).
    virtual bool TakeOutOfIndexes(std::vector<RecID> const& /*ids*/, BitSet const& /*fields*/) { return false; }
    // With `judge` (the statement's end), the records taken out and not
    // updated since go back into the indexes under the values they hold,
    // and the pointers of a table linked to itself that were left for the
    // end must name keys then (0x81521 otherwise). Without (a refused
    // statement), those pointers are let go and the records stay out: one
    // may hold a key a record updated since took, and the statement's undo
    // puts each back under the values it writes again.
    virtual void PutBackIntoIndexes(bool /*judge*/) {}
    // An INSERT of several records (on) and its end (off): a record whose
    // pointer, in a link of the table with itself, names no key yet is
    // added and kept for JudgeLeftAdditions, as its key may come with a
    // later record. False, with nothing changed, where no link of the table
    // with itself leaves additions, no change-log scope is open to take a
    // refused statement's records out again, or an outer INSERT already
    // leaves them. Off forgets what was kept.
    virtual bool LeaveAdditionsForEnd(bool /*on*/) { return false; }
    // Every record kept so must name keys now: the refusal an addition of
    // it would meet (the foreign key's 0x23502, else the link's 0x81521).
    virtual void JudgeLeftAdditions() {}
    // Each record `ids` names that the link (from this table's pointers)
    // let in while another table's INSERT added keys must name a key now:
    // the refusal of JudgeLeftAdditions. Given `keys`, the records named a
    // key of that table the statement deleted or changed: the refusal that
    // key's change met at the row (the key's 0x23502 by its table's name,
    // else the link's 0x81521).
    virtual void JudgeLeftPointersOf(I_Link& /*link*/, std::vector<RecID> const& /*ids*/,
                                     I_TableEx const* /*keys*/ = nullptr) {}
    // While such an INSERT leaves its additions: the update of the record
    // `id` (an upsert's clash; 0 none) stands for one of the statement's
    // rows, so the pointer it writes waits for the end as an addition's
    // does. Answers the record named before, for the caller to restore.
    virtual RecID LeaveRowUpdateForEnd(RecID /*id*/) { return 0; }
    // An UPDATE of the records `records` setting the fields at the
    // positions `fields` (on), and its end (null records, off): in a link
    // of the table with itself whose pointers it sets, a pointer that names
    // no key yet, and a key RESTRICT holds for records whose pointers the
    // statement writes, wait for JudgeLeftUpdates. False, with nothing
    // changed, where no link so waits, no change-log scope is open to take
    // a refused statement's changes back, or an outer change already
    // leaves records for its end. Off forgets what was kept.
    virtual bool LeaveUpdatesForEnd(BitSet const* /*records*/, BitSet const* /*fields*/) { return false; }
    // Every record kept so must name a key now: the refusal its update
    // would have met (the foreign key's 0x23502, else the link's 0x81521).
    virtual void JudgeLeftUpdates() {}
    // Writes one field of the current record; the flags switch off the
    // constraint checks, the calculated fields and the index upkeep.
    virtual void UpdateRecord_SingleField_WithOut_OnEachStatement_Triggers_ex(I_FieldEx* /*field*/,
                                                                              bool /*skipConstraints*/,
                                                                              bool /*skipMethods*/,
                                                                              bool /*skipIndexes*/) {}
    virtual void DeleteRecord(RecID) {}
    // DeleteRecord of a record a cascade deletes: its FOR EACH STATEMENT
    // triggers fire once for the deletion that began the cascade
    // (StCascadedStatementTriggers), not once for each record.
    virtual void DeleteCascadedRecord(RecID id) { DeleteRecord(id); }
    // The RecID current after the deletion, 0 when none.
    virtual RecID DeleteRecord_(RecID) { return 0; }
    // The deletion itself (links, indexes, locks, key-value pairs), and the
    // bare deletion of the stored record and its lock for bulk deletions.
    virtual RecID DoDeleteRecord(RecID) { return 0; }
    virtual RecID DoDeleteRecordFast(RecID) { return 0; }
    // The constraints' and links' checks of the record's deletion (0: the
    // current record); throws the first refusal, changes nothing.
    virtual void Check_OnDeleteRecord(RecID) {}
    // The checks at the head of every record change: the database open,
    // the encryption key, the storage writable.
    virtual void CheckRecordChangeHead() const {}

    // ---- sets of records (a null set: all records) ----
    virtual void DeleteAllRecords(smart_ptr<Set>) {}
    // Writes the dirty fields of the record buffer into every record of the set.
    virtual void UpdateAllRecords(smart_ptr<Set>) {}
    // Empties the table at once.
    virtual void Truncate() {}
    virtual void Flush() {}
    // The records of the set in the order; null when they cannot be ordered.
    virtual smart_ptr<ArraySet> Sort(smart_ptr<Set>, smart_ptr<SortOrder>) { return nullptr; }
    // Only the first `keep` records of that order (ORDER BY with LIMIT and
    // OFFSET shows no more): a table may stop ordering there.
    virtual smart_ptr<ArraySet> SortTop(smart_ptr<Set> set, smart_ptr<SortOrder> order, std::uint64_t keep);
    // The set cut to its first `keep` items.
    static smart_ptr<ArraySet> KeepFirst(smart_ptr<ArraySet> sorted, std::uint64_t keep) {
        if (sorted && keep < sorted->get_Count()) sorted->SetItemsCount(static_cast<RecID>(keep));
        return sorted;
    }
    static constexpr std::uint64_t kSortAll = ~std::uint64_t{0};

    // ---- links (from 1; the rules visit them from the last to the first) ----
    virtual std::uint16_t get_LinkCount() const { return 0; }
    virtual smart_ptr<I_Link> get_Link(std::uint16_t /*position*/) const { return nullptr; }
    virtual smart_ptr<I_Link> get_Link(String const& /*name*/) const { return nullptr; }
    // A link that joins the table; xLinkError 0x81505 for one that does not.
    virtual void AddLink(smart_ptr<I_Link> /*link*/) {}
    virtual void RemoveLink(I_Link* /*link*/) {}
    // Drops or detaches every link; the table is being dropped.
    virtual void RemoveAllLinks() {}
    // Re-keys the link before it takes the new name.
    virtual void ChangeNameHashOf(I_Link* /*link*/, String const& /*newName*/) {}
    // The RecID that the calling thread's client last added.
    virtual RecID get_LastInserted_RecID() { return 0; }
    // Forgets what the table keeps for the client.
    virtual void OnClientDestroy(std::uintptr_t /*clientKey*/) {}

    // ---- record locks (advisory; owners 1..32767; a null set: all records) ----
    virtual LockResult LockRecord(RecID, std::uint8_t /*kind*/, std::uint16_t /*owner*/) { return nullptr; }
    virtual bool UnlockRecord(RecID, std::uint16_t /*owner*/) { return false; }
    virtual LockResult LockSet(smart_ptr<Set>, std::uint8_t /*kind*/, std::uint16_t /*owner*/, bool /*withPointed*/) {
        return nullptr;
    }
    virtual bool UnlockSet(smart_ptr<Set>, std::uint16_t /*owner*/, bool /*withPointed*/) { return false; }
    // As LockSet, noting in the journal every word it changed, so that a
    // caller locking several sets as one can undo exactly this call.
    virtual LockResult LockSet_Journal(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner,
                                       LockJournal& /*journal*/) {
        return LockSet(std::move(set), kind, owner, true);
    }
    // restore: puts back the words as they were before (no other change
    // came between); otherwise gives back the lock each noted record took.
    virtual void UndoLocks(LockJournal const& /*journal*/, std::uint16_t /*owner*/, bool /*restore*/) {}
    // Locks and unlocks, through the expressions of the table's calculated
    // fields, the records of other tables those fields reach from the set
    // (a set is given; the table's own records are not touched).
    virtual LockResult Lock_PointedSet(smart_ptr<Set> const& /*set*/, std::uint8_t /*kind*/, std::uint16_t /*owner*/) {
        return nullptr;
    }
    virtual bool Unlock_PointedSet(smart_ptr<Set> const& /*set*/, std::uint16_t /*owner*/) { return true; }
    // The records of the set that cannot be locked so, null when all can.
    virtual smart_ptr<Set> get_Locked_Set(smart_ptr<Set>, std::uint8_t /*kind*/, std::uint16_t /*owner*/) {
        return nullptr;
    }
    virtual std::uint8_t get_LockType(RecID) { return 0; }
    virtual bool CanModifyRecord(RecID) { return true; }
    virtual bool HasLockedRecords() { return false; }

    // Gives the field the table's encryptor pair.
    virtual void CopyEncryptorsTo(I_FieldEx*) {}
    // A field took another cipher pair (`rewrite`: its data is being
    // rewritten under it): what the table keeps of its values follows.
    virtual void OnFieldCipherPairChanged(I_FieldEx*, bool /*rewrite*/) {}

    // ---- key-value stores (items from 1) and compound indexes ----
    virtual std::uint32_t get_KeyValueCount() const { return 0; }
    virtual I_KeyValue* get_KeyValue(std::uint32_t /*i*/) const { return nullptr; }
    virtual I_KeyValue* get_KeyValue(String const& /*name*/) const { return nullptr; }
    virtual I_KeyValue* GetKeyValueByID(std::int32_t /*id*/) const { return nullptr; }
    // Flags: 2 compressed, 4 temporary, 8 in memory.
    virtual smart_ptr<I_KeyValue> CreateKeyValue(String const& name, std::uint64_t flags);
    virtual void DropKeyValue(I_KeyValue*) {}
    virtual void RemoveAllKeyValues() {}
    virtual std::uint32_t get_CompoundIndexCount() const { return 0; }
    virtual I_Index* get_CompoundIndex(std::uint32_t /*i*/) const { return nullptr; }
    // The same for the library's upkeep and teardown, as the fields' forms.
    virtual std::uint32_t get_KeyValueCount_Internal() const { return get_KeyValueCount(); }
    virtual I_KeyValue* get_KeyValue_Internal(std::uint32_t i) const { return get_KeyValue(i); }
    virtual std::uint32_t get_CompoundIndexCount_Internal() const { return get_CompoundIndexCount(); }
    virtual I_Index* get_CompoundIndex_Internal(std::uint32_t i) const { return get_CompoundIndex(i); }
    virtual void CloseAllCompoundIndexes() {}
    // An index over the fields in key order, tied to a constraint of the
    // same name (unique or index); null from a table that keeps none.
    virtual smart_ptr<I_Index> CreateCompoundIndex(String const& name, smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields,
                                                   bool unique);
    // Drops the index through its constraint.
    virtual void DropCompoundIndex(I_Index* /*index*/) {}
    // The removal proper: the constraint calls it when it leaves the table.
    virtual void DropCompoundIndex_Algorithm(I_Index* /*index*/) {}
    virtual void ReindexCompoundIndexes() {}
    virtual void ReindexCompoundIndex(I_Index* /*index*/) {}
    // Drops every compound index over the field.
    virtual void DropDependedCompoundIndexes(I_FieldEx* /*field*/) {}
    // Refuses what DropField refuses before anything goes: a field a
    // primary key is over (0x23508), one a foreign key's key is made of
    // (0x2350F), one a foreign key over several fields holds (0xA000); the
    // constraints named in `gone`, which the caller drops first, and their
    // links aside.
    virtual void RefuseDropOfField(I_FieldEx& /*field*/, std::vector<String> const& /*gone*/ = {}) const {}
    // The field took a new name: the compound indexes over it store their
    // fields by name, so their items are written again.
    virtual void OnFieldRenamed(I_FieldEx* /*field*/) {}
    // The index's item in the schema (0 for none); a dropped index made
    // again from that item, once it is back, and filled over the records:
    // over `fields` when given (the item names them by names a rollback
    // may not have given back yet), else over the fields the item names.
    virtual std::uint32_t get_CompoundIndexSchemaID(I_Index const* /*index*/) const { return 0; }
    virtual smart_ptr<I_Index> RestoreCompoundIndex(std::uint32_t schemaID,
                                                    smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields = nullptr);

    // ---- constraints (the list itself is the table's I_Constrainable side) ----
    // Makes a table-level constraint and adds it for good; null for a kind
    // the factory does not make.
    virtual smart_ptr<I_Constraint> CreateConstraint(String const& name, EConstraintKind kind, bool temporary,
                                                     smart_ptr<I_PropertyContainer const> properties);
    virtual smart_ptr<I_Constraint> get_PrimaryKey() const;
    virtual bool get_IsConstraintNameUnique(String const& /*name*/) const { return true; }
    // Whether some constraint uses the field (public position from 1).
    virtual bool IsAnyConstraintForField(std::uint16_t /*position*/) const { return false; }
    // The record an upsert of the buffer's values must update, 0 to add one;
    // values a CHECK refuses are refused (xConstraintError) either way.
    virtual RecID Check_OnUpsertRecord() { return 0; }

    // ---- triggers ----
    virtual I_Trigger* get_Trigger(std::uint16_t /*event*/, std::uint32_t /*time*/, bool /*forEachRow*/) const {
        return nullptr;
    }
    virtual void CheckTrigger(I_Trigger*) const {}
    virtual void RegisterTrigger(I_Trigger*) {}
    virtual void UnRegisterTrigger(I_Trigger*) {}
    virtual std::uint32_t get_TriggerCount() const { return 0; }
    // For a change made below the table's own operations (a foreign key's
    // rule rewriting pointers): whether the slot holds a trigger; the
    // previous value of every field from the record, which OLD reads in a
    // row trigger of an update; and the slot's trigger fired for the
    // record, whose new values the buffer holds. A row trigger that runs
    // before the change and moves the buffer to another record refuses the
    // change (xTableError 0x70508).
    virtual bool HasTrigger(std::uint16_t /*eventBit*/, std::uint32_t /*time*/, bool /*forEachRow*/) const {
        return false;
    }
    virtual void ReadOldRowForTriggers(RecID) {}
    virtual void FireTrigger(std::uint16_t /*eventBit*/, std::uint32_t /*time*/, bool /*forEachRow*/, RecID) {}

    // The database is going: the table lets go of its storage and database.
    // From then on every call on it, and on the fields, constraints and
    // compound indexes it made, answers a coded error: the table was dropped
    // (when OnDropTable came first) or its database closed.
    virtual void OnDatabaseDestroy() {}
    // The database drops the table; OnDatabaseDestroy follows, or, for a
    // drop a ROLLBACK took back, OnDropUndone: the table is in use again.
    virtual void OnDropTable() {}
    virtual void OnDropUndone() {}
    // A field of the table is about to write its cell of record `id`
    // straight, not through the table's record operations, `value` (null:
    // not known). Refused (0x0A000) where the field's index holds the
    // record and the caller does not keep it (`indexKept` false): a record
    // changes through UpdateRecord, which moves its index entries. Else the
    // database keeps the record's value where a rollback must put it back
    // (a host's write inside a transaction), and the table takes the record
    // out of its compound indexes over the field, refusing (0x23503) first
    // a key a unique one holds for another record. OnCellWritten follows
    // the write, failed or not: the record goes back into them under what
    // its cells hold.
    virtual void OnCellWrite(I_FieldEx& /*field*/, RecID /*id*/, I_Value const* /*value*/, bool /*indexKept*/) {}
    virtual void OnCellWritten(I_FieldEx& /*field*/, RecID /*id*/) {}
    // Throws that error once the table has gone; nothing while it is in use.
    virtual void CheckUsable() const {}
};

}  // namespace orx
