// I_TableStorage (interface id 2053): the record storage of one table. The
// database storage flushes and closes it with the rest of the database; the
// storages of the table's fields ask it for their embedded files and for the
// table's record counts.
#pragma once

#include <cstdint>

#include "storage/files/i_logical_file.h"
#include "storage/files/lock_file.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/streams/i_file.h"
#include "zshared/streams/i_storage.h"
#include "zshared/strings/string.h"
#include "zshared/values/storage_type.h"
#include "zshared/values/types.h"

namespace orx {

class I_TableEx;

// The kind of an embedded file of a table: bits 32-47 of its numeric name.
enum EmbededType : std::uint16_t {
    kEmbeded_Values = 3,
    kEmbeded_Index = 5,
    kEmbeded_SortMap = 6,
    kEmbeded_Blob = 7,
    kEmbeded_Lock = 8,
    kEmbeded_Nulls = 10,
    kEmbeded_VarCharRef = 12,
    kEmbeded_CompoundIndex = 17,
};

// The kind of a table as its storage knows it.
enum ETableKind : std::uint32_t {
    kTableKind_Default = 0,
    kTableKind_System = 2,
    kTableKind_Indirect = 3,
};

class I_TableStorage : public I_Storage {
public:
    static constexpr unsigned int kIID = 2053;

    // What field storages ask of their table's storage; each answers "none"
    // until a table storage answers it.
    virtual RecID get_RecordCount() const { return 0; }
    virtual void put_RecordCount(RecID) {}
    // The highest RecID in use: record slots, deleted ones included.
    virtual RecID get_PhysicalRecordCount() const { return 0; }
    // What the stored counts and the map of records that exist disagree on,
    // as a line of a diagnose report; empty when they agree.
    virtual String CountsDamage() const { return String(); }
    virtual bool get_RecordExists(RecID) const { return false; }
    // How many of the records ids[0, count) exist before the first that
    // does not (count when all do).
    virtual std::size_t CountLeadingExisting(RecID const* ids, std::size_t count) const {
        std::size_t k = 0;
        while (k < count && get_RecordExists(ids[k])) ++k;
        return k;
    }
    virtual smart_ptr<BitSet> SelectAllRecords() const { return nullptr; }
    virtual I_TableEx* get_Table() const { return nullptr; }
    // A new embedded file of the kind for the id (a field ID), or empty when
    // the storage has no volume for it. b1 asks for the temporary volume of a
    // read-only database; temporary puts the file on the temporary volume.
    virtual smart_ptr<I_File> MakeNewFile(EmbededType /*kind*/, std::uint16_t /*id*/, EStorageType /*storageType*/,
                                          bool /*b1*/, bool /*temporary*/) {
        return nullptr;
    }
    // A count that moves with every change of the files MakeNewFile made
    // (File::Tally), for a reader that keeps what it read of the table's
    // cells from one statement to the next; false where the storage keeps
    // no such count (its records are another table's, or kept in memory).
    virtual bool get_ChangeCount(std::uint64_t& /*count*/) const { return false; }

    // What the table asks of its storage; the same "none" answers until a
    // table storage answers them.
    virtual bool get_IsSystem() const { return false; }
    virtual ETableKind get_TableKind() const { return kTableKind_Default; }
    virtual EStorageType get_StorageType() const { return kStorage_Default; }
    // The table's record-lock file, made on the temporary volume when asked
    // to create it; empty when there is none.
    virtual smart_ptr<Lock_File> get_LockFile(bool /*create*/) { return nullptr; }

    // Holds the record counts in memory from Hold(true) to Hold(false)
    // (nested), read once and written back once: one record's add asks
    // them at every step and at every field's write.
    virtual void HoldCounts(bool /*hold*/) {}

    // Record changes: the table calls them around adding and deleting.
    virtual void OnAddRecord(RecID) {}
    // Answers the record to stand on afterwards (0 when none).
    virtual RecID OnDeleteRecord(RecID) { return 0; }
    // Deletes the records of the set that exist, no rule reading them: each
    // field drops its cells of the set; the navigation stands on none.
    virtual void OnDeleteRecords(BitSet const& records);
    // Takes out of the set the records that do not exist.
    virtual void KeepExisting(BitSet& records) const;
    // A deleted record exists again under its RecID (an undone deletion);
    // its cells are the caller's to write. A storage that cannot refuses.
    virtual void ReviveRecord(RecID);

    // Navigation in RecID order; 0 when there is none.
    virtual RecID First() { return 0; }
    virtual RecID Last() { return 0; }
    virtual RecID Next() { return 0; }
    virtual RecID Prev() { return 0; }
    // Stands on the record and answers it, or 0 when it does not exist.
    virtual RecID GoTo(RecID) { return 0; }

    // The RecID the next new record takes; Allocate also marks the slot
    // as the one being added.
    virtual RecID PredictFreeRecord() { return 0; }
    virtual RecID AllocateFreeRecord() { return 0; }
    // Adds `count` records as as many single adds would (free slots first),
    // without touching the fields' files.
    virtual void AddRecords(RecID count) {
        for (RecID i = 0; i < count; ++i) OnAddRecord(AllocateFreeRecord());
    }

    virtual void ReduceSelection(RecID /*from*/, RecID /*to*/) {}
    virtual void SetSelection(smart_ptr<BitSet>) {}
    virtual void SetSelection(smart_ptr<ArraySet>) {}
};

// Holds a storage's record counts for a scope.
class StHeldCounts {
public:
    explicit StHeldCounts(I_TableStorage& storage) : mStorage(storage) { mStorage.HoldCounts(true); }
    ~StHeldCounts() {
        try {
            mStorage.HoldCounts(false);
        } catch (...) {
            // A failed write-back shows on the next flush of the map.
        }
    }
    StHeldCounts(StHeldCounts const&) = delete;
    StHeldCounts& operator=(StHeldCounts const&) = delete;

private:
    I_TableStorage& mStorage;
};

}  // namespace orx
