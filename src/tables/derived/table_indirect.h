// Table_Indirect: the result table of a query. It stands over one original
// table (a usual or temporary table, another result table or a join
// result) and shows a selection of the original's records in an order of
// its own. It keeps no data: its record ids are the original's (join rows
// over a join result), each copied column shares the storage of the field
// it was cloned from, and calculated columns are its own method fields.
// Positions (put_RecID, put_Position, the positions given to UpdateRecord,
// DeleteRecord and UpdateAllRecords with a set) are 1-based places in the
// selection. Additions, changes and deletions reach the original table
// through its own record operations, so its checks, triggers, indexes and
// links apply to them.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "expressions/i_enode.h"
#include "planner/planning/i_query.h"
#include "storage/files/cell_copy_epoch.h"
#include "storage/tables/i_table_storage_join.h"
#include "storage/tables/table_storage_indirect.h"
#include "tables/column_run.h"
#include "tables/derived/copied_runs_ahead.h"
#include "tables/table.h"
#include "tables/table_hooks.h"
#include "values/sort_order.h"

namespace orx {

class Field_Imp;

class Table_Indirect : public Table {
public:
    // structure: 3 a bit-set selection, 4 an ordered selection, 5 over a
    // join result.
    Table_Indirect(smart_ptr<I_TableEx> original, String const& name, std::int32_t id, std::uint32_t structure);
    ~Table_Indirect() override;

    // ---- identity ----
    String get_Name() const override;
    bool get_IsTemporary() const override;
    RecID get_PhysicalRecordCount() const override;
    bool get_IsIndirectTable() const override { return true; }
    bool get_IsUsualTable() const override { return false; }
    void put_AliasName(String const& alias) { mAlias = alias; }
    String const& get_AliasName() const { return mAlias; }
    // Whether the original is a usual persistent table.
    bool get_IsOverSingleTable() const;
    I_TableEx* get_Original() const { return mOriginal.get(); }
    bool get_IsJoin() const { return mIsJoin; }
    // Whether the rows read the table: as their original, or as one of the
    // tables joined into it.
    bool ReadsTable(I_TableEx const& table) const;
    // Whether the rows read the field's cells: a column shares its files
    // (through the join too), or a calculated column reads the field.
    bool ReadsField(I_FieldEx const& field) const;
    // Drops a temporary original from its database; the result no longer
    // uses it.
    void DropOriginalTable();
    using Table::OnDatabaseDestroy;
    void OnDatabaseDestroy(GoneMark const& why) override;

    // ---- a result its statement keeps for the next run ----
    // A kept result rests once the cursor over it goes and nothing else
    // holds it: it no longer marks its original in use, so the original
    // may be dropped or changed until the statement runs again.
    void put_KeptByStatement(bool kept);
    // Called by the cursor over the result before it lets go of it.
    void RestIfOnlyKept();
    // Whether the kept result can show the next run of its statement over
    // `original` with the columns `names`: nobody else holds it, it still
    // stands over that table in an open database, and nothing changed its
    // shape (columns, DISTINCT, an order, an index of its own). Marks the
    // original in use again when it can.
    bool TakeBackKept(I_TableEx const& original, std::vector<String> const& names);
    // The run of a kept result whose WHERE, as it stands, is a point search
    // of a unique key: its one record (or none) made the selection again
    // from the values bound now. False, with nothing changed, where the
    // kept plan is of another kind or the value bound takes another search
    // (NULL, a value the key's type does not hold): the caller then puts
    // the WHERE again.
    bool RefreshPointSearch();

    // ---- columns ----
    void AppendAllOriginalFields();
    // Over a join result every column sharing the field's storage (of that
    // join column when it is not 0) is cloned.
    void AppendField(I_FieldEx* field, String const& alias, std::uint32_t joinColumn = 0);
    // A calculated column; none when the node can give no column type.
    I_FieldEx* AppendField(smart_ptr<I_ENode> node, String const& alias);
    void AppendFields(std::vector<smart_ptr<I_ENode>> const& nodes);
    void Remove_N_Last_Fields(std::uint16_t count);
    I_FieldEx* CloneAndAppendField(I_FieldEx* field, String const& alias);
    // Made in the original, cloned into the result.
    smart_ptr<I_FieldEx> CreateField(String const& name, std::uint32_t type, std::uint16_t flags,
                                     smart_ptr<I_PropertyContainer> props) override;
    // Drops the original field whose storage the column shares.
    void DropField(I_FieldEx* field) override;
    smart_ptr<I_FieldEx> ConvertField(smart_ptr<I_FieldEx> field, std::uint32_t, std::uint16_t,
                                      smart_ptr<I_PropertyContainer>) override {
        return field;
    }

