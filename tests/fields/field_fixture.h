// Test doubles for fields: a disk table with its record buffer and record
// storage, files that go through a page cache (and its encryption), and a
// schema kept in memory. Tables make their field files in a temporary folder
// named by the files' numeric names, so a field can be closed and reopened.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/i_schema.h"
#include "database/i_schema_storable.h"
#include "fields/field_factory.h"
#include "fields/field_imp.h"
#include "storage/files/i_encryptable_file.h"
#include "storage/tables/i_table_storage.h"
#include "storage/volume/file_aspect_cached.h"
#include "storage/volume/i_page_cache_file.h"
#include "support/temp_folder.h"
#include "tables/i_record.h"
#include "tables/i_table_ex.h"
#include "values/value_numeric_nullable.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/field_types.h"
#include "zshared/streams/file_disk.h"
#include "zshared/streams/file_ram.h"
#include "zshared/values/value_factory.h"
#include "support/open_storage.h"

namespace orx::test {

// The members of a search result; none for a null one.
inline std::set<RecID> Records(smart_ptr<BitSet> const& s) {
    std::set<RecID> out;
    // Null has to be checked first, because the table storage below returns a null set when there
    // are no records.
    if (s) s->ForEach([&](RecID id) { out.insert(id); });
    return out;
}

// Tests that don't use FieldTest call this themselves before making fields or values. The fixture
// calls it before each test, so it has to bear repetition.
inline void RegisterTestValues() { internal::RegisterStandardValues(); }

// A disk file whose pages go through a page cache, with the cache's traits
// (cipher pair) and the cipher settings a field gives it.
class FieldTestFile : public File_Disk, public I_PageCacheFile, public I_EncryptableFile {
public:
    explicit FieldTestFile(std::string const& path)
        : File_Disk(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(path)).get())) {}
    // Closing can throw, and an exception leaving a destructor would end the program, so it is
    // swallowed. At this point the object is still a FieldTestFile, so its overrides are in force
    // during the close.
    ~FieldTestFile() override {
        try {
            Close();
        } catch (...) {
        }
    }
    // The result is a void pointer, so each interface is cast to its own base before it is
    // returned; with several bases their addresses differ. Other ids go on to File_Disk.
    void* QueryInterface(unsigned int iid) const override {
        auto* self = const_cast<FieldTestFile*>(this);
        if (iid == I_PageCacheFile::kIID) return static_cast<I_PageCacheFile*>(self);
        if (iid == I_EncryptableFile::kIID) return static_cast<I_EncryptableFile*>(self);
        return File_Disk::QueryInterface(iid);
    }
    bool DetectIfSwap() const override { return swap; }
    bool GetEncryptorRequired() const override { return mRequired; }
    // Direction 0 picks the first cipher and any other value the second, the same mapping
    // SetEncryptor uses.
    I_Encryptor* GetEncryptor(int direction) const override { return mPair[direction == 0 ? 0 : 1].get(); }
    I_RollbackJournal* Get_RB_Journal() const override { return nullptr; }

    void SetEncryptorRequired(bool required) override { mRequired = required; }
    // A new cipher makes the earlier settings stale, so the applied mark falls until
    // ApplyEncryptionAttributes is called again.
    void SetEncryptor(I_Encryptor* encryptor, int direction) override {
        mPair[direction == 0 ? 0 : 1] = encryptor;
        mApplied = false;
    }
    void put_EncryptionAttributesApplied(bool applied) override { mApplied = applied; }
    bool get_EncryptionAttributesApplied() const override { return mApplied; }
    // Only records that the call was made; no cipher is touched here.
    void ApplyEncryptionAttributes() override { mApplied = true; }

    // Whether the file stands for one of a volume of the other byte order.
    bool swap = false;

private:
    bool mRequired = false;
    bool mApplied = false;
    smart_ptr<I_Encryptor> mPair[2];
};

class TestTable;

