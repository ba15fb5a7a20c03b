#include "tables/trigger_row.h"

#include "fields/blob/blob_bytes.h"
#include "fields/i_field_ex.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

thread_local StTriggerRow* tlsInnermostRow = nullptr;

}  // namespace

StTriggerRow::StTriggerRow(I_TableEx& table, bool afterTheChange, bool hasOld)
    : mTable(&table), mAfter(afterTheChange), mOuter(tlsInnermostRow) {
    for (std::uint16_t i = 1, n = table.get_FieldCount(); i <= n; ++i) {
        I_FieldEx* f = table.get_FieldEx(i);
        if (!f || IsBlobOrPicture(*f)) continue;
        if (mAfter)
            if (smart_ptr<I_Value> v = f->get_Value()) mNew.emplace_back(f, v->Clone(true));
        if (hasOld && !f->get_IsMethod())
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

I_Value const* StTriggerRow::OldValueOf(I_FieldEx const* field) {
    StTriggerRow const* row = Innermost(field);
    return row ? Find(row->mOld, field) : nullptr;
}

}  // namespace orx
