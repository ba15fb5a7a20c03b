/*
 * Compiles an SQL text into one sqlite3_stmt, binds values to its parameters and runs it, either
 * for a count of changed rows or through a cursor. The usual path is Prepare, then a bind, then
 * SqlExecute, SqlSelect or SqlQuery, all sharing mHandle and the single mCursor. Binding a row
 * before Prepare has no effect because there is no handle yet, while the rows of SqlMultiRowBind
 * are kept and bound at run time. PrepareAndExecuteOneCommand is a second path that walks a text
 * of several commands and runs each as it compiles it.
 */
#include "sql/sqlite/sqlite_statement.h"

#include <climits>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "sql/sqlite/sqlite_cursor.h"
#include "sql/sqlite/sqlite_cursor_text.h"
#include "sql/sqlite/sqlite_database.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_binary.h"

namespace orx::zsql {

SqliteStatement::SqliteStatement(SqliteDatabase* database, String const& text)
    : mDatabase(database), mOriginalQuery(text), mQuery(text) {}

SqliteStatement::~SqliteStatement() {
    // SqlSelect hands out the same counted cursor that mCursor holds, so a caller may still have
    // it; it is cut off before the handle goes away.
    if (mCursor) mCursor->Invalidate();
    Finalize();
}

void* SqliteStatement::QueryInterface(unsigned int iid) const {
    // The result is a void pointer, so the cast to the wanted base must happen here: the two bases
    // can sit at different addresses in the object.
    if (iid == IID_I_SqliteStatement)
        return const_cast<I_SqliteStatement*>(static_cast<I_SqliteStatement const*>(this));
    if (iid == IID_I_ForeignPlugin) return const_cast<I_ForeignPlugin*>(static_cast<I_ForeignPlugin const*>(this));
    return nullptr;
}

void SqliteStatement::CheckIsValid() const {
    if (!mDatabase) throw xSqliteError(0x68500, String("unknown"), String("SqliteDatabase is invalid"));
}

void SqliteStatement::ThrowSqliteError() const {
    CheckIsValid();
    mDatabase->ThrowConnectionError();
}

smart_ptr<I_SqliteDatabase> SqliteStatement::get_SqliteDatabase() const {
    return smart_ptr<I_SqliteDatabase>(mDatabase);
}

int SqliteStatement::get_CurrentStatus(int counter) const {
    CheckIsValid();
    return mHandle ? sqlite3_stmt_status(mHandle, counter, 0) : 0;
}

void SqliteStatement::OnInvalidateCursor() {
    if (mCursor) mCursor->Invalidate();
    mCursor = nullptr;
}

void SqliteStatement::Finalize() {
    // Finalizing repeats the error of the last failed step as its return code, which is ignored.
    // Clearing mHandle makes a second call harmless.
    if (mHandle) sqlite3_finalize(mHandle);
    mHandle = nullptr;
}

void SqliteStatement::Invalidate() {
    // The cursor goes first, while the handle still exists, and the database link last; from then
    // on CheckIsValid throws.
    OnInvalidateCursor();
    Finalize();
    mDatabase = nullptr;
}

// ---- preparing ---------------------------------------------------------------------

void SqliteStatement::Prepare() {
    CheckIsValid();
    OnInvalidateCursor();
    Finalize();
    std::string const text = mQuery.toUtf8();
    if (text.empty()) return;
    char const* tail = nullptr;
    int const rc = sqlite3_prepare_v2(mDatabase->get_Connection(), text.c_str(), -1, &mHandle, &tail);
    // Only the first command is compiled. "SELECT 1; SELECT 2" leaves "SELECT 1;" in mQuery and "
    // SELECT 2" in mUnusedQuery. The cut is made in the UTF-8 bytes because tail points into them.
    if (rc == SQLITE_OK && tail && *tail) {
        mUnusedQuery = String::fromUtf8(tail);
        mQuery = String::fromUtf8(std::string_view(text.data(), static_cast<std::size_t>(tail - text.data())));
    }
    if (rc != SQLITE_OK) {
        String const message = String::fromUtf8(sqlite3_errmsg(mDatabase->get_Connection()));
        // Invalidate sets mDatabase to null, and the exception still needs the database's name.
        // After a failed Prepare the statement stays unusable.
        SqliteDatabase* database = mDatabase;
        Invalidate();
        throw xSqliteError(0x68500, database->get_Name(), message);
    }
}

bool SqliteStatement::PrepareAndExecuteOneCommand() {
    CheckIsValid();
    Finalize();
    // The first call converts the whole text and later calls go on from mCommandOffset. With
    // "CREATE TABLE t(a);DROP TABLE t" the first call stores offset 18 and returns true; the
    // second runs the DROP and returns false.
    if (!mInCommands) {
        if (mQuery.isEmpty()) return false;
        mCommandText = mQuery.toUtf8();
        mCommandOffset = 0;
        mInCommands = true;
    }
    char const* start = mCommandText.c_str() + mCommandOffset;
    char const* tail = nullptr;
    int const rc = sqlite3_prepare_v2(mDatabase->get_Connection(), start, -1, &mHandle, &tail);
    bool more;
    // The position moves on before the command runs, so if a step fails with text remaining, the
    // next call starts at the following command.
    if (tail && *tail) {
        mCommandOffset = static_cast<std::size_t>(tail - mCommandText.c_str());
        mUnusedQuery = String::fromUtf8(tail);
        mQuery = String::fromUtf8(std::string_view(start, static_cast<std::size_t>(tail - start)));
        more = true;
    } else {
        mCommandOffset = 0;
        mUnusedQuery = String();
        mQuery = String::fromUtf8(start);
        // start points into mCommandText, so mQuery has to be filled before this.
        mCommandText.clear();
        mInCommands = false;
        more = false;
    }
    if (rc != SQLITE_OK) ThrowSqliteError();
    mDatabase->ResetSqliteEvents();
    // A successful compile without a handle means the piece held only blanks or comments.
    if (!mHandle) return more;
    sqlite3_reset(mHandle);
    int const step = sqlite3_step(mHandle);
    if (step == SQLITE_OK || step == SQLITE_ROW || step == SQLITE_DONE) return more;
    sqlite3_reset(mHandle);
    ThrowSqliteError();
}

void SqliteStatement::PrepareAndExecuteAllCommands() {
    // The walk overwrites mQuery with the single command just compiled, so the full text is put
    // back at the end.
    String const whole = mQuery;
    while (PrepareAndExecuteOneCommand()) {
    }
    mQuery = whole;
}

// ---- binding -----------------------------------------------------------------------

void SqliteStatement::SqlBindAlg(ValueRow const* values) {
    CheckIsValid();
    if (!mHandle) return;
    // SQLite refuses to bind while a statement is in the middle of a run, and a reset alone keeps
    // the old bindings, hence the clearing too.
    sqlite3_reset(mHandle);
    if (sqlite3_clear_bindings(mHandle) != SQLITE_OK) ThrowSqliteError();
    if (!values) return;
    // Values and parameters both count from 1. Two values for three parameters leave the third
    // NULL; a fourth value fails with SQLITE_RANGE.
    for (std::uint32_t i = 1; i <= values->get_Count(); ++i) {
        I_Value const* value = values->get_ItemAt(i).get();
        int const at = static_cast<int>(i);
        int rc;
        auto const* binary =
            value ? static_cast<I_ValueBinary const*>(value->QueryInterface(IID_I_ValueBinary)) : nullptr;
        if (!value || value->get_IsNull()) {
            rc = sqlite3_bind_null(mHandle, at);
        } else if (binary) {
            // An empty binary value stays an empty BLOB, not NULL.
            std::vector<std::uint8_t> bytes(value->get_ByteLength());
            std::uint32_t const n = bytes.empty() ? 0 : binary->get_Data(bytes.data(), bytes.size());
            // An empty vector may give a null pointer, which sqlite3_bind_blob would store as
            // NULL. SQLITE_TRANSIENT makes SQLite copy the bytes, since the vector is gone before
            // the statement is stepped.
            rc = n == 0 ? sqlite3_bind_zeroblob(mHandle, at, 0)
                        : sqlite3_bind_blob(mHandle, at, bytes.data(), static_cast<int>(n), SQLITE_TRANSIENT);
        } else {
            switch (value->get_Type()) {
                case kTypeBoolean:
                case kTypeByte:
                case kTypeShort:
                case kTypeUShort:
                case kTypeMedium:
                case kTypeUMedium:
                case kTypeLong:
                case kTypeEnum8:
                case kTypeEnum16: rc = sqlite3_bind_int(mHandle, at, value->get_Long()); break;
                // An unsigned long above 2^31 keeps its value.
                case kTypeULong: rc = sqlite3_bind_int64(mHandle, at, value->get_ULong()); break;
                case kTypeLLong: rc = sqlite3_bind_int64(mHandle, at, value->get_LLong()); break;
                case kTypeULLong: {
                    unsigned long long const v = value->get_ULLong();
                    // Past SQLite's integers the value goes as its decimal text.
                    if (v > static_cast<unsigned long long>(LLONG_MAX)) {
                        // LLONG_MAX is 9223372036854775807, so 9223372036854775808 is the first
                        // value to go as text.
                        std::string const text = std::to_string(v);
                        rc = sqlite3_bind_text(mHandle, at, text.c_str(), static_cast<int>(text.size()),
                                               SQLITE_TRANSIENT);
                    } else {
                        rc = sqlite3_bind_int64(mHandle, at, static_cast<long long>(v));
                    }
                    break;
                }
                case kTypeFloat:
                case kTypeDouble:
                case 14:
                case kTypeDouble2: rc = sqlite3_bind_double(mHandle, at, value->get_Double()); break;
                default: {
                    std::string const text = value->get_String().toUtf8();
                    rc = sqlite3_bind_text(mHandle, at, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                    break;
                }
            }
        }
        if (rc != SQLITE_OK) ThrowSqliteError();
    }
}

void SqliteStatement::SqlBind(smart_ptr<ValueRow> values) {
    CheckIsValid();
    // Rows left from an earlier SqlMultiRowBind would otherwise be bound over this row at the next
    // run.
    mMultiRows = nullptr;
    SqlBindAlg(values.get());
}

void SqliteStatement::SqlMultiRowBind(smart_ptr<ValueRows> rows) {
    // This also drops the previous rows, so the new ones must be stored after it.
    SqlBind(nullptr);
    mMultiRows = std::move(rows);
}

// ---- running -----------------------------------------------------------------------

void SqliteStatement::SqlExecute_Alg(std::int64_t& lastRowID, std::int64_t& affected) {
    CheckIsValid();
    affected = 0;
    // Without rows the statement runs once with its current bindings; an empty set of rows means
    // no run at all and a count of 0.
    std::uint32_t const passes = mMultiRows ? mMultiRows->get_Count() : 1;
    for (std::uint32_t pass = 1; pass <= passes; ++pass) {
        if (mMultiRows) SqlBindAlg(mMultiRows->get_ItemAt(pass).get());
        mDatabase->ResetSqliteEvents();
        if (!mHandle) continue;
        sqlite3_reset(mHandle);
        // Thrown before the first step, so nothing has run yet. SqlQuery relies on this and on the
        // code 0x68501 to switch to a cursor.
        if (sqlite3_column_count(mHandle) > 0) throw xSqliteError(0x68501, mDatabase->get_Name());
        int const rc = sqlite3_step(mHandle);
        if (rc != SQLITE_OK && rc != SQLITE_DONE) {
            sqlite3_reset(mHandle);
            ThrowSqliteError();
        }
        lastRowID = sqlite3_last_insert_rowid(mDatabase->get_Connection());
        // sqlite3_changes covers one run only, so the passes are summed: three rows inserting one
        // record each give 3.
        affected += sqlite3_changes(mDatabase->get_Connection());
    }
}

std::int64_t SqliteStatement::SqlExecute() {
    std::int64_t lastRowID = 0, affected = 0;
    SqlExecute_Alg(lastRowID, affected);
    return affected;
}

smart_ptr<I_SqliteCursor> SqliteStatement::SqlSelect(ECursorLocation location) {
    CheckIsValid();
    // A cursor reads the result of a single run, so one row of values at most can feed it.
    if (mMultiRows && mMultiRows->get_Count() >= 2)
        throw xFeatureError(0xA000, String("zSQLite - multi-row binding for SqlSelect"));
    if (mMultiRows && mMultiRows->get_Count() == 1) SqlBindAlg(mMultiRows->get_ItemAt(1).get());
    mDatabase->ResetSqliteEvents();
    if (mHandle) sqlite3_reset(mHandle);
    // The old cursor reads from the same handle and must stop before a new one takes it over.
    OnInvalidateCursor();
    if (!mHandle) return nullptr;
    if (location == kClientSide)
        mCursor = smart_ptr<I_SqliteCursor>(new SqliteCursor_client(this));
    else
        mCursor = smart_ptr<I_SqliteCursor>(new SqliteCursor_server(this));
    return mCursor;
}

smart_ptr<SqliteQueryResult> SqliteStatement::SqlQuery(ECursorLocation location) {
    smart_ptr<SqliteQueryResult> result(new SqliteQueryResult);
    std::int64_t lastRowID = 0, affected = 0;
    try {
        SqlExecute_Alg(lastRowID, affected);
    } catch (xSqliteError const& e) {
        // Any other error is a real failure and goes on to the caller.
        if (e.get_ErrorCode() != 0x68501) throw;
        result->put_Cursor(SqlSelect(location));
        return result;
    }
    result->put_LastInsertedRowID(lastRowID);
    result->put_AffectedRecords(affected);
    return result;
}

String SqliteStatement::SqlSelectAsJSON() {
    CheckIsValid();
    try {
        smart_ptr<I_SqliteCursor> cursor = SqlSelect(kServerSide);
        String text = CursorToJSON(cursor);
        // The text is complete by now, so the cursor need not outlive the call; the failure path
        // closes it as well.
        OnInvalidateCursor();
        return text;
    } catch (...) {
        OnInvalidateCursor();
        throw;
    }
}

void SqliteStatement::CloseCursor(smart_ptr<I_SqliteCursor> cursor) {
    CheckIsValid();
    // A null cursor closes whichever one is current. A cursor that a later SqlSelect has replaced
    // is refused like a foreign one.
    if (cursor && cursor.get() != mCursor.get())
        throw xSqliteError(0x68500, mDatabase->get_Name(), String("SqliteCursor does not belong to this SqliteStatement"));
    OnInvalidateCursor();
}

}  // namespace orx::zsql
