// Table: the stored table of a database. It owns its record storage and its
// record buffer (with the fields), its calculated-field list, key-value
// stores, trigger registry, per-client data and record locks; it holds its
// database by a plain pointer (the database owns the table and calls
// OnDatabaseDestroy before it goes).
//
// Locking: every operation that a host can reach holds the database's
// serialisation (a recursive mutex of the database, get_Mutex) for its
// length; the table adds no lock of its own. Reference counts are atomic.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "database/i_schema.h"
#include "database/i_schema_storable.h"
#include "kernel/objects/database_serial.h"
#include "kernel/encryption/encryptable_imp.h"
#include "kernel/objects/gone_mark.h"
#include "storage/tables/i_table_storage.h"
#include "tables/constraints/constraint_list.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"
#include "tables/record_imp.h"
#include "tables/locks/record_locker.h"
#include "values/hash_map.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/system/property_container.h"

namespace orx {

struct TableChangeImages;

class DefaultsToJudge;
class I_KeyValue;
class I_Type_Enumerated;
class I_Trigger;
class Table_Indirect;
// Kept apart from the field headers, whose counters share its names.
class Table_Statistics;
class SchemaStorable_Index;
class I_Value;
class ModifyFormula;
struct TableStatisticsDeleter {
    void operator()(Table_Statistics* s) const;
};

// The kinds of a table (the storage keeps them too).
enum ETableKindEx : std::uint32_t {
    kTable_Usual = 0,
    kTable_Temporary = 1,
    kTable_System = 2,
    kTable_TemporaryResult = 3,
};

// The last RecID one client added to a table.
class REC_ID_Value : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    RecID mRecID = 0;
};

// A field just dropped from its table (or replaced by a conversion) learns
// it: every later call on it answers that it was dropped (0x8050B).
void LetDroppedFieldGo(I_FieldEx& field);
// The record's own RecID and OID fields, which no host makes or drops.
bool IsInternalType(std::uint32_t type);

