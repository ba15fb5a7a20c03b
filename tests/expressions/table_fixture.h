// Expressions over real tables: a started kernel, a disk database in a
// fresh folder that a test can close and open again between its writes and
// the reads that check them, and helpers that make fields, write records
// and make field nodes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "database/database_fixture.h"
#include "database/i_database_ex.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/environment.h"
#include "fields/i_field_ex.h"
#include "storage/tables/table_or_alias.h"
#include "tables/i_table_ex.h"
#include "zshared/system/property_container.h"

namespace orx::test {

class ExpressionTableTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = NewDatabase();
        db->Create();
    }
    void TearDown() override {
        if (db) db->Close();
        db = nullptr;
        DatabaseTest::TearDown();
    }

    // Closes the database and opens it again from its files.
    void Reopen() {
        db->Close();
        db = NewDatabase();
        db->Open();
    }

    I_DatabaseEx* Ex() const { return static_cast<I_DatabaseEx*>(db->QueryInterface(I_DatabaseEx::kIID)); }
    I_TableEx* Table(char const* name) const { return db->get_Table(String(name)).get(); }
    I_TableEx* NewTable(char const* name) { return db->CreateTable(String(name)).get(); }
    static I_FieldEx* Field(I_TableEx* t, char const* name) { return t->get_Field(String(name)); }

    static smart_ptr<PropertyContainer> Props(std::vector<std::pair<char const*, long long>> numbers,
                                              std::vector<std::pair<char const*, I_Unknown*>> objects = {}) {
        smart_ptr<PropertyContainer> c = new PropertyContainer;
        for (auto const& [name, n] : numbers) c->Add(new Prop_Simple(String(name), n));
        for (auto const& [name, o] : objects) c->Add(new Prop_Simple(String(name), smart_ptr<I_Unknown>(o)));
        return c;
    }

    // Adds a record whose fields take the values the setter puts into the
    // record buffer (every other field blank).
    static RecID AddRecord(I_TableEx* t, std::function<void()> const& set) {
        t->SetBlank(kValueAccessNew);
        set();
        return t->AddRecord();
    }
    static void Set(I_TableEx* t, char const* field, std::function<void(I_Value&)> const& put) {
        I_FieldEx* f = t->get_Field(String(field));
        ASSERT_NE(f, nullptr) << field;
        put(*f->get_Value(kValueAccessNew));
        f->put_IsNull(false, kValueAccessNew);
        f->put_IsDirty(true);
    }
    static void SetText(I_TableEx* t, char const* field, std::string const& text) {
        Set(t, field, [&](I_Value& v) { v.put_String(String::fromUtf8(text)); });
    }
    static void SetNumber(I_TableEx* t, char const* field, long long n) {
        Set(t, field, [&](I_Value& v) { v.put_LLong(n); });
    }
    static void SetNull(I_TableEx* t, char const* field) {
        I_FieldEx* f = t->get_Field(String(field));
        ASSERT_NE(f, nullptr) << field;
        f->put_IsNull(true, kValueAccessNew);
        f->put_IsDirty(true);
    }

    // A field node over the named field (no description).
    static smart_ptr<ENode_Field> NodeOf(I_TableEx* t, char const* field,
                                         ETriggerReferencing referencing = kTriggerRefNone) {
        return ENode_Field::Factory(nullptr, t->get_Field(String(field)), referencing);
    }

    // An environment over the database with the tables in scope (aliases
    // given as "table alias").
    std::unique_ptr<Environment> EnvOver(std::vector<std::pair<char const*, char const*>> tables) {
        auto env = std::make_unique<Environment>(Ex());
        for (auto const& [name, alias] : tables)
            env->get_Tables()->AddItem(
                smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(Table(name)), String(alias ? alias : ""))));
        return env;
    }

    smart_ptr<I_Database> db;
};

}  // namespace orx::test
