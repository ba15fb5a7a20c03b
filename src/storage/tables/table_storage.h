// TableStorage_Imp: what the storages of disk tables share: the table, its
// kind and storage type, the choice of volume for each embedded file and
// the files' numeric names, and the walks over the table's field storages.
// TableStorage_Solid keeps no records. CreateTableStorage picks the class.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "storage/tables/i_table_storage.h"
#include "zshared/streams/file.h"
#include "storage/volume/i_file_iterator.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_Volume;
class I_DatabaseStorage;

// The numeric name of a table's embedded file.
constexpr std::uint64_t TableFileName(std::uint32_t tableID, std::uint16_t kind, std::uint16_t id) {
    return static_cast<std::uint64_t>(tableID) | static_cast<std::uint64_t>(kind) << 32 |
           static_cast<std::uint64_t>(id) << 48;
}

// Held by its table; the table pointer is a back pointer, not counted.
class TableStorage_Imp : public I_TableStorage, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    TableStorage_Imp(I_TableEx* table, ETableKind kind, EStorageType type);
    ~TableStorage_Imp() override = default;

    void* QueryInterface(unsigned int iid) const override;

    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;

    bool get_IsSystem() const override { return mTableKind == kTableKind_System; }
    ETableKind get_TableKind() const override { return mTableKind; }
    EStorageType get_StorageType() const override;
    I_TableEx* get_Table() const override { return mTable; }
    void ReduceSelection(RecID, RecID) override {}
    void SetSelection(smart_ptr<BitSet>) override {}
    void SetSelection(smart_ptr<ArraySet>) override {}

    smart_ptr<I_File> MakeNewFile(EmbededType kind, std::uint16_t id, EStorageType storageType, bool b1,
                                  bool b2) override;
    bool get_ChangeCount(std::uint64_t& count) const override {
        count = mTally->load(std::memory_order_relaxed);
        return true;
    }
    // The volume a file of the kind goes to, or empty without one.
    smart_ptr<I_Volume> ChooseVolume(EmbededType kind, bool b1, bool b2) const;

protected:
    // What the walks over the table's field storages do.
    enum class EFieldWalk { kCreate, kOpen, kClose, kFlush, kThrowOut, kSetRecordCount, kDeleteRecord, kSize };
    // Applies the step to every field storage of the table (for
    // kDeleteRecord the field's own delete step); answers the summed sizes
    // for kSize. An exception from one storage ends the walk.
    virtual std::uint64_t ForEachFieldStorage(EFieldWalk what, RecID value);

    virtual void OnCreate() {}
    virtual void OnOpen() {}
    virtual void OnClose() {}
    virtual void OnFlush() {}
    virtual void OnThrowOut() {}

    // The table's key-value stores and compound indexes, in order.
    void ForEachKeyValue(std::function<void(I_Storage&)> const& step) const;
    void ForEachCompoundIndex(std::function<void(I_Storage&)> const& step) const;

    I_DatabaseStorage* GetDbStorage() const;

    I_TableEx* mTable;
    ETableKind mTableKind;
    mutable EStorageType mStorageType;
    // Shared by every file MakeNewFile made.
    std::shared_ptr<File::Tally> mTally = std::make_shared<File::Tally>(0);
};

// A storage with no records and no files.
class TableStorage_Solid : public TableStorage_Imp {
public:
    TableStorage_Solid(I_TableEx* table, ETableKind kind, EStorageType type)
        : TableStorage_Imp(table, kind, type) {}

    bool get_Exists() const override { return mFile && mFile->get_Exists(); }
    bool get_IsOpen() const override { return mFile && mFile->get_IsOpen(); }
    bool get_IsReadOnly() const override { return mFile && mFile->get_IsReadOnly(); }
    void put_IsReadOnly(bool readOnly) override;
    std::uint64_t get_Size() const override { return 0; }

    RecID get_RecordCount() const override { return 0; }
    void put_RecordCount(RecID) override {}
    RecID get_PhysicalRecordCount() const override { return 0; }
    bool get_RecordExists(RecID) const override { return false; }
    smart_ptr<BitSet> SelectAllRecords() const override { return nullptr; }
    smart_ptr<Lock_File> get_LockFile(bool) override { return nullptr; }
    void OnAddRecord(RecID) override {}
    RecID OnDeleteRecord(RecID) override { return 0; }
    RecID First() override { return 0; }
    RecID Last() override { return 0; }
    RecID Next() override { return 0; }
    RecID Prev() override { return 0; }
    RecID GoTo(RecID) override { return 0; }
    RecID PredictFreeRecord() override { return 1; }
    RecID AllocateFreeRecord() override { return 1; }

    virtual void ReadHeader() {}
    virtual void WriteHeader() {}

protected:
    void OnCreate() override;
    void OnOpen() override;
    void OnClose() override;
    void OnFlush() override;
    void OnThrowOut() override;

private:
    // Never attached: the storage forwards to them when present.
    smart_ptr<I_File> mFile;
    smart_ptr<I_FileIterator> mFileIterator;
};

// The storage for a table of the storage kind: 1 disk table, 2 solid,
// 3 bit-set selection, 4 array-set selection; empty for any other kind.
smart_ptr<I_TableStorage> CreateTableStorage(I_TableEx* table, ETableKind kind, EStorageType type,
                                             std::uint32_t storageKind);

}  // namespace orx
