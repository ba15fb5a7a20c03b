// A table of records whose field files live in memory: the stand-in table
// that the field benchmarks run on.
#pragma once

#include <random>
#include <vector>

#include "fields/i_field_ex.h"
#include "storage/i_table_storage.h"
#include "tables/i_record.h"
#include "tables/i_table_ex.h"
#include "zshared/bit_set.h"
#include "zshared/file_ram.h"

namespace orx::bench {

// `count` values drawn evenly from 0..distinct-1 by a generator of `seed`,
// so every run and its SQLite twin see the same data.
inline std::vector<int> SeededInts(RecID count, int distinct, unsigned seed) {
    std::mt19937 rng(seed);
    // Both bounds are inclusive, hence the minus one: distinct = 10 gives 0 to 9. distinct must be
    // at least 1. The engine's sequence is fixed by the C++ standard but the distribution's
    // mapping is not, so another standard library may give other values for the same seed.
    std::uniform_int_distribution<int> d(0, distinct - 1);
    std::vector<int> v(count);
    for (auto& x : v) x = d(rng);
    return v;
}

// One object plays the table, its record and its storage: the getters for each role return this
// same object, so all of them agree on one row count.
class BenchTable : public I_TableEx, public I_Record, public I_TableStorage {
public:
    explicit BenchTable(RecID inRows) : rows(inRows) {}

    // The count is constant and Release deletes nothing, so pointers such as the one from
    // get_Storage do not own the table. Whoever creates it must keep it alive while fields use it.
    std::uint32_t AddRef() const override { return 1; }
    std::uint32_t Release() const override { return 1; }
    void* QueryInterface(unsigned int) const override { return nullptr; }

    // I_TableEx
    bool get_IsTemporary() const override { return false; }
    bool get_IsStatic() const override { return false; }
    smart_ptr<I_TableStorage> get_Storage() const override {
        return smart_ptr<I_TableStorage>(const_cast<BenchTable*>(this));
    }
    std::uint32_t get_ID() const override { return 1; }
    RecID get_RecordCount() const override { return rows; }
    RecID get_PhysicalRecordCount() const override { return rows; }
    // Increments first, so the first field gets ID 1.
    std::uint16_t GetNextFieldID() override { return ++fieldIDs; }
    I_Record* get_Record() const override { return const_cast<BenchTable*>(this); }
    smart_ptr<BitSet> SelectAllRecords() const override {
        // A new set on each call, so a caller can alter its selection without touching another's.
        smart_ptr<BitSet> s(new BitSet(rows));
        s->IncludeAll();
        return s;
    }
    smart_ptr<BitSet> SelectNoneRecords() const override { return smart_ptr<BitSet>(new BitSet(rows)); }

    // I_Record
    void AddField(I_FieldEx*) override { ++fieldCount; }
    std::uint16_t get_FieldCount() const override { return fieldCount; }
    // Answers 1 whichever field is passed.
    std::uint16_t FindField(I_FieldEx const*) const override { return 1; }
    void ChangeNameHashOf(I_FieldEx*, String const&) override {}
    I_TableEx* get_TableEx() const override { return const_cast<BenchTable*>(this); }
    RecID get_RecID() const override { return 0; }

    // I_TableStorage
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    void put_IsReadOnly(bool) override {}
    std::uint64_t get_Size() const override { return 0; }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}
    // Records are numbered from 1: with rows = 3, IDs 1 to 3 exist while 0 and 4 do not.
    bool get_RecordExists(RecID id) const override { return id >= 1 && id <= rows; }
    I_TableEx* get_Table() const override { return const_cast<BenchTable*>(this); }
    smart_ptr<I_File> MakeNewFile(EmbededType, std::uint16_t, EStorageType, bool, bool) override {
        // The arguments are ignored: each request gets its own new memory file, owned by the
        // returned pointer.
        return smart_ptr<I_File>(new File_RAM);
    }

    RecID rows;
    std::uint16_t fieldIDs = 0;
    std::uint16_t fieldCount = 0;
};

}  // namespace orx::bench
