// A table of integer and double fields for sort-map and sorter tests. Each
// field's sort maps see a storage of the test's own whose index the test
// fills (the field keeps writing its cells through its real storage), so
// the tests decide exactly which pairs the index holds.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "fields/field_fixture.h"
#include "fields/numeric/numeric_fields.h"
#include "indexes/index_imp.h"
#include "indexes/kinds/index_not_unique.h"
#include "indexes/building/map_set.h"
#include "storage/volume/cache_fixture.h"

namespace orx::test {

using Cell = std::optional<long long>;

class SortStorage : public FldStorage {
public:
    using FldStorage::FldStorage;
    bool get_Exists() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    smart_ptr<I_Index> get_IndexFile(bool) override { return index; }
    smart_ptr<I_Index> index;
};

class SortField : public ZField_Numeric_imp {
public:
    using ZField_Numeric_imp::ZField_Numeric_imp;
    smart_ptr<I_FldStorage> get_Storage() const override {
        return sortStorage ? smart_ptr<I_FldStorage>(sortStorage.get()) : Field_Imp::get_Storage();
    }
    // A field of a join shares a base field's storage: that field is its brother.
    I_FieldEx* get_Brother() const override { return brother ? brother : const_cast<SortField*>(this); }
    // Forcing an index is what the sorters do when a map must be built.
    void put_ForceIndexed(bool) override { ++forced; }

    smart_ptr<SortStorage> sortStorage;
    I_FieldEx* brother = nullptr;
    int forced = 0;
};

class SortTest : public FieldTest {
protected:
    // Cells of a million records stay in memory.
    void SetUp() override {
        FieldTest::SetUp();
        table = new TestTable(7, folder.str(), &cellCache);
    }
    void TearDown() override {
        for (SortField* f : sortFields) {
            if (f->sortStorage && f->sortStorage->index) {
                f->sortStorage->index->ThrowOutIndex2(f);
                f->sortStorage->index->Close();
            }
            f->sortStorage = nullptr;
        }
        sortFields.clear();
        indexFiles.clear();
        FieldTest::TearDown();
    }

    // A field of the type; with `indexed` it gets an empty not-unique index.
    SortField* MakeField(char const* name, std::uint32_t type, bool nullable, bool indexed) {
        smart_ptr<SortField> f(new SortField(String(name)));
        f->FinishCreate(table.get(), type, nullable ? kFieldNullable : 0, nullptr);
        f->Field_Imp::get_Storage()->Create();
        if (table->storage->physical) f->get_FldStorage()->SetRecordCount(table->storage->physical);
        f->sortStorage = new SortStorage(f.get(), table->storage.get(), nullable ? kFieldNullable : 0);
        if (indexed) {
            smart_ptr<TestFile> file(new TestFile());
            Attach(file, indexCache);
            indexFiles.push_back(file);
            smart_ptr<I_Value> key = f->get_Value()->Clone(false);
            f->sortStorage->index = CreateIndex_NotUnique(key, smart_ptr<I_File>(file.get()), 1, String(name));
            f->sortStorage->index->Create();
        }
        fields.push_back(smart_ptr<I_FieldEx>(f.get()));
        sortFields.push_back(f.get());
        return f.get();
    }

    // Gives the table n records (cells of every field sized for them).
    void Resize(RecID n) {
        table->storage->put_RecordCount(n);
        for (SortField* f : sortFields) f->get_FldStorage()->SetRecordCount(n);
    }

    void Write(SortField* f, RecID r, Cell cell) {
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        if (cell)
            v->put_LLong(*cell);
        else
            v->put_IsNull(true);
        f->WriteValue(r, v.get());
    }

    // Writes the cells of records 1..n and, when the field is indexed, puts
    // the non-NULL ones into its index (one pass for integer keys).
    void Fill(SortField* f, std::vector<Cell> const& cells) {
        if (table->storage->physical < cells.size()) Resize(static_cast<RecID>(cells.size()));
        for (RecID r = 1; r <= cells.size(); ++r) Write(f, r, cells[r - 1]);
        I_Index* index = f->sortStorage->index.get();
        if (!index) return;
        auto* imp = dynamic_cast<Index_Imp*>(index);
        if (MapSet::HasImage(f->get_Type()) && imp) {
            MapSet set(static_cast<std::uint32_t>(cells.size()));
            smart_ptr<I_Value> v = f->get_Value()->Clone(false);
            for (RecID r = 1; r <= cells.size(); ++r) {
                if (!cells[r - 1]) continue;
                v->put_LLong(*cells[r - 1]);
                set.Append(MapSet::ImageOf(*v), r);
            }
            imp->LoadMapSet(set);
            return;
        }
        for (RecID r = 1; r <= cells.size(); ++r) {
            smart_ptr<I_Value> v = f->get_Value()->Clone(false);
            if (cells[r - 1])
                v->put_LLong(*cells[r - 1]);
            else
                v->put_IsNull(true);
            index->AddPair(v.get(), r);
        }
    }

    Cache cellCache{16u << 20, 4096, Cache::kMain};
    Cache indexCache{16u << 20, 4096, Cache::kMain};
    std::vector<smart_ptr<TestFile>> indexFiles;
    std::vector<SortField*> sortFields;
};

}  // namespace orx::test