// An ordered list of raw field pointers that owns none of them. Field positions count from 1, and
// 0 means not found.
class TestRecord : public I_Record {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit TestRecord(TestTable* table) : mTable(table) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    void AddField(I_FieldEx* field) override { fields.push_back(field); }
    // With three fields, removing the second returns 2 and erases index 1; a field that isn't
    // listed changes nothing and returns 0.
    std::uint16_t RemoveField(I_FieldEx* field) override {
        std::uint16_t at = FindField(field);
        if (at) fields.erase(fields.begin() + (at - 1));
        return at;
    }
    std::uint16_t get_FieldCount() const override { return static_cast<std::uint16_t>(fields.size()); }
    std::uint16_t FindField(I_FieldEx const* field) const override {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i] == field) return static_cast<std::uint16_t>(i + 1);
        return 0;
    }
    // Keeps no hash, only a count, which lets a test tell a real rename from one without effect.
    void ChangeNameHashOf(I_FieldEx*, String const&) override { ++renames; }
    I_TableEx* get_TableEx() const override;
    RecID get_RecID() const override { return current; }

    std::vector<I_FieldEx*> fields;
    RecID current = 0;
    int renames = 0;

private:
    // A raw pointer back to the owner: the table holds the record by counted reference, so a
    // counted one here would keep both alive forever.
    TestTable* mTable;
};

// Keeps two figures: the highest record number given out, and the set of records that still exist.
// Deleting only shrinks the set, so the physical count can be larger than the record count.
class TestTableStorage : public test::OpenStorage<I_TableStorage> {
    ORX_IMPLEMENT_REFCOUNT
public:
    TestTableStorage(TestTable* table, std::string folder, Cache* cache)
        : mTable(table), mFolder(std::move(folder)), mCache(cache) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }

    RecID get_RecordCount() const override { return existing.get_Count(); }
    // Resets everything to a full table: records deleted before count as existing again if they
    // lie within the new count.
    void put_RecordCount(RecID count) override {
        physical = count;
        existing.put_MaxValue(count);
        existing.IncludeAll();
    }
    RecID get_PhysicalRecordCount() const override { return physical; }
    bool get_RecordExists(RecID id) const override { return existing.Contains(id); }
    // No records gives a null pointer and not an empty set, so callers must test for it. Otherwise
    // they get a new set made from the current one.
    smart_ptr<BitSet> SelectAllRecords() const override {
        if (existing.get_IsEmpty()) return nullptr;
        return smart_ptr<BitSet>(new BitSet(existing));
    }
    I_TableEx* get_Table() const override;
    smart_ptr<I_File> MakeNewFile(EmbededType kind, std::uint16_t id, EStorageType, bool, bool) override;

    // Numbers are not reused: with three records, deleting 3 and adding one gives 4. The set's
    // range is raised before the new number is put in.
    RecID AddRecord() {
        ++physical;
        existing.put_MaxValue(physical);
        existing.Include(physical);
        return physical;
    }
    void DeleteRecord(RecID id) { existing.Exclude(id); }

    // Lets a test reach the files behind a field and holds a reference to each; files made in
    // memory are not listed.
    std::vector<smart_ptr<FieldTestFile>> files;
    // New files stand for a volume of the other byte order.
    bool swapFiles = false;
    // Field files in memory instead of cached disk files.
    bool memoryFiles = false;
    RecID physical = 0;
    BitSet existing;

private:
    TestTable* mTable;
    std::string mFolder;
    Cache* mCache;
};

// Owns its record and its storage, which both point back to it without a reference. It also stands
// in the schema as the parent of its fields.
class TestTable : public I_TableEx, public I_SchemaStorable {
    ORX_IMPLEMENT_REFCOUNT
public:
    // Handing out this during construction works because both helpers just store the pointer and
    // call nothing on it.
    TestTable(std::uint32_t id, std::string folder, Cache* cache)
        : mID(id), record(new TestRecord(this)), storage(new TestTableStorage(this, std::move(folder), cache)) {}

