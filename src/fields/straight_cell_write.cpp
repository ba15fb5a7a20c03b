// A write straight to a field's cell, not through its table's record
// operations: the field's own index is its caller's to keep (it takes the
// record out before the write and puts it back after, as the table's
// record operations, a link's pointer writes and a formula over a column
// do); the table refuses a write whose caller does not, and moves the
// record in its compound indexes over the field, which no caller keeps.
#include "fields/straight_cell_write.h"

#include "fields/field_imp.h"
#include "storage/fields/i_fld_storage.h"
#include "tables/i_table_ex.h"

namespace orx {

Field_Imp::StCellWrite::StCellWrite(Field_Imp& field, RecID id, I_Value const* value) : mField(field), mId(id) {
    // A calculated field stores nothing; a field of no table has no records.
    if (StTableWritesCells::get_IsActive() || field.Field_Imp::get_IsMethod()) return;
    I_TableEx* table = field.Field_Imp::get_TableEx();
    if (!table) return;
    // An index not made yet is built from the cells when it is first used.
    bool const indexKept = StFieldIndexKept::get_IsActive() || field.mOutOfIndex == id || !field.mpStorage ||
                           !field.mpStorage->get_IndexFile(false);
    table->OnCellWrite(field, id, value, indexKept);
    mTable = table;
}

Field_Imp::StCellWrite::~StCellWrite() {
    if (mTable) try {
            mTable->OnCellWritten(mField, mId);
        } catch (...) {
            // The table sets aside a compound index that does not take it.
        }
}

}  // namespace orx
