// The SQL database: its SQL entry points, statements, cursors and close.
#include "sql/sql_database.h"

#include <algorithm>

#include "kernel/errors/exceptions.h"
#include "fields/i_field_ex.h"
#include "sql/cursor.h"
#include "sql/events/event_table.h"
#include "sql/i_cursor.h"
#include "sql/local_connection.h"
#include "sql/out_of_memory.h"
#include "sql/query_result.h"
#include "sql/sql_parser.h"
#include "sql/sql_parser_pool.h"
#include "sql/sql_statement.h"
#include "sql/udf_hooks.h"
#include "zshared/system/exact_cast.h"

namespace orx::zsql {

std::atomic<bool> gEnableQueryPool{true};

namespace {

I_SqlConnectionEx* ConnectionEx(smart_ptr<I_SqlConnection> const& c) {
    return static_cast<I_SqlConnectionEx*>(c->QueryInterface(I_SqlConnectionEx::kIID));
}

}  // namespace

SqlDatabase::SqlDatabase(EStorageType storage, bool ownCaches)
    : Database_imp(storage, ownCaches), mCursorIDs((kCursorIDs + 63) / 64, 0), mPlansPoolEnabled(gEnableQueryPool.load()) {
    // The expression engine runs SQL functions through the SQL layer.
    InstallUDFHooks();
}

SqlDatabase::~SqlDatabase() {
    // References taken and dropped while the database goes must not delete it again.
    mRefCount.Increment();
    try {
        ConnectionEx(GetLocalConnection())->OnDatabaseDestroy(this);
        if (get_IsOpen())
            Close();
        else
            mPlanPool.InvalidateAllPlans();
    } catch (...) {
        // A close that fails while the object goes leaves nothing to report to.
    }
}

void* SqlDatabase::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<SqlDatabase*>(this);
    switch (iid) {
        case I_SqlDatabase::kIID:
        case I_SqlDatabaseEx::kIID: return static_cast<I_SqlDatabaseEx*>(self);
        case IID_I_ForeignPlugin: return static_cast<I_ForeignPlugin*>(self);
        default: return Database_imp::QueryInterface(iid);
    }
}

smart_ptr<I_Database> SqlDatabase::get_BaseDatabase() const {
    return smart_ptr<I_Database>(static_cast<I_Database*>(const_cast<SqlDatabase*>(this)));
}

smart_ptr<I_DatabaseEx> SqlDatabase::get_BaseDatabaseEx() const {
    return smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(const_cast<SqlDatabase*>(this)));
}

namespace {

// A new reference to a listed object, or null when its last reference is
// being let go on another thread: its count reached 0 and its destructor
// waits for the list's lock to take it out. Called under that lock. An
// object of an unknown class (null) is taken as it is.
template <class I, class Object>
smart_ptr<I> TakeIfAlive(I* face, Object const* object) {
    if (object && !object->AddRefIfAlive()) return nullptr;
    smart_ptr<I> taken(face);
    if (object) object->Release();
    return taken;
}

}  // namespace

// ---- statements ----------------------------------------------------------------

smart_ptr<I_SqlStatement> SqlDatabase::CreateStatement(String const& text) {
    return RunCodingOutOfMemory("CreateStatement", [&] {
        auto* made = new SqlStatement(this, text);
        smart_ptr<I_SqlStatement> statement(made);
        std::lock_guard<std::mutex> lock(mObjectsMutex);
        mStatements.Add(made, made);
        mHasStatements = true;
        return statement;
    });
}

void SqlDatabase::RemoveStatement(I_SqlStatement& statement) {
    // Held while the statement is told: a run of it holds it too.
    StDatabaseSerial serial(get_Mutex());
    smart_ptr<I_SqlStatement> alive;
    SqlStatement* ours = nullptr;
    {
        std::lock_guard<std::mutex> lock(mObjectsMutex);
        if (!mStatements.Remove(&statement))
            throw xFeatureError(0x0A000, "SqlStatement does not belong to this database.");
        ours = ExactCast<SqlStatement>(&statement);
        if (ours) alive = TakeIfAlive<I_SqlStatement>(&statement, ours);
    }
    // Out of the list, no close or release of the database reaches it: it
    // forgets the database now, and its runs are refused as after a close.
    // One whose last reference is going is removing itself.
    if (alive && ours) ours->Invalidate();
}