class Table : public I_TableEx,
              public I_SchemaStorable,
              public I_Constrainable,
              public Encryptable_Imp,
              noncopyable {
    ORX_IMPLEMENT_REFCOUNT_IN_TURN
public:
    // A table to be filled from the schema when its database opens.
    explicit Table(I_DatabaseEx* db);
    // A new table: kind (ETableKindEx), storage type (0: the database's),
    // structure (1 separate fields, 2 solid rows, 3 bit-set selection,
    // 4 array-set selection, 5 join result).
    Table(I_DatabaseEx* db, String const& name, std::int32_t id, std::uint32_t kind, EStorageType storageType,
          std::uint32_t structure);
    ~Table() override;

    void* QueryInterface(unsigned int iid) const override;

    // ---- identity and flags ----
    std::uint32_t get_ID() const override { return static_cast<std::uint32_t>(mID); }
    String get_Name() const override {
        StDatabaseSerial serial(mSerial);
        return mName;
    }
    void put_Name(String const& name) override;
    I_DatabaseEx* get_DatabaseEx() const override { return mDatabase; }
    smart_ptr<I_TableStorage> get_Storage() const override { return mStorage; }
    virtual void put_Storage(smart_ptr<I_TableStorage> storage) { mStorage = std::move(storage); }
    I_Record* get_Record() const override { return mRecord.get(); }
    bool get_IsTemporary() const override;
    bool get_IsSystem() const override {
        StDatabaseSerial serial(mSerial);
        return mStorage && mStorage->get_IsSystem();
    }
    bool get_IsStatic() const override { return mIsStatic; }
    bool get_IsUsualTable() const override { return true; }
    bool get_IsIndirectTable() const override { return false; }
    bool get_IndexChanges() const override { return mIndexChanges; }
    // Off: only the indexes of unique fields follow record changes; the
    // other field indexes are dropped, and rebuilt when it is set again.
    void put_IndexChanges(bool on) override;
    bool get_ForceRead() const override { return mForceRead; }
    void put_ForceRead(bool on) override { mForceRead = on; }
    void put_IdentsCaseSensitive(bool caseSensitive) override;
    bool get_InUse() const override { return mInUse != 0; }
    void put_InUse(bool use) override;
    // A result table reading this one's rows in place holds it (in use
    // too), whether a cursor hands it out or the host keeps it alone.
    // Answers whether the holder was listed before.
    bool put_Holder(Table_Indirect& holder, bool holds);
    // Whether a cursor or a result table holding this one reads the field's cells.
    bool get_FieldRead(I_FieldEx const& field) const;
    // Lets go of each cursor and result table reading the field's cells,
    // whose files go now: their later calls answer why.
    void LetGoOfReadersOf(I_FieldEx const& field, String const& because);
    std::uint64_t get_OID() const override;
    void put_OID(std::uint64_t) override { put_RecID(0); }
    std::uint32_t get_MethodCount() const override {
        StDatabaseSerial serial(mSerial);
        return static_cast<std::uint32_t>(mMethods.size());
    }
    std::uint16_t get_IndexCount() const override;
    std::uint64_t get_IndexSize() const override;
    std::uint64_t get_Size() const;
    std::uint32_t get_MaxRecordCount() const { return 0xFFFFFFFF; }
    std::uint32_t get_ObjectKind() const { return 1; }
    String DescribeSelf() const { return String("table '") << mName << "'"; }
    Table_Statistics const& get_Statistics() const;
    void OnDatabaseDestroy() override;
    // The same for the reason given: every later call answers it.
    virtual void OnDatabaseDestroy(GoneMark const& why);
    void OnDropTable() override;
    void OnCellWrite(I_FieldEx& field, RecID id, I_Value const* value, bool indexKept) override;
    void OnCellWritten(I_FieldEx& field, RecID id) override;
    void OnDropUndone() override;
    void CheckUsable() const override { mGone.Check(); }

    // ---- record counts and navigation ----
    // The counts read the storage: they take their turn as every change does.
    // A table that went (dropped, its database closed) answers why.
    RecID get_RecordCount() const override {
        StDatabaseSerial serial(mSerial);
        mGone.Check();
        return mStorage ? mStorage->get_RecordCount() : 0;
    }
    RecID get_PhysicalRecordCount() const override {
        StDatabaseSerial serial(mSerial);
        mGone.Check();
        return mStorage ? mStorage->get_PhysicalRecordCount() : 0;
    }
    bool get_RecordExists(RecID id) const override {
        StDatabaseSerial serial(mSerial);
        mGone.Check();
        return mStorage && mStorage->get_RecordExists(id);
    }
    void CheckRecordExistsEx(RecID id) const override;
    void CheckRecordsExistEx(RecID const* ids, std::size_t count) const override;
    RecID get_RecID() const override {
        StDatabaseSerial serial(mSerial);
        return mRecord ? mRecord->get_RecID() : 0;
    }
    bool put_RecID(RecID id) override { return put_RecID_ex(id, nullptr); }
    bool get_BOF() const override;
    bool get_EOF() const override;
    bool FirstRecord() override { return FirstRecord_ex(nullptr); }
    bool LastRecord() override { return LastRecord_ex(nullptr); }
    bool NextRecord() override { return NextRecord_ex(nullptr); }
    bool PrevRecord() override { return PrevRecord_ex(nullptr); }
    virtual bool FirstRecord_ex(FieldArray const* fields);
    virtual bool LastRecord_ex(FieldArray const* fields);
    virtual bool NextRecord_ex(FieldArray const* fields);
    virtual bool PrevRecord_ex(FieldArray const* fields);
    virtual bool put_RecID_ex(RecID id, FieldArray const* fields);
    void SetBlank(std::uint32_t access) override;
    // Checks the encryption key, then reads the fields of the current record.
    virtual void ReadRecord(FieldArray const* fields);

    // ---- selections ----
    smart_ptr<BitSet> SelectAllRecords() const override;
    smart_ptr<BitSet> SelectNoneRecords() const override;
    smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet> set, Node_Explain* explain) const override;
    // Any set as a bit set of this table's existing records: a null or
    // foreign set means all records; members that no longer exist are dropped.
    smart_ptr<BitSet> AdoptSet(smart_ptr<Set> set) const;

    // ---- fields ----
    std::uint16_t get_FieldCount() const override;
    std::uint16_t get_InternalFieldCount() const override { return mInternalFieldCount; }
    I_FieldEx* get_FieldEx(std::uint16_t position) const override;
    I_FieldEx* get_Field(String const& name) const override;
    I_FieldEx* GetFieldByIDEx(std::uint16_t id) const override;
    std::uint16_t get_FieldCount_Internal() const override;
    I_FieldEx* get_FieldEx_Internal(std::uint16_t position) const override;
    std::uint16_t GetNextFieldID() override;
    smart_ptr<I_FieldEx> CreateField(String const& name, std::uint32_t type, std::uint16_t flags,
                                     smart_ptr<I_PropertyContainer> props) override;
    void DropField(I_FieldEx* field) override;
    // A column of an old table dropped inside a transaction leaves it with
    // its files kept until the COMMIT, and a ROLLBACK in place puts it
    // back where it stood (tables/table_dropped_field.cpp).
    bool get_DropKeepsFieldFiles(I_FieldEx& field, bool keysGone) const override;
    void DropFieldKeepingFiles_(smart_ptr<I_FieldEx> const& field);
    // Changes the field's type, flags or properties with its data: the field
    // that answers is the new one (the same one for RecID and OID, null when
    // none can be made). Refusals come before any change; a copy of the data
    // that fails leaves the old field as it was.
    virtual smart_ptr<I_FieldEx> ConvertField(smart_ptr<I_FieldEx> field, std::uint32_t type, std::uint16_t flags,
                                      smart_ptr<I_PropertyContainer> props);
    // Throws 0x62509 naming the first stored value that is no identifier
    // of the enumeration (nor NULL, the empty text or 0).
    void Check_OnModifyStructureToEnum(I_FieldEx* field, I_Type_Enumerated* enumType) const;
    smart_ptr<BitSet> GetConformRecords(I_FieldEx* field, I_Type_Enumerated* enumType, std::uint16_t count) const;
    // True when another calculated field (an indexed one, with indexedOnly)
    // reads the field.
    bool get_HasDependedMethods(I_FieldEx const* field, bool indexedOnly) const;
    void CopyEncryptorsTo(I_FieldEx* field) override;
    void OnFieldCipherPairChanged(I_FieldEx* field, bool rewrite) override;

    // ---- record changes, in their fixed order: the head checks, the
    // statement triggers, the row triggers, constraint and link checks,
    // storage, calculated fields, record locks, indexes, client data ----
    RecID AddRecord() override;
    RecID AddRecord_WithOut_OnEachStatement_Triggers_ex() override;
    RecID AddRecord_WithOut_Triggers_ex() override;
    void UpdateRecord(RecID id) override;
    void UpdateRecord_WithOut_OnEachStatement_Triggers_ex(RecID id) override;
    bool TakeOutOfIndexes(std::vector<RecID> const& ids, BitSet const& fields) override;
    void PutBackIntoIndexes(bool judge) override;
    bool LeaveAdditionsForEnd(bool on) override;
    void JudgeLeftAdditions() override;
    void JudgeLeftPointersOf(I_Link& link, std::vector<RecID> const& ids, I_TableEx const* keys = nullptr) override;
    RecID LeaveRowUpdateForEnd(RecID id) override;
    bool LeaveUpdatesForEnd(BitSet const* records, BitSet const* fields) override;
    void JudgeLeftUpdates() override;
    void UpdateRecord_SingleField_WithOut_OnEachStatement_Triggers_ex(I_FieldEx* field, bool skipConstraints,
                                                                      bool skipMethods, bool skipIndexes) override;
    void DeleteRecord(RecID id) override;
    void DeleteCascadedRecord(RecID id) override;
    RecID DeleteRecord_(RecID id) override;
    // The checks at the head of every public record change: the database
    // open, the encryption key, the storage writable.
    void CheckRecordChangeHead() const override;
    RecID DoDeleteRecord(RecID id) override;
    RecID DoDeleteRecordFast(RecID id) override;
    // The calculated fields of a record: all of them, or those among the
    // changed fields (all when at least as many changed as there are).
    void ReEvaluateAllMethods(RecID id);
    void ReEvaluateMethods(RecID id, BitSet const* changed);
    // Puts back the records a change-log scope touched (tables/changes/change_log.h,
    // table_change_undo.cpp): no trigger, constraint or link rule runs.
    void UndoRecordChanges(TableChangeImages const& changes);
    // The same over images kept in parts: `parts(withValues, each)` hands
    // each part to `each`, with the values kept or with the ids alone.
    using ChangeImageParts =
        std::function<void(bool withValues, std::function<void(TableChangeImages const&)> const& each)>;
    void UndoRecordChanges(ChangeImageParts const& parts);

    // ---- sets of records (table_bulk_changes.cpp). Without row triggers
    // every record is checked before the first change; with them each
    // record goes through the one-record path, its triggers firing. Bulk
    // deletions visit records from the highest RecID down, checks and
    // updates in ascending order. ----
    void DeleteAllRecords(smart_ptr<Set> set) override;
    void DeleteAllRecords_NoTriggers(smart_ptr<Set> set);
    void DeleteAllRecords_With_OnEachStatement_Triggers(smart_ptr<Set> set);
    void DeleteAllRecords_With_Any_Triggers(smart_ptr<Set> set);
    // Every record of the table: the links' rules at once, the key-value
    // stores and field indexes thrown out, the records dropped.
    void DeleteAllRecordsFast(BitSet const& records);
    void Check_OnDeleteAllRecords(BitSet const& records);
    // A large subset of a table whose indexes all build in one pass: the
    // indexes go, the records go, the indexes are built from what is left.
    bool RebuildsIndexesOnDelete(BitSet const& records) const;
    void DeleteRecordsThenRebuildIndexes(BitSet const& records);
    // The records go with no rule reading them and their index entries
    // left to the caller: each field drops its cells of the set at once.
    void DropRecordsFieldByField(BitSet const& records);
    // The same for one record that exists, its cells freed one by one.
    void DropOneRecord(RecID id);
    // A set no rule reads record by record (no link, compound index, record
    // out of its indexes or calculated field indexed) goes a field at a time:
    // each index drops the set's keys, then each field its cells.
    bool DeletesFieldByField() const;
    void DeleteRecordsFieldByField(BitSet const& records);
    void UpdateAllRecords(smart_ptr<Set> set) override;
    // A set of one record (an UPDATE by a unique key) is written through
    // the one-record machinery, which makes no copies of the set or the
    // values: taken where no compound index or calculated field reads the
    // record's other fields from the buffer.
    bool WritesOneRecordWhole(BitSet const& records) const;
    // `formula`, for a single changed field: its new value in each record
    // is what the formula makes of the stored one, in place of the
    // buffer's value.
    void UpdateAllRecords_NoTriggers(BitSet const& records, BitSet const* changed, ModifyFormula* formula = nullptr);
    // Whether a set of records can take new values of the field computed a
    // record at a time by a formula, with no rule to ask first: no row
    // trigger, link, constraint, unique or compound index, calculated field
    // over it, nor record out of its indexes. Then the field alone is read
    // and written, a record after the other in ascending order, each new
    // value kept in the field's index, the old ones noted for the undo
    // before the first is written.
    // The update answers how many records of the set there were and leaves
    // the last one in the buffer, read whole.
    bool UpdatesByFormula(I_FieldEx const& field) const;
    RecID UpdateAllRecordsByFormula(BitSet const& records, I_FieldEx& field, ModifyFormula& formula);
    void UpdateAllRecords_With_OnEachStatement_Triggers(BitSet const& records, BitSet const* changed);
    void UpdateAllRecords_With_Any_Triggers(BitSet const& records, BitSet const* changed);
    void UpdateAllRecords_RowByRow(BitSet const& records, BitSet const* changed);
    // Writes the buffer values of the fields; index upkeep is the caller's.
    void Do_NoIndex_UpdateRecord_RowByRow(BitSet const& changed, RecID id);
    // The previous values of the fields read from record id.
    void ReadPrevValuesOf(RecID id, BitSet const& fields);
    // Record id takes the buffer's values of the changed fields, its index
    // entries moved from the previous values (read first) to the new ones.
    void WriteUpdateOfRecord(RecID id, BitSet const& changed);
    void CheckConstraints_FieldByField_(BitSet const* changed, BitSet const& records);
    // Whether an indexed calculated field reads one of the changed fields.
    bool HasDependIndexedMethod(BitSet const* changed) const;
    void UpdateLinkedRecords_FieldByField_(BitSet const* changed, BitSet const& records);
    void Truncate() override;
    void Flush() override;
    smart_ptr<ArraySet> Sort(smart_ptr<Set> set, I_FieldEx* field, bool ascending);
    smart_ptr<ArraySet> Sort(smart_ptr<Set> set, smart_ptr<SortOrder> order) override;
    smart_ptr<ArraySet> SortTop(smart_ptr<Set> set, smart_ptr<SortOrder> order, std::uint64_t keep) override;

    // ---- links ----
    std::uint16_t get_LinkCount() const override {
        StDatabaseSerial serial(mSerial);
        mGone.Check();
        return static_cast<std::uint16_t>(mLinks.size());
    }
    smart_ptr<I_Link> get_Link(std::uint16_t position) const override;
    smart_ptr<I_Link> get_Link(String const& name) const override;
    std::vector<smart_ptr<I_Link>> const& get_Links() const { return mLinks; }
    void AddLink(smart_ptr<I_Link> link) override;
    void RemoveLink(I_Link* link) override;
    void RemoveAllLinks() override;
    void ChangeNameHashOf(I_Link* link, String const& newName) override;
    // xLinkError 0x81521 with the name of the first link (from the last)
    // that refuses the deletion or the new values of the record.
    void Check_LinksAllowDeletionEx(RecID id);
    void Check_LinksAllowUpdateEx(RecID id);
    // Every link's deletion rule, before the record goes; every link's
    // update rule, while storage holds the old values.
    void DeleteLinkedRecords(RecID id);
    // `ruled`: the key constraints (positions) whose rules ran for the
    // record already; their foreign keys' links are not run again.
    void UpdateLinkedRecords(RecID id, BitSet const* ruled = nullptr);
    // Whether a key constraint among `keys` holds the link as a foreign key.
    bool RuledByKey(I_Link const& link, BitSet const& keys) const;
    // The rules of an update of record id: those of the key constraints
    // `deps` holds (the foreign keys over them), then every link's.
    // `written`: the fields (public positions) the update writes once the
    // rules end, its index entries moved then by DeleteRecordFromIndex and
    // AddRecordToIndex; the keys the record holds in those it changes are
    // given up while the rules run (StLeavingKeys).
    void ApplyUpdateRules(RecID id, BitSet const* deps, BitSet const* written);
    // The unique keys among the fields of `written` (a field with a unique
    // index, or one a unique compound index is over) whose value in the
    // buffer differs from the one record id holds.
    std::vector<I_FieldEx const*> KeysRewritten(RecID id, BitSet const& written) const;
    // What every link's update rule would refuse for the record, before
    // anything changes (the buffer holds the new values).
    void CheckUpdateRules(RecID id) const;
    // A change of several records at once, or one whose row triggers run
    // between its records (on), and its end (off): each link's SET DEFAULT
    // rule judges the default it writes against the keys the change and
    // its triggers leave, not those there are as it writes. False,
    // with nothing changed, where no link of the table's keys sets
    // defaults, no change-log scope is open to take a refused change back,
    // or an outer change already leaves them.
    bool LeaveDefaultsForEnd(bool on);
    // The refusal of a record whose pointer of the link names no key where
    // its statement ends: the foreign key's 0x23502 by the key's own name,
    // else the link's 0x81521. Given `keys`, the table of a key the
    // statement deleted or changed, the refusal that change met at the row.
    [[noreturn]] void RefuseLeftPointer(I_Link& link, I_TableEx const* keys = nullptr) const;
    // Every default written meanwhile must name a key now (0x81521).
    void JudgeLeftDefaults();

    // ---- constraints (I_Constrainable and the table's own side) ----
    std::uint16_t get_ConstraintCount() const override {
        StDatabaseSerial serial(mSerial);
        mGone.Check();
        return static_cast<std::uint16_t>(mConstraints.size());
    }
    smart_ptr<I_Constraint> get_Constraint(std::uint16_t position) const override;
    smart_ptr<I_Constraint> get_Constraint(String const& name) const override;
    void Block_ConstraintsArray(bool block) override { mConstraintsOpen = !block; }
    void AddConstraint(smart_ptr<I_Constraint> constraint) override;
    void AppendConstraint(smart_ptr<I_Constraint> constraint) override;
    void DropConstraint(String const& name) override;
    void DropConstraint(smart_ptr<I_Constraint> constraint) override;
    void DropConstraint(std::uint16_t position, smart_ptr<I_Constraint> constraint);
    void DropConstraint_Light(String const& name);
    void DropConstraint_Light(std::uint16_t position, smart_ptr<I_Constraint> constraint);
    void Refresh() override;
    smart_ptr<I_Constraint> CreateConstraint(String const& name, EConstraintKind kind, bool temporary,
                                             smart_ptr<I_PropertyContainer const> properties) override;
    // The constraint of a stored item, made but not yet in the list.
    smart_ptr<I_Constraint> CreateConstraintInstance(std::uint32_t id, String const& name);
    smart_ptr<I_Constraint> get_PrimaryKey() const override;
    bool get_IsConstraintNameUnique(String const& name) const override;
    bool IsAnyConstraintForField(std::uint16_t position) const override;
    // The rules before a constraint joins the list: one primary key, and a
    // name (generated when empty) no other constraint has.
    void CheckPrimaryKey(I_Constraint const& constraint) const;
    void CheckConstraintName(I_Constraint& constraint) const;

    // The maps between fields (public positions) and constraints (numbers).
    void RefreshConstraintMapsOnOpen();
    // Marks the maps stale; their next read rebuilds them.
    void RefreshConstraintDependencies();
    // The constraints that depend on any of the fields; null when none.
    smart_ptr<BitSet> get_DependentConstraints(BitSet const* changed) const;
    // The fields the constraints use; null for no constraint.
    smart_ptr<BitSet> get_FieldsInConstraints(BitSet const* constraints) const;
    bool get_ConstraintMapsReady() const { return mConstraintMapsReady; }
    void put_ConstraintMapsReady(bool ready) { mConstraintMapsReady = ready; }

    // The checks of the record changes.
    void Check_OnAddRecord();
    void Check_OnUpdateRecord(RecID id, BitSet const* deps, BitSet const* changed);
    // Bulk form; answers the fields it read into the buffer (null for none).
    smart_ptr<BitSet> Check_OnUpdateRecords(BitSet const& records, BitSet const* deps, BitSet const* changed);
    void Check_OnDeleteRecord(RecID id) override;
    RecID Check_OnUpsertRecord() override;

    // ---- compound indexes ----
    std::uint32_t get_CompoundIndexCount() const override {
        StDatabaseSerial serial(mSerial);
        mGone.Check();
        return static_cast<std::uint32_t>(mCompound.size());
    }
    I_Index* get_CompoundIndex(std::uint32_t i) const override;
    std::uint32_t get_CompoundIndexCount_Internal() const override {
        return static_cast<std::uint32_t>(mCompound.size());
    }
    I_Index* get_CompoundIndex_Internal(std::uint32_t i) const override {
        return i >= 1 && i <= mCompound.size() ? mCompound[i - 1].index.get() : nullptr;
    }
    // The compound index of that name, letter case ignored; null when none.
    I_Index* get_CompoundIndex(String const& name) const;
    smart_ptr<I_Index> CreateCompoundIndex(String const& name, smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields,
                                           bool unique) override;
    void DropCompoundIndex(I_Index* index) override;
    void DropCompoundIndex_Algorithm(I_Index* index) override;
    std::uint32_t get_CompoundIndexSchemaID(I_Index const* index) const override;
    smart_ptr<I_Index> RestoreCompoundIndex(std::uint32_t schemaID, smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields) override;
    void CloseAllCompoundIndexes() override;
    void CheckCompoundIndexName(String const& name) const;
    void ReindexCompoundIndexes() override;
    void ReindexCompoundIndex(I_Index* index) override;
    void GetDependedCompoundIndexes(I_FieldEx const* field);
    void DropDependedCompoundIndexes(I_FieldEx* field) override;
    void OnFieldRenamed(I_FieldEx* field) override;
    void RefuseDropOfField(I_FieldEx& field, std::vector<String> const& gone = {}) const override;
    // The compound index of a stored item, opened over its file.
    smart_ptr<I_Index> CreateCompoundIndexInstance_FromSchema(std::uint32_t id,
                                                            smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields = nullptr);
    // The schema side of a compound index; null for an index of another table.
    SchemaStorable_Index* get_CompoundIndexWorker(I_Index const* index) const;

    // ---- index upkeep of one record (changed: public positions; null: all) ----
    void AddRecordToIndex(RecID id, BitSet const* changed);
    void DeleteRecordFromIndex(RecID id, BitSet const* changed, bool useOldValues);
    // Whether the field's index holds the value for the record.
    static bool IndexHolds(I_FieldEx const& field, RecID id, I_Value const& value);
    // The set forms over the marked compound indexes (errors pass through).
    void ClearCompoundIndexMarks();
    void AddRecordsToDependedCompoundIndexes(BitSet const* records);
    void DeleteRecordsFromDependedCompoundIndexes(BitSet const* records);
    RecID get_LastInserted_RecID() override;
    void OnClientDestroy(std::uintptr_t clientKey) override;

    // ---- record locks ----
    LockResult LockRecord(RecID id, std::uint8_t kind, std::uint16_t owner) override;
    bool UnlockRecord(RecID id, std::uint16_t owner) override;
    LockResult LockSet(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner, bool withPointed) override;
    bool UnlockSet(smart_ptr<Set> set, std::uint16_t owner, bool withPointed) override;
    // Locks and unlocks, through the expressions of the SQL method fields,
    // the records of other tables those fields reach from the set.
    LockResult Lock_PointedSet(smart_ptr<Set> const& set, std::uint8_t kind, std::uint16_t owner) override;
    bool Unlock_PointedSet(smart_ptr<Set> const& set, std::uint16_t owner) override;
    LockResult LockSet_Journal(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner,
                               LockJournal& journal) override;
    void UndoLocks(LockJournal const& journal, std::uint16_t owner, bool restore) override;
    smart_ptr<Set> get_Locked_Set(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner) override;
    std::uint8_t get_LockType(RecID id) override;
    bool CanModifyRecord(RecID id) override;
    // As CanModifyRecord, for a caller that holds locks as `owner`: a record
    // locked exclusively by another owner may not be changed.
    bool CanModifyRecordAs(RecID id, std::uint16_t owner);
    bool HasLockedRecords() override;
    bool get_NeedSwap() const;

    // ---- key-value stores ----
    std::uint32_t get_KeyValueCount() const override {
        StDatabaseSerial serial(mSerial);
        mGone.Check();
        return static_cast<std::uint32_t>(mKeyValues.size());
    }
    I_KeyValue* get_KeyValue(std::uint32_t i) const override;
    std::uint32_t get_KeyValueCount_Internal() const override { return static_cast<std::uint32_t>(mKeyValues.size()); }
    I_KeyValue* get_KeyValue_Internal(std::uint32_t i) const override;
    I_KeyValue* get_KeyValue(String const& name) const override;
    I_KeyValue* GetKeyValueByID(std::int32_t id) const override;
    smart_ptr<I_KeyValue> CreateKeyValue(String const& name, std::uint64_t flags) override;
    void DropKeyValue(I_KeyValue* store) override;
    void RemoveAllKeyValues() override;
    std::int32_t GetNextKeyValueID(bool temporary);

    // ---- triggers ----
    I_Trigger* get_Trigger(std::uint16_t event, std::uint32_t time, bool forEachRow) const override;
    void CheckTrigger(I_Trigger* trigger) const override;
    void RegisterTrigger(I_Trigger* trigger) override;
    void UnRegisterTrigger(I_Trigger* trigger) override;
    std::uint32_t get_TriggerCount() const override;
    void put_CurrentSession_TriggersEnabled(bool enabled);
    // Fires the trigger of the slot, when there is one.
    void FireTrigger(std::uint16_t eventBit, std::uint32_t time, bool forEachRow, RecID id) override;
    bool HasTrigger(std::uint16_t eventBit, std::uint32_t time, bool forEachRow) const override;
    // A trigger of the event at either time, of the statement or the row.
    bool HasTriggerOf(std::uint16_t eventBit) const;
    // With row update triggers, every field's previous value from the record.
    void ReadOldRowForTriggers(RecID id) override;

    // ---- I_SchemaStorable ----
    I_Schema* get_Schema() const override;
    void put_Schema(I_Schema* schema) override { mSchema = schema; }
    std::uint32_t get_SchemaObjectID() const override { return mSchemaObjectID; }
    void put_SchemaObjectID(std::uint32_t id) override { mSchemaObjectID = id; }
    I_SchemaStorable* get_ParentObject() const override { return mParent; }
    void put_ParentObject(I_SchemaStorable* parent) override { mParent = parent; }
    void put_IsStatic(bool isStatic) override { mIsStatic = isStatic; }
    bool get_DbOpening() const override;
    void put_DbOpening(bool opening) override;
    SysItemKind get_Object_Kind() const override { return kSysItem_Table; }
    I_PropertyContainer* get_CustomProperties() const override { return mCustomProperties.get(); }
    // The table's item, its fields below it, and the table rebuilt from them.
    void WriteProperties() override;
    void WriteElements() override;
    void ReadProperties() override;
    void ReadElements() override;
    void FinishReadFromSchema() override;
    // A stored table read at open by its own properties alone: its fields,
    // constraints, stores and files are read at its first use
    // (ReadDeferredElements; false when that read failed, logged).
    // Read outside the database's lock by the threads asking for the
    // table: set false only once the table is whole.
    bool get_DefersElements() const override { return mDefersElements.load(std::memory_order_acquire); }
    void put_DefersElements(bool defers) { mDefersElements.store(defers, std::memory_order_release); }
    bool ReadDeferredElements();
    // Whether the storage, record buffer and RecID / OID fields wait for the
    // table's first use (a table whose elements wait has no use for them).
    bool get_PartsWait() const { return mPartsWait; }
    bool get_IsReadingDeferred() const { return mReadingDeferred; }
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind kind, std::uint32_t id) override;
    void ForgetFailedChild(I_SchemaStorable* child) override;
    // A field the host declared in code but the schema lacks stops the
    // open (xFieldError 0x8050B with its name).
    void Check_AllFields_Presented_In_Schema(std::uint16_t count) const;
    std::uint16_t get_MaxFieldID() const;

    // ---- encryption ----
    // The table's files are closed while the key goes to its fields, so no
    // page read without it stays cached.
    void UseEncryptionKey(smart_ptr<EncryptionKey> const& key) override;
    // A temporary table or one kept in memory never takes a pair.
    void KeepEncryptionAttributes(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;
    void SetEncryptionAttributes(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;
    SysItemKind ItemKindFromCode(std::uint32_t code) const;
    // The fields, then the compound indexes, whose keys are the table's
    // values too.
    void ApplyEncryptionAttributes() override;
    void PropagateEncryptionAttributes() override;

protected:
    bool TakesEncryption_() const;
    // The table's fields.
    std::vector<Encryptable_Imp*> EncryptableChildren_() const override;
    void CheckEncryptionChangeAllowed_() const override;
    void WriteEncryptionSchemaEntries() override;
    void OnDataRewritten_() override;

public:

    // The parts of construction, for the reading of a table from the schema.
    void CommonInit(std::uint32_t kind, EStorageType storageType, std::uint32_t structure);
    // CommonInit's flags alone; the parts follow by MakeWaitingParts_.
    void CommonInitFlags_();
    void MakeWaitingParts_();
    void MakeNewStorage(std::uint32_t kind, EStorageType storageType, std::uint32_t structure);
    void MakeNewRecord(std::uint32_t structure);
    void MakeNewDefaultFields();

protected:
    void OnModifyStructure(I_FieldEx* old, bool temporary);
    void FinishConvert_Create(I_FieldEx* fresh, I_FieldEx* old);
    void CommonInit2();
    void MakeNewField_RecID();
    void MakeNewField_OID();
    I_FieldEx* get_FieldEx_Internal(String const& name) const;
    void CheckReadOnlyForFieldChange() const;
    // A field that a foreign key's key is made of (of this table or
    // another) refuses its drop or conversion (0x2350F, named by the key):
    // the key's link would be left over a field that is gone.
    void RefuseChangeOfReferredKey(I_FieldEx& field, std::vector<I_Link const*> const& skipped = {}) const;
    // A field that a foreign key over several fields is made of, on either
    // side, refuses its drop or conversion (0xA000; doing: "dropping",
    // "converting"): the link holds each field and is not made again.
    // The links in `skipped` are left out.
    void RefuseChangeOfSeveralFieldsLink(I_FieldEx& field, char const* doing,
                                         std::vector<I_Link const*> const& skipped = {}) const;
    bool get_IsReadOnlyStorage() const;
    void MakeCreateLock();
    // Whether the locker's file is still the storage's (forgets it if not).
    bool HasCurrentLockFile();
    // 0x70504 (the RecID, the table's name) unless the record exists: a
    // RecID that names no record is neither changed nor reaches a rule.
    void CheckRecordToChange(RecID id) const;
    // DeleteRecord; `cascaded`: a cascade's record, whose statement
    // triggers an open scope of the thread may take.
    void DeleteRecordFiring(RecID id, bool cascaded);
    // Whether the record's links' deletion rules run now (StGoingRecord):
    // a deletion that reaches it meanwhile (a cascade back into it, a
    // trigger's body its cascades fired) leaves it to go there, once.
    bool get_IsGoing(RecID id) const;
    // The checks of a deletion of the records (all of the table's with
    // `whole`): the outermost deletion of the thread checks everything it
    // reaches (tables/changes/deletion_plan.h), one nested in it its own
    // records. The set defaults to judge once the deletion is done.
    DefaultsToJudge CheckDeletion(BitSet const& records, bool whole, bool outermost);
    // Constraint checks with the link update check, the constraints' own
    // upkeep, then the update rules of every link (`written` as
    // UpdateLinkedRecords takes it).
    void CheckConstraintsAndUpdateLinkedRecords_RowByRow_(BitSet const* changed, BitSet const* deps, RecID id,
                                                          BitSet const* written);
    // Puts the record back into the indexes of the changed fields under the
    // values it holds, after a write that failed.
    void RestoreIndexesAfterFailedWrite(RecID id, BitSet const& changed);
    // Whether the record was out of the indexes of mApartFields
    // (TakeOutOfIndexes); it is no longer counted so.
    bool LeavesApart(RecID id);
    void DeleteKeyValuePairsOf(RecID id);
    // The record is about to change or go: its state joins the open
    // change-log scope, when there is one.
    // Null fields: the record goes or every field may change.
    void NoteBeforeChange(RecID id, BitSet const* fields = nullptr);
    // Close, throw out and create every compound index: no key is left.
    void EmptyCompoundIndexes();
    void SetCurrentClientData();
    // Puts the storage's walk on the current record before it steps on.
    void SyncStorageCursor();
    int TriggerSlot(std::uint16_t eventBit, std::uint32_t time, bool forEachRow) const;

    // Constraints.
    void AllocateConstrMaps();
    void DeallocateConstrMaps();
    // Takes the constraint at the position out of the list and the maps.
    void RemoveConstraintAt(std::uint16_t position);
    void CheckSchemaForConstraint(I_Constraint const& constraint) const;
    // The constraint's item below the table's (a foreign key has none).
    void WriteConstraintToSchema(I_Constraint& constraint);

    // Compound indexes.
    struct CompoundEntry;
    std::size_t FindCompound(I_Index const* index) const;
    void RemakeCompoundMarks();
    // A new index (storedNumber 0) or the stored one over its file.
    smart_ptr<I_Index> MakeCompoundIndex(String const& name, smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields, bool unique,
                                         bool temporary, std::uint16_t storedNumber);
    bool CompoundFileNumberInUse(std::uint16_t number) const;
    // Whose pair a compound index over these fields is kept under: the
    // table's, or on a plain table the first of its fields with a key of
    // its own.
    Encryptable_Imp const* CompoundCipherOwner_(std::vector<I_FieldEx*> const& fields) const;
    Encryptable_Imp const* CompoundCipherOwner_(I_Index const& index) const;
    // Gives the compound index files (those over `over` alone when given)
    // their pair; with `rewrite` every page of them is rewritten under it.
    void PutPairToCompoundIndexes_(bool rewrite, I_FieldEx const* over = nullptr);
    // Gives the table's stores its pair, rewriting their files with `rewrite`.
    void PutPairToKeyValues_(bool rewrite);
    void AddElement_CompoundIndex(CompoundEntry& entry);
    void DropElement_CompoundIndex(CompoundEntry& entry);

    // Index upkeep.
    void AddRecordToAllIndexes(RecID id, BitSet const* changed);
    void AddRecordToFieldIndexes(RecID id, BitSet const* changed);
    // `own`: the fields whose field index entries are the record's (null:
    // every one); the compound indexes over changed are reached all the same.
    void DeleteRecordFromAllIndexes(RecID id, BitSet const* changed, bool useOldValues, BitSet const* own = nullptr);
    void DeleteRecordFromFieldIndexes(RecID id, BitSet const* changed, bool useOldValues);
    // Calls each(i) for the public position of each field of changed, or
    // of every field where changed is null.
    template <class Each>
    void ForEachFieldOf(BitSet const* changed, Each&& each) {
        if (changed) {
            changed->ForEach([&](RecID f) { each(static_cast<std::uint16_t>(f)); });
            return;
        }
        std::uint16_t const count = get_FieldCount();
        for (std::uint16_t i = 1; i <= count; ++i) each(i);
    }
    // The unique field indexes (of changed; null: all) leave the key the
    // buffer holds where records that go (or leave the key) hold it, for
    // record id to take.
    void MakeWayInUniqueIndexes(RecID id, BitSet const* changed);
    // The fields (of changed; null: all) without the unique fields whose
    // index no longer holds the record's key (it made way); null when
    // every one holds it.
    smart_ptr<BitSet> FieldsWhoseEntriesAreOwn(RecID id, BitSet const* changed, bool useOldValues);
    // Once no record of the table goes or leaves a key, every entry is its
    // record's own again (mKeysMadeWay).
    void ForgetKeysMadeWay();
    // Each field index drops the keys of the records (each exists), a field
    // at a time.
    void DeleteRecordsFromFieldIndexes(BitSet const& records);
    // The set's keys leave the field's index in one pass over its pages
    // where the index takes them so; false where it does not.
    bool DeleteSortedKeysFromIndex(I_FieldEx& field, BitSet const& records);
    smart_ptr<I_Index> IndexTakingSortedDeletes(I_FieldEx& field) const;
    void AddRecordToCompoundIndex(CompoundEntry& entry, RecID id);
    void DeleteRecordFromCompoundIndex(CompoundEntry& entry, RecID id, bool useOldValues);
    // Refills every compound index that turned out damaged during a change.
    void RebuildDamagedCompoundIndexes();
    // Builds the compound indexes that waited for a key, once their files
    // have it.
    void BuildCompoundIndexesAwaitingKey_();
    I_FieldEx* PublicField(std::uint16_t position) const;
    // A definition (field, constraint, index, store) needs a table in use on
    // a database that is open, or not opened yet (a static declaration); a
    // database closed after use takes none (xOSFileError 0x59505), nor does
    // a declared table whose item in the files an open that failed read.
    void CheckCanDefine_() const;
    // The drop itself, asking no link whether it may go.
    void DropCompoundIndexWithItsConstraint_(I_Index* index);
    // A compound key links on values are keyed on refuses its drop (0x2350F).
    void RefuseDropOfAKeyLinksNeed_(I_Constraint const& constraint) const;
    // A field made but refused before its making ended (its files, its
    // item, its constraints): every trace of it goes.
    void TakeBackNewField_(I_FieldEx* field);
    // The maps between fields and constraints, rebuilt when a change left
    // them stale.
    void BuildConstraintMapsIfStale_() const;
    // The fields, constraints and compound indexes learn why the table went.
    void LetPartsGo_();

    // Set once the table has gone (dropped, or its database closed); every
    // operation that reaches storage, schema or database checks it first.
    GoneMark mGone;
    smart_ptr<I_TableStorage> mStorage;
    smart_ptr<Record_Imp> mRecord;
    RecordLocker mLocker;
    I_DatabaseEx* mDatabase = nullptr;  // the owner, not counted
    DatabaseSerial* mSerial = nullptr;  // the database's serialisation
    std::uint16_t mInternalFieldCount = 0;
    std::vector<smart_ptr<I_FieldEx>> mMethods;
    String mName;
    std::int32_t mID = 0;
    bool mIdentsCaseSensitive = false;
    bool mForceRead = false;
    bool mIndexChanges = true;
    // Whether the storage's walk may stand elsewhere than the current record
    // (BOF and EOF ask it for its first and last records).
    mutable bool mCursorMoved = false;
    // Whether a record that goes or leaves a key made way in a unique index
    // for another's key (MakeWayInUniqueIndexes) since no record of the
    // table was going or updated: only then may a record's removal from an
    // index meet an entry that is not its own.
    bool mKeysMadeWay = false;
    std::vector<smart_ptr<I_KeyValue>> mKeyValues;
    // The links of the table in the order they came, and by name.
    std::vector<smart_ptr<I_Link>> mLinks;
    HashMap mLinkNames;

    std::map<std::uintptr_t, smart_ptr<REC_ID_Value>> mClients;
    std::uintptr_t mLastClientKey = 0;
    smart_ptr<REC_ID_Value> mDefaultClient;
    smart_ptr<REC_ID_Value> mCurrentClient;

    std::uint16_t mNextFieldID = 1;
    std::uint32_t mInUse = 0;
    std::vector<Table_Indirect*> mHolders;  // each holds this table in use as well
    mutable std::unique_ptr<Table_Statistics, TableStatisticsDeleter> mStatistics;
    // Counts one call in the table's statistics.
    void Count(std::uint32_t counter);
    std::int32_t mNextTmpKeyValueID = -1;
    std::uint32_t mNextKeyValueID = 1;
    std::array<I_Trigger*, 12> mTriggers{};

    // Constraints, sorted by kind, and the maps between them and the fields:
    // per field (public position) the numbers of the constraints using it,
    // per constraint the positions of its fields.
    ConstraintList mConstraints;
    mutable std::vector<BitSet> mFieldConstraints;
    mutable std::vector<BitSet> mConstraintFields;
    // Set by a change, cleared by the rebuild (under the serialisation).
    mutable std::atomic<bool> mConstraintMapsStale{false};
    bool mConstraintsOpen = true;
    bool mConstraintMapsReady = false;

    // Compound indexes in order of creation (or of reading), each with its
    // schema side and the number of its file. Files are numbered 1..n in
    // this order, which is also the order of their schema items: a drop
    // renames the later files down, so a reopen finds each index's own file.
    struct CompoundEntry {
        smart_ptr<I_Index> index;
        smart_ptr<SchemaStorable_Index> worker;
        std::uint16_t fileNumber = 0;
        // Found damaged during a change: left alone until it is rebuilt.
        bool damaged = false;
        // To be built again (its file went with a rollback) under a key not
        // supplied yet: neither made nor opened, every read of it refused,
        // until the key comes.
        bool awaitingKey = false;
        // The working key of the upkeep.
        smart_ptr<I_Value> key;
    };
    std::vector<CompoundEntry> mCompound;
    // The compound indexes (positions in mCompound) a write straight to a
    // field's cell took the record out of, until the write is done.
    std::vector<std::size_t> mCellWriteMoved;
    // The records out of the indexes of these fields until their update.
    std::vector<RecID> mApart;
    smart_ptr<BitSet> mApartFields;
    // A refused statement left mApart out of those indexes for its undo,
    // which puts them back with the records it writes again.
    bool mApartAwaitsUndo = false;
    // An INSERT's records whose pointers wait for its end (LeaveAdditionsForEnd).
    bool mLeavesAdditions = false;
    std::vector<RecID> mAdditionsLeft;
    // The record an upsert's clash updates meanwhile (LeaveRowUpdateForEnd).
    RecID mRowUpdateLeft = 0;
    // Keeps the record just added or updated for JudgeLeftAdditions when a
    // link let its pointer wait.
    void KeepWaitingAddition(RecID r);
    // A change's set defaults wait for its end (LeaveDefaultsForEnd).
    bool mLeavesDefaults = false;
    // An UPDATE's records whose pointers wait for its end (LeaveUpdatesForEnd).
    bool mLeavesUpdates = false;
    // The numbers of stored items that did not open (their files stay), and
    // the place of the item being read among the table's items.
    std::vector<std::uint16_t> mReservedCompoundNumbers;
    std::uint16_t mCompoundReadOrdinal = 0;
    // Which compound indexes the current change touches.
    smart_ptr<BitSet> mCompoundMarks;

    // The schema side.
    I_Schema* mSchema = nullptr;
    I_SchemaStorable* mParent = nullptr;
    LazyPropertyContainer mCustomProperties;
    std::uint32_t mSchemaObjectID = 0;
    bool mIsStatic = true;
    bool mDbOpening = false;
    std::atomic<bool> mDefersElements{false};
    // Set while the parts wait (get_PartsWait), with what CommonInit needs.
    bool mPartsWait = false;
    bool mReadingDeferred = false;
    std::uint32_t mWaitingKind = 0;
    std::uint32_t mWaitingStructure = 1;
};

// Leaves a change's set defaults for its end while it lives
// (Table::LeaveDefaultsForEnd, where `on`); Judge asks them once the
// change, and the row triggers it fires, are done.
class StDefaultsJudgedAtEnd {
public:
    StDefaultsJudgedAtEnd(Table* table, bool on)
        : mTable(on && table && table->LeaveDefaultsForEnd(true) ? table : nullptr) {}
    ~StDefaultsJudgedAtEnd() {
        if (mTable) mTable->LeaveDefaultsForEnd(false);
    }
    StDefaultsJudgedAtEnd(StDefaultsJudgedAtEnd const&) = delete;
    StDefaultsJudgedAtEnd& operator=(StDefaultsJudgedAtEnd const&) = delete;

    void Judge() const {
        if (mTable) mTable->JudgeLeftDefaults();
    }

private:
    Table* const mTable;
};

}  // namespace orx
