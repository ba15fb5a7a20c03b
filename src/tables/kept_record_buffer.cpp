/*
 * Copies the values a table's buffer holds when built and puts them back when destroyed, so the
 * code between may load other records.
 */
#include "tables/kept_record_buffer.h"

#include "fields/i_field_ex.h"
#include "tables/i_table_ex.h"

namespace orx {

StKeptRecordBuffer::StKeptRecordBuffer(I_TableEx& table) : mTable(table), mRecID(table.get_RecID()) {
    for (std::uint16_t i = 1, n = table.get_FieldCount(); i <= n; ++i) {
        I_FieldEx* f = table.get_FieldEx(i);
        // A calculated field's value follows the others'.
        if (!f || f->get_IsMethod()) continue;
        smart_ptr<I_Value> value = f->get_Value();
        smart_ptr<I_Value> prev = f->LoadOldValue(0);
        mFields.push_back(Kept{f, value ? value->Clone(true) : nullptr, prev ? prev->Clone(true) : nullptr,
                               f->get_IsDirty()});
    }
}

StKeptRecordBuffer::~StKeptRecordBuffer() {
    try {
        // The position goes back first, so whatever the move loads is overwritten by the kept
        // values below.
        mTable.put_RecID(mRecID);
        for (Kept const& k : mFields) {
            smart_ptr<I_Value> now = k.field->get_Value();
            // Nulls are tested apart from Compare: a kept null against a present 0 counts as
            // changed, whatever Compare answers for the pair.
            if (k.value && now && (k.dirty || now->Compare(*k.value) != 0 || now->get_IsNull() != k.value->get_IsNull())) {
                k.field->put_Value(*k.value);
                // Comes after put_Value, so the kept mark has the last word.
                k.field->put_IsDirty(k.dirty);
            }
            if (k.prev)
                if (smart_ptr<I_Value> prev = k.field->LoadOldValue(0)) prev->Assign(*k.prev);
        }
    } catch (...) {
        // The step's own error is the one that counts.
    }
}

}  // namespace orx
