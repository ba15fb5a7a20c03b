// I_FieldEx (interface id 0x28B; I_Field is 601): a field (column) of a
// table as the kernel sees it: its settings, its value buffer for the current
// record, its per-record reads and writes, and its searches.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "database/i_diagnose_reporter.h"
#include "kernel/logs/field_statistics.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/streams/i_file.h"
#include "zshared/system/i_property_container.h"
#include "zshared/system/i_unknown.h"
#include "zshared/values/i_value.h"
#include "zshared/containers/range.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"
#include "zshared/values/types.h"

namespace orx {

class GoneMark;
class I_CellReader;
class I_CellWriter;
class I_TableEx;
class I_Record;
class I_FldStorage;
class I_Method;
class I_IndexStyle;
class Node_Explain;

// Field flag word, kept in the field storage.
enum : std::uint16_t {
    kFieldNullable = 0x0001,
    kFieldIndexed = 0x0002,
    kFieldUnique = 0x0004,
    kFieldIndexByWords = 0x0008,
    kFieldCompressed = 0x0010,
    kFieldMethod = 0x0020,
    kFieldIdentity = 0x0040,
    kFieldRecIDClone = 0x0080,
    kFieldTemporary = 0x0100,
    kFieldIndexHashed = 0x0200,
};

// How the current value is opened for change.
enum EValueAccess : std::uint32_t { kValueAccessNone = 0, kValueAccessNew = 1, kValueAccessUpdate = 2 };

// 0 lets a search use the field's index, 1 asks for a full scan.
enum ESearch : std::uint32_t { kSearchUseIndex = 0, kSearchScan = 1 };

using ValueList = std::vector<smart_ptr<I_Value const>>;

class I_FieldEx : public I_Unknown {
public:
    static constexpr unsigned int kIID = 0x28B;
    static constexpr unsigned int kIID_Field = 601;

    // Creation paths.
    virtual void FinishCreate(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                              smart_ptr<I_PropertyContainer> props) = 0;
    virtual void FinishConvert(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                               smart_ptr<I_PropertyContainer> props) = 0;
    virtual void InitCloned(I_FieldEx* source, I_TableEx* table) = 0;

    // Identity and settings.
    virtual std::uint16_t get_ID() const = 0;
    virtual String get_Name() const = 0;
    // Whether the name is `name` (as get_Name() == name), without a copy.
    virtual bool get_NameIs(String const& name) const { return get_Name() == name; }
    virtual void put_Name(String const& name) = 0;
    virtual std::uint32_t get_Type() const = 0;
    virtual String get_TypeString(char const* locale = "en_US") const = 0;
    virtual std::uint32_t get_MaxLength() const = 0;
    virtual bool put_MaxLength(std::uint32_t length) = 0;
    virtual std::uint16_t get_ColumnIndex() const = 0;
    virtual void put_ColumnIndex(std::uint16_t index) = 0;
    virtual String get_MethodText() const = 0;
    virtual smart_ptr<I_Method> get_Method() const = 0;
    virtual smart_ptr<I_PropertyContainer> get_Properties() const = 0;
    virtual String get_IndexName() const = 0;
    virtual void put_IndexName(String const& name) = 0;
    virtual smart_ptr<I_Unknown> get_IndexStyle() const = 0;
    // The style is being dropped: a field that uses it goes back to none.
    virtual void DetachIndexStyle(I_IndexStyle const* /*style*/) {}
    virtual std::uint32_t DefineIndexType(bool flag) const = 0;
    virtual std::uint32_t get_JoinColumnIndex() const = 0;
    virtual bool get_NullableForOuterJoin() const = 0;

    // Flags.
    virtual bool get_Nullable() const = 0;
    virtual bool get_Indexed() const = 0;
    virtual bool get_Unique() const = 0;
    virtual bool get_Identity() const = 0;
    virtual bool get_IsMethod() const = 0;
    virtual bool get_IsTemporary() const = 0;
    virtual bool get_IndexHashed() const = 0;
    virtual std::uint16_t get_FlagsAlwaysON() const = 0;
    virtual std::uint16_t get_FlagsAlwaysOFF() const = 0;
    virtual void put_StorageIndexed(bool indexed) = 0;
    // Makes the field indexed when it is not (sorting needs an index).
    virtual void put_ForceIndexed(bool) {}

    // Index and constraint settings. A request the field's kind forbids is
    // ignored with a warning; a read-only schema refuses every change.
    virtual void put_Nullable(bool nullable) = 0;
    virtual void put_Indexed(bool indexed) = 0;
    virtual void put_Unique(bool unique) = 0;
    virtual void put_IndexHashed(bool hashed) = 0;
    virtual void put_StorageUnique(bool unique) = 0;
    virtual void ClearAllIndexedFlags() = 0;
    // After the field joined its table: the constraints its flags ask for
    // (unique, or else index) are made through the table.
    virtual void OnCreate_AddConstraints(I_TableEx* /*table*/) {}
    // Per-record upkeep of the index: the caller has placed the record's
    // value in the current value (the previous one for usePrevious).
    virtual void AddToIndex(RecID id) = 0;
    virtual void DeleteFromIndex(RecID id, bool usePrevious) = 0;