    // ---- selection ----
    void put_Where(smart_ptr<I_ENode> where, Node_Explain* explain = nullptr);
    void put_NoneRecords(Node_Explain* explain = nullptr);
    void RefreshWithExplain(bool none, Node_Explain* explain);
    // The records of the original's ordered selection that are in the bits
    // (all without bits), in that order.
    void SetOrderedSelection(smart_ptr<BitSet> bits);
    // The selection of one record of the original (none for 0).
    void SelectSingle(RecID record);
    void put_Distinct(bool distinct);
    void RefreshDistinct();
    smart_ptr<SortOrder> MakeSortOrderForDistinct(bool& ordered);
    void put_OrderBy(smart_ptr<SortOrder> order) { mOrderBy = std::move(order); }
    // Set when DISTINCT left the rows in ORDER BY order: no sort is needed.
    bool get_SortedByOrderBy() const { return mSortedByOrderBy; }
    smart_ptr<ArraySet> Sort(smart_ptr<Set> set, smart_ptr<SortOrder> order) override;
    // Only the first `keep` rows of the order stay in the selection: ORDER
    // BY with LIMIT and OFFSET orders no more than OFFSET + LIMIT rows.
    smart_ptr<ArraySet> SortTop(smart_ptr<Set> set, smart_ptr<SortOrder> order, std::uint64_t keep) override;
    void ReduceSelection(std::uint32_t limit, std::uint32_t offset);
    // The items at positions first..last (first 0: none).
    static smart_ptr<ArraySet> ReduceSelection_ArraySet(ArraySet const& items, std::uint64_t first, std::uint64_t last);
    // A copy of the ordered selection; null over a join result.
    smart_ptr<ArraySet> ToArraySet() const;
    // Over a join result, its rows in their order (sorted or as the join
    // made them), read from the join's storage without a walk of the
    // result; null over one table.
    smart_ptr<ArraySet> JoinRowsAsArraySet() const;

    // ---- navigation ----
    RecID get_RecID() const override;
    // Takes a position, not a record id.
    bool put_RecID(RecID position) override { return put_RecID_ex(position, nullptr); }
    bool put_RecID_ex(RecID position, FieldArray const* fields) override;
    RecID get_Position() const;
    bool put_Position(RecID position);
    bool FirstRecord_ex(FieldArray const* fields) override;
    bool LastRecord_ex(FieldArray const* fields) override;
    bool NextRecord_ex(FieldArray const* fields) override;
    bool PrevRecord_ex(FieldArray const* fields) override;
    void ReadRecord(FieldArray const* fields) override;
    void CheckRecordExistsEx(RecID id) const override;
    void CheckRecordsExistEx(RecID const* ids, std::size_t count) const override;
    std::uint32_t get_OriginalTablesCount() const;
    String get_OriginalTableName(std::uint32_t table) const;
    RecID get_OriginalTableRecID(std::uint32_t table) const;
    RecID get_OriginalNextTableRecID(std::uint32_t table) const;
    RecID get_OriginalPrevTableRecID(std::uint32_t table) const;

    // ---- changes ----
    void SetBlank(std::uint32_t access) override;
    RecID AddRecord() override;
    void UpdateRecord(RecID position) override;
    void DeleteRecord(RecID position) override;
    // Takes the current row out of the result; the original record stays.
    void DropRecord(std::uint16_t lockOwner);
    // The rows of the walk from the current one on, at most `most`, into
    // runs[i] for field i + 1 straight from the column copies' cells (no
    // value a cell), and stands on the last of them. Answers the rows read;
    // 0, with nothing read, where a column has no copy or holds a value put
    // since its read (the caller reads the rows through their values).
    std::uint32_t ReadCopiedRun(std::uint32_t most, std::vector<ColumnRun>& runs);
    // Items of the set are positions.
    void UpdateAllRecords(smart_ptr<Set> positions) override;
    void UpdateAllRecords();
    // Items of the set are record ids.
    void DeleteAllRecords(smart_ptr<Set> records) override;
    void DeleteAllRecords();
    void Truncate() override;

