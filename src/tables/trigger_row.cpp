#include "tables/trigger_row.h"

#include "fields/blob/blob_bytes.h"
#include "fields/i_field_ex.h"
#include "kernel/objects/i_trigger.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/array_set.h"

namespace orx {

namespace {

thread_local StTriggerRow* tlsInnermostRow = nullptr;

}  // namespace

StTriggerRow::StTriggerRow(I_TableEx& table, bool afterTheChange, bool hasOld, I_Trigger* trigger)
    : mTable(&table), mAfter(afterTheChange), mOuter(tlsInnermostRow) {
    // The bytes of a BLOB are copied only for the fields the body reads
    // through NEW: a row may hold many large ones. Once the body is
    // compiled, the other values too are kept only for the columns it
    // reads through NEW and OLD (every NEW and OLD of its text is noted
    // there), and those of calculated fields, which none notes.
    smart_ptr<ArraySet> readsOfNew, readsOfOld;
    if (mAfter && trigger && trigger->get_Enabled()) {
        trigger->Prepare();
        readsOfNew = trigger->get_DependedFields(kTriggerRefNew);
        readsOfOld = trigger->get_DependedFields(kTriggerRefOld);
    }
    bool const noted = readsOfNew && readsOfOld;
    auto reads = [noted](ArraySet const* set, I_FieldEx const& f) {
        return !noted || f.get_IsMethod() || set->Contains(f.get_ColumnIndex());
    };
    std::uint16_t const n = table.get_FieldCount();
    if (mAfter && !noted) mNew.reserve(n);
    if (hasOld && !noted) mOld.reserve(n);
    for (std::uint16_t i = 1; i <= n; ++i) {
        I_FieldEx* f = table.get_FieldEx(i);
        if (!f) continue;
        if (IsBlobOrPicture(*f)) {
            if (readsOfNew && readsOfNew->Contains(f->get_ColumnIndex())) {
                std::string bytes;
                auto& kept = mNewBytes.emplace_back(f, std::nullopt);
                if (ReadBlobBytes(*f, bytes)) kept.second = std::move(bytes);
            }
            continue;
        }
        if (mAfter && reads(readsOfNew.get(), *f))
            if (smart_ptr<I_Value> v = f->get_Value()) mNew.emplace_back(f, v->Clone(true));
        if (hasOld && !f->get_IsMethod() && reads(readsOfOld.get(), *f))
            if (smart_ptr<I_Value> v = f->LoadOldValue(0)) mOld.emplace_back(f, v->Clone(true));
    }
    tlsInnermostRow = this;
}

StTriggerRow::~StTriggerRow() { tlsInnermostRow = mOuter; }

I_Value const* StTriggerRow::Find(Values const& values, I_FieldEx const* field) {
    for (auto const& [f, value] : values)
        if (f == field) return value.get();
    return nullptr;
}

StTriggerRow const* StTriggerRow::Innermost(I_FieldEx const* field) {
    I_TableEx const* table = field ? field->get_TableEx() : nullptr;
    for (StTriggerRow const* row = tlsInnermostRow; row; row = row->mOuter)
        if (row->mTable == table) return row;
    return nullptr;
}

I_Value const* StTriggerRow::NewValueOf(I_FieldEx const* field) {
    StTriggerRow const* row = Innermost(field);
    return row && row->mAfter ? Find(row->mNew, field) : nullptr;
}

bool StTriggerRow::NewBytesOf(I_FieldEx const* field, std::string const*& bytes) {
    StTriggerRow const* row = Innermost(field);
    if (!row || !row->mAfter) return false;
    for (auto const& [f, kept] : row->mNewBytes)
        if (f == field) {
            bytes = kept ? &*kept : nullptr;
            return true;
        }
    return false;
}

I_Value const* StTriggerRow::OldValueOf(I_FieldEx const* field) {
    StTriggerRow const* row = Innermost(field);
    return row ? Find(row->mOld, field) : nullptr;
}

}  // namespace orx
