#include "schema/constraints/constraint_key.h"

#include "fields/i_field_ex.h"
#include "fields/find_constraint.h"
#include "fields/i_fld_string.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/tables/i_table_storage.h"
#include "tables/changes/going_records.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

constexpr std::uint32_t kDuplicateKey = 0x83504;

bool TableHoldsRecords(I_TableEx const* table) {
    smart_ptr<I_TableStorage> storage = table ? table->get_Storage() : nullptr;
    return storage && storage->get_IsOpen() && table->get_RecordCount() != 0;
}

}  // namespace

Constraint_Key_1::Constraint_Key_1(String name, EConstraintLevel level, I_FieldEx* field, bool temporary)
    : Constraint_Imp_1(std::move(name), level, field, temporary),
      DependableFromLink(field ? field->get_TableEx() : nullptr) {}

void Constraint_Key_1::Refuse() const {
    if (IsPrimary()) {
        I_TableEx* table = TableOfField();
        throw xConstraintError(0x23508, table ? table->get_Name() : String(), mName);
    }
    throw xConstraintError(0x23503, QualifiedFieldName(), mName);
}

I_Value* Constraint_Key_1::CurrentValue(RecID updated) {
    if (mField->get_IsMethod()) {
        if (updated) ReadMethodDependedCurrentValues(mField, updated);
        mField->ReadValue(0);
    }
    I_Value* value = mField->get_Value().get();
    // A text is judged as it will be stored: two texts the field's encoding
    // stores alike are one key.
    if (auto* text = static_cast<I_FldString*>(mField->QueryInterface(I_FldString::kIID)); text && value && !mField->get_IsMethod())
        text->TakeStoredText(*value);
    return value;
}

bool Constraint_Key_1::IsNullKey(I_Value const& value) const {
    // A key field is not nullable, so its value holds 0 for a NULL put into it.
    return value.get_IsNull() || (IsPrimary() && !mField->get_IsMethod() && mField->get_NullRequested());
}

bool Constraint_Key_1::HeldOnlyByGoing(I_Value const& value, RecID self) const {
    // The field's index makes way for a stored key only; a calculated one
    // keeps the record that goes.
    I_TableEx const* table = TableOfField();
    if (!table || mField->get_IsMethod() || !StGoingRecord::get_AnyOf(*table)) return false;
    smart_ptr<ArraySet> found = mField->FindValueAsArraySet(smart_ptr<I_Value const>(&value), nullptr, 0xFFFFFFFF);
    if (!found) return false;
    for (RecID r : *found)
        if (r != self && !StGoingRecord::get_GivesUpKey(*table, r, {&mField, 1})) return false;
    return true;
}

void Constraint_Key_1::Check_OnAddRecord() {
    mGone.Check();
    if (!mEnabled || !mField || mField->get_Identity()) return;
    I_Value* value = CurrentValue(0);
    if (IsNullKey(*value)) {
        if (IsPrimary()) Refuse();
        return;
    }
    if (mField->ValueExists(smart_ptr<I_Value const>(value), nullptr, nullptr) && !HeldOnlyByGoing(*value, 0)) Refuse();
}

void Constraint_Key_1::Check_OnUpdateRecord(RecID id) {
    mGone.Check();
    if (!mField) return;
    I_Value* value = CurrentValue(id);
    if (IsNullKey(*value)) {
        // A key must have a value; a unique field takes any number of NULLs.
        if (IsPrimary()) Refuse();
        Check_OnUpdateForeignKeys(id);
        return;
    }
    smart_ptr<ArraySet> found = mField->FindValueAsArraySet(smart_ptr<I_Value const>(value), nullptr, 0xFFFFFFFF);
    if (found && found->get_Count() != 0) {
        bool const kept = found->Contains(id);
        if (found->get_Count() > (kept ? 1u : 0u) && !HeldOnlyByGoing(*value, id)) Refuse();
        // The record keeps its key: nothing refers to a changed value.
        if (kept) return;
    }
    Check_OnUpdateForeignKeys(id);
}

void Constraint_Key_1::Check_OnUpdateAllRecords(BitSet const& records) {
    mGone.Check();
    if (!mField) return;
    RecID count = records.get_Count();
    if (count == 0) return;
    if (!IsPrimary() && !mField->get_IsMethod() && mField->get_IsNull()) return;
    // Every record would take the same value.
    if (count > 1) Refuse();
    Check_OnUpdateRecord(records.FindFirst());
}

