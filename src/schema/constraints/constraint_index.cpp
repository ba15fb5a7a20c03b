/*
 * Keeps an index on the constraint's one field through that field's storage: joining the table
 * turns indexing on, leaving it turns it off, and without a field nothing happens.
 */
#include "schema/constraints/constraint_index.h"

#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/tables/i_table_storage.h"
#include "tables/i_table_ex.h"

namespace orx {

smart_ptr<I_Index> Constraint_Index::get_Index() const {
    smart_ptr<I_FldStorage> storage = mField ? mField->get_Storage() : nullptr;
    return storage ? storage->get_IndexFile(true) : nullptr;
}

void Constraint_Index::OnAddToOwner() {
    mGone.Check();
    if (mField) mField->put_StorageIndexed(true);
}

void Constraint_Index::FinishInitSelf() {
    mGone.Check();
    I_TableEx* table = mField ? mField->get_TableEx() : nullptr;
    smart_ptr<I_FldStorage> storage = mField ? mField->get_Storage() : nullptr;
    if (!storage || !table || get_DbOpening()) return;
    smart_ptr<I_TableStorage> ts = table->get_Storage();
    // With records already stored the bare flag is not set here; OnAddToOwner asks the field
    // itself for the index through put_StorageIndexed.
    if (ts && ts->get_IsOpen() && table->get_RecordCount() != 0) return;
    storage->put_Flags(kFieldIndexed);
}

void Constraint_Index::OnDropFromOwner() {
    if (mField) mField->put_StorageIndexed(false);
}

}  // namespace orx
