/*
 * Turns the results of a prepared SQLite statement into rows of engine values. The shared base
 * copies the column descriptions at construction and converts the cells of the row the statement
 * stands on. The server cursor steps the statement on demand and keeps no rows, while the client
 * cursor steps it to the end in its constructor and then moves over stored rows. Both reach the
 * statement through a pointer that invalidation clears, so moving and reading check that pointer
 * first.
 */
#include "sql/sqlite/sqlite_cursor.h"

#include <sqlite3.h>

#include "kernel/errors/exceptions.h"
#include "sql/sqlite/sqlite_database.h"
#include "sql/sqlite/sqlite_statement.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx::zsql {

namespace {

String FromUtf8(char const* text) { return text ? String::fromUtf8(text) : String(); }

// Column getters return references, so an index out of range needs an object that outlives the
// call.
String const& EmptyString() {
    static String const empty;
    return empty;
}

}  // namespace

// The four lists grow in step, one entry per result column, and a null handle leaves them empty.
// For an expression such as count(*) SQLite gives no table and no declared type; both become empty
// strings and the affinity becomes BLOB.
SqliteCursor_imp::SqliteCursor_imp(SqliteStatement* statement) : mStatement(statement) {
    sqlite3_stmt* handle = statement->get_Handle();
    int const n = handle ? sqlite3_column_count(handle) : 0;
    for (int i = 0; i < n; ++i) {
        mNames.push_back(FromUtf8(sqlite3_column_name(handle, i)));
        mTables.push_back(FromUtf8(sqlite3_column_table_name(handle, i)));
        char const* declared = sqlite3_column_decltype(handle, i);
        mDeclTypes.push_back(FromUtf8(declared));
        mTypes.push_back(GetSqliteAffinityTypeByName(declared ? declared : ""));
    }
}

void* SqliteCursor_imp::QueryInterface(unsigned int iid) const {
    if (iid == IID_I_SqliteCursor) return const_cast<I_SqliteCursor*>(static_cast<I_SqliteCursor const*>(this));
    if (iid == IID_I_ForeignPlugin) return const_cast<I_ForeignPlugin*>(static_cast<I_ForeignPlugin const*>(this));
    return nullptr;
}

String const& SqliteCursor_imp::At(std::vector<String> const& list, std::uint32_t i) {
    return i < list.size() ? list[i] : EmptyString();
}

// With the pointer gone the query text cannot be reached, so the error names "unknown" in its
// place.
void SqliteCursor_imp::CheckIsValid() const {
    if (!mStatement) throw xSqliteError(0x68500, String("unknown"), String("SqliteCursor is invalid"));
}

// Reads the query through mStatement, so a caller must have passed CheckIsValid first.
void SqliteCursor_imp::Refuse(char const* message) const {
    throw xSqliteError(0x68500, mStatement->get_Query(), String(message));
}

// Asked of SQLite at the time of the call instead of being copied at construction, so unlike the
// other column getters it needs a live statement.
String SqliteCursor_imp::get_ColumnOriginName(std::uint32_t column) const {
    CheckIsValid();
    return FromUtf8(sqlite3_column_origin_name(mStatement->get_Handle(), static_cast<int>(column)));
}

smart_ptr<I_SqliteStatement> SqliteCursor_imp::get_SqliteStatement() const {
    return smart_ptr<I_SqliteStatement>(mStatement);
}

// Valid only while the statement stands on a row. The storage class is read before the cell
// itself, because SQLite's column functions may convert a cell in place and its type is undefined
// afterwards.
smart_ptr<I_Value> SqliteCursor_imp::LoadValue(std::uint32_t column) const {
    sqlite3_stmt* handle = mStatement->get_Handle();
    int const c = static_cast<int>(column);
    smart_ptr<I_Value> value;
    switch (sqlite3_column_type(handle, c)) {
        case SQLITE_INTEGER:
            value = CreateValueOfType(kTypeLLong, false);
            value->put_LLong(sqlite3_column_int64(handle, c));
            break;
        case SQLITE_FLOAT:
            value = CreateValueOfType(kTypeDouble, false);
            value->put_Double(sqlite3_column_double(handle, c));
            break;
        case SQLITE_BLOB: {
            // SQLite returns a null pointer for a BLOB of length zero, so the length, not the
            // pointer alone, has to tell what the cell holds.
            void const* bytes = sqlite3_column_blob(handle, c);
            int const n = sqlite3_column_bytes(handle, c);
            value = internal::CreateValue_Raw(kTypeFixedBinary, internal::kValueNullable,
                                              static_cast<std::uint32_t>(n > 0 ? n : 1));
            auto* binary = static_cast<I_ValueBinary*>(value->QueryInterface(IID_I_ValueBinary));
            // An empty BLOB stays an empty value, apart from NULL.
            value->put_IsNull(false);
            // For n = 0 the value was made with size 1, and the else branch sets its length back
            // to 0.
            if (binary && bytes && n > 0)
                binary->put_Data(static_cast<std::uint8_t const*>(bytes), static_cast<std::uint32_t>(n));
            else
                value->put_ByteLength(0);
            break;
        }
        case SQLITE_NULL:
            // A NULL cell has no type of its own, so a Boolean value set to null stands for it.
            value = CreateValueOfType(kTypeBoolean, true);
            value->put_IsNull(true);
            break;
        default: {
            // The text is fetched before its size, so that the size is that of the UTF-16 form. It
            // counts bytes: "abc" gives 6, hence 3 units. An empty string has a non-null pointer
            // and so stays apart from NULL.
            auto const* text = static_cast<char16_t const*>(sqlite3_column_text16(handle, c));
            int const units = sqlite3_column_bytes16(handle, c) / 2;
            value = internal::CreateValue_String(internal::kValueNullable, static_cast<std::uint32_t>(units > 0 ? units : 1),
                                                 nullptr, false);
            if (text) {
                value->put_IsNull(false);
                value->put_String(text, text + units);
            } else {
                value->put_IsNull(true);
            }
            break;
        }
    }
    return value;
}

