// A database in memory with a table T (a: indexed long, b: long, s: text)
// and helpers to fill it and to read what a result table shows.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "database/database_fixture.h"
#include "database/i_database_ex.h"
#include "tables/field_node.h"
#include "tables/derived/table_indirect.h"
#include "tables/derived/table_join.h"
#include "support/error_of.h"

namespace orx::test {

// The code and the first text of the xException a call throws.
inline std::pair<std::uint32_t, std::string> FailureOf(std::function<void()> const& f) {
    try {
        f();
    } catch (xException const& e) {
        char16_t const* arg = e.get_ArgCount() > 0 ? e.get_Arg(0) : nullptr;
        return {e.get_ErrorCode(), arg ? String(arg).toUtf8() : std::string()};
    }
    return {0, std::string()};
}

class ResultTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = CreateDatabase(kStorage_RAM);
        db->put_Location(CreateDiskLocation(String::fromUtf8(Path("db"))));
        db->Create();
        dbx = static_cast<I_DatabaseEx*>(db->QueryInterface(I_DatabaseEx::kIID));
        t = db->CreateTable(String("T"));
        a = AddField(t.get(), "a", kTypeLong, kFieldIndexed | kFieldNullable);
        b = AddField(t.get(), "b", kTypeLong, kFieldNullable);
    }
    void TearDown() override {
        results.clear();
        t = nullptr;
        if (db->get_IsOpen()) db->Close();
        db = nullptr;
        DatabaseTest::TearDown();
    }

    // Adds records with the values of a (b = 10 * a).
    void Fill(I_TableEx* table, std::vector<int> const& values) {
        for (int v : values) {
            table->SetBlank(kValueAccessNew);
            Put(table, "a", std::to_string(v));
            Put(table, "b", std::to_string(10 * v));
            table->AddRecord();
        }
    }
    smart_ptr<Table_Indirect> Result(I_TableEx* original, std::uint32_t structure = 4) {
        smart_ptr<Table_Indirect> r(
            new Table_Indirect(smart_ptr<I_TableEx>(original), String("R"), -100 - static_cast<int>(results.size()),
                               structure));
        results.push_back(smart_ptr<I_TableEx>(r.get()));
        return r;
    }
    // The result's rows as the values of one of its columns, walked from
    // the first row.
    static std::vector<std::string> Walk(I_TableEx* table, char const* field) {
        std::vector<std::string> out;
        for (bool on = table->FirstRecord(); on; on = table->NextRecord()) out.push_back(Get(table, field));
        return out;
    }
    static std::vector<RecID> Ids(Set const* set) {
        std::vector<RecID> out;
        if (!set) return out;
        smart_ptr<SetIterator> it = set->MakeNewIterator();
        for (RecID r = it->First(); r; r = it->Next()) out.push_back(r);
        return out;
    }
    // The records whose field holds the value, found through its index.
    static std::vector<RecID> Found(I_FieldEx* field, long long value) {
        smart_ptr<I_Value> v = field->get_Value()->Clone(false);
        v->put_LLong(value);
        smart_ptr<BitSet> found = field->FindValue(smart_ptr<I_Value const>(v), nullptr);
        return Ids(found.get());
    }

    smart_ptr<I_Database> db;
    I_DatabaseEx* dbx = nullptr;
    smart_ptr<I_TableEx> t;
    I_FieldEx* a = nullptr;
    I_FieldEx* b = nullptr;
    std::vector<smart_ptr<I_TableEx>> results;
};

}  // namespace orx::test