    // Diagnosis and maintenance; true when no problem was found.
    virtual bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) = 0;
    virtual bool DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) = 0;
    virtual void Compact() = 0;
    virtual void Defragment() = 0;
    virtual void Reindex() = 0;
    virtual void Repair() = 0;

    // Table and storage.
    virtual I_TableEx* get_TableEx() const = 0;
    virtual I_Record* get_Record() const = 0;
    virtual RecID get_RecID() const = 0;
    virtual smart_ptr<I_FldStorage> get_Storage() const = 0;
    // The field that owns this field's storage: itself for a field of a
    // plain table, the base table's field for a result table's field that
    // shares the storage; null when the field has no storage.
    virtual I_FieldEx* get_Brother() const { return const_cast<I_FieldEx*>(this); }
    // For a clone, the IDs of the field that owns the shared storage and of
    // its table; 0 when the field is its own brother or has none.
    virtual std::uint16_t get_OriginalFieldID() const = 0;
    virtual std::uint32_t get_OriginalTableID() const = 0;
    virtual std::uint64_t get_Size() const = 0;
    virtual void MakeNewFiles(bool flag) = 0;
    // The storage made a value or index file: it gets the field's cipher pair.
    virtual void OnAfterMakeNewFileStorage(smart_ptr<I_File> file) = 0;
    virtual Field_Statistics const& get_Statistics() const = 0;
    // The field left its table for good (dropped, its table dropped, its
    // database closed): it lets go of what went with the table, and every
    // later operation answers the coded error of `why`.
    virtual void OnLeaveTable(GoneMark const& /*why*/) {}
    // Its table was dropped inside a transaction, keeping its files for the
    // ROLLBACK: every data call answers the coded error of `why` until the
    // ROLLBACK brings the table back (OnTableDropUndone, with the same mark).
    virtual void OnTableDropped(GoneMark const& /*why*/) {}
    virtual void OnTableDropUndone(GoneMark const& /*why*/) {}
    // Throws that error once the field has left its table.
    virtual void CheckUsable() const {}

    // The value buffer of the current record.
    virtual bool get_IsNull() const = 0;
    virtual void put_IsNull(bool isNull, EValueAccess access = kValueAccessUpdate) = 0;
    // A NULL was put into a field whose value cannot hold one (it holds its
    // empty value instead) and no value or read has replaced it since: a
    // primary key refuses such a record.
    virtual bool get_NullRequested() const { return false; }
    virtual smart_ptr<I_Value> get_Value() const = 0;
    virtual smart_ptr<I_Value> get_Value(EValueAccess access) = 0;
    virtual void put_Value(I_Value const& value) = 0;
    virtual bool get_IsDirty() const = 0;
    virtual void put_IsDirty(bool dirty) = 0;
    virtual EValueAccess get_ValueMode() const = 0;
    // The value buffer holds the current record as it was read: no access
    // to it asked for (get_ValueMode) and no change (get_IsDirty), in one
    // call where a reader checks every column of a record.
    virtual bool get_IsAsRead() const { return get_ValueMode() == kValueAccessNone && !get_IsDirty(); }
    virtual bool CheckIfNewValueDiffer() const = 0;
    virtual void SetBlank(EValueAccess access = kValueAccessUpdate) = 0;
    virtual void AssignDefault() = 0;
    virtual smart_ptr<I_Value> get_DefaultValue() const = 0;
    virtual void put_DefaultValue(I_Value const* value) = 0;
    // Whether the default expression compiles (tried now when it is not
    // compiled yet; a failure only answers false).
    virtual bool get_IsDefaultExpressionCorrect() = 0;
    // Drops the compiled default expression; the next use compiles again.
    virtual void EraseDefaultExprTree() = 0;

    // Per-record storage.
    virtual std::uint32_t ReadValue(RecID id) = 0;
    virtual std::uint32_t ReadValue(RecID id, I_Value* value) const = 0;
    // Reads record `id` of the storage the field shares: the same as
    // ReadValue but for a column of a join table, whose ids are the join's
    // rows while its storage's are the column's records.
    virtual std::uint32_t ReadRecordValue(RecID id) { return ReadValue(id); }
    virtual std::uint32_t ReadRecordValue(RecID id, I_Value* value) const { return ReadValue(id, value); }
    // A hint that record `id`'s cell is read soon: a cell of memory is
    // fetched into the processor's cache meanwhile. Reads nothing, checks
    // nothing; a field that cannot tell where its cell lies does nothing.
    virtual void PrefetchCell(RecID /*id*/) const noexcept {}
    virtual std::uint32_t WriteValue(RecID id) = 0;
    virtual std::uint32_t WriteValue(RecID id, I_Value const* value) = 0;
    virtual void OnDeleteRecord(RecID id) = 0;
    // The records of the set go (each exists): a field whose cells free
    // nothing of their own drops them all at once.
    virtual void OnDeleteRecords(BitSet const& records) {
        records.ForEach([&](RecID id) { OnDeleteRecord(id); });
    }
    virtual void UndoInsert(RecID id) = 0;
    virtual void UndoUpdate(RecID id) = 0;
    virtual void UndoDelete(RecID id) = 0;
    virtual std::uint32_t ReadPrevValue(RecID id) = 0;
    virtual smart_ptr<I_Value> LoadOldValue(RecID id) = 0;

    // Searches. A null selection searches every record; a null result is
    // no record found.
    virtual smart_ptr<BitSet> FindValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                        ESearch kind = kSearchUseIndex) const = 0;
    virtual smart_ptr<BitSet> FindNotValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                           ESearch kind = kSearchUseIndex) const = 0;
    virtual smart_ptr<ArraySet> FindValueAsArraySet(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                                    std::uint32_t limit, ESearch kind = kSearchUseIndex) const = 0;
    virtual RecID FindSingleValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                  ESearch kind = kSearchUseIndex) const = 0;
    // The record FindValueAsArraySet with a limit of 1 answers, 0 for none
    // (where FindSingleValue answers 0 for a text longer than the field
    // holds).
    virtual RecID FindFirst(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                            ESearch kind = kSearchUseIndex) const {
        smart_ptr<ArraySet> s = FindValueAsArraySet(std::move(value), std::move(selection), 1, kind);
        return (s && !s->get_IsEmpty()) ? s->get_ItemAt(1) : 0;
    }
    virtual bool ValueExists(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection, std::uint32_t* count,
                             ESearch kind = kSearchUseIndex) const = 0;
    virtual smart_ptr<BitSet> FindRange(smart_ptr<Range const> range, smart_ptr<BitSet> selection,
                                        ESearch kind = kSearchUseIndex) const = 0;
    virtual smart_ptr<ArraySet> FindRangeAsArraySet(smart_ptr<Range const> range, smart_ptr<BitSet> selection,
                                                    std::uint32_t limit, ESearch kind = kSearchUseIndex) const = 0;
    virtual smart_ptr<BitSet> FindValues(ValueList& values, smart_ptr<BitSet> selection,
                                         ESearch kind = kSearchUseIndex) const = 0;
    virtual smart_ptr<BitSet> FindRanges(RangeList& ranges, smart_ptr<BitSet> selection,
                                         ESearch kind = kSearchUseIndex) const = 0;
    virtual smart_ptr<BitSet> FindValuesAndRanges(ValueList& values, RangeList& ranges, smart_ptr<BitSet> selection,
                                                  ESearch kind = kSearchUseIndex) const = 0;
    virtual smart_ptr<BitSet> FindNulls(smart_ptr<BitSet> selection, ESearch kind = kSearchUseIndex) const = 0;
    virtual smart_ptr<BitSet> FindNotNulls(smart_ptr<BitSet> selection, ESearch kind = kSearchUseIndex) const = 0;
    virtual smart_ptr<BitSet> FindNulls_WithExplain(smart_ptr<BitSet> selection, ESearch kind,
                                                    Node_Explain* node) const = 0;
    virtual smart_ptr<BitSet> FindNotNulls_WithExplain(smart_ptr<BitSet> selection, ESearch kind,
                                                       Node_Explain* node) const = 0;
    virtual smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet> set) const = 0;
    virtual smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet> set, Node_Explain* node) const = 0;
    virtual smart_ptr<BitSet> FindDistinct(smart_ptr<BitSet> selection, ESearch kind = kSearchUseIndex) const = 0;
    // Pattern searches: LIKE ("%" any run of characters, "_" one, the escape
    // character before either makes it plain) comparing code units exactly,
    // ILIKE comparing through the field's collation (whose strength decides
    // whether case counts), and regular expressions, which match anywhere in
    // a value. A LIKE of a plain prefix and one final "%" on a string field
    // runs as a prefix search under the collation and cuts the pattern value
    // to the prefix.
    virtual smart_ptr<BitSet> FindLike(smart_ptr<I_Value> pattern, char16_t escape, smart_ptr<BitSet> selection,
                                       ESearch kind = kSearchUseIndex) const = 0;
    virtual smart_ptr<BitSet> FindILike(smart_ptr<I_Value> pattern, char16_t escape, smart_ptr<BitSet> selection,
                                        ESearch kind = kSearchUseIndex) const = 0;
    virtual smart_ptr<BitSet> FindRegEx(smart_ptr<I_Value> pattern, smart_ptr<BitSet> selection,
                                        ESearch kind = kSearchUseIndex) const = 0;

    // The field's bulk reads and writes of its stored cells, null for a
    // field that has none: asked once a change, without a cast across the
    // classes at each record's image.
    virtual I_CellReader const* get_CellReader() const { return nullptr; }
    virtual I_CellWriter* get_CellWriter() { return nullptr; }
};

// Both fields answer the same storage (also both none).
bool AreBrothers(I_FieldEx const* a, I_FieldEx const* b);
// A calculated field that a user defined (not the RecID or OID pseudo-field).
bool IsCustomerMethod(I_FieldEx const* field);

}  // namespace orx