// ---- server side -------------------------------------------------------------------

std::uint32_t SqliteCursor_server::get_RecordCount() const {
    CheckIsValid();
    // Refuse does not return, which is why this method and its neighbours have no return
    // statement.
    Refuse("get_RecordCount() is not supported for server-side cursors");
}

std::uint32_t SqliteCursor_server::get_CurrentRecord() const {
    CheckIsValid();
    Refuse("get_CurrentRecord() is not supported for server-side cursors");
}

bool SqliteCursor_server::put_CurrentRecord(std::uint32_t) {
    CheckIsValid();
    Refuse("put_CurrentRecord() is not supported for server-side cursors");
}

bool SqliteCursor_server::FirstRecord() {
    CheckIsValid();
    Refuse("FirstRecord() is not supported for server-side cursors");
}

bool SqliteCursor_server::LastRecord() {
    CheckIsValid();
    Refuse("LastRecord() is not supported for server-side cursors");
}

bool SqliteCursor_server::PrevRecord() {
    CheckIsValid();
    Refuse("PrevRecord() is not supported for server-side cursors");
}

// Moves the statement itself, so the cells of the previous row must be read before this call.
bool SqliteCursor_server::NextRecord() {
    CheckIsValid();
    int const rc = sqlite3_step(mStatement->get_Handle());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // A failed step (a damaged page, an interrupt) is no end of the rows.
    sqlite3_reset(mStatement->get_Handle());
    mStatement->ThrowSqliteError();
}

smart_ptr<I_Value> SqliteCursor_server::get_Value(std::uint32_t column) {
    CheckIsValid();
    if (column >= get_ColumnCount()) mStatement->ThrowSqliteError();
    return LoadValue(column);
}

// ---- client side -------------------------------------------------------------------

SqliteCursor_client::SqliteCursor_client(SqliteStatement* statement)
    : SqliteCursor_imp(statement), mRows(new ValueRows(10, kOwnItems)) {
    // Reads the whole result now. Later moves do not touch the statement, though the cursor still
    // refuses to work once it is invalidated.
    sqlite3_stmt* handle = statement->get_Handle();
    std::uint32_t const n = get_ColumnCount();
    int rc;
    while ((rc = sqlite3_step(handle)) == SQLITE_ROW) {
        smart_ptr<ValueRow> row(new ValueRow(n ? n : 1, kOwnItems));
        for (std::uint32_t i = 0; i < n; ++i) row->AddItem(LoadValue(i));
        mRows->AddItem(row);
    }
    if (rc != SQLITE_DONE) {
        // The rows read so far are not the whole result.
        sqlite3_reset(handle);
        statement->ThrowSqliteError();
    }
}

std::uint32_t SqliteCursor_client::get_RecordCount() const {
    CheckIsValid();
    return mRows->get_Count();
}

std::uint32_t SqliteCursor_client::get_CurrentRecord() const {
    CheckIsValid();
    // Records count from 1; 0 means that no move has been made yet or that there are no rows.
    return mCurrent;
}

bool SqliteCursor_client::put_CurrentRecord(std::uint32_t record) {
    CheckIsValid();
    // A refused number leaves the position as it was: with 3 rows, 3 is accepted while 0 and 4 are
    // not.
    if (record == 0 || record > mRows->get_Count()) return false;
    mCurrent = record;
    return true;
}

bool SqliteCursor_client::FirstRecord() {
    CheckIsValid();
    if (mRows->get_Count() == 0) return false;
    mCurrent = 1;
    return true;
}

bool SqliteCursor_client::LastRecord() {
    CheckIsValid();
    // An empty result sets the position to 0, which get_Value then refuses.
    mCurrent = mRows->get_Count();
    return mCurrent > 0;
}

bool SqliteCursor_client::NextRecord() {
    CheckIsValid();
    // The start position 0 makes the first call land on record 1. With 2 rows the position goes 0,
    // 1, 2; the third call returns false and stays on 2, so the last row remains readable.
    if (mCurrent >= mRows->get_Count()) return false;
    ++mCurrent;
    return true;
}

bool SqliteCursor_client::PrevRecord() {
    CheckIsValid();
    // Stops at record 1 and does not step back to the start position 0.
    if (mCurrent < 2) return false;
    --mCurrent;
    return true;
}

smart_ptr<I_Value> SqliteCursor_client::get_Value(std::uint32_t column) {
    CheckIsValid();
    if (column >= get_ColumnCount()) Refuse("inColumnIndex is out of bound");
    if (mCurrent == 0) Refuse("No current record.");
    // Columns count from 0 but the items of a row from 1, so column 0 is item 1.
    return mRows->get_ItemAt(mCurrent)->get_ItemAt(column + 1);
}

// Hands out the cursor's own row container, not a copy, and null for a null or server-side cursor.
// It makes no validity check, so the rows can be fetched after the statement has invalidated the
// cursor.
smart_ptr<ValueRows> GetSqliteClientCursorStorage(smart_ptr<I_SqliteCursor> cursor) {
    auto* client = cursor ? dynamic_cast<SqliteCursor_client*>(cursor.get()) : nullptr;
    return client ? client->get_Rows() : nullptr;
}

}  // namespace orx::zsql
