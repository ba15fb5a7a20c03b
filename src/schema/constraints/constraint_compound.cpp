#include "schema/constraints/constraint_compound.h"

#include <algorithm>
#include <vector>

#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "indexes/index_imp.h"
#include "kernel/errors/exceptions.h"
#include "tables/index_upkeep/compound_index_fill.h"
#include "tables/changes/going_records.h"
#include "tables/i_table_ex.h"
#include "zshared/values/value_category.h"

namespace orx {

Constraint_OnCompoundIndex::Constraint_OnCompoundIndex(String name, I_Index* index, bool temporary)
    : Constraint_Imp(std::move(name), kConstraintLevel_Table, temporary), mIndex(index) {
    I_FieldEx* first = index ? index->get_FieldEx(1) : nullptr;
    mTable = first ? first->get_TableEx() : nullptr;
    if (I_Value* base = index ? index->get_BaseValue() : nullptr) {
        mKey = base->Clone(false);
        mParts = static_cast<I_ValueCompound*>(mKey->QueryInterface(IID_I_ValueCompound));
    }
}

smart_ptr<I_Index> Constraint_OnCompoundIndex::get_Index() const { return smart_ptr<I_Index>(mIndex); }

I_FieldEx* Constraint_OnCompoundIndex::get_FieldEx(std::uint16_t i) const {
    return mIndex ? mIndex->get_FieldEx(i) : nullptr;
}

std::uint16_t Constraint_OnCompoundIndex::get_FieldCount() const {
    return mIndex ? static_cast<std::uint16_t>(mIndex->get_FieldCount()) : 0;
}

bool Constraint_OnCompoundIndex::get_DependOn(I_FieldEx const* field) const {
    return mIndex && field && mIndex->get_DependOn(field);
}

String Constraint_OnCompoundIndex::QualifiedIndexName() const {
    String name;
    if (mTable) name << mTable->get_Name();
    name << ".";
    if (mIndex) name << mIndex->get_Name();
    return name;
}

I_Value& Constraint_OnCompoundIndex::FillKey(RecID updated) {
    std::uint32_t count = mIndex->get_FieldCount();
    for (std::uint32_t i = 1; i <= count; ++i) {
        I_FieldEx* field = mIndex->get_FieldEx(i);
        // A part the change does not write keeps the record's own value,
        // which the buffer need not hold (a change of several records).
        if (updated && !field->get_IsMethod() && !field->get_IsDirty()) {
            field->ReadValue(updated, mParts->get_Part(i));
            continue;
        }
        if (field->get_IsMethod()) {
            if (updated) ReadMethodDependedCurrentValues(field, updated);
            field->ReadValue(0);
        }
        mParts->get_Part(i)->Assign(*field->get_Value());
    }
    return *mKey;
}

void Constraint_OnCompoundIndex::OnAddToOwner() {
    mGone.Check();
    if (!mIndex || !mTable || !mKey) return;
    // The index is new and empty: every stored record gets its key.
    try {
        FillCompoundIndex(*mIndex, *mTable);
    } catch (xException const& e) {
        I_TableEx* table = mTable;
        // The constraint leaves the table with the index; nothing of it stays.
        table->DropCompoundIndex(mIndex);
        if (get_Kind() == kConstraint_Unique) throw xConstraintError(0x23503, table->get_Name(), mName);
        throw;
    }
}

void Constraint_OnCompoundIndex::OnDropFromOwner() {
    if (mTable && mIndex) mTable->DropCompoundIndex_Algorithm(mIndex);
}

bool Constraint_Unique_Compound::Active() const {
    return mEnabled && mIndex && mParts && !mIndex->get_IsEmpty();
}

bool Constraint_Unique_Compound::HoldsKey(RecID r) const {
    for (std::uint32_t i = 1, n = mIndex->get_FieldCount(); i <= n; ++i) {
        I_FieldEx* field = mIndex->get_FieldEx(i);
        // Only texts are cut in a key (its parts keep no more than the
        // key's head); a calculated text has no stored one to read.
        if (mParts->get_Part(i)->get_Category() != vcStringType || field->get_IsMethod()) continue;
        smart_ptr<I_Value> mine = field->get_Value();
        if (!mine || mine->get_IsNull()) continue;
        smart_ptr<I_Value> stored = mine->Clone(false);
        field->ReadValue(r, stored.get());
        if (mine->Compare(*stored) != 0) return false;
    }
    return true;
}

bool Constraint_Unique_Compound::HoldsRepeatsOfNullParts() const {
    auto const* imp = dynamic_cast<Index_Imp const*>(mIndex);
    if (!imp || !mKey) return false;
    smart_ptr<I_Value> probe = mKey->Clone(false);
    probe->put_IsNull(true);
    return !imp->RefusesSecondRecordOf(probe.get());
}

RecID Constraint_Unique_Compound::HolderOfKey(RecID except) {
    I_Value& key = *mKey;
    if (key.get_IsNull() || (HasNullPart(*mParts) && HoldsRepeatsOfNullParts()) || !mIndex->ValueExists(key, nullptr)) return 0;
    smart_ptr<ArraySet> found = mIndex->FindAsArraySet(key, 0xFFFFFFFFu);
    if (!found) return 0;
    // A record whose deletion, or whose update of the key, runs its rules
    // now holds no key a row their triggers write may not take.
    for (RecID r : *found)
        if (r != except && HoldsKey(r) && !(mTable && StGoingRecord::get_GivesUpKey(*mTable, r, *mIndex))) return r;
    return 0;
}

void Constraint_Unique_Compound::Check_OnAddRecord() {
    mGone.Check();
    if (!Active()) return;
    FillKey(0);
    if (HolderOfKey(0)) throw xConstraintError(0x23503, QualifiedIndexName(), mName);
}

void Constraint_Unique_Compound::Check_OnUpdateRecord(RecID id) {
    mGone.Check();
    if (!Active()) return;
    FillKey(id);
    if (HolderOfKey(id)) throw xConstraintError(0x23503, QualifiedIndexName(), mName);
}

void Constraint_Unique_Compound::Check_OnUpdateAllRecords(BitSet const& records) {
    mGone.Check();
    if (!Active()) return;
    RecID count = records.get_Count();
    if (count == 0) return;
    // A change that writes no part of the key keeps every record's key.
    bool written = false;
    for (std::uint32_t i = 1; i <= mIndex->get_FieldCount(); ++i)
        if (mIndex->get_FieldEx(i)->get_IsDirty()) written = true;
    if (!written) return;
    if (count > 1 && TakeOneKey(records)) throw xConstraintError(0x23503, QualifiedIndexName(), mName);
    Check_OnUpdateRecord(records.FindFirst());
}

bool Constraint_Unique_Compound::TakeOneKey(BitSet const& records) {
    // Every record takes the values written and keeps its others: two that
    // keep the same others take one key. A key with a NULL part repeats no
    // other; in an index that would keep one record a key a NULL part
    // equals a NULL and only a key all NULL repeats none. (A record whose new key
    // another holds now is refused by the check of each record.)
    bool const anyNull = HoldsRepeatsOfNullParts();
    std::vector<I_FieldEx*> kept;
    bool writtenAnyNull = false, writtenAllNull = true;
    for (std::uint32_t i = 1, n = mIndex->get_FieldCount(); i <= n; ++i) {
        I_FieldEx* field = mIndex->get_FieldEx(i);
        if (field->get_IsMethod() || !field->get_IsDirty()) {
            kept.push_back(field);
            continue;
        }
        bool const null = field->get_Value()->get_IsNull();
        writtenAnyNull = writtenAnyNull || null;
        writtenAllNull = writtenAllNull && null;
    }
    if (anyNull && writtenAnyNull) return false;
    using Kept = std::vector<smart_ptr<I_Value>>;
    std::vector<Kept> keys;
    records.ForEach([&](RecID r) {
        Kept key;
        // Whether the record's key repeats none.
        bool null = !anyNull && writtenAllNull;
        for (I_FieldEx* field : kept) {
            smart_ptr<I_Value> v = field->get_Value()->Clone(false);
            if (field->get_IsMethod()) {
                ReadMethodDependedCurrentValues(field, r);
                field->ReadValue(0);
                v->Assign(*field->get_Value());
            } else {
                field->ReadValue(r, v.get());
            }
            null = anyNull ? null || v->get_IsNull() : null && v->get_IsNull();
            key.push_back(std::move(v));
        }
        if (!null) keys.push_back(std::move(key));
    });
    auto order = [](Kept const& a, Kept const& b) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (int c = a[i]->Compare(*b[i]); c != 0) return c < 0;
        return false;
    };
    std::sort(keys.begin(), keys.end(), order);
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (!order(keys[i - 1], keys[i])) return true;
    return false;
}

RecID Constraint_Unique_Compound::Check_OnUpsertRecord() {
    mGone.Check();
    if (!Active()) return 0;
    FillKey(0);
    return HolderOfKey(0);
}

}  // namespace orx