smart_ptr<I_SqlStatement> SqlDatabase::get_Statement(std::uint32_t index) const {
    std::lock_guard<std::mutex> lock(mObjectsMutex);
    if (index == 0 || index > mStatements.size()) return nullptr;
    SqlStatement* s = mStatements.at(index - 1);
    return TakeIfAlive<I_SqlStatement>(s, s);
}

std::uint32_t SqlDatabase::get_StatementCount() const {
    std::lock_guard<std::mutex> lock(mObjectsMutex);
    return static_cast<std::uint32_t>(mStatements.size());
}

// ---- SQL -------------------------------------------------------------------------

smart_ptr<I_Cursor> SqlDatabase::SqlSelect(String const& text, ECursorLocation location, ELockType lock,
                                           ECursorDirection direction, smart_ptr<BindValues> bindings) {
    CheckCursorMode(location, lock);
    return RunCodingOutOfMemory("SqlSelect", [&] {
        SqlParserPool::Lease parser = SqlParserPool::GetSqlParserPool().Acquire();
        return parser->SqlSelect(this, text, location, lock, direction, std::move(bindings));
    });
}

std::uint32_t SqlDatabase::SqlExecute(String const& text, smart_ptr<BindValues> bindings) {
    return RunCodingOutOfMemory("SqlExecute", [&] {
        SqlParserPool::Lease parser = SqlParserPool::GetSqlParserPool().Acquire();
        return parser->SqlExecute(this, text, std::move(bindings));
    });
}

std::uint32_t SqlDatabase::SqlExecute(String const& text, smart_ptr<BindColumns> columns) {
    if (!columns || columns->get_Count() == 0) return 0;
    // Every placeholder needs a value for every run: a column shorter or
    // longer than the first is the caller's error, refused before any run.
    std::uint32_t const rows = columns->get_ItemAt(1) ? columns->get_ItemAt(1)->get_Count() : 0;
    for (std::uint32_t p = 2; p <= columns->get_Count(); ++p) {
        std::uint32_t n = columns->get_ItemAt(p) ? columns->get_ItemAt(p)->get_Count() : 0;
        if (n < rows) throw xCardinalitySQLError(0x21501);
        if (n > rows) throw xCardinalitySQLError(0x21502);
    }
    return RunCodingOutOfMemory("SqlExecute", [&] {
        std::uint32_t total = 0;
        for (std::uint32_t r = 1; r <= rows; ++r) {
            smart_ptr<BindValues> row(new BindValues(10, kOwnItems));
            for (std::uint32_t p = 1; p <= columns->get_Count(); ++p)
                row->AddItem(columns->get_ItemAt(p)->get_ItemAt(r));
            total += SqlExecute(text, row);
        }
        return total;
    });
}

smart_ptr<QueryResult> SqlDatabase::SqlQuery(String const& text, ECursorLocation location, ELockType lock,
                                             ECursorDirection direction, smart_ptr<BindValues> bindings) {
    CheckCursorMode(location, lock);
    return RunCodingOutOfMemory("SqlQuery", [&] {
        SqlParserPool::Lease parser = SqlParserPool::GetSqlParserPool().Acquire();
        return parser->SqlQuery(this, text, location, lock, direction, std::move(bindings));
    });
}

smart_ptr<QueryResult> SqlDatabase::SqlQueryEx(String const& text, std::uint16_t flags, ECursorLocation location,
                                               ELockType lock, ECursorDirection direction,
                                               smart_ptr<BindValues> bindings) {
    CheckCursorMode(location, lock);
    return RunCodingOutOfMemory("SqlQueryEx", [&] {
        SqlParserPool::Lease parser = SqlParserPool::GetSqlParserPool().Acquire();
        return parser->SqlQueryEx(this, text, flags, location, lock, direction, std::move(bindings));
    });
}

// ---- cursors -----------------------------------------------------------------------

void SqlDatabase::AddCursor(I_Cursor& cursor) {
    std::lock_guard<std::mutex> lock(mObjectsMutex);
    // Told once, while the cursor is made: no other thread can hold it yet.
    mCursors.Add(&cursor, {&cursor, ExactCast<Cursor const>(&cursor)});
}

