// Test doubles for table storages: a database whose storage keeps a RAM
// volume in each slot and notes which slot every file was asked for.
#pragma once

#include <utility>
#include <vector>

#include "database/i_database_ex.h"
#include "links/i_link.h"
#include "schema/i_key_value.h"
#include "storage/i_database_storage.h"
#include "storage/volume/volume_test_support.h"

namespace orx::test {

// A database storage whose slots hold RAM volumes; it notes every request.
class TestDbStorage : public I_DatabaseStorage {
    ORX_IMPLEMENT_REFCOUNT
public:
    // The byte order goes to the five volumes alone; get_BigEndian answers false either way, so a
    // test of byte order looks at what lies in the volumes.
    explicit TestDbStorage(bool bigEndian = false) {
        for (auto& v : mVolumes) v = RamVolume(4096, bigEndian);
    }
    void* QueryInterface(unsigned int) const override { return nullptr; }
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return readOnly; }
    void put_IsReadOnly(bool) override {}
    std::uint64_t get_Size() const override { return 0; }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}
    I_DatabaseEx* get_Database() const override { return nullptr; }
    // Hands out the slot's own volume at every call, so a file created through one table storage
    // is found again by a later storage over the same slots. The request is noted first, and so
    // shows the slot asked for, not the one served.
    smart_ptr<I_Volume> get_Volume(std::uint32_t slot, bool forTemporaryIndex) const override {
        requests.emplace_back(slot, forTemporaryIndex);
        // A read-only storage can't grow its index volume, so a temporary index is served from the
        // temporary slot: get_Volume(kSlotIndexes, true) notes (kSlotIndexes, true) but returns
        // the volume of kSlotTemporary.
        if (slot == kSlotIndexes && forTemporaryIndex && readOnly) slot = kSlotTemporary;
        // mVolumes has five entries, so slot 5 and above give null instead of reading past the
        // array.
        return slot < 5 ? smart_ptr<I_Volume>(mVolumes[slot].volume.get()) : nullptr;
    }
    std::uint32_t get_SegmentSize() const override { return 4096; }
    void put_SegmentSize(std::uint32_t) override {}
    std::uint16_t get_Mode() const override { return 4; }
    void put_Mode(std::uint16_t) override {}
    bool get_BigEndian() const override { return false; }
    void put_BigEndian(bool) override {}
    smart_ptr<I_Location> get_Location() const override { return nullptr; }
    void put_Location(smart_ptr<I_Location>) override {}
    EStorageType get_StorageType() const override { return storageType; }
    void Compact() override {}
    void Defragment() override {}
    void SetMacTypes(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void CloseNonStatic() override {}

    // Reaches a slot's volume without noting a request. The slot isn't checked and must be below
    // 5.
    RamVolume& Volume(std::uint32_t slot) { return mVolumes[slot]; }

    // Tests set this directly, since put_IsReadOnly ignores its argument.
    bool readOnly = false;
    EStorageType storageType = kStorage_Disk;
    // Mutable because get_Volume is const. The list grows until a test clears it.
    mutable std::vector<std::pair<std::uint32_t, bool>> requests;

private:
    RamVolume mVolumes[5];
};

class TestDatabase : public I_DatabaseEx {
    ORX_IMPLEMENT_REFCOUNT
public:
    // The smart pointer shares ownership, so a storage made in the constructor call lives as long
    // as the database.
    explicit TestDatabase(TestDbStorage* storage) : mStorage(storage) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    Cache* get_Cache() const override { return nullptr; }
    Cache* get_FilesTableCache() const override { return nullptr; }
    Cache* get_SegmentMapCache() const override { return nullptr; }
    Cache* get_TmpVolumeCache() const override { return nullptr; }
    std::uint32_t get_TableCount() const override { return 0; }
    smart_ptr<I_TableEx> get_TableEx(std::uint32_t) const override { return nullptr; }
    std::uint32_t get_LinkCount() const override { return 0; }
    smart_ptr<I_Link> get_Link(std::uint32_t) const override { return nullptr; }
    std::uint32_t get_KeyValueCount() const override { return 0; }
    smart_ptr<I_KeyValue> get_KeyValue(std::uint32_t) const override { return nullptr; }
    void DestroyApplicationDomain() override {}
    bool get_IsReadOnly() const override { return readOnly; }
    bool get_IsOpen() const override { return true; }
    I_DatabaseStorage* get_Storage() const override { return mStorage.get(); }

    // Independent of the storage's flag of the same name: setting one leaves the other as it is.
    bool readOnly = false;

private:
    smart_ptr<TestDbStorage> mStorage;
};

}  // namespace orx::test
