// Storages of indirect tables, whose rows are a selection of another table's
// records held in memory: TableStorage_ArraySet keeps an ordered array of
// RecIDs and is walked by position; TableStorage_BitSet keeps a bit set and
// answers membership and counts but cannot be walked. Nothing goes to disk.
#pragma once

#include <cstdint>

#include "storage/tables/i_table_storage.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

// Answers the file calls of I_TableStorage with nothing, so that a table over a selection can
// stand in for a stored one. The derived classes hold the selection, supply counts, walk and
// edits, and override get_Size. Two numberings meet here: a position counts from 1 within the
// selection, while a RecID names a record of the underlying table, and 0 means none in both.
// GetOriginalRecID turns the first into the second.
class TableStorage_Indirect : public I_TableStorage, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit TableStorage_Indirect(I_TableEx* table) : mTable(table) {}
    ~TableStorage_Indirect() override = default;

    void* QueryInterface(unsigned int iid) const override;

    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool readOnly) override;
    std::uint64_t get_Size() const override { return 0; }

    // The rows own no slots, so this stays 0 even when get_RecordCount does not; do not size a
    // walk by it.
    RecID get_PhysicalRecordCount() const override { return 0; }
    bool get_IsSystem() const override { return false; }
    ETableKind get_TableKind() const override { return kTableKind_Indirect; }
    EStorageType get_StorageType() const override { return kStorage_Default; }
    I_TableEx* get_Table() const override { return mTable; }
    // No slot can be handed out: 0 is no valid record, and rows arrive through SetSelection or
    // OnAddRecord instead.
    RecID PredictFreeRecord() override { return 0; }
    RecID AllocateFreeRecord() override { return 0; }
    smart_ptr<Lock_File> get_LockFile(bool) override { return nullptr; }
    // Indexes and sort maps built over the selection live in memory.
    smart_ptr<I_File> MakeNewFile(EmbededType kind, std::uint16_t id, EStorageType storageType, bool b1,
                                  bool b2) override;

    // The RecID of the underlying table at a position (from 1), 0 for none.
    virtual RecID GetOriginalRecID(RecID position) const = 0;
    virtual RecID GetPosition() const = 0;
    virtual smart_ptr<Set> GetSelection() const = 0;
    virtual smart_ptr<ArraySet> GetSelectionAsArraySet() const = 0;

protected:
    I_TableEx* mTable;  // not counted
};

class TableStorage_ArraySet : public TableStorage_Indirect {
public:
    explicit TableStorage_ArraySet(I_TableEx* table) : TableStorage_Indirect(table) {}

    // The storage counts as existing and open once it holds a selection, even an empty one; before
    // that both answers are false and the count is 0.
    bool get_Exists() const override { return static_cast<bool>(mSelection); }
    bool get_IsOpen() const override { return static_cast<bool>(mSelection); }
    std::uint64_t get_Size() const override;

    RecID get_RecordCount() const override { return mSelection ? mSelection->get_Count() : 0; }
    void put_RecordCount(RecID count) override;
    // Takes a RecID of the underlying table, not a position: with the selection 7, 3, 9 the id 9
    // exists and the id 2 does not, though position 2 does.
    bool get_RecordExists(RecID id) const override { return mSelection && mSelection->Contains(id); }
    smart_ptr<BitSet> SelectAllRecords() const override;

    void OnAddRecord(RecID id) override;
    // The argument and the answer are positions.
    RecID OnDeleteRecord(RecID position) override;
    RecID First() override;
    RecID Last() override;
    RecID Next() override;
    RecID Prev() override;
    // Stands on a position (not a RecID) and answers its RecID.
    RecID GoTo(RecID position) override;

    void ReduceSelection(RecID from, RecID to) override;
    void SetSelection(smart_ptr<BitSet> selection) override;
    void SetSelection(smart_ptr<ArraySet> selection) override;

    RecID GetOriginalRecID(RecID position) const override;
    RecID GetPosition() const override { return mPosition; }
    // Hands out the held selection itself under its base type, not a copy, so a change made
    // through the result changes these rows. Null while no selection is set.
    smart_ptr<Set> GetSelection() const override { return smart_ptr<Set>(mSelection.get()); }
    smart_ptr<ArraySet> GetSelectionAsArraySet() const override { return mSelection; }

private:
    RecID StandOnFirst();

    smart_ptr<ArraySet> mSelection;
    RecID mPosition = 0;
};

class TableStorage_BitSet : public TableStorage_Indirect {
public:
    explicit TableStorage_BitSet(I_TableEx* table) : TableStorage_Indirect(table) {}

    bool get_Exists() const override { return static_cast<bool>(mSelection); }
    bool get_IsOpen() const override { return static_cast<bool>(mSelection); }
    std::uint64_t get_Size() const override { return mSelection ? mSelection->get_ByteSize() : 0; }

    RecID get_RecordCount() const override { return mSelection ? mSelection->get_Count() : 0; }
    void put_RecordCount(RecID count) override;
    bool get_RecordExists(RecID id) const override { return mSelection && mSelection->Contains(id); }
    smart_ptr<BitSet> SelectAllRecords() const override;

    void OnAddRecord(RecID id) override;
    RecID OnDeleteRecord(RecID id) override;
    // A bit set has no position to stand on, so the walk methods answer 0 and a loop over First
    // and Next ends at once.
    RecID First() override { return 0; }
    RecID Last() override { return 0; }
    RecID Next() override { return 0; }
    RecID Prev() override { return 0; }
    RecID GoTo(RecID) override { return 0; }

    void ReduceSelection(RecID, RecID) override {}
    void SetSelection(smart_ptr<BitSet> selection) override { mSelection = selection; }
    // An ordered array is not taken over: the bits held before the call stay in force.
    void SetSelection(smart_ptr<ArraySet>) override {}

    RecID GetOriginalRecID(RecID) const override { return 0; }
    RecID GetPosition() const override { return 0; }
    smart_ptr<Set> GetSelection() const override { return smart_ptr<Set>(mSelection.get()); }
    // Null even when a selection is held, so callers must test the result; GetSelection gives the
    // bits.
    smart_ptr<ArraySet> GetSelectionAsArraySet() const override { return nullptr; }

private:
    smart_ptr<BitSet> mSelection;
};

}  // namespace orx