RecID Constraint_Key_1::Check_OnUpsertRecord() {
    mGone.Check();
    if (!mEnabled || !mField || mField->get_Identity()) return 0;
    smart_ptr<I_Value const> value(CurrentValue(0));
    if (IsPrimary()) {
        if (!IsNullKey(*value) && !mField->ValueExists(value, nullptr, nullptr)) return 0;
    } else if (value->get_IsNull() || !mField->ValueExists(value, nullptr, nullptr)) {
        return 0;
    }
    // A record that goes holds no key to update in its place.
    if (HeldOnlyByGoing(*value, 0)) return 0;
    return mField->FindSingleValue(value, nullptr);
}

smart_ptr<I_Index> Constraint_Key_1::get_Index() const {
    smart_ptr<I_FldStorage> storage = mField ? mField->get_Storage() : nullptr;
    return storage ? storage->get_IndexFile(true) : nullptr;
}

void Constraint_Key_1::put_Enabled(bool enabled) {
    mGone.Check();
    if (enabled == mEnabled || !mField) {
        mEnabled = enabled;
        return;
    }
    smart_ptr<I_FldStorage> storage = mField->get_Storage();
    if (!enabled) {
        // Repeats may come in now: the field's index takes them, and the
        // field's stored setting remembers that the key is off.
        if (storage && !FindOtherKey()) mField->put_StorageUnique(false);
        mEnabled = false;
        return;
    }
    // The key holds again only when the stored values keep it.
    if (IsPrimary() && mField->FindNulls(nullptr)) Refuse();
    if (storage && !mField->get_Unique()) {
        try {
            mField->put_StorageUnique(true);
        } catch (xException const&) {
            try {
                storage->ClearFlags(kFieldUnique);
                storage->Reindex();
            } catch (...) {
            }
            Refuse();
        }
    }
    mEnabled = true;
}

smart_ptr<I_Constraint> Constraint_Key_1::FindOtherKey() const {
    I_TableEx* table = TableOfField();
    EConstraintKind other = IsPrimary() ? kConstraint_Unique : kConstraint_PrimaryKey;
    smart_ptr<I_Constraint> c = FindConstraint(table, other, mField);
    return c && c->get_Enabled() ? c : nullptr;
}

void Constraint_Key_1::MakeFieldUnique(bool dropNullable) {
    smart_ptr<I_FldStorage> storage = mField ? mField->get_Storage() : nullptr;
    if (!storage) return;
    bool wasIndexed = mField->get_Indexed();
    bool wasUnique = mField->get_Unique();
    try {
        mField->put_StorageUnique(true);
        if (dropNullable && mField->get_Nullable()) {
            // The keys of a nullable field have another form: its index goes
            // with its nullability and is built again.
            mField->put_Nullable(false);
            storage->MakeUnique();
        }
    } catch (xException const& e) {
        // The field goes back to the index it had.
        try {
            if (!wasUnique) storage->ClearFlags(kFieldUnique);
            if (wasIndexed)
                storage->Reindex();
            else if (mField->get_Indexed())
                storage->DropIndexed();
        } catch (...) {
        }
        if (e.get_ErrorCode() == kDuplicateKey) Refuse();
        throw xConstraintError(IsPrimary() ? 0x23508 : 0x23503, QualifiedFieldName(), mName);
    }
}

void Constraint_PrimaryKey_1::OnAddToOwner() {
    mGone.Check();
    if (!mField) return;
    // A NULL key refuses the constraint before the field changes.
    if (mField->get_Nullable() && mField->FindNulls(nullptr)) Refuse();
    MakeFieldUnique(true);
}

void Constraint_Key_1::OnDropFromOwner() {
    Check_OnDrop(mName);
    if (!mField) return;
    // Another key over the field keeps it unique.
    if (!FindOtherKey()) mField->put_StorageUnique(false);
}

void Constraint_Key_1::FinishInitSelf() {
    mGone.Check();
    if (!mField || mField->get_Identity()) return;
    smart_ptr<I_FldStorage> storage = mField->get_Storage();
    if (!storage) return;
    if (get_DbOpening()) {
        // Read back: only the flags; the index is the stored one. A field
        // stored without uniqueness had its key turned off.
        if (!(storage->get_Flags() & kFieldUnique) && !FindOtherKey()) {
            mEnabled = false;
            return;
        }
        if (IsPrimary()) storage->ClearFlags(kFieldNullable);
        storage->put_Flags(kFieldIndexed | kFieldUnique);
        return;
    }
    // Over stored records the table's check decides first (OnAddToOwner),
    // so that a refused key leaves the field as it was.
    if (TableHoldsRecords(TableOfField())) return;
    if (IsPrimary()) mField->put_Nullable(false);
    storage->put_Flags(kFieldIndexed | kFieldUnique);
}

}  // namespace orx
