// Links over a disk database: a key table K(id, name) and a pointer table
// P(ptr, note), links on values and ObjectPtr fields between them, rows
// added and changed by field texts, and the records of a table as text.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "database/database_fixture.h"
#include "fields/i_fld_object_ptr.h"
#include "links/i_link2.h"
#include "support/error_of.h"
#include "tables/constraints/i_constrainable.h"
#include "zshared/system/property_container.h"

namespace orx::test {

using Row = std::vector<std::pair<char const*, std::string>>;

class LinkTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = NewDatabase();
        db->Create();
    }
    void TearDown() override {
        if (db && db->get_IsOpen()) db->Close();
        db = nullptr;
        DatabaseTest::TearDown();
    }

    void Reopen() {
        db->Close();
        db = NewDatabase();
        db->Open();
    }

    smart_ptr<I_TableEx> Table(char const* name) const { return db->get_Table(String(name)); }

    // K(id unique, name) and P(ptr, note); ptr nullable unless asked.
    void MakeKeyAndPointer(bool nullablePointer = true, std::uint32_t ptrType = kTypeLong) {
        smart_ptr<I_TableEx> k = db->CreateTable(String("K"));
        AddField(k.get(), "id", kTypeLong, kFieldNullable | kFieldIndexed | kFieldUnique);
        AddField(k.get(), "name", kTypeString, kFieldNullable, MaxLength(20));
        smart_ptr<I_TableEx> p = db->CreateTable(String("P"));
        AddField(p.get(), "ptr", ptrType, static_cast<std::uint16_t>(kFieldIndexed | (nullablePointer ? kFieldNullable : 0)));
        AddField(p.get(), "note", kTypeString, kFieldNullable, MaxLength(20));
    }

    // A fresh database: K 1:1 2:2 and P 1:(1 a) 2:(1 b) 3:(2 c), P.ptr
    // naming K.id through the link "KP" with the two rules.
    void MakeTwoKeysThreePointers(long long onDelete, long long onUpdate) {
        if (db && db->get_IsOpen()) db->Close();
        db = NewDatabase();
        db->Create();
        MakeKeyAndPointer();
        I_TableEx* k = Table("K").get();
        I_TableEx* p = Table("P").get();
        ASSERT_NE(LinkOnValues("KP", k->get_Field(String("id")), p->get_Field(String("ptr")), onDelete, onUpdate), nullptr);
        Add(k, {{"id", "1"}});
        Add(k, {{"id", "2"}});
        Add(p, {{"ptr", "1"}, {"note", "a"}});
        Add(p, {{"ptr", "1"}, {"note", "b"}});
        Add(p, {{"ptr", "2"}, {"note", "c"}});
    }

    static smart_ptr<I_PropertyContainer> MaxLength(long long n) {
        smart_ptr<PropertyContainer> c = new PropertyContainer;
        c->Add(new Prop_Simple(String("MaxLen"), n));
        return smart_ptr<I_PropertyContainer>(c.get());
    }

    static smart_ptr<PropertyContainer> Props(std::vector<std::pair<char const*, I_Unknown*>> objects,
                                              std::vector<std::pair<char const*, long long>> numbers = {}) {
        smart_ptr<PropertyContainer> c = new PropertyContainer;
        for (auto const& [name, object] : objects) c->Add(new Prop_Simple(String(name), smart_ptr<I_Unknown>(object)));
        for (auto const& [name, number] : numbers) c->Add(new Prop_Simple(String(name), number));
        return c;
    }

    // A link on values between two fields with the two rules.
    smart_ptr<I_Link> LinkOnValues(char const* name, I_FieldEx* key, I_FieldEx* ptr, long long onDelete,
                                   long long onUpdate, bool temporary = false) {
        smart_ptr<PropertyContainer> c =
            Props({{"Key", key}, {"Ptr", ptr}}, {{"OnDeletion", onDelete}, {"OnUpdate", onUpdate}});
        return db->CreateLink(String(name), kLink_OnValues, smart_ptr<I_PropertyContainer const>(c.get()), temporary,
                              true);
    }

    // A foreign key of the pointer's table over the key's table.
    smart_ptr<I_Constraint> ForeignKey(char const* name, I_FieldEx* key, I_FieldEx* ptr, long long onDelete,
                                       long long onUpdate) {
        smart_ptr<PropertyContainer> c =
            Props({{"Key", key}, {"Ptr", ptr}}, {{"OnDeletion", onDelete}, {"OnUpdate", onUpdate}});
        return ptr->get_TableEx()->CreateConstraint(String(name), kConstraint_ForeignKey, false,
                                                     smart_ptr<I_PropertyContainer const>(c.get()));
    }

    static I_Link2* Two(I_Link* link) { return static_cast<I_Link2*>(link->QueryInterface(I_Link2::kIID)); }

    static RecID Add(I_TableEx* t, Row const& row) {
        t->SetBlank(kValueAccessNew);
        for (auto const& [field, text] : row) Put(t, field, text);
        return t->AddRecord();
    }

    static void Update(I_TableEx* t, RecID id, Row const& row) {
        t->put_RecID(id);
        for (auto const& [field, text] : row) Put(t, field, text);
        t->UpdateRecord(id);
    }

    // "RecID:value" of every record, in RecID order.
    static std::string Column(I_TableEx* t, char const* field) {
        std::ostringstream out;
        smart_ptr<BitSet> all = t->SelectAllRecords();
        if (!all) return "";
        bool first = true;
        all->ForEach([&](RecID r) {
            t->put_RecID(r);
            out << (first ? "" : " ") << r << ":" << Get(t, field);
            first = false;
        });
        return out.str();
    }

    smart_ptr<I_Database> db;
};

}  // namespace orx::test
