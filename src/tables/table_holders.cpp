// The result tables that read a table's rows in place: a column's drop
// asks them, as it asks the SQL database's cursors, whether they read the
// column's files, which go with it.
#include <algorithm>

#include "database/i_database_ex.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/database_serial.h"
#include "tables/derived/table_indirect.h"
#include "tables/table.h"

namespace orx {

bool Table::put_Holder(Table_Indirect& holder, bool holds) {
    StDatabaseSerial serial(mSerial);
    auto const at = std::find(mHolders.begin(), mHolders.end(), &holder);
    bool const listed = at != mHolders.end();
    if (holds)
        mHolders.push_back(&holder);
    else if (listed)
        mHolders.erase(at);
    return listed;
}

bool Table::get_FieldRead(I_FieldEx const& field) const {
    StDatabaseSerial serial(mSerial);
    if (mDatabase && mDatabase->get_FieldRead(field)) return true;
    return std::any_of(mHolders.begin(), mHolders.end(),
                       [&](Table_Indirect const* holder) { return holder->ReadsField(field); });
}

void Table::LetGoOfReadersOf(I_FieldEx const& field, String const& because) {
    StDatabaseSerial serial(mSerial);
    if (mDatabase) mDatabase->LetGoOfCursorsReading(field, because);
    // What is left is kept by the host alone, and answers as a cursor let go. Letting one go takes it off
    // the list: the list is read from a copy, each one held meanwhile.
    std::vector<smart_ptr<Table_Indirect>> reading;
    for (Table_Indirect* holder : mHolders)
        if (holder->ReadsField(field)) reading.emplace_back(holder);
    if (reading.empty()) return;
    GoneMark why;
    why.Set(zsql::xCursorError(0x56504, because));
    for (smart_ptr<Table_Indirect> const& holder : reading) holder->OnDatabaseDestroy(why);
}

}  // namespace orx