    void* QueryInterface(unsigned int iid) const override {
        auto* self = const_cast<TestTable*>(this);
        if (iid == I_TableEx::kIID) return static_cast<I_TableEx*>(self);
        if (iid == I_SchemaStorable::kIID) return static_cast<I_SchemaStorable*>(self);
        return nullptr;
    }
    bool get_IsTemporary() const override { return temporary; }
    bool get_IsStatic() const override { return false; }
    smart_ptr<I_TableStorage> get_Storage() const override { return smart_ptr<I_TableStorage>(storage.get()); }
    std::uint32_t get_ID() const override { return mID; }
    String get_Name() const override { return String("T"); }
    I_DatabaseEx* get_DatabaseEx() const override { return nullptr; }
    bool get_IndexChanges() const override { return true; }
    RecID get_RecordCount() const override { return storage->get_RecordCount(); }
    RecID get_PhysicalRecordCount() const override { return storage->physical; }
    std::uint16_t get_FieldCount() const override { return record->get_FieldCount(); }
    // Positions start at 1, so 0 and anything past the last field give null.
    I_FieldEx* get_FieldEx(std::uint16_t i) const override {
        return i == 0 || i > record->fields.size() ? nullptr : record->fields[i - 1];
    }
    // Ignores case and returns the first match, so "B" finds a field named b.
    I_FieldEx* get_Field(String const& name) const override {
        for (I_FieldEx* f : record->fields)
            if (f->get_Name().caseCompare(name) == 0) return f;
        return nullptr;
    }
    // The counter only rises, so the ID of a removed field is not given out again.
    std::uint16_t GetNextFieldID() override { return ++mLastFieldID; }
    I_Record* get_Record() const override { return record.get(); }
    smart_ptr<BitSet> SelectAllRecords() const override { return storage->SelectAllRecords(); }
    // An empty set that still spans all physical records, unlike SelectAllRecords, which may
    // return null.
    smart_ptr<BitSet> SelectNoneRecords() const override { return smart_ptr<BitSet>(new BitSet(storage->physical)); }
    // Starts from the existing records, so deleted ones never turn up in the result. With 1, 2 and
    // 4 existing, inverting a set of just 2 gives 1 and 4; a null set counts as empty and gives
    // them all.
    smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet> set, Node_Explain*) const override {
        smart_ptr<BitSet> all(new BitSet(storage->existing));
        if (set) all->Difference(*set);
        return all;
    }
    void CopyEncryptorsTo(I_FieldEx*) override {}

    // I_SchemaStorable: the table as the parent of its fields.
    I_Schema* get_Schema() const override { return nullptr; }
    void put_Schema(I_Schema*) override {}
    std::uint32_t get_SchemaObjectID() const override { return 1; }
    void put_SchemaObjectID(std::uint32_t) override {}
    I_SchemaStorable* get_ParentObject() const override { return nullptr; }
    void put_ParentObject(I_SchemaStorable*) override {}
    void put_IsStatic(bool) override {}
    bool get_DbOpening() const override { return false; }
    void put_DbOpening(bool) override {}

    // The record buffer stands on a new record; returns its RecID.
    RecID AddRecord() override { return record->current = storage->AddRecord(); }

    bool temporary = false;
    std::uint32_t mID;
    std::uint16_t mLastFieldID = 0;
    smart_ptr<TestRecord> record;
    smart_ptr<TestTableStorage> storage;
};

// Defined down here because turning a TestTable pointer into its base needs the complete class.
inline I_TableEx* TestRecord::get_TableEx() const { return mTable; }
inline I_TableEx* TestTableStorage::get_Table() const { return mTable; }

