// Field_Imp: the implementation shared by every field class: settings and
// their schema properties, the value buffer of the current record and its
// per-record reads and writes, searches by scan, storage set-up and
// encryption. The flag word lives in the field storage, which a clone of the
// field shares. Concrete classes add the reference count and interface table
// (ORX_FIELD_UNKNOWN) and override what their type needs.
#pragma once

#include <cstdint>

#include "database/i_schema.h"
#include "database/i_schema_storable.h"
#include "expressions/i_enode.h"
#include "fields/i_cell_reader.h"
#include "fields/i_cell_writer.h"
#include "fields/column_refusals.h"
#include "fields/i_field_ex.h"
#include "kernel/objects/consumer_imp.h"
#include "kernel/objects/database_serial.h"
#include "kernel/encryption/encryptable_imp.h"
#include "kernel/objects/gone_mark.h"
#include "schema/i_constraint.h"
#include "storage/fields/fld_storage.h"
#include "storage/fields/fld_storage_master.h"
#include "storage/fields/i_fld_storage_master.h"
#include "zshared/system/foreign_plugin.h"
#include "zshared/streams/i_location.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/system/property_container.h"

namespace orx {

class I_Schema;
class Predicate_Field;
class StoredFlagProperty;
class I_Index;

class Field_Imp : public I_FieldEx,
                  public I_CellReader,
                  public I_CellWriter,
                  public Encryptable_Imp,
                  public I_SchemaStorable,
                  public ForeignPlugin_imp,
                  public Consumer_Imp,
                  noncopyable {
public:
    explicit Field_Imp(String name);
    ~Field_Imp() override;

    // Creation paths.
    void FinishCreate(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                      smart_ptr<I_PropertyContainer> props) override;
    void FinishConvert(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                       smart_ptr<I_PropertyContainer> props) override;
    void InitCloned(I_FieldEx* source, I_TableEx* table) override;
    void ReadProperties() override;
    void WriteProperties() override;
    // The flags and the method text a field read from the schema is created with.
    virtual void CollectProperties(std::uint16_t& flags, I_PropertyContainer& container);

    // Identity and settings.
    std::uint16_t get_ID() const override { return mID; }
    void put_ID(std::uint16_t id) { mID = id; }
    String get_Name() const override { return mName; }
    bool get_NameIs(String const& name) const override { return mName == name; }
    void put_Name(String const& name) override;
    std::uint32_t get_Type() const override;
    String get_TypeString(char const* locale = "en_US") const override;
    std::uint32_t get_MaxLength() const override { return mpValue ? mpValue->get_Allocated() : 0; }
    bool put_MaxLength(std::uint32_t length) override;
    std::uint16_t get_ColumnIndex() const override { return mColumnIndex; }
    void put_ColumnIndex(std::uint16_t index) override;
    String get_MethodText() const override;
    void put_MethodText(String const& text);
    smart_ptr<I_Method> get_Method() const override;
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    String get_IndexName() const override { return mIndexName; }
    void put_IndexName(String const& name) override;
    // A new field ID; the field's files are renamed after it.
    void put_ID_Ex(std::uint16_t id);
    smart_ptr<I_Unknown> get_IndexStyle() const override { return nullptr; }
    std::uint32_t DefineIndexType(bool flag) const override;
    std::uint32_t get_JoinColumnIndex() const override { return mJoinColumnIndex; }
    void put_JoinColumnIndex(std::uint32_t index) { mJoinColumnIndex = index; }
    bool get_NullableForOuterJoin() const override { return mNullableForOuterJoin; }
    void put_NullableForOuterJoin(bool value) { mNullableForOuterJoin = value; }
    // A clone in a join table that shows NULL where an outer join found no
    // record: its value object is made again nullable.
    void MakeNullableForOuterJoin();
    // A field is a consumer of the types and sequences it uses.
    String DescribeSelf() const override;
    EObjectKind get_ObjectKind() const override { return kObjectKind_Field; }
    // A default expression not compiled yet is compiled first, so that the
    // goods it names hear of the change too.
    void NotifyAllGoods() override;

    // Flags.
    bool get_Nullable() const override { return mNullableForOuterJoin || CheckFlags(kFieldNullable); }
    bool get_Indexed() const override { return CheckFlags(kFieldIndexed); }
    bool get_Unique() const override { return CheckFlags(kFieldUnique); }
    bool get_Identity() const override { return CheckFlags(kFieldIdentity); }
    bool get_IsMethod() const override { return CheckFlags(kFieldMethod); }
    bool get_IsTemporary() const override { return CheckFlags(kFieldTemporary); }
    bool get_IndexHashed() const override { return CheckFlags(kFieldIndexHashed); }
    std::uint16_t get_FlagsAlwaysON() const override { return 0; }
    std::uint16_t get_FlagsAlwaysOFF() const override { return 0x0240; }
    void put_StorageIndexed(bool indexed) override;
    void put_Nullable(bool nullable) override;
    void put_Indexed(bool indexed) override;
    void put_Unique(bool unique) override;
    void put_IndexHashed(bool hashed) override;
    void put_ForceIndexed(bool force) override;
    // Whether the field is indexed only because a sort or search forced it.
    bool get_ForceIndexed() const { return mForceIndexed != nullptr; }
    void put_StorageUnique(bool unique) override;
    void ClearAllIndexedFlags() override;
    void OnCreate_AddConstraints(I_TableEx* table) override;
    void AddToIndex(RecID id) override;
    void DeleteFromIndex(RecID id, bool usePrevious) override;

    // Diagnosis and maintenance.
    bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) override {
        return DiagnoseWithExplain(std::move(stream), level, nullptr);
    }
    bool DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) override;
    // The report into a text file at the location (appended to when the
    // file exists). Taken by reference, so that a null stream never reads
    // as a missing location: checks without a report use the stream form.
    bool Diagnose(I_Location const& location, EVerboseLevel level) {
        return DiagnoseWithExplain(location, level, nullptr);
    }
    bool DiagnoseWithExplain(I_Location const& location, EVerboseLevel level, Node_Explain* node);
    void Compact() override;
    void Defragment() override { Compact(); }
    void Reindex() override;
    void Repair() override {}
    bool CheckFlags(std::uint16_t mask) const;
    virtual std::uint16_t CorrectFlags(std::uint16_t flags, I_PropertyContainer const* props) const;

    // Table and storage.
    I_TableEx* get_TableEx() const override;
    I_Record* get_Record() const override { return mpRecord; }
    RecID get_RecID() const override;
    smart_ptr<I_FldStorage> get_Storage() const override { return smart_ptr<I_FldStorage>(mpStorage.get()); }
    FldStorage* get_FldStorage() const { return mpStorage.get(); }
    I_FieldEx* get_Brother() const override { return mpStorage ? mpStorage->get_FieldEx() : nullptr; }
    std::uint16_t get_OriginalFieldID() const override;
    std::uint32_t get_OriginalTableID() const override;
    // The field's only child items are its stored flag properties.
    void WriteElements() override;
    void ReadElements() override;
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind kind, std::uint32_t id) override;
    std::uint64_t get_Size() const override { return mpStorage ? mpStorage->get_Size() : 0; }
    void MakeNewFiles(bool flag) override;
    void OnAfterMakeNewFileStorage(smart_ptr<I_File> file) override;
    Field_Statistics const& get_Statistics() const override { return mStatistics; }
    // The count of value reads, for readers that serve them from copies of
    // the field's cells (field_cell_run.h), so that they count as reads.
    std::uint64_t& ReadCounter_() const { return mStatistics.counters[Field_Statistics::kReads]; }
    // The same readers' way to the value buffer, under the serialisation
    // they hold already: the field's own members, where each call of its
    // interface would take the serialisation again and count the value in
    // and out, a cell at a time. Null when a value was put into the field
    // since its last read: the reader reads over it then.
    I_Value* BufferAsRead_() const {
        mGone.Check();
        return mValueMode == kValueAccessNone ? mpValue.get() : nullptr;
    }
    // After the buffer was filled so: the field stands as read.
    void MarkRead_() {
        mIsDirty = false;
        mValueMode = kValueAccessNone;
        mNullRequested = false;
    }
    void OnDatabaseDestroy() { mpStorage = nullptr; }
    void OnLeaveTable(GoneMark const& why) override;
    void OnTableDropped(GoneMark const& why) override { mGone.Set(why); }
    void OnTableDropUndone(GoneMark const& why) override { mGone.ClearIfFrom(why); }
    void CheckUsable() const override { mGone.Check(); }

    // Values.
    // The buffer of a field that went (dropped, its table or database gone)
    // is nobody's record: it answers why.
    bool get_IsNull() const override {
        mGone.Check();
        return mpValue->get_IsNull();
    }
    void put_IsNull(bool isNull, EValueAccess access = kValueAccessUpdate) override;
    smart_ptr<I_Value> get_Value() const override {
        mGone.Check();
        return mpValue;
    }
    smart_ptr<I_Value> get_Value(EValueAccess access) override { return smart_ptr<I_Value>(get_ValuePtr(access)); }
    I_Value* get_ValuePtr(EValueAccess access);
    void put_Value(I_Value const& value) override;
    bool get_IsDirty() const override;
    void put_IsDirty(bool dirty) override;
    EValueAccess get_ValueMode() const override { return mValueMode; }
    bool get_IsAsRead() const override { return mValueMode == kValueAccessNone && !Field_Imp::get_IsDirty(); }
    bool get_NullRequested() const override { return mNullRequested; }
    bool CheckIfNewValueDiffer() const override;
    void SetBlank(EValueAccess access = kValueAccessUpdate) override;
    void AssignDefault() override;
    smart_ptr<I_Value> get_DefaultValue() const override { return mpDefaultValue; }
    void put_DefaultValue(I_Value const* value) override;
    String get_DefaultExpression() const { return mDefaultExpression; }
    void put_DefaultExpression(String const& text);
    smart_ptr<I_Value> get_DefaultValueEx();
    bool get_IsDefaultExpressionCorrect() override;
    // Also unlinks the field from every sequence the expression used.
    void EraseDefaultExprTree() override;
    void Assign(I_FieldEx const& other) { put_Value(*other.get_Value()); }

    std::uint32_t ReadValue(RecID id) override;
    std::uint32_t ReadValue(RecID id, I_Value* value) const override;
    // The null bit and the master's cell. A join result's column takes its
    // ids as rows: no cell is named by one.
    void PrefetchCell(RecID id) const noexcept override;
    // A read by record id: for a column of a join result, whose ids are the
    // join's rows, `read` gets the record the row shows and `missing` runs
    // for a row that shows none; any other field reads its id. Reads that
    // `read` makes of this field meanwhile take their ids as records.
    template <class Read, class Missing>
    std::uint32_t ReadByJoinRow(RecID id, Read const& read, Missing const& missing) const {
        if (mJoinColumnIndex == 0 || id == 0 || tRecordReadOf == this) return read(id);
        RecID record = id;
        if (!JoinRowToRecord(record)) {
            missing();
            return 0;
        }
        return ReadRecord(record, read);
    }
    // `read` of a record of the storage, reads of this field within taking
    // their ids as records.
    template <class Read>
    std::uint32_t ReadRecord(RecID record, Read const& read) const {
        Field_Imp const* outer = tRecordReadOf;
        tRecordReadOf = this;
        struct Restore {
            Field_Imp const* previous;
            ~Restore() { tRecordReadOf = previous; }
        } restore{outer};
        return read(record);
    }
    // For a column of a join result: `id` becomes the record the row shows;
    // false for a row that shows none. Any other field keeps its id.
    bool JoinRowToRecord(RecID& id) const;
    std::uint32_t WriteValue(RecID id) override;
    std::uint32_t WriteValue(RecID id, I_Value const* value) override;
    // A deleted record leaves only the buffer's NULL here: a set does that
    // once, not once a record. A field class with work for each record
    // deleted overrides both (I_FieldEx's takes each record by itself).
    void OnDeleteRecord(RecID id) override;
    void OnDeleteRecords(BitSet const& records) override;
    void UndoInsert(RecID id) override;
    void UndoUpdate(RecID id) override;
    void UndoDelete(RecID) override {}
    std::uint32_t ReadPrevValue(RecID id) override;
    smart_ptr<I_Value> LoadOldValue(RecID id) override;

    // Searches.
    smart_ptr<BitSet> FindValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                ESearch kind = kSearchUseIndex) const override;
    smart_ptr<BitSet> FindNotValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                   ESearch kind = kSearchUseIndex) const override;
    smart_ptr<ArraySet> FindValueAsArraySet(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                            std::uint32_t limit, ESearch kind = kSearchUseIndex) const override;
    RecID FindSingleValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                          ESearch kind = kSearchUseIndex) const override;
    RecID FindFirst(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                    ESearch kind = kSearchUseIndex) const override;
    bool ValueExists(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection, std::uint32_t* count,
                     ESearch kind = kSearchUseIndex) const override;
    smart_ptr<BitSet> FindRange(smart_ptr<Range const> range, smart_ptr<BitSet> selection,
                                ESearch kind = kSearchUseIndex) const override;
    smart_ptr<ArraySet> FindRangeAsArraySet(smart_ptr<Range const> range, smart_ptr<BitSet> selection,
                                            std::uint32_t limit, ESearch kind = kSearchUseIndex) const override;
    smart_ptr<BitSet> FindValues(ValueList& values, smart_ptr<BitSet> selection,
                                 ESearch kind = kSearchUseIndex) const override;
    smart_ptr<BitSet> FindRanges(RangeList& ranges, smart_ptr<BitSet> selection,
                                 ESearch kind = kSearchUseIndex) const override;
    smart_ptr<BitSet> FindValuesAndRanges(ValueList& values, RangeList& ranges, smart_ptr<BitSet> selection,
                                          ESearch kind = kSearchUseIndex) const override;
    smart_ptr<BitSet> FindNulls(smart_ptr<BitSet> selection, ESearch kind = kSearchUseIndex) const override {
        return FindNulls_WithExplain(std::move(selection), kind, nullptr);
    }
    smart_ptr<BitSet> FindNotNulls(smart_ptr<BitSet> selection, ESearch kind = kSearchUseIndex) const override {
        return FindNotNulls_WithExplain(std::move(selection), kind, nullptr);
    }
    smart_ptr<BitSet> FindNulls_WithExplain(smart_ptr<BitSet> selection, ESearch kind,
                                            Node_Explain* node) const override;
    smart_ptr<BitSet> FindNotNulls_WithExplain(smart_ptr<BitSet> selection, ESearch kind,
                                               Node_Explain* node) const override;
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet> set) const override {
        return InvertSelection_WithExplain(std::move(set), nullptr);
    }
    smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet> set, Node_Explain* node) const override;
    smart_ptr<BitSet> FindDistinct(smart_ptr<BitSet> selection, ESearch kind = kSearchUseIndex) const override;
    // Pattern searches (LIKE, ILIKE, REGEX). A plain prefix LIKE on a string
    // field becomes a prefix search and the pattern value is cut to the prefix.
    smart_ptr<BitSet> FindLike(smart_ptr<I_Value> pattern, char16_t escape, smart_ptr<BitSet> selection,
                               ESearch kind = kSearchUseIndex) const override;
    smart_ptr<BitSet> FindILike(smart_ptr<I_Value> pattern, char16_t escape, smart_ptr<BitSet> selection,
                                ESearch kind = kSearchUseIndex) const override;
    smart_ptr<BitSet> DoFindLike(smart_ptr<I_Value> pattern, char16_t escape, smart_ptr<BitSet> selection,
                                 ESearch kind, bool caseInsensitive) const;
    smart_ptr<BitSet> FindRegEx(smart_ptr<I_Value> pattern, smart_ptr<BitSet> selection,
                                ESearch kind = kSearchUseIndex) const override;
    // The full scan behind every BitSet search.
    virtual smart_ptr<BitSet> Find_NotIndexed(smart_ptr<BitSet> selection, smart_ptr<Predicate_Field const> predicate,
                                              bool skipNulls, std::uint32_t* rowsToScan) const;

    // Type adaptation of search arguments.
    virtual smart_ptr<I_Value const> CastValueType(smart_ptr<I_Value const> value) const;
    virtual smart_ptr<Range const> CastRangeType(smart_ptr<Range const> range) const;

    // Encryption.
    void UseEncryptionKey(smart_ptr<EncryptionKey> const& key) override;
    void ApplyEncryptionAttributes() override;
    void PropagateEncryptionAttributes() override;
    SysItemKind ItemKindFromCode(std::uint32_t code) const;
    void SetEncryptionAttributes(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;

    // I_SchemaStorable.
    I_Schema* get_Schema() const override { return mSchema; }
    void put_Schema(I_Schema* schema) override { mSchema = schema; }
    std::uint32_t get_SchemaObjectID() const override { return mSchemaObjectID; }
    void put_SchemaObjectID(std::uint32_t id) override { mSchemaObjectID = id; }
    I_SchemaStorable* get_ParentObject() const override { return mParent; }
    void put_ParentObject(I_SchemaStorable* parent) override { mParent = parent; }
    bool get_IsStatic() const override { return mIsStatic; }
    void put_IsStatic(bool isStatic) override { mIsStatic = isStatic; }
    // The database's flag serves the whole tree: a field asks its table.
    bool get_DbOpening() const override { return mParent ? mParent->get_DbOpening() : mDbOpening; }
    void put_DbOpening(bool opening) override {
        if (mParent)
            mParent->put_DbOpening(opening);
        else
            mDbOpening = opening;
    }
    SysItemKind get_Object_Kind() const override { return kSysItem_Field; }
    I_PropertyContainer* get_CustomProperties() const override { return mCustomProperties.get(); }

protected:
    virtual void MakeValue(std::uint32_t type, std::uint16_t flags, I_PropertyContainer const* props);
    // Binds the record buffer to the column, so that a number past the
    // column's range or a text past its length is refused rather than
    // wrapped or cut; every MakeValue that makes such a value calls it, and
    // InitClonedValues for a clone, which writes into its source's cells.
    void BindValueToColumn() { mpValue->put_Column(&mRefusals); }
    virtual void MakeNewStorage(std::uint16_t flags);
    void MakeNewStorageMaster();
    virtual void ProcessProperties(I_PropertyContainer const* props);
    virtual void ConnectToTable(I_TableEx* table);
    virtual void InitClonedValues(I_FieldEx* source, I_TableEx* table);
    void AdoptValue();
    void AssignEncryptionAttributes(smart_ptr<I_File> const& file, bool applied);
    // Whether reading the files without a pair is refused: the field or its
    // table has a key of its own.
    bool FilesNeedKey_() const;
    void WriteEncryptionSchemaEntries() override;
    void CheckEncryptionChangeAllowed_() const override;
    void OnDataRewritten_() override;

    virtual void Check_AllFlags_Presented_In_Schema();
    virtual void WriteProperties_Flags();
    virtual void ReadDefaultValueProperty();
    virtual void WriteDefaultValueProperty();
    void ReadDefaultExprProperty();
    void WriteDefaultExprProperty();
    void CompileDefaultExpr();
    // Refuses, before anything is built, a calculated field whose method
    // could not be made from its creation properties: it would read nothing.
    void RefuseMethodWithoutCode_(I_TableEx* table, I_PropertyContainer const* props) const;
    // Makes a new field object take this field's data in a new form, and
    // takes over its files.
    virtual void ConvertStorage(std::uint32_t length);
    void EvaluateDefaultExpr(I_Value* value);

    // Schema write-through of a persisted setting.
    bool IsSchemaWritable_() const;
    bool IsTableTemporary_() const;
    // What changed of a temporary table's field is told only by the
    // schema's count of changes, so that statements over the table are
    // prepared anew; a statement's own result table is no schema object and
    // counts nothing (a ROLLBACK would take its count for a schema change).
    void NoteTemporaryChange_() const;
    void CheckSchemaNotReadOnly_() const;
    // A value written straight through the field, not by its table's record
    // operations, is refused as they are on a read-only database (0x51503).
    void CheckWritable_() const {
        if (mpStorage) mpStorage->CheckWritable();
    }
    // A cell is written only for a record its table counts: record 0 has
    // none, and a write past the last record would grow the field's files up
    // to that RecID (for 0xFFFFFFFF, gigabytes) for a record that is not
    // there. xTableError 0x70504 names the record and the table.
    void CheckCellToWrite_(RecID id) const;
    // Lives around the write of record `id`'s cell straight to the field,
    // not by its table's record operations (which move the index entries
    // themselves): the table refuses it where the field's own index is
    // not kept by the caller (it took the record out with DeleteFromIndex,
    // or writes under StFieldIndexKept), moves the record in its compound
    // indexes over the field, and keeps the record's value for a rollback
    // where the host writes inside a transaction (I_TableEx::OnCellWrite).
    class StCellWrite {
    public:
        StCellWrite(Field_Imp& field, RecID id, I_Value const* value);
        ~StCellWrite();
        StCellWrite(StCellWrite const&) = delete;
        StCellWrite& operator=(StCellWrite const&) = delete;

    private:
        Field_Imp& mField;
        RecID mId;
        // The table told before the write, to be told after it.
        I_TableEx* mTable = nullptr;
    };
    // xTableError 0x70504: record `id` of the field's table does not exist.
    [[noreturn]] void ThrowNoRecord_(RecID id) const;
    // Whether record id's cells may be prefetched, and if so its null bit
    // prefetched (PrefetchCell).
    bool PrefetchNullBit_(RecID id) const noexcept;
    void WriteLongProperty_(SysItemKind kind, long long value);
    void WriteTextProperty_(SysItemKind kind, String const& text, bool allowLong);
    String ReadTextProperty_(SysItemKind kind) const;
    // A text property: plain below 504 UTF-16 units (the most a plain one
    // keeps), a long text from there on, which ReadTextProperty_ reads back.
    void SetTextProperty_(SysItemKind kind, String const& text);
    bool ReadFlagProperty_(SysItemKind kind) const;
    // Writes "FORCE_INDEXED" below the field, or drops it (when present).
    void WriteForceIndexed_();
    void DropForceIndexed_();
    // Makes the field's own constraint of the kind (unique or index) and
    // adds it to the table; false when the table keeps no constraints.
    bool AddOwnConstraint_(EConstraintKind kind);
    // Before the field stops taking NULL: a record that holds NULL refuses
    // it (xConstraintError 0x23504 naming the field and the first record).
    void RefuseStoredNulls_() const;
    // 0x83504 when two records hold one text that a unique index cannot
    // tell apart from longer texts by its key.
    void RefuseRepeatedLongTexts_() const;
    // Logs an "ignored" or "suspended" warning under the warnings mode.
    void WarnSetting_(char const* title, char const* suffix) const;
    // The checks every field kind shares; true when no problem was found.
    bool DiagnoseCommon(smart_ptr<I_OStream> const& stream, EVerboseLevel level, Node_Explain* node);
    // Whether the index holds exactly the records whose value is not NULL.
    bool DiagnoseIndex_(smart_ptr<I_OStream> const& stream, EVerboseLevel level, Node_Explain* node, bool full);
    bool IndexHoldsEveryValue_(I_Index& index) const;
    // Whether the value file holds a cell for each record slot of the table.
    bool CellsMatchRecordSlots_(smart_ptr<I_OStream> const& stream, EVerboseLevel level) const;
    // The fuller checks: each pair of the index against the value of its
    // record, and each pointer against the records of its target table.
    bool IndexKeysMatchValues_(I_Index& index, smart_ptr<I_OStream> const& stream, EVerboseLevel level) const;
    bool PointersHaveTargets_(smart_ptr<I_OStream> const& stream, EVerboseLevel level) const;
    void ReportLine_(smart_ptr<I_OStream> const& stream, EVerboseLevel level, String const& line) const;
    // The record's bit in the null-bit file; a record past its end (or a
    // field without one) is not NULL.
    bool ReadNullBit_(RecID id) const;

    smart_ptr<BitSet> FindNulls_WithExplain_OnField(smart_ptr<BitSet> selection, Node_Explain* node) const;
    smart_ptr<BitSet> FindNulls_WithExplain_OnMethod(smart_ptr<BitSet> selection, ESearch kind,
                                                     Node_Explain* node) const;
    smart_ptr<ArraySet> ScanAsArraySet_(smart_ptr<BitSet> selection, smart_ptr<Predicate_Field const> predicate,
                                        std::uint32_t limit) const;
    smart_ptr<BitSet> SelectionOrAll_(smart_ptr<BitSet> const& selection) const;
    // The field's index when it exists (null otherwise), and the index a range
    // or list search may use.
    I_Index* SearchIndex_() const;
    I_Index* ListIndex_(ESearch kind) const;
    RecID PhysicalCount_() const;
    // An index answer within the selection, cut to the limit (0 for none).
    smart_ptr<ArraySet> IndexArraySet_(smart_ptr<ArraySet> found, smart_ptr<BitSet> const& selection,
                                       std::uint32_t limit) const;
    // A null range stands for nothing: xMethodError 0x9050B.
    static void RefuseNullRanges_(RangeList const& ranges, char const* operation);
    // Casts the items in place; answers whether one of them is NULL.
    bool CastValues_(ValueList& values) const;
    // The fast path of a scan over plain cells; false when it does not apply.
    bool ScanCells_(BitSet const& records, Predicate_Field const& predicate, bool skipNulls, BitSet& result) const;
    // The file of the field's plain cells in the machine's byte order; null
    // where it keeps none.
    I_LogicalFile* PlainCellsFile_() const;
    // The file of cells that are the bytes the field's values keep (an
    // integer but Medium, Boolean and Money, a Float, a Double), or null.
    I_LogicalFile* ValueBytesFile_() const;
    // The fast path of a scan of stored texts by a predicate of units (see
    // get_TestsUnits): the result's members set, its count told; false,
    // with nothing written, when the field's storage does not offer it.
    virtual bool ScanTexts_(BitSet const& /*records*/, Predicate_Field const& /*predicate*/, BitSet& /*result*/) const {
        return false;
    }

public:
    // Bulk reads for sorting (I_CellReader).
    bool ReadCellImages32(std::uint32_t const* ids, std::uint32_t* out, std::size_t stride, std::size_t count,
                          std::uint32_t bias, std::uint32_t nullImage) const override;
    bool ReadCells64(std::uint32_t const* ids, std::uint64_t* out, std::size_t count) const override;
    bool ReadCellBytes(std::uint32_t const* ids, char* out, std::uint8_t* nulls, std::size_t count) const override;
    bool VisitCells64(BitSet const& records, std::size_t parts, CellWordsVisit const& visit) const override;
    // Bulk writes of a column's change over many records (I_CellWriter).
    bool get_WritesCellBytes() const override;
    I_CellReader const* get_CellReader() const override { return this; }
    I_CellWriter* get_CellWriter() override { return this; }
    bool WriteCellBytes(std::uint32_t const* ids, char const* cells, std::uint8_t const* nulls,
                        std::size_t count) override;

protected:

    // Set once the field has left its table; checked first by every
    // operation that reaches records, files, indexes or the schema.
    GoneMark mGone;
    I_Record* mpRecord = nullptr;
    smart_ptr<FldStorage> mpStorage;
    smart_ptr<I_FldStorageMaster> mpStorageMaster;
    smart_ptr<I_Value> mpValue;
    smart_ptr<I_Value> mpPrevValue;
    smart_ptr<I_Value> mpDefaultValue;
    // What mpValue asks when a host gives it a value past the column
    // (BindValueToColumn); the other values are not bound.
    ColumnRefusals mRefusals{*this};
    String mDefaultExpression;
    smart_ptr<I_ENode> mpDefaultExprTree;
    EValueAccess mValueMode = kValueAccessNone;
    std::uint32_t mJoinColumnIndex = 0;
    // The field whose read by record runs on this thread, if any.
    static thread_local Field_Imp const* tRecordReadOf;
    bool mIsDirty = false;
    bool mNullRequested = false;
    bool mIsClone = false;
    bool mNullableForOuterJoin = false;
    mutable Field_Statistics mStatistics;
    String mIndexName;
    void* mpPtr = nullptr;
    std::uint16_t mID = 0;
    std::uint16_t mColumnIndex = 0;
    String mName;
    String mExpString;
    bool mIndexDropPending = false;
    // The record DeleteFromIndex took out of the field's index, until
    // AddToIndex puts it back: its caller keeps the index around a write
    // straight to the record's cell.
    RecID mOutOfIndex = 0;
    // Present while the field is indexed only because it was forced to be.
    smart_ptr<StoredFlagProperty> mForceIndexed;

    // Schema mix-in state.
    I_Schema* mSchema = nullptr;
    std::uint32_t mSchemaObjectID = 0;
    I_SchemaStorable* mParent = nullptr;
    bool mIsStatic = false;
    bool mDbOpening = false;
    LazyPropertyContainer mCustomProperties;
};

// The interface table every field class answers: 601, 651, 502, 554, 1952, 608, 353.
void* FieldQueryInterface(Field_Imp const* field, unsigned int iid);

}  // namespace orx

// Reference count and QueryInterface of a concrete field class.
#define ORX_FIELD_UNKNOWN                                                         \
public:                                                                           \
    std::uint32_t AddRef() const override { return mFieldRefCount.Increment(); }  \
    std::uint32_t Release() const override {                                      \
        std::uint32_t n = mFieldRefCount.Decrement();                             \
        if (n == 0) ::orx::DeleteInTurn(this);                                    \
        return n;                                                                 \
    }                                                                             \
    void* QueryInterface(unsigned int iid) const override { return ::orx::FieldQueryInterface(this, iid); } \
                                                                                  \
private:                                                                          \
    ::orx::RefCount mFieldRefCount;                                               \
                                                                                  \
public:
