// Test doubles for tables: a database over RAM volumes with a schema kept in
// memory, a name map of its tables, a case rule and the serialisation mutex
// its tables take; and a fixture that makes tables in it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "database/i_schema_storable.h"
#include "fields/field_fixture.h"
#include "kernel/errors/exceptions.h"
#include "indexes/i_index.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/tables/table_storage_doubles.h"
#include "support/error_of.h"
#include "tables/table.h"

namespace orx::test {

// Stands in for the database that a Table works in: it answers the table's questions about state,
// names, ids and schema from plain public members that a test can set or read. It is also the
// schema parent of its tables, so one object serves two interfaces under a single reference count.
// The TableTest fixture below creates one per test, and its MakeTable enters each table in the
// name list that get_Table and get_Index search. That list holds raw pointers, while the fixture's
// own list keeps the tables alive until TearDown.
class TableTestDatabase : public TestDatabase, public I_SchemaStorable {
public:
    TableTestDatabase() : TestDatabase(new TestDbStorage), mSchema(new TestSchema) {}

    // Both bases are counted through TestDatabase, so a smart pointer to either interface shares
    // the same lifetime.
    std::uint32_t AddRef() const override { return TestDatabase::AddRef(); }
    std::uint32_t Release() const override { return TestDatabase::Release(); }
    void* QueryInterface(unsigned int iid) const override {
        auto* self = const_cast<TableTestDatabase*>(this);
        // Each interface is a different base subobject, so the pointer must be cast to the exact
        // one before it becomes void*; returning self unchanged could give the caller the wrong
        // address. No reference is added here.
        if (iid == I_DatabaseEx::kIID) return static_cast<I_DatabaseEx*>(self);
        if (iid == I_SchemaStorable::kIID) return static_cast<I_SchemaStorable*>(self);
        return nullptr;
    }

    bool get_IsReadOnly() const override { return readOnly; }
    bool get_IsOpen() const override { return open; }
    bool get_IdentsCaseSensitive() const override { return caseSensitive; }
    smart_ptr<I_TableEx> get_Table(String const& name) const override {
        for (auto const& [key, table] : tables) {
            // With caseSensitive off, "t" finds a table listed as "T"; the first match in list
            // order wins.
            bool same = caseSensitive ? key == name : key.caseCompare(name) == 0;
            if (same) return smart_ptr<I_TableEx>(table);
        }
        return nullptr;
    }
    void ChangeNameHashOf(I_TableEx* table, String const& newName) override {
        for (auto it = tables.begin(); it != tables.end(); ++it)
            if (it->second == table) {
                // Erasing invalidates the iterator, so the loop has to stop here. The table is
                // then appended under its new name, which moves it to the end of the search order;
                // a table not listed before is simply added.
                tables.erase(it);
                break;
            }
        tables.emplace_back(newName, table);
    }
    DatabaseSerial* get_Mutex() const override { return &mutex; }

    // Index ids count up, temporary ones down; names are looked up over the
    // indexes of every table (fields' and compound ones).
    std::uint32_t GetNextIndexID(bool temporary) override {
        // Usual ids run 1, 2, 3; temporary ones start at -1, which as an unsigned value is
        // 4294967295, then 4294967294, so the two ranges grow towards each other.
        return temporary ? static_cast<std::uint32_t>(nextTmpIndexID--) : nextIndexID++;
    }
    void OnCreateIndex(I_Index*) override { ++indexesMade; }
    void OnDropIndex(I_Index*) override { ++indexesDropped; }
    // Goes table by table, field indexes before compound ones, both numbered from 1. Names are
    // compared without regard to case even when caseSensitive is set.
    smart_ptr<I_Index> get_Index(String const& name) const override {
        for (auto const& [key, table] : tables) {
            for (std::uint16_t i = 1; i <= table->get_FieldCount(); ++i) {
                smart_ptr<I_FldStorage> s = table->get_FieldEx(i)->get_Storage();
                // A field may have no storage, and a storage may have no index; both are passed
                // over.
                smart_ptr<I_Index> index = s ? s->get_IndexFile(false) : nullptr;
                if (index && index->get_Name().caseCompare(name) == 0) return index;
            }
            for (std::uint32_t i = 1; i <= table->get_CompoundIndexCount(); ++i)
                if (I_Index* index = table->get_CompoundIndex(i); index->get_Name().caseCompare(name) == 0)
                    return smart_ptr<I_Index>(index);
        }
        return nullptr;
    }