// The name depends on nothing but table, kind and file ID, such as f_7_5_1 for table 7, kind 5 and
// ID 1. Asking again for the same file therefore leads to the same path.
inline smart_ptr<I_File> TestTableStorage::MakeNewFile(EmbededType kind, std::uint16_t id, EStorageType, bool, bool) {
    std::string path = mFolder + "/f_" + std::to_string(mTable->get_ID()) + "_" + std::to_string(kind) + "_" +
                       std::to_string(id);
    // A memory file starts empty on each call, so a field that is closed and reopened this way
    // can't find its old contents by name.
    if (memoryFiles) return smart_ptr<I_File>(new File_RAM);
    smart_ptr<FieldTestFile> f(new FieldTestFile(path));
    f->swap = swapFiles;
    new File_Aspect_Cached(smart_ptr<I_File>(f.get()), mCache);
    files.push_back(f);
    return smart_ptr<I_File>(f.get());
}

// Properties as text by (object, kind); long texts apart from plain ones.
class TestSchema : public I_Schema {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    // A missing property returns 0, the same as a stored zero; only found tells them apart, and it
    // may be null.
    long long GetPropertyAsLong(std::uint32_t id, SysItemKind kind, bool* found) const override {
        auto it = plain.find({id, kind});
        if (found) *found = it != plain.end();
        return it == plain.end() ? 0 : it->second.parseLLong();
    }
    String GetProperty(std::uint32_t id, SysItemKind kind) const override {
        auto it = plain.find({id, kind});
        return it == plain.end() ? String() : it->second;
    }
    String GetPropertyText(std::uint32_t id, SysItemKind kind) const override {
        auto it = text.find({id, kind});
        return it == text.end() ? String() : it->second;
    }
    // Numbers are kept as text, so one written here can also be read through GetProperty.
    void SetProperty(std::uint32_t id, SysItemKind kind, long long value, bool) override {
        plain[{id, kind}] = String() << value;
    }
    // Each write of a string removes the entry from the other store, so a property that shrinks or
    // grows past the length limit leaves no outdated copy behind.
    void SetProperty(std::uint32_t id, SysItemKind kind, String const& value, bool) override {
        plain[{id, kind}] = value;
        text.erase({id, kind});
    }
    void SetPropertyText(std::uint32_t id, SysItemKind kind, String const& value, bool) override {
        text[{id, kind}] = value;
        plain.erase({id, kind});
    }
    void DropElement(std::uint32_t) override {}
    // Clears both stores and counts the call even if nothing was stored.
    void DropProperty(std::uint32_t id, SysItemKind kind) override {
        plain.erase({id, kind});
        text.erase({id, kind});
        ++drops;
    }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return readOnly; }
    // Changes to temporary tables arrive here; tests read the total to see that they were counted
    // and not written.
    void IncreaseObjectsChangesCounter() override { ++changes; }

    std::map<std::pair<std::uint32_t, int>, String> plain, text;
    bool readOnly = false;
    int changes = 0;
    int drops = 0;
};

// A fresh folder, a page cache and one table.
class FieldTest : public ::testing::Test {
protected:
    // Values are registered before the table exists, since making a field may need them. The table
    // gets ID 7, which becomes part of its file names.
    void SetUp() override {
        RegisterTestValues();
        table = new TestTable(7, folder.str(), &cache);
    }
    void TearDown() override {
        // Fields go first: their files write their pages back through the cache.
        fields.clear();
        table = nullptr;
    }

    // A new field of the table whose files exist.
    I_FieldEx* NewField(char const* name, std::uint32_t type, std::uint16_t flags = 0,
                        smart_ptr<I_PropertyContainer> props = nullptr) {
        // Creation errors leave this function before the field is added to the list.
        smart_ptr<I_FieldEx> f = CreateFieldInstance(table.get(), String(name), type, flags, props);
        f->get_Storage()->Create();
        // The list holds the reference that keeps the field alive, so the raw pointer returned is
        // good until TearDown clears it.
        fields.push_back(f);
        return f.get();
    }

    // Members are destroyed in reverse order: fields, table, cache and last the folder. This order
    // must stay, as files use the cache and lie in the folder.
    TempFolder folder;
    Cache cache{1 << 20, 4096, Cache::kMain};
    smart_ptr<TestTable> table;
    std::vector<smart_ptr<I_FieldEx>> fields;
};

}  // namespace orx::test