void SqlDatabase::RemoveCursor(I_Cursor& cursor) {
    smart_ptr<I_Cursor> alive;
    Cursor* ours = nullptr;
    {
        std::lock_guard<std::mutex> lock(mObjectsMutex);
        if (!mCursors.Remove(&cursor)) return;
        // Only a cursor of ours is told (a reference to one of another
        // class, going now, would delete it twice).
        ours = ExactCast<Cursor>(&cursor);
        if (ours) alive = TakeIfAlive<I_Cursor>(&cursor, ours);
    }
    // Out of the list, no close or release of the database reaches it: a
    // host's cursor lets go of the database now (one removing itself as it
    // goes no longer names the database).
    if (alive && ours) ours->LetGoAsRemovedFrom(*this);
}

std::uint32_t SqlDatabase::get_CursorCount() const {
    std::lock_guard<std::mutex> lock(mObjectsMutex);
    return static_cast<std::uint32_t>(mCursors.size());
}

smart_ptr<I_Cursor> SqlDatabase::get_Cursor(std::uint32_t index) const {
    std::lock_guard<std::mutex> lock(mObjectsMutex);
    if (index == 0 || index > mCursors.size()) return nullptr;
    auto const& [face, object] = mCursors.at(index - 1);
    return TakeIfAlive<I_Cursor>(face, object);
}

// The lowest free id: ids above 32767 cannot own record locks, so they are
// handed out only when that many cursors are open at once.
std::uint16_t SqlDatabase::GetNextCursorID() {
    std::lock_guard<std::mutex> lock(mObjectsMutex);
    // Words below the hint are full: a script that holds thousands of
    // cursors does not walk them again for each new one.
    for (std::size_t w = mFirstFreeIDWord; w < mCursorIDs.size(); ++w) {
        std::uint64_t free = ~mCursorIDs[w];
        if (free == 0) continue;
        unsigned bit = static_cast<unsigned>(__builtin_ctzll(free));
        std::size_t id = w * 64 + bit + 1;
        if (id > kCursorIDs) break;
        mCursorIDs[w] |= std::uint64_t{1} << bit;
        mFirstFreeIDWord = w;
        return static_cast<std::uint16_t>(id);
    }
    throw xCursorError(0x56503, "65535", "GetNextCursorID");
}

void SqlDatabase::FreeCursorID(std::uint16_t id) {
    if (id == 0) return;
    std::lock_guard<std::mutex> lock(mObjectsMutex);
    mCursorIDs[(id - 1) / 64] &= ~(std::uint64_t{1} << ((id - 1) % 64));
    mFirstFreeIDWord = std::min<std::size_t>(mFirstFreeIDWord, (id - 1) / 64);
}

// ---- close -------------------------------------------------------------------------

void SqlDatabase::Open() {
    Database_imp::Open();
    if (EventTable::Find(*this)) mEventRunner.Wake();
}

void SqlDatabase::Close() {
    // Before the serialisation is taken: the runner may be waiting for it.
    mEventRunner.Stop();
    // Held across: a cursor or statement whose last reference goes on
    // another thread waits for it before it is deleted.
    StDatabaseSerial serial(get_Mutex());
    mPlanPool.InvalidateAllPlans();
    GoneMark closed;
    closed.Set(xOSFileError(0x59505, get_DatabaseName()));
    LetCursorsGo(closed);
    while (true) {
        smart_ptr<I_SqlStatement> taken;
        SqlStatement* statement = nullptr;
        {
            std::lock_guard<std::mutex> lock(mObjectsMutex);
            if (mStatements.empty()) break;
            statement = mStatements.back();
            taken = TakeIfAlive<I_SqlStatement>(statement, statement);
            mStatements.pop_back();
        }
        // One whose last reference goes on another thread waits in its
        // destructor for the serialisation held here: it forgets the
        // database too, which may be freed before that destructor goes on.
        statement->Invalidate();
    }
    ConnectionEx(GetLocalConnection())->OnDatabaseDestroy(this);
    Database_imp::Close();
}

void SqlDatabase::BeforeReload() {
    mPlanPool.InvalidateAllPlans();
    LetGoOfCursorsWhere_([](Cursor const&) { return true; },
                         String("its rows went with the ROLLBACK, which read the database anew"));
    ForgetPlans();
}