    // I_SchemaStorable: the parent of its tables.
    I_Schema* get_Schema() const override { return mSchema.get(); }
    // Of the I_SchemaStorable setters only put_DbOpening stores its value; the others ignore
    // theirs, so the getters keep giving fixed answers.
    void put_Schema(I_Schema*) override {}
    std::uint32_t get_SchemaObjectID() const override { return 0; }
    void put_SchemaObjectID(std::uint32_t) override {}
    I_SchemaStorable* get_ParentObject() const override { return nullptr; }
    void put_ParentObject(I_SchemaStorable*) override {}
    bool get_IsStatic() const override { return false; }
    void put_IsStatic(bool) override {}
    bool get_DbOpening() const override { return opening; }
    void put_DbOpening(bool o) override { opening = o; }

    TestSchema& Schema() { return *mSchema; }

    bool readOnly = false;
    bool open = true;
    bool opening = false;
    bool caseSensitive = false;
    // Starts at 1, so 0 is not among the first ids given out.
    std::uint32_t nextIndexID = 1;
    std::int32_t nextTmpIndexID = -1;
    int indexesMade = 0;
    int indexesDropped = 0;
    // Not owned: a table entered here must be kept alive by someone else for as long as lookups
    // can reach it.
    std::vector<std::pair<String, I_TableEx*>> tables;
    // Mutable because get_Mutex is const yet hands out a pointer through which the lock is taken.
    mutable DatabaseSerial mutex;

private:
    smart_ptr<TestSchema> mSchema;
};

// Owns the database and every table made through MakeTable. Tests may drop their own pointers
// early, since made holds a reference until TearDown.
class TableTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestValues();
        db = new TableTestDatabase;
    }
    void TearDown() override {
        // The tables are told of the database's end while it still exists, then released, and only
        // then is db let go; they were built with a raw pointer to it.
        for (auto& t : made) t->OnDatabaseDestroy();
        made.clear();
        db = nullptr;
    }

    // A table registered in the database, its storage created when asked.
    smart_ptr<Table> MakeTable(char const* name, std::int32_t id = 1, std::uint32_t kind = kTable_Usual,
                               std::uint32_t structure = 1, bool create = true,
                               EStorageType type = kStorage_Default) {
        // The id defaults to 1 and is not made unique here, so a test with a second table passes
        // its own, such as -4 for a temporary one.
        smart_ptr<Table> t(new Table(db.get(), String(name), id, kind, type, structure));
        db->tables.emplace_back(String(name), t.get());
        // A table may come without storage, hence the check; with create false the storage is left
        // for the test to create.
        if (create && t->get_Storage()) t->get_Storage()->Create();
        made.push_back(t);
        return t;
    }

    // Sets a field's value in the record buffer from text.
    static void Put(I_FieldEx* f, char const* text) {
        smart_ptr<I_Value> v = f->get_Value(kValueAccessUpdate);
        v->put_String(String(text));
        // Writing the value does not mark the field by itself here; the flag is set by hand so
        // that the field counts as changed when the record is stored.
        f->put_IsDirty(true);
    }
    // Reads with get_Value's default access, not the update access Put asks for, so a test selects
    // the record with put_RecID first.
    static std::string Get(I_FieldEx* f) { return f->get_Value()->get_String().toUtf8(); }

    smart_ptr<TableTestDatabase> db;
    std::vector<smart_ptr<Table>> made;
};

}  // namespace orx::test