    // ---- locks: the original's, over the selection when no set is given ----
    std::uint8_t get_LockType(RecID id) override;
    bool CanModifyRecord(RecID id) override;
    LockResult LockRecord(RecID id, std::uint8_t kind, std::uint16_t owner) override;
    bool UnlockRecord(RecID id, std::uint16_t owner) override;
    smart_ptr<Set> get_Locked_Set(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner) override;
    LockResult LockSet(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner, bool withPointed) override;
    bool UnlockSet(smart_ptr<Set> set, std::uint16_t owner, bool withPointed) override;

private:
    // The references held to this result.
    std::uint32_t get_Holders() const;
    bool IsSortedJoin() const { return mIsJoin && mSortedRows; }
    RecID SortedRow(RecID position) const { return mSortedRows ? mSortedRows->get_ItemAt(position) : 0; }
    // The join row the result stands on (sorted or not).
    RecID CurrentJoinRow() const;
    RecID JoinRowColumn(RecID row, std::uint32_t table) const;
    // Puts the join storage back into the join result after it changed.
    void ReinstallJoinStorage();
    // The field of the original that a column stands for: the original's
    // column sharing its storage (of the same join column), else its brother.
    I_FieldEx* OriginalColumn(I_FieldEx* column) const;
    // The selection as a bit set of record ids (or join rows).
    smart_ptr<BitSet> SelectionBits() const;
    void StandOnSelection(bool read);
    // Made again at each first record: over many records, ascending and
    // close, the trees of the calculated columns the result made read their
    // fields in runs of cells. (Trees of calculated fields of the original
    // are the original's, shared with whoever else reads it: never.)
    void PrepareWalk();
    // The original's physical record count for a step of a walk with runs:
    // read again only once a stored byte was written since the last read.
    RecID WalkPhysicalCount();
    // Made at each first record over a dense selection, in an order of its
    // own (a sort) or in record order (inOrder): the copied columns are
    // read from copies of their values (ColumnCopy), the rest of the
    // record as usual.
    void PrepareColumnCopies(ArraySet const& rows, bool inOrder);
    // Reads the current record from the column copies; false when a copy
    // could not answer (the record is then read as usual).
    bool ReadFromColumnCopies();
    // The place of the current record (id, at the selection's position)
    // in the copies' runs, filled from there on when they do not hold it;
    // kNoRun where the walk reads the copies record by record.
    std::size_t FillCopyRuns(RecID id, RecID position);
    static constexpr std::size_t kNoRun = ~std::size_t{0};
    // Whether the current record is in the copy of the original's records
    // a sorted walk going on through its copies' runs took, no stored byte
    // written since: its read needs no look of its own into the map.
    bool ExistsByCopiedMap() const;
    void ForgetWalkExisting();
    // Reads the current record with the calculated columns computed over
    // runs (ValueRun) and the rest as usual; false when a column holds a
    // value put into it since its last read (the record is then read as
    // usual).
    bool ReadWithValueRuns();
    // Whether no column computed over runs holds a value put into it since
    // its last read.
    bool ValueRunsAnswer() const;
    // The columns computed over runs for the current record, then `beside`
    // and those a run leaves to the row path read as usual.
    void ReadValueRunsBeside(FieldArray const& beside);

    void CopyValuesPrepareForInserts();
    void CopyValuesForInsert();
    void CopyValues(bool onlyDirty, RecID id);
    void CopyValues_Join(bool onlyDirty, RecID row);
    void AssignRecID(RecID id);
    void ClearIndirectDirtyFlags();
    void ClearOriginalDirtyFlags();
    void ClearAllDirtyFlags();
    void ReEvaluateIndirectMethods(RecID id);
    void ReEvaluateIndirectMethods_Join(RecID row);
    void ClearJoinDirtyIds();
    // Resolves a position (0: the current row) to a record id; 0x70504 for none.
    RecID ResolvePosition(RecID position);
    void CheckWritable() const;
    void AddOrderByFields(SortOrder& order);
    void AddFieldsToOrderBy(SortOrder& order, bool indexed);
    // Order items given by column number name the result's columns.
    void ResolveOrderColumns(SortOrder& order) const;

