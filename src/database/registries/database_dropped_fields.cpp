// Database_imp: the columns of old tables dropped inside a transaction
// while their tables stay (tables/table_dropped_field.cpp). Each keeps its
// files until the COMMIT throws them out; a ROLLBACK in place gives it back
// to its table; a rollback that reads the database anew, or a close, lets
// go of it with its files closed as they were (an open file would write to
// its volume later), the journal holding them as at BEGIN.
#include <algorithm>

#include "database/database_imp.h"
#include "fields/i_field_ex.h"
#include "tables/i_table_ex.h"
#include "tables/table.h"

namespace orx {

void Database_imp::KeepDroppedField(I_FieldEx& field, std::function<void(bool throwOut)> letGo) {
    std::lock_guard lock(mMutex);
    mFieldsDroppedInTransaction.push_back({smart_ptr<I_FieldEx>(&field), std::move(letGo)});
}

bool Database_imp::TakeBackDroppedField(I_FieldEx const& field) {
    std::lock_guard lock(mMutex);
    auto at = std::find_if(mFieldsDroppedInTransaction.begin(), mFieldsDroppedInTransaction.end(),
                           [&](DroppedField const& d) { return d.field.get() == &field; });
    if (at == mFieldsDroppedInTransaction.end()) return false;
    mFieldsDroppedInTransaction.erase(at);
    return true;
}

void Database_imp::ThrowOutFieldsDroppedInTransaction_() {
    std::vector<DroppedField> const dropped = std::move(mFieldsDroppedInTransaction);
    mFieldsDroppedInTransaction.clear();
    for (DroppedField const& d : dropped) {
        // A cursor or a result table that reads the column shares its
        // files, which go now: it answers why rather than empty cells.
        if (auto* table = dynamic_cast<Table*>(d.field->get_TableEx()); table && table->get_InUse())
            table->LetGoOfReadersOf(*d.field, String("the column '") << d.field->get_Name() << "' of its table '"
                                                                     << table->get_Name()
                                                                     << "' went with the COMMIT of its drop");
        d.letGo(true);
    }
}

void Database_imp::LetGoOfFieldsDroppedInTransaction_() {
    std::vector<DroppedField> const dropped = std::move(mFieldsDroppedInTransaction);
    mFieldsDroppedInTransaction.clear();
    for (DroppedField const& d : dropped) {
        try {
            d.letGo(false);
        } catch (...) {
            // Its files are the journal's to put back.
        }
    }
}

}  // namespace orx
