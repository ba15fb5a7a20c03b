// EventTable: the events of a database, one row each in its system table
// "sysevent" (made by the first CREATE EVENT, so a database keeps its
// events and has them back after a reopen). A host server's master
// database may bring the table itself; its columns are found by name.
#pragma once

#include <cstdint>

#include "fields/i_field_ex.h"
#include "sql/events/event_times.h"
#include "tables/i_table_ex.h"
#include "zshared/strings/string.h"

namespace orx {
class I_Database;
class I_DatabaseEx;
}

namespace orx::zsql {

inline constexpr char kEventTableName[] = "sysevent";

class EventTable {
public:
    // The database's table of events, null when it has none.
    static smart_ptr<I_TableEx> Find(I_Database& db);
    // The table, made when the database has none.
    static smart_ptr<I_TableEx> FindOrMake(I_Database& db);
    // The kernel face of a database; null for none.
    static I_Database* FaceOf(I_DatabaseEx* db);

    // Finds the columns; a missing one: xFieldError 0x8050B naming it.
    explicit EventTable(smart_ptr<I_TableEx> table);

    I_TableEx& get_Table() const { return *mTable; }

    // The record of the event of that name (letter case ignored), 0 for none.
    RecID FindByName(String const& name) const;

    // What the current record holds.
    String get_Name() const;
    String get_Action() const;
    bool get_Enabled() const;
    bool get_PreserveOnCompletion() const;
    EventTimes get_Times() const;

    // Writes the value of a column for the record under change (access: a
    // new record or the current one); a date-time of 0, and an empty text
    // when asked, are written as NULL.
    static void PutDateTime(I_FieldEx* column, std::int64_t value, EValueAccess access);
    static void PutText(I_FieldEx* column, String const& text, bool nullWhenEmpty, EValueAccess access);
    // A date-time column's value at the current record in the encoded form, 0 for NULL.
    static std::int64_t DateTimeOf(I_FieldEx* column);

    I_FieldEx* mName;
    I_FieldEx* mEnabled;
    I_FieldEx* mPreserve;
    I_FieldEx* mAction;
    I_FieldEx* mComment;
    I_FieldEx* mCreated;
    I_FieldEx* mModified;
    I_FieldEx* mLastExecuted;
    I_FieldEx* mExecuteAt;
    I_FieldEx* mIntervalValue;
    I_FieldEx* mIntervalUnit;
    I_FieldEx* mStarts;
    I_FieldEx* mEnds;

private:
    I_FieldEx* Column(char const* name) const;

    smart_ptr<I_TableEx> mTable;
};

}  // namespace orx::zsql