    smart_ptr<I_TableEx> mOriginal;
    I_EncryptableEx* mOriginalEncryption = nullptr;  // not counted
    // The original's key check, found once rather than on every read.
    Encryptable_Imp const* mOriginalKey = nullptr;  // not counted
    bool mIsJoin = false;
    smart_ptr<TableStorage_Indirect> mSelection;
    smart_ptr<I_TableStorage_Join> mJoin;
    // Marks the original in use, or no longer, and the tables joined into
    // it: a column's drop asks its table.
    void HoldOriginal(bool use);
    std::vector<I_TableEx*> JoinedTables_() const;
    // What HoldOriginal needs of the original, asked once: the original
    // stays the object, and of the storage kind, it was made with (a kept
    // result rests and is taken back at every run of its statement).
    struct OriginalKind {
        bool known = false;
        bool joins = false;           // its storage joins tables
        Table* table = nullptr;       // it as a table that lists its holders; not counted
    };
    OriginalKind mOriginalKind;
    smart_ptr<I_ENode> mWhere;
    smart_ptr<I_Query> mQuery;
    smart_ptr<SortOrder> mOrderBy;
    bool mDistinct = false;
    bool mSortedByOrderBy = false;
    String mAlias;
    smart_ptr<ArraySet> mSortedRows;
    RecID mSortedPos = 0;
    std::vector<std::pair<smart_ptr<I_Value>, smart_ptr<I_Value>>> mCopyPairs;
    std::vector<I_FieldEx*> mRecIDColumns;
    std::vector<I_FieldEx*> mCopiedColumns;
    // The calculated columns made from a tree here (AppendField), and each
    // tree held while its field nodes read in runs.
    std::vector<std::pair<I_FieldEx*, smart_ptr<I_ENode>>> mOwnTrees;
    std::vector<std::pair<smart_ptr<I_ENode>, std::unique_ptr<CellRunsScope>>> mCellRuns;
    // The calculated columns computed a run of records at a time, and the
    // fields of the record read as usual beside them.
    // Each with its column's value buffer, held for the walk so a record
    // does not take a reference to it.
    struct ComputedColumn {
        I_FieldEx* column;
        smart_ptr<I_Value> value;
        std::unique_ptr<ValueRun> run;
    };
    std::vector<ComputedColumn> mValueRuns;
    FieldArray mFieldsBesideRuns;
    // With column copies too: the uncopied fields less those computed over
    // runs.
    FieldArray mUncopiedBesideRuns;
    // The column copies, one a field of the record (null: read as usual),
    // and the fields read as usual beside them.
    std::vector<std::unique_ptr<ColumnCopy>> mColumnCopies;
    // Beside each copy its field as the field class, when it is one (held,
    // so the pointer stays its own): the copies fill its buffer directly.
    struct CopiedField {
        smart_ptr<I_FieldEx> field;
        Field_Imp* own = nullptr;
    };
    std::vector<CopiedField> mCopiedFields;
    FieldArray mUncopiedFields;
    // The selection the copies were made for, in its order.
    smart_ptr<ArraySet> mCopyRows;
    // Runs of it gathered ahead on the workers, for a walk read run by run.
    CopiedRunsAhead mRunsAhead;
    // The records of the copies' runs, from the selection's position
    // mRunFirst on.
    std::vector<RecID> mRunIds;
    RecID mRunFirst = 0;
    // The original's records as they stood when a walk's runs went on from
    // their first, and the cell-copy epoch then; the hold makes every write
    // (a delete's of the map too) move the epoch while the copy is kept.
    smart_ptr<BitSet> mWalkExisting;
    std::uint64_t mWalkExistingEpoch = 0;
    std::unique_ptr<cell_copies::StHeld> mWalkExistingHeld;
    // WalkPhysicalCount's count and the cell-copy epoch it was read at; the
    // hold makes every write move the epoch while the count is kept.
    std::unique_ptr<cell_copies::StHeld> mWalkHeld;
    // Kept by a statement between runs; resting: its in-use mark on the
    // original was taken back.
    bool mKept = false;
    bool mResting = false;
    RecID mWalkPhysical = 0;
    std::uint64_t mWalkEpoch = 0;
};

}  // namespace orx
