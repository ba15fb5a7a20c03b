// SqlStatement: a prepared statement of one SQL database. Its plan (one
// prepared environment per statement of the text) reads the value objects
// of the row it was prepared with, so binding a new value into an existing
// slot is seen by the next run without preparing again. The plan is made
// anew when the schema changed since, when a run uses other value objects
// than the plan was prepared with (a single row after several, a row bound
// later), and after a preparation that failed.
//
// Typed binds put their value at the index given; slots left between stay
// missing, and a run that needs one fails with 0x7001. An index that no
// placeholder of the text can name is refused with 0x7001 before a slot is
// made for it. Used by one thread at a time; runs hold the database's
// serialisation.
#pragma once

#include <cstdint>
#include <vector>

#include "expressions/variable_kinds.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_environment.h"
#include "zshared/system/foreign_plugin.h"

namespace orx::zsql {

class I_SqlDatabaseEx;

class SqlStatement final : public I_SqlStatement, public ForeignPlugin_imp {
    ORX_IMPLEMENT_REFCOUNT
public:
    SqlStatement(I_SqlDatabaseEx* db, String text);
    ~SqlStatement() override;

    void* QueryInterface(unsigned int iid) const override;

    String get_Query() const override { return mQuery; }
    smart_ptr<I_SqlDatabase> get_SqlDatabase() const override;

    void Bind(smart_ptr<BindValues> row) override;
    void Bind(smart_ptr<BindRows> rows) override;
    void Bind_null(std::uint32_t index) override;
    void Bind_bool(std::uint32_t index, bool value) override;
    void Bind_uint8(std::uint32_t index, std::uint8_t value) override;
    void Bind_uint16(std::uint32_t index, std::uint16_t value) override;
    void Bind_int16(std::uint32_t index, std::int16_t value) override;
    void Bind_uint32(std::uint32_t index, std::uint32_t value) override;
    void Bind_int32(std::uint32_t index, std::int32_t value) override;
    void Bind_uint64(std::uint32_t index, std::uint64_t value) override;
    void Bind_int64(std::uint32_t index, std::int64_t value) override;
    void Bind_float(std::uint32_t index, float value) override;
    void Bind_double(std::uint32_t index, double value) override;
    void Bind_string(std::uint32_t index, String const& value) override;
    void Bind_binary(std::uint32_t index, void const* bytes, std::uint32_t size) override;
    void Bind_value(std::uint32_t index, smart_ptr<I_Value> value) override;
    void Init() override;
    void AddBindRow() override;

    smart_ptr<I_Cursor> SqlSelect(ECursorLocation location, ELockType lock, ECursorDirection direction) override;
    std::uint32_t SqlExecute() override;
    smart_ptr<QueryResult> SqlQuery(ECursorLocation location, ELockType lock, ECursorDirection direction) override;
    smart_ptr<QueryResult> SqlQueryEx(std::uint16_t flags, ECursorLocation location, ELockType lock,
                                      ECursorDirection direction) override;

    // The value at a 0-based index of the current row; null when missing.
    smart_ptr<I_Value> GetBindValue(std::uint32_t index);
    void AddBindValue(smart_ptr<I_Value> value);
    // The database closed: every run is refused from now on.
    void Invalidate();
    // The next run parses and prepares anew (the database was read again).
    void ForgetPlan();

    // The number of times the text was parsed and prepared (tests count them).
    std::uint32_t get_PrepareCount() const { return mPrepareCount; }
    // The runs that the point search of a kept result answered (tests count them).
    std::uint32_t get_PointRuns() const { return mPointRuns; }
    // The statements of the text prepared again alone, for the kinds
    // their variables took since (tests count them).
    std::uint32_t get_StatementsPreparedAgain() const { return mStatementsPreparedAgain; }

private:
    // The slot of the current row at the index, made (empty) as needed.
    // A checked index must be one a placeholder of the text can name.
    smart_ptr<I_Value>& Slot(std::uint32_t index, bool checked = true);
    void BindValueAt(std::uint32_t index, smart_ptr<I_Value> value, bool checked);
    // The slot's value, made by `make` when the slot is empty; its null flag cleared.
    I_Value& TypedSlot(std::uint32_t index, std::uint32_t type);
    // Empties a slot holding a value of another type than the one bound now.
    void Retype(smart_ptr<I_Value>& slot, std::uint32_t type);
    smart_ptr<BindValues> CurrentRow() const;
    void CheckValid() const;
    void CheckSingleRow(char const* what) const;
    void MakePlanReady(smart_ptr<BindValues> const& row);
    // The type codes of the row's values (0 for a missing one), and
    // whether they are still those the plan was made for, each text no
    // longer than the one it was made with.
    static std::vector<std::uint32_t> KindsOf(BindValues const* row);
    static std::vector<std::uint32_t> TextLengthsOf(BindValues const* row);
    bool KeepsPlannedKinds(BindValues const* row) const;
    void Prepare(smart_ptr<BindValues> const& row);
    // The plan's statement at the 1-based position, prepared again alone
    // from its unprepared tree where a variable it read took another kind,
    // or prepared first where its preparation waited for its run.
    void FitVariableKinds(EnvironmentList& plan, std::uint32_t position);
    void SqlQuery_(QueryResult& result, ECursorLocation location, ELockType lock, ECursorDirection direction);
    // A run of a one-statement SELECT that the point search of the result
    // its last run kept answers: the cursor, without the general steps of
    // a run; null, nothing of the run done, where it takes them.
    smart_ptr<I_Cursor> RunPointSearch(ECursorLocation location, ELockType lock, ECursorDirection direction);
    std::uint64_t SchemaStamp() const;
    I_DatabaseEx* BaseDatabase() const;

    I_SqlDatabaseEx* mDatabase;
    String mQuery;
    std::uint64_t mPlaceholderBound;  // no placeholder names an index at or past it
    smart_ptr<BindRows> mRows;
    smart_ptr<BindValues> mWorkRow;
    smart_ptr<EnvironmentList> mPlan;
    std::uint64_t mSchemaStamp = 0;
    smart_ptr<BindValues> mPlanRow;  // the row the plan was prepared with (may be none)
    // The kinds of its values then: a host's row whose value changed kind
    // in place (an integer replaced by a real) needs a plan of the new
    // kinds, as a value bound through the statement does (Retype).
    std::vector<std::uint32_t> mPlanKinds;
    // The length of each text value then (0 for any other): the columns
    // made of a placeholder (COALESCE(s, ?), s || ?) take their room from
    // it, so a longer text needs a plan of its own, which would else be
    // cut to that room.
    std::vector<std::uint32_t> mPlanTextLengths;
    // For each statement of the plan, the kinds of the variables without a
    // declared type it read (@v): a statement whose variable took another
    // kind since, also through a SET of the same text run just before it,
    // is prepared again alone before it runs. A block, IF or loop prepares
    // its own parts again itself and notes none here.
    std::vector<VariableKinds> mPlanVariables;
    // By position, as mPlanVariables: a statement after the first whose
    // FROM calls a procedure is prepared when its run is reached, so that
    // the call runs once, after the statements ahead of it.
    std::vector<bool> mPlanAtRun;
    bool mPlanSound = false;         // prepared without failure
    std::uint32_t mPrepareCount = 0;
    std::uint32_t mPointRuns = 0;
    std::uint32_t mStatementsPreparedAgain = 0;
};

}  // namespace orx::zsql
