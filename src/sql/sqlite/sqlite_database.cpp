/*
 * Manages one SQLite database: creating, opening, closing, deleting and backing it up, and keeping
 * the statements made on it. Create and Open first close an earlier connection and then share
 * OpenWith, which sets up the handle and counts it in a map kept for the whole process; Close
 * takes the statements, the handle and the count down again. Create and ThrowOut consult that
 * count before they remove the file. The free functions at the end recognise SQLite files and
 * in-memory names and map declared types to affinities.
 */
#include "sql/sqlite/sqlite_database.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "database/cloning/database_backuper.h"
#include "kernel/process/client_context.h"
#include "kernel/errors/exceptions.h"
#include "sql/sqlite/sqlite_cursor.h"
#include "sql/sqlite/sqlite_statement.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/file_disk.h"

namespace orx::zsql {

namespace {

// Open connections per database name, for the whole process.
std::mutex gUsageLock;
// Must be reached with gUsageLock held; the lock guards the map's contents, not just this access.
std::map<String, int>& UsageMap() {
    static std::map<String, int> map;
    return map;
}

int UsageOf(String const& name) {
    std::lock_guard<std::mutex> lock(gUsageLock);
    // Looking up an unknown name inserts it with 0, so even this read changes the map and needs
    // the lock.
    return UsageMap()[name];
}

// OpenWith adds 1 and Close takes 1 away. The two must stay paired, or a name would look in use
// for good.
void AddUsage(String const& name, int delta) {
    std::lock_guard<std::mutex> lock(gUsageLock);
    UsageMap()[name] += delta;
}

String FromUtf8(char const* text) { return text ? String::fromUtf8(text) : String(); }

}  // namespace

// Only stores the settings; no connection exists until Create or Open. The name chosen below is
// also the key of the usage count and the object named in errors.
SqliteDatabase::SqliteDatabase(smart_ptr<I_Disk_Location> location, int busyRetries, int busySleepMs)
    : mLocation(std::move(location)), mBusy{busyRetries, busySleepMs},
      mEvents(new ArrayOfClasses<SqliteEvent>(10, kOwnItems)) {
    // Under a host server a database is known by its name, else by its path.
    mName = GetCurrentClientHandler() ? mLocation->get_FileName() : mLocation->get_Path();
}

// An exception must not leave a destructor, so a failure to close is dropped here. Call Close
// directly to learn of it.
SqliteDatabase::~SqliteDatabase() {
    try {
        Close();
    } catch (...) {
    }
}

void* SqliteDatabase::QueryInterface(unsigned int iid) const {
    if (iid == IID_I_SqliteDatabase) return const_cast<I_SqliteDatabase*>(static_cast<I_SqliteDatabase const*>(this));
    if (iid == IID_I_ForeignPlugin) return const_cast<I_ForeignPlugin*>(static_cast<I_ForeignPlugin const*>(this));
    return nullptr;
}

void SqliteDatabase::Throw(String const& message) const { throw xSqliteError(0x68500, mName, message); }

void SqliteDatabase::ThrowConnectionError() const {
    Throw(mConnection ? FromUtf8(sqlite3_errmsg(mConnection)) : String("SqliteDatabase is not open"));
}

// The count covers this process alone. Both callers close their own connection first, so what
// remains belongs to other objects: a second open connection gives "1 connections alive.".
void SqliteDatabase::ThrowWhileInUse() const {
    int const users = UsageOf(mName);
    if (users == 0) return;
    String message("Can not be droped. ");
    message << users << " connections alive.";
    Throw(message);
}

void SqliteDatabase::CheckOpen() const {
    if (!mConnection) Throw(String("SqliteDatabase is not open"));
}

std::int64_t SqliteDatabase::get_AffectedRecords() const {
    CheckOpen();
    return sqlite3_changes(mConnection);
}

int SqliteDatabase::get_CurrentStatus(int counter) const {
    CheckOpen();
    int current = 0, highest = 0;
    // The last argument 0 leaves the highest value as it is, so reading a counter does not reset
    // it.
    if (sqlite3_db_status(mConnection, counter, &current, &highest, 0) != SQLITE_OK) ThrowConnectionError();
    return current;
}

int SqliteDatabase::get_HighestStatus(int counter) const {
    CheckOpen();
    int current = 0, highest = 0;
    if (sqlite3_db_status(mConnection, counter, &current, &highest, 0) != SQLITE_OK) ThrowConnectionError();
    return highest;
}

int SqliteDatabase::get_ConnectionCount() const { return UsageOf(mName); }

std::int64_t SqliteDatabase::get_LastInsertedRowID() const {
    CheckOpen();
    return sqlite3_last_insert_rowid(mConnection);
}

bool SqliteDatabase::get_Exists() const {
    // An in-memory database has no file, so it is reported as not existing even while it is open.
    if (IsInMemorySqliteDatabase(mLocation->get_FileName())) return false;
    return mLocation->get_Exists();
}

bool SqliteDatabase::get_IsReadOnly() const {
    CheckOpen();
    return sqlite3_db_readonly(mConnection, "main") != 0;
}

// The flag takes effect in OpenWith, where the handle is made, so changing it on an open
// connection would do nothing.
void SqliteDatabase::put_EnableSharedCache(bool enable) {
    if (mConnection) Throw(String("SqliteDatabase must not be open to change EnableSharedCache"));
    mSharedCache = enable;
}

// The callback is a property of the connection, hence the need for an open one. SQLite calls it
// while a statement is being compiled, so events arise from preparing SQL, not from stepping
// through rows. It receives this object as a plain pointer.
void SqliteDatabase::put_EnableSqliteEvents(bool enable) {
    if (!mConnection) Throw(String("SqliteDatabase must be open to change EnableSqliteEvents"));
    mEventsOn = enable;
    sqlite3_set_authorizer(mConnection, enable ? &SqliteDatabase::OnExecuteQuery : nullptr, enable ? this : nullptr);
}

// ---- lifecycle ---------------------------------------------------------------

void SqliteDatabase::OpenWith(int flags) {
    if (mSharedCache) flags |= SQLITE_OPEN_SHAREDCACHE;
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(mLocation->get_Path().toUtf8().c_str(), &handle, flags, nullptr);
    // SQLite can hand back a handle even when opening fails. The message is copied from it before
    // the handle is closed, since the text belongs to the handle; closing a null handle does
    // nothing.
    if (rc != SQLITE_OK) {
        String message = handle ? FromUtf8(sqlite3_errmsg(handle)) : FromUtf8(sqlite3_errstr(rc));
        sqlite3_close(handle);
        Throw(message);
    }
    // OnOpen works on mConnection, so the member is set first. The count goes up last, and a
    // failed open is therefore not counted.
    mConnection = handle;
    OnOpen();
    AddUsage(mName, 1);
}

void SqliteDatabase::Create() {
    // Closing comes first so that this object's own connection is not counted as a user of the
    // file.
    Close();
    // A fresh file or none: a file another connection of the process holds
    // is not silently opened as if it were new.
    ThrowWhileInUse();
    if (!IsInMemorySqliteDatabase(mLocation->get_FileName())) {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(mLocation->get_Path().toUtf8()), ec);
    }
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use it or
    // its statements at the same time.
    OpenWith(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
}

void SqliteDatabase::Open() {
    Close();
    // Without the CREATE flag a missing file is an error instead of becoming a new empty database.
    OpenWith(SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
}

void SqliteDatabase::OnOpen() {
    // Extension loading stays off, the SQL function load_extension() (off
    // unless sqlite3_enable_load_extension turns it on) and the C call
    // alike: SQL text handed to this interface must not load shared
    // libraries into the host. The optional
    // extension modules are not part of the library this links against;
    // SQL that names them fails with SQLite's "no such function/module".
    sqlite3_db_config(mConnection, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // SQLite keeps the address of mBusy for as long as the connection lives, so it has to be a
    // member and not a local.
    sqlite3_busy_handler(mConnection, &SqliteDatabase::BusyHandler, &mBusy);
}

// The count is the number of earlier calls for the same lock. With 3 retries, counts 0, 1 and 2
// sleep and try again, and count 3 returns 0, which makes SQLite give up with a busy error.
int SqliteDatabase::BusyHandler(void* context, int count) {
    auto const* busy = static_cast<Busy const*>(context);
    if (busy->retries <= count) return 0;
    sqlite3_sleep(busy->sleepMs);
    return 1;
}

void SqliteDatabase::Close() {
    // Does nothing when already closed, so it can be called repeatedly. The statements go first,
    // because sqlite3_close refuses a connection that still has unfinalized ones, and because
    // CloseStatement itself needs the connection. It removes the front entry on each pass, so the
    // loop ends.
    if (!mConnection) return;
    while (!mStatements.empty()) CloseStatement(smart_ptr<I_SqliteStatement>(mStatements.front().get()));
    sqlite3_close(mConnection);
    mConnection = nullptr;
    AddUsage(mName, -1);
}

void SqliteDatabase::ThrowOut() {
    // As in Create, the own connection must be gone before the others are counted.
    Close();
    ThrowWhileInUse();
    if (IsInMemorySqliteDatabase(mLocation->get_FileName())) return;
    smart_ptr<I_File> file = CreateFile(smart_ptr<I_Location>(mLocation.get()));
    file->Open();
    file->Close();
    file->ThrowOut();
}

// ---- backup -------------------------------------------------------------------

void SqliteDatabase::Backup(smart_ptr<I_Location> target) {
    // Copies the open database with SQLite's backup interface, so the copy is consistent even if
    // other connections exist. Without a target it goes to a "Backup" folder beside the database,
    // which is created when needed; a given target has to exist already.
    CheckOpen();
    smart_ptr<I_Disk_Location> folder;
    if (target) {
        auto* disk = static_cast<I_Disk_Location*>(target->QueryInterface(I_Disk_Location::kIID));
        folder = smart_ptr<I_Disk_Location>(disk);
    } else {
        smart_ptr<I_Disk_Location> parent = mLocation->get_Parent();
        if (parent) {
            folder = parent->get_ChildLocation(String("Backup"));
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(folder->get_Path().toUtf8()), ec);
        }
    }
    // One test catches a missing parent, a target that is no disk location and a folder that could
    // not be created.
    if (!folder || !folder->get_Exists()) Throw(String("SqliteDatabase backup folder is not available"));
    smart_ptr<I_Disk_Location> stamped = CreateBackupLocation(folder);
    smart_ptr<I_Disk_Location> copy = stamped->get_ChildLocation(mLocation->get_FileName());
    std::string const copyPath = copy->get_Path().toUtf8();
    // A copy that did not complete is no backup: it goes with its folder,
    // so the folder never holds a file that looks like one.
    auto fail = [&](String const& message) {
        // The side files are removed along with the copy, and the folder last, since remove
        // deletes a directory only when it is empty. The lambda ends by throwing, and the code
        // after its calls relies on not being reached.
        std::error_code ec;
        for (char const* suffix : {"", "-journal", "-wal", "-shm"})
            std::filesystem::remove(std::filesystem::path(copyPath + suffix), ec);
        std::filesystem::remove(std::filesystem::path(stamped->get_Path().toUtf8()), ec);
        Throw(message);
    };

    sqlite3* target_db = nullptr;
    if (sqlite3_open(copyPath.c_str(), &target_db) != SQLITE_OK) {
        // The handle is closed before fail runs, because an open file cannot be deleted on some
        // platforms.
        sqlite3_close(target_db);
        String message("Unable to create target database ");
        message << copy->get_Path();
        fail(message);
    }
    sqlite3_backup* backup = sqlite3_backup_init(target_db, "main", mConnection, "main");
    if (!backup) {
        // A backup that cannot start leaves its error on the target connection, and the text has
        // to be copied before that connection closes.
        String message = FromUtf8(sqlite3_errmsg(target_db));
        sqlite3_close(target_db);
        fail(message);
    }
    // All pages in one step; wait only while another connection holds a lock.
    int rc;
    while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(250);
    // Finishing is needed whatever the steps returned: it frees the backup object, and the target
    // cannot be closed properly before that. It also leaves the final error on the target, from
    // which the message is read next.
    int const finished = sqlite3_backup_finish(backup);
    String message = FromUtf8(sqlite3_errmsg(target_db));
    sqlite3_close(target_db);
    // A copy that did not complete (disk full, an I/O error) is a failure.
    if (rc != SQLITE_DONE || finished != SQLITE_OK) fail(message);
}

// ---- statements ---------------------------------------------------------------

smart_ptr<I_SqliteStatement> SqliteDatabase::CreateStatement(String const& text) {
    // The list holds a reference to the new statement, so it stays alive until CloseStatement or
    // Close, even when the caller drops its own pointer. The text is not prepared here.
    CheckOpen();
    smart_ptr<SqliteStatement> statement(new SqliteStatement(this, text));
    mStatements.push_back(statement);
    return smart_ptr<I_SqliteStatement>(statement.get());
}

void SqliteDatabase::CloseStatement(smart_ptr<I_SqliteStatement> statement) {
    CheckOpen();
    // The statement is matched by identity, not by its text. A null pointer, a foreign object and
    // a statement already closed all end in the exception below.
    auto* mine = statement ? dynamic_cast<SqliteStatement*>(statement.get()) : nullptr;
    for (auto it = mStatements.begin(); mine && it != mStatements.end(); ++it) {
        if (it->get() != mine) continue;
        // This extra reference keeps the statement alive while it is invalidated and its list
        // entry is erased.
        smart_ptr<SqliteStatement> keep = *it;
        keep->Invalidate();
        mStatements.erase(it);
        return;
    }
    Throw(String("SqliteStatement does not belong to this database"));
}

smart_ptr<I_SqliteStatement> SqliteDatabase::get_Statement(std::uint32_t index) const {
    // Numbers start at 1, so index 1 is the first entry. Closing a statement moves the later ones
    // down by one, so a number is not a lasting handle.
    if (index == 0 || index > mStatements.size()) return nullptr;
    return smart_ptr<I_SqliteStatement>(mStatements[index - 1].get());
}

void SqliteDatabase::SqlExecute(String const& text) {
    smart_ptr<I_SqliteStatement> statement = CreateStatement(text);
    try {
        // The statement is closed on both paths, since otherwise a failing text would leave it in
        // the list until the database closes.
        statement->PrepareAndExecuteAllCommands();
    } catch (...) {
        CloseStatement(statement);
        throw;
    }
    CloseStatement(statement);
}

smart_ptr<ValueRow> SqliteDatabase::GetPragmaValues(smart_ptr<ArrayOfPtrs<String*>> names) {
    if (!names || names->get_Count() == 0) return nullptr;
    smart_ptr<ValueRow> values(new ValueRow(10, kOwnItems));
    for (std::uint32_t i = 1; i <= names->get_Count(); ++i) {
        String const* name = names->get_ItemAt(i);
        if (!name) {
            values->AddItem(nullptr);
            continue;
        }
        String text("PRAGMA ");
        text << *name;
        smart_ptr<I_SqliteStatement> statement = CreateStatement(text);
        smart_ptr<I_Value> value;
        try {
            statement->Prepare();
            // The client side is required: a server cursor refuses FirstRecord and
            // get_RecordCount. FirstRecord also sets the position that get_Value needs.
            smart_ptr<I_SqliteCursor> cursor = statement->SqlSelect(kClientSide);
            if (cursor && cursor->FirstRecord() && cursor->get_ColumnCount() == 1 && cursor->get_RecordCount() == 1)
                value = cursor->get_Value(0);
        } catch (xSqliteError const&) {
            value = nullptr;
        }
        // The value was taken out before the statement closes, as closing invalidates the cursor.
        values->AddItem(value);
        CloseStatement(statement);
    }
    return values;
}

// ---- authorizer events -----------------------------------------------------------

void SqliteDatabase::ResetSqliteEvents() { mEvents->SetItemsCount(0); }

void SqliteDatabase::RegisterSqliteEvent(std::uint32_t action, char const* detail1, char const* detail2) {
    // The strings are copied, because SQLite lends the pointers for the duration of the callback.
    // Events pile up until ResetSqliteEvents empties the list.
    SqliteEvent event;
    event.mAction = action;
    event.mDetail1 = FromUtf8(detail1);
    event.mDetail2 = FromUtf8(detail2);
    mEvents->AddItem(event);
}

// Records and never forbids: SQLITE_OK lets the action go on. The last two arguments, the database
// and the trigger or view involved, are not kept.
int SqliteDatabase::OnExecuteQuery(void* self, int action, char const* a, char const* b, char const*, char const*) {
    if (self) static_cast<SqliteDatabase*>(self)->RegisterSqliteEvent(static_cast<std::uint32_t>(action), a, b);
    return SQLITE_OK;
}

// ---- free functions ---------------------------------------------------------------

smart_ptr<I_SqliteDatabase> CreateSqliteDatabase(smart_ptr<I_Disk_Location> location, int busyRetries,
                                                 int busySleepMs) {
    // Tested here because the constructor uses the location at once to find the name.
    if (!location) throw xDBError(0x51501);
    return smart_ptr<I_SqliteDatabase>(new SqliteDatabase(std::move(location), busyRetries, busySleepMs));
}

// Looks for the mark anywhere in the name, so a longer name that contains it counts as in-memory
// too.
bool IsInMemorySqliteDatabase(String const& name) { return name.toUtf8().find(":memory:") != std::string::npos; }

// Answers false for a null location and for whatever goes wrong while opening or reading, so a
// caller gets no exception. The file is opened read-only and not changed.
bool IsSqliteDatabase(smart_ptr<I_Location> location, bool checkSideFiles) {
    try {
        if (!location) return false;
        smart_ptr<I_File> file = CreateFile(location);
        file->put_IsReadOnly(true);
        file->Open();
        bool result;
        if (file->get_Length() > 0) {
            char head[6] = {};
            result = file->Read(head, 0, 6) == 6 && std::string(head, 6) == "SQLite";
        } else {
            // SQLite accepts an empty file as a database without tables, so length 0 counts as
            // one. Side files can be empty as well: with the check on, an empty "a.db-wal" gives
            // false, with it off true.
            result = true;
            if (checkSideFiles) {
                std::string const path = file->get_Path().toUtf8();
                for (char const* suffix : {"-journal", "-wal", "-shm"}) {
                    std::string const s(suffix);
                    // The length test comes first because the subtraction is unsigned and would
                    // wrap for a path shorter than the suffix.
                    if (path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0)
                        result = false;
                }
            }
        }
        file->Close();
        return result;
    } catch (...) {
        return false;
    }
}

String GetSqliteAffinityTypeByName(std::string const& declaredType) {
    std::string t;
    // Raises ASCII letters by hand, so the result does not depend on the locale.
    for (char c : declaredType) t += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    auto has = [&](char const* s) { return t.find(s) != std::string::npos; };
    // The order of the tests decides, as in SQLite's own rules. "VARCHAR(20)" gives TEXT and
    // "DECIMAL(10,2)" falls through to NUMERIC, while "FLOATING POINT" gives INTEGER because
    // "POINT" contains "INT" and that test comes before the one for "FLOA".
    if (has("INT")) return String("INTEGER");
    if (has("CHAR") || has("CLOB") || has("TEXT")) return String("TEXT");
    if (has("BLOB") || t.empty()) return String("BLOB");
    if (has("REAL") || has("FLOA") || has("DOUB")) return String("REAL");
    return String("NUMERIC");
}

}  // namespace orx::zsql
