// Helpers for the tests of constraints: a constraint of any kind over a
// chosen list of fields that refuses nothing and notes every call, the
// property containers the factory reads, and a snapshot of a table's data
// and indexes to show that a refused change left it as it was.
#pragma once

#include <string>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "schema/constraints/constraint_imp.h"
#include "tables/table_fixture.h"
#include "zshared/system/property_container.h"

namespace orx::test {

class FakeConstraint : public Constraint_Imp {
public:
    FakeConstraint(char const* name, EConstraintKind kind, std::vector<I_FieldEx*> fields = {}, bool temporary = false)
        : Constraint_Imp(String(name), kConstraintLevel_Table, temporary), mKind(kind), mFields(std::move(fields)) {}

    EConstraintKind get_Kind() const override { return mKind; }
    void Check_OnAddRecord() override { calls.push_back("add"); }
    void Check_OnUpdateRecord(RecID id) override { calls.push_back("update " + std::to_string(id)); }
    void Check_OnUpdateAllRecords(BitSet const&) override { calls.push_back("update all"); }
    void Check_OnDeleteRecord(RecID id) override { calls.push_back("delete " + std::to_string(id)); }
    RecID Check_OnUpsertRecord() override { return upsert; }
    I_FieldEx* get_FieldEx(std::uint16_t i) const override {
        return i >= 1 && i <= mFields.size() ? mFields[i - 1] : nullptr;
    }
    std::uint16_t get_FieldCount() const override { return static_cast<std::uint16_t>(mFields.size()); }
    bool get_DependOn(I_FieldEx const* f) const override {
        for (I_FieldEx* x : mFields)
            if (x == f) return true;
        return false;
    }
    void OnAddToOwner() override {
        calls.push_back("on add");
        if (refuseOnAdd) throw xIndexError(0x83504, "refused");
    }
    void OnDropFromOwner() override { calls.push_back("on drop"); }

    EConstraintKind mKind;
    std::vector<I_FieldEx*> mFields;
    std::vector<std::string> calls;
    RecID upsert = 0;
    bool refuseOnAdd = false;
};

// A container holding one property carrying an object (a field).
inline smart_ptr<I_PropertyContainer const> FieldProps(char const* name, I_Unknown* object) {
    smart_ptr<PropertyContainer> c = new PropertyContainer;
    c->Add(new Prop_Simple(String(name), smart_ptr<I_Unknown>(object)));
    return smart_ptr<I_PropertyContainer const>(c.get());
}

// The names of a table's constraints in list order, joined by " ".
inline std::string ConstraintNames(Table& t) {
    std::string out;
    for (std::uint16_t i = 1; i <= t.get_ConstraintCount(); ++i) {
        if (i > 1) out += " ";
        out += t.get_Constraint(i)->get_Name().toUtf8();
    }
    return out;
}

// The records of a table with all field values, and the pairs of each
// field and compound index, as text.
inline std::string Snapshot(Table& t) {
    std::string out = "records " + std::to_string(t.get_RecordCount()) + "/" +
                      std::to_string(t.get_PhysicalRecordCount()) + ":";
    RecID current = t.get_RecID();
    for (RecID r = 1; r <= t.get_PhysicalRecordCount(); ++r) {
        if (!t.get_RecordExists(r)) continue;
        out += " [" + std::to_string(r);
        for (std::uint16_t i = 1; i <= t.get_FieldCount(); ++i) {
            I_FieldEx* f = t.get_FieldEx(i);
            smart_ptr<I_Value> v = f->get_Value()->Clone(false);
            f->ReadValue(r, v.get());
            out += " " + (v->get_IsNull() ? std::string("NULL") : v->get_String().toUtf8());
        }
        out += "]";
    }
    for (std::uint16_t i = 1; i <= t.get_FieldCount(); ++i) {
        smart_ptr<I_FldStorage> s = t.get_FieldEx(i)->get_Storage();
        smart_ptr<I_Index> index = s ? s->get_IndexFile(false) : nullptr;
        out += " " + t.get_FieldEx(i)->get_Name().toUtf8() + ":" +
               (index ? std::to_string(index->get_RecordCount()) : std::string("-"));
    }
    for (std::uint32_t i = 1; i <= t.get_CompoundIndexCount(); ++i)
        out += " " + t.get_CompoundIndex(i)->get_Name().toUtf8() + ":" +
               std::to_string(t.get_CompoundIndex(i)->get_RecordCount());
    if (current) t.put_RecID(current);
    return out;
}

}  // namespace orx::test
