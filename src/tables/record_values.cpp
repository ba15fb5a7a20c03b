#include "tables/record_values.h"

#include "fields/i_field_ex.h"
#include "tables/i_table_ex.h"

namespace orx {

smart_ptr<BitSet> GetDirtyFields(I_TableEx const& table, bool takeAll, RecID stored) {
    std::uint16_t count = table.get_FieldCount();
    smart_ptr<BitSet> dirty;
    for (std::uint16_t i = 1; i <= count; ++i) {
        I_FieldEx* f = table.get_FieldEx(i);
        if (!f || !f->get_IsDirty()) continue;
        // Only a value opened for update knows the old one it replaces.
        if (!takeAll && !f->get_IsMethod() && f->get_ValueMode() == kValueAccessUpdate) {
            // The value kept when the field was first put may be stale: a
            // value put back to what it was before an earlier update would
            // pass for unchanged.
            if (stored) f->ReadPrevValue(stored);
            if (!f->CheckIfNewValueDiffer()) {
                f->put_IsDirty(false);
                continue;
            }
        }
        if (!dirty) dirty = new BitSet(count);
        dirty->Include(i);
    }
    return dirty;
}

void ReadValues(RecID id, BitSet const& fields, I_TableEx const& table) {
    fields.ForEach([&](RecID i) {
        if (I_FieldEx* f = table.get_FieldEx(static_cast<std::uint16_t>(i))) f->ReadValue(id);
    });
}

void WriteValues(RecID id, I_TableEx const& table, BitSet const& fields) {
    fields.ForEach([&](RecID i) {
        if (I_FieldEx* f = table.get_FieldEx(static_cast<std::uint16_t>(i))) {
            f->WriteValue(id);
            f->put_IsDirty(false);
        }
    });
}

}  // namespace orx
