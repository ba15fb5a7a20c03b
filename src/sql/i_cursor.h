// I_Cursor (interface id 2001; its table face also answers 303): the
// result table the SQL layer hands to its callers. It is a table
// (I_TableEx) in front of a result table of the kernel, with what a cursor
// adds: read-only rules, record locks held for its life, a navigation with
// a 1-based position, and the tables and inner cursors it owns.
#pragma once

#include <cstdint>
#include <vector>

#include "sql/i_sql_statement.h"
#include "tables/column_run.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/array_set.h"
#include "zshared/strings/string.h"

namespace orx {
class I_Location;
class I_PropertyContainer;
class ImportResult;
}  // namespace orx

namespace orx::zsql {

class I_Cursor : public I_TableEx {
public:
    // 2001: the number tables answer with their table face too, so a caller
    // that asks it of a cursor gets a table (a cursor is one).
    static constexpr unsigned int kIID = I_TableEx::kIID_Table;
    static constexpr unsigned int kIID_Table = 303;

    // Whether changes through the cursor are refused.
    virtual bool get_IsReadOnly() = 0;
    // Always false.
    virtual bool CanInsert() const = 0;
    virtual bool CanUpdate() const = 0;
    virtual bool CanDelete() const = 0;

    virtual std::uint32_t get_OriginalTablesCount() const = 0;
    // From 1; xExternalError 0x54501 outside the tables.
    virtual String get_OriginalTableName(std::uint32_t index) const = 0;

    // The error code of the last Execute; 0 for none.
    virtual std::uint32_t get_Error() const = 0;
    virtual smart_ptr<I_TableEx> get_Table() const = 0;
    virtual void put_Table(smart_ptr<I_TableEx> table) = 0;
    virtual String get_Query() const = 0;
    // The id unique among the open cursors of the cursor's database; the
    // owner of its record locks.
    virtual std::uint16_t get_CursorID() const = 0;

    // ODBC navigation with a 1-based position (0 before the first record).
    virtual bool FirstRecord_ODBC() = 0;
    virtual bool LastRecord_ODBC() = 0;
    virtual bool NextRecord_ODBC() = 0;
    virtual bool PrevRecord_ODBC() = 0;
    virtual std::uint32_t get_Position() const = 0;
    virtual bool put_Position(std::uint32_t position) = 0;

    // Parses the text's first statement as the cursor's statement; Execute
    // makes the cursor's table anew and answers the error code (0: none).
    virtual std::uint32_t Prepare(String const& text) = 0;
    virtual std::uint32_t Execute() = 0;
    // The statement Prepare made of its text's first statement: the host
    // binds the values of its placeholders there (Bind_*), and each Execute
    // runs it with the values bound then, over the plan kept from the run
    // before unless the schema changed since. Null before a Prepare and
    // after one refused.
    virtual smart_ptr<I_SqlStatement> get_Statement() const = 0;

    virtual void put_OwnsTable(smart_ptr<I_TableEx> table) = 0;
    virtual void put_OwnsCursor(smart_ptr<I_Cursor> cursor) = 0;
    // Reads the rows from the current one on, at most `most` of them and
    // not past the last, into one run a column (runs[i] for field i + 1,
    // each cleared first), and stands on the last row read as NextRecord
    // would have: a run of rows costs one call and one taking of the
    // serialisation, not a call a cell. Answers the rows read: 0, with the
    // cursor where it was, off a record or where a column's values are not
    // kept as bytes (a BLOB, a picture, a variant), which the caller reads
    // row by row.
    virtual std::uint32_t ReadRun(std::uint32_t most, std::vector<ColumnRun>& runs) = 0;
    // Takes the current record out of the result.
    virtual void DropRecord() = 0;
    virtual void ReduceSelection() = 0;
    // The record ids of the result in its order; null when the cursor has none of its own.
    virtual smart_ptr<ArraySet> ToArraySet() const = 0;
    // Takes the locks and stands on the first record (once).
    virtual void Init() = 0;
    virtual void MakeCursorTable() = 0;

    // Reads at most maxRecords records of the file in the format into this
    // cursor (its read-only and lock rules apply); answers how many it added.
    virtual std::uint32_t Import(std::uint32_t format, smart_ptr<I_Location> location,
                                 smart_ptr<I_PropertyContainer const> properties, std::uint32_t maxRecords) = 0;
    // The same, answering the count with the warnings and outputs written meanwhile.
    virtual smart_ptr<ImportResult> Import(std::uint16_t flags, std::uint32_t format, smart_ptr<I_Location> location,
                                           smart_ptr<I_PropertyContainer const> properties,
                                           std::uint32_t maxRecords) = 0;
    // Writes the cursor's records to the file in the format; answers how many.
    virtual std::uint32_t Export(std::uint32_t format, smart_ptr<I_Location> location,
                                 smart_ptr<I_PropertyContainer const> properties) = 0;
};

}  // namespace orx::zsql