void SqlDatabase::AfterSchemaUndo() {
    // The cursors stay: those of a table the rollback let go kept the
    // rollback from going in place.
    mPlanPool.InvalidateAllPlans();
    ForgetPlans();
}

std::vector<Cursor*> SqlDatabase::CursorsWhere_(std::function<bool(Cursor const&)> const& which,
                                                std::vector<smart_ptr<I_Cursor>>& alive) const {
    std::vector<Cursor*> cursors;
    std::lock_guard<std::mutex> lock(mObjectsMutex);
    mCursors.ForEach([&](std::pair<I_Cursor*, Cursor const*> const& entry) {
        alive.push_back(TakeIfAlive<I_Cursor>(entry.first, entry.second));
        auto* ours = dynamic_cast<Cursor*>(alive.back().get());
        if (ours && which(*ours)) cursors.push_back(ours);
    });
    return cursors;
}

void SqlDatabase::LetGoOfCursorsWhere_(std::function<bool(Cursor const&)> const& which, String const& because) {
    GoneMark why;
    why.Set(xCursorError(0x56504, because));
    std::vector<smart_ptr<I_Cursor>> alive;
    // They stay the database's: a new Prepare takes one up again.
    for (Cursor* cursor : CursorsWhere_(which, alive)) cursor->LetGo(why);
}

void SqlDatabase::LetGoOfCursorsOver(I_TableEx const& table, String const& because) {
    LetGoOfCursorsWhere_([&](Cursor const& c) { return c.ReadsTable(table); }, because);
}

bool SqlDatabase::get_FieldRead(I_FieldEx const& field) const {
    std::vector<smart_ptr<I_Cursor>> alive;
    return !CursorsWhere_([&](Cursor const& c) { return c.ReadsField(field); }, alive).empty();
}

void SqlDatabase::LetGoOfCursorsReading(I_FieldEx const& field, String const& because) {
    LetGoOfCursorsWhere_([&](Cursor const& c) { return c.ReadsField(field); }, because);
}

void SqlDatabase::ForgetPlans() {
    std::vector<smart_ptr<I_SqlStatement>> taken;
    std::vector<SqlStatement*> statements;
    {
        std::lock_guard<std::mutex> lock(mObjectsMutex);
        mStatements.ForEach([&](SqlStatement* statement) {
            if (smart_ptr<I_SqlStatement> alive = TakeIfAlive<I_SqlStatement>(statement, statement)) {
                taken.push_back(alive);
                statements.push_back(statement);
            }
        });
    }
    for (SqlStatement* statement : statements) statement->ForgetPlan();
}

void SqlDatabase::LetCursorsGo(GoneMark const& why) {
    // Each object is told outside the lock: it may reach back to the database.
    while (true) {
        smart_ptr<I_Cursor> cursor;
        Cursor* dying = nullptr;
        {
            std::lock_guard<std::mutex> lock(mObjectsMutex);
            if (mCursors.empty()) break;
            auto const& [face, object] = mCursors.back();
            cursor = TakeIfAlive<I_Cursor>(face, object);
            if (!cursor) dying = const_cast<Cursor*>(object);
            mCursors.pop_back();
        }
        // One being deleted on another thread waits in its destructor for
        // the serialisation held here: it only forgets the database, which
        // may be freed before that destructor goes on.
        if (auto* ours = dynamic_cast<Cursor*>(cursor.get()))
            ours->LetGoWithDatabase(why);
        else if (cursor)
            cursor->OnDatabaseDestroy();
        else if (dying)
            dying->ForgetDatabase();
    }
}

// ---- factories -----------------------------------------------------------------------

smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType storage, bool ownCaches) {
    smart_ptr<SqlDatabase> db(new SqlDatabase(storage, ownCaches));
    db->FinishConstruction();
    return smart_ptr<I_SqlDatabase>(static_cast<I_SqlDatabaseEx*>(db.get()));
}

smart_ptr<I_DatabaseEx> CreateSqlDatabaseEx(EStorageType storage, bool ownCaches) {
    smart_ptr<SqlDatabase> db(new SqlDatabase(storage, ownCaches));
    db->FinishConstruction();
    return smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(db.get()));
}

}  // namespace orx::zsql
