#include "sql/admin/node_database_statements.h"

#include "sql/properties/database_properties.h"
#include "sql/properties/node_property_statements.h"

#include <filesystem>

#include "database/create_database.h"
#include "database/cloning/database_backuper.h"
#include "database/lifecycle/database_file_info.h"
#include "database/database_imp.h"
#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/client_context.h"
#include "sql/admin/explain_step.h"
#include "sql/admin/node_server_admin.h"
#include "sql/i_sql_connection.h"
#include "sql/i_sql_database.h"
#include "sql/local_connection.h"
#include "sql/sql_database.h"
#include "sql/sql_environment.h"
#include "zshared/streams/app_location.h"
#include "zshared/streams/disk_location.h"
#include "zshared/system/database_manager.h"

namespace orx::zsql {

namespace {

// A name or path of the statement as a disk path: a relative one inside the
// application's folder. A ".." part is refused: a name must not reach out of
// the folder it is taken in.
std::string LocalPath(String const& name) {
    std::string text = name.toUtf8();
    if (text.empty() || text.find('\0') != std::string::npos)
        throw xZSQL_Semantic(0x55502, String("database path: ") << name);
    for (auto const& part : std::filesystem::path(text))
        if (part == "..") throw xZSQL_Semantic(0x55502, String("database path with \"..\": ") << name);
    return std::filesystem::path(text).is_absolute() ? text : JoinPath(GetAppLocationPath(), text);
}

// While an SQL dump loads, its CREATE DATABASE and USE name the database the
// dump was written from: they stand for the database it loads into, whatever
// that one is called (looking the name up would make or reach another one).
smart_ptr<I_Database> LoadingDatabase(SqlEnvironment const& env) {
    if (!env.mDumpLoad) return nullptr;
    return smart_ptr<I_Database>(dynamic_cast<I_Database*>(env.get_Database()));
}

// The database object of a name: the one registered under it, or a new SQL
// database on disk at its local path (nothing made on disk).
smart_ptr<I_Database> DatabaseOfName(String const& name) {
    if (smart_ptr<I_Database> found = get_Database(name)) return found;
    smart_ptr<I_SqlDatabase> made = CreateSqlDatabase(kStorage_Disk, false);
    smart_ptr<I_Database> db = made->get_BaseDatabase();
    db->put_Location(CreateDiskLocation(String::fromUtf8(LocalPath(name))));
    return db;
}

// The environment's database as a kernel database, open (0x59505 otherwise).
Database_imp& OpenDatabaseOf(SqlEnvironment& env) {
    auto* db = dynamic_cast<Database_imp*>(env.get_Database());
    if (!db || !db->get_IsOpen()) throw xOSFileError(0x59505, db ? db->get_Name() : String());
    return *db;
}

void PrintName(I_OStream& stream, String const& name) { print(stream, name); }

// Whether a database of the process is open with its files at the path.
bool OpenUnderPath(std::string const& path) {
    std::filesystem::path const wanted = std::filesystem::path(path).lexically_normal();
    for (std::uint32_t i = 1, n = DatabaseManager::get_DatabaseManager().get_DatabaseCount(); i <= n; ++i) {
        smart_ptr<I_Database> db = get_Database(i);
        smart_ptr<I_Location> where = db ? db->get_Location() : nullptr;
        auto* disk = where ? static_cast<I_Disk_Location*>(where->QueryInterface(I_Disk_Location::kIID)) : nullptr;
        if (disk && std::filesystem::path(disk->get_Path().toUtf8()).lexically_normal() == wanted) return true;
    }
    return false;
}

}  // namespace

// ---- the WITH SET PROPERTY clause of CREATE and CLONE

namespace {

smart_ptr<Node_SetProperty> CopyOf(smart_ptr<Node_SetProperty> const& properties) {
    if (!properties) return nullptr;
    smart_ptr<I_Node> copy = properties->Clone();
    return smart_ptr<Node_SetProperty>(dynamic_cast<Node_SetProperty*>(copy.get()));
}

// Properties of anything else would be looked for in a database that does
// not exist yet, and fail only after it was made.
void RefuseOtherScopes(smart_ptr<Node_SetProperty> const& properties) {
    if (properties && !dynamic_cast<DatabasePropertyScope*>(&properties->get_Scope()))
        throw xZSQL_Semantic(0x55502, String("SET NOT DATABASE PROPERTY"));
}

}  // namespace

// ---- CREATE DATABASE

Node_DatabaseCreateDef::Node_DatabaseCreateDef(String name, bool ifNotExists)
    : mName(std::move(name)), mIfNotExists(ifNotExists) {}
Node_DatabaseCreateDef::Node_DatabaseCreateDef(Node_DatabaseCreateDef const& other)
    : SqlNode(other), mName(other.mName), mIfNotExists(other.mIfNotExists), mProperties(CopyOf(other.mProperties)) {}
Node_DatabaseCreateDef::~Node_DatabaseCreateDef() = default;

void Node_DatabaseCreateDef::Dump(I_OStream& stream) {
    print(stream, "Create Database");
    stream.IndentRight();
    PrintName(stream, mName);
    printIf(stream, mIfNotExists ? 1 : 0, String("IfNotExists"));
    if (mProperties) mProperties->Dump(stream);
    stream.IndentLeft();
}

smart_ptr<I_Node> Node_DatabaseCreateDef::Clone() { return smart_ptr<I_Node>(new Node_DatabaseCreateDef(*this)); }

void Node_DatabaseCreateDef::PreprocessSql(SqlEnvironment& env) {
    mDatabase = nullptr;
    mOnServer = false;
    RefuseOtherScopes(mProperties);
    mDatabase = LoadingDatabase(env);
    if (mDatabase) return;
    if (I_ClientHandler* server = GetCurrentClientHandler()) {
        // Under a host server the server's own object for the name.
        CheckServerName(mName, "CREATE DATABASE");
        smart_ptr<I_SqlDatabase> made = server->get_ServerSqlDatabase(mName);
        mDatabase = made ? made->get_BaseDatabase() : nullptr;
        if (!mDatabase) throw xDBError(0x51504, mName);
        mOnServer = true;
        return;
    }
    mDatabase = DatabaseOfName(mName);
}

void Node_DatabaseCreateDef::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    I_ClientHandler* server = mOnServer ? GetCurrentClientHandler() : nullptr;
    String const& name = mName;
    bool const existed = server ? server->get_DatabaseExists(name) : mDatabase->get_Exists();
    if (existed) {
        if (!mIfNotExists) throw xDBError(0x51506, mName);
        if (server) {
            if (!server->get_IsDatabaseOpen(name)) server->OpenDatabaseOnServer(mDatabase.get(), name);
        } else if (!mDatabase->get_IsOpen()) {
            mDatabase->Open();
        }
    } else if (server) {
        server->CreateDatabaseOnServer(mDatabase.get(), name);
    } else {
        mDatabase->Create();
    }
    if (!mProperties) return;
    auto* made = static_cast<I_DatabaseEx*>(mDatabase->QueryInterface(I_DatabaseEx::kIID));
    if (!made) return;
    try {
        mProperties->RunOn(*made, env, explain);
    } catch (...) {
        // A refused property leaves no database behind: the one this
        // statement made goes again (one that existed stays as it was).
        if (!existed) {
            try {
                if (server) {
                    server->DropDatabaseOnServer(mDatabase.get(), name);
                } else {
                    if (mDatabase->get_IsOpen()) mDatabase->Close();
                    mDatabase->ThrowOut();
                }
            } catch (...) {
            }
        }
        throw;
    }
}

// ---- DROP DATABASE

Node_DatabaseDropDef::Node_DatabaseDropDef(String name, bool ifExists) : mName(std::move(name)), mIfExists(ifExists) {}
Node_DatabaseDropDef::Node_DatabaseDropDef(Node_DatabaseDropDef const& other)
    : SqlNode(other), mName(other.mName), mIfExists(other.mIfExists) {}
Node_DatabaseDropDef::~Node_DatabaseDropDef() = default;

void Node_DatabaseDropDef::Dump(I_OStream& stream) {
    print(stream, "Drop Database");
    stream.IndentRight();
    PrintName(stream, mName);
    printIf(stream, mIfExists ? 1 : 0, String("IfExists"));
    stream.IndentLeft();
}

smart_ptr<I_Node> Node_DatabaseDropDef::Clone() { return smart_ptr<I_Node>(new Node_DatabaseDropDef(*this)); }

namespace {

// The statement's own database would close under its statement.
void RefuseOwnDatabase(I_Database* db, SqlEnvironment const& env) {
    if (db && static_cast<I_DatabaseEx*>(db->QueryInterface(I_DatabaseEx::kIID)) == env.get_Database())
        throw xFeatureError(0xA000, String("DROP DATABASE of the database the statement runs in"));
}

}  // namespace

void Node_DatabaseDropDef::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    if (I_ClientHandler* server = GetCurrentClientHandler()) {
        CheckServerName(mName, "DROP DATABASE");
        // Only a client that may administer the server drops its databases,
        // and the others learn nothing of which it holds.
        if (!server->get_Server()) throw xConnectionError(0x82519, String("DROP DATABASE"));
        if (!server->get_DatabaseExists(mName)) {
            if (mIfExists) return;
            throw xDBError(0x51504, mName);
        }
        // The server closes and removes it; the process's object, when it has one, goes with it.
        smart_ptr<I_Database> open = get_Database(mName);
        RefuseOwnDatabase(open.get(), env);
        server->DropDatabaseOnServer(open.get(), mName);
        return;
    }
    smart_ptr<I_Database> db = DatabaseOfName(mName);
    if (!db->get_Exists()) {
        if (mIfExists) return;
        throw xDBError(0x51504, mName);
    }
    RefuseOwnDatabase(db.get(), env);
    if (auto* imp = dynamic_cast<Database_imp*>(db.get())) imp->RefuseInTransaction("DROP DATABASE");
    if (db->get_IsOpen()) db->Close();
    db->ThrowOut();
}

// ---- USE

Node_UseDB::Node_UseDB(String name) : mName(std::move(name)) {}
Node_UseDB::Node_UseDB(Node_UseDB const& other) : SqlNode(other), mName(other.mName) {}
Node_UseDB::~Node_UseDB() = default;

void Node_UseDB::Dump(I_OStream& stream) {
    print(stream, "Use Database");
    stream.IndentRight();
    PrintName(stream, mName);
    stream.IndentLeft();
}

smart_ptr<I_Node> Node_UseDB::Clone() { return smart_ptr<I_Node>(new Node_UseDB(*this)); }

void Node_UseDB::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_Database> db = LoadingDatabase(env);
    if (!db) {
        if (I_ClientHandler* server = GetCurrentClientHandler()) {
            if (!server->get_CanUseDatabase(mName)) throw xConnectionError(0x82522);
            if (!server->get_IsDatabaseOpen(mName)) throw xDBError(0x51504, mName);
        }
        db = get_Database(mName);
    }
    auto* sql = db ? static_cast<I_SqlDatabase*>(db->QueryInterface(I_SqlDatabase::kIID)) : nullptr;
    if (!sql) throw xDBError(0x51504, mName);
    smart_ptr<I_SqlConnection> connection = GetLocalConnection();
    if (smart_ptr<I_SqlDatabase> active = connection->get_ActiveDatabase())
        if (auto* ex = static_cast<I_SqlConnectionEx*>(connection->QueryInterface(I_SqlConnectionEx::kIID)))
            ex->RegisterAffectedDb(active->get_BaseDatabase().get());
    connection->put_ActiveDatabase(sql);
    env.mActiveDbChanged = true;
    env.mQueryFlags = static_cast<EQueryFlags>(env.mQueryFlags | kQueryFlagActiveDbChanged);
    SetCurrentDb(dynamic_cast<I_Database*>(env.get_Database()));
}

// ---- BACKUP DATABASE

Node_Backup::Node_Backup(String folder, bool withDiagnose) : mFolder(std::move(folder)), mWithDiagnose(withDiagnose) {}
Node_Backup::Node_Backup(Node_Backup const& other)
    : SqlNode(other), mFolder(other.mFolder), mWithDiagnose(other.mWithDiagnose) {}
Node_Backup::~Node_Backup() = default;

void Node_Backup::Dump(I_OStream& stream) {
    print(stream, "Backup");
    stream.IndentRight();
    PrintName(stream, mFolder);
    printIf(stream, mWithDiagnose ? 1 : 0, String("WithDiagnose"));
    stream.IndentLeft();
}

smart_ptr<I_Node> Node_Backup::Clone() { return smart_ptr<I_Node>(new Node_Backup(*this)); }

void Node_Backup::PreprocessSql(SqlEnvironment& env) {
    Database_imp& db = OpenDatabaseOf(env);
    if (db.get_DbStorage().get_StorageType() == kStorage_RAM) throw xBackupError(0x66502, mFolder);
}

void Node_Backup::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    Database_imp& db = OpenDatabaseOf(env);
    StExplainStep step(explain, "Database", db.get_Name(), "Backup");
    if (mWithDiagnose && !db.Diagnose(smart_ptr<I_OStream>(), kVerbose_Normal))
        throw xBackupError(0x66503, db.get_Name());
    // A host server that keeps a backup folder keeps every backup there.
    // Without one, the statement's folder is a path of the server's disk:
    // only a client that may administer the server names one.
    I_ClientHandler* server = GetCurrentClientHandler();
    String const serverFolder = server ? server->get_BackupFolder() : String();
    if (server && serverFolder.isEmpty() && !server->get_Server())
        throw xConnectionError(0x82519, String("BACKUP DATABASE"));
    DatabaseBackuper(&db, serverFolder.isEmpty() ? mFolder : serverFolder).Execute();
    step.Done();
}

// ---- CLONE DATABASE

Node_Clone::Node_Clone(String target, bool withData) : mTarget(std::move(target)), mWithData(withData) {}
Node_Clone::Node_Clone(Node_Clone const& other)
    : SqlNode(other), mTarget(other.mTarget), mWithData(other.mWithData), mProperties(CopyOf(other.mProperties)) {}
Node_Clone::~Node_Clone() = default;

void Node_Clone::Dump(I_OStream& stream) {
    print(stream, "Clone");
    stream.IndentRight();
    PrintName(stream, mTarget);
    printIf(stream, mWithData ? 1 : 0, String("WithData"));
    if (mProperties) mProperties->Dump(stream);
    stream.IndentLeft();
}

smart_ptr<I_Node> Node_Clone::Clone() { return smart_ptr<I_Node>(new Node_Clone(*this)); }

void Node_Clone::PreprocessSql(SqlEnvironment& env) {
    RefuseOtherScopes(mProperties);
    OpenDatabaseOf(env);
    std::string path;
    if (I_ClientHandler* server = GetCurrentClientHandler()) {
        // Under a host server the clone is an entry of the server's folder of databases.
        CheckServerName(mTarget, "CLONE DATABASE");
        std::string const folder = server->get_DatabasesFolder().toUtf8();
        if (folder.empty()) throw xFeatureError(0xA000, String("CLONE DATABASE on this host server"));
        path = JoinPath(folder, mTarget.toUtf8());
        if (server->get_DatabaseExists(String::fromUtf8(path))) throw xFeatureError(0xA000, String("Clone to existed db"));
    } else {
        path = LocalPath(mTarget);
    }
    if (OpenUnderPath(path)) throw xFeatureError(0xA000, String("Clone to opened db"));
    // A clone makes its files anew: what lies there would be overwritten.
    std::error_code ec;
    if (std::filesystem::exists(path, ec) || ec) throw xFeatureError(0xA000, String("Clone to existed db"));
    mLocation = smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(path)).get());
}

void Node_Clone::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    Database_imp& db = OpenDatabaseOf(env);
    StExplainStep step(explain, "Database", db.get_Name(), "Clone");
    db.CloneDB(mLocation, mWithData);
    if (mProperties) {
        smart_ptr<I_Database> copy = CreateDatabase(kStorage_Default);
        copy->put_Location(mLocation);
        copy->Open();
        try {
            auto* made = static_cast<I_DatabaseEx*>(copy->QueryInterface(I_DatabaseEx::kIID));
            if (made) mProperties->RunOn(*made, env, explain);
        } catch (...) {
            // A refused clause makes the whole statement fail: the copy goes.
            try {
                copy->Close();
                copy->ThrowOut();
            } catch (...) {
                // The clause's own error goes on.
            }
            throw;
        }
        copy->Close();
    }
    step.Done();
}

// ---- factories

smart_ptr<Node_DatabaseCreateDef> make_database_create(String const& name, bool ifNotExists) {
    return smart_ptr<Node_DatabaseCreateDef>(new Node_DatabaseCreateDef(name, ifNotExists));
}
smart_ptr<Node_DatabaseDropDef> make_database_drop(String const& name, bool ifExists) {
    return smart_ptr<Node_DatabaseDropDef>(new Node_DatabaseDropDef(name, ifExists));
}
smart_ptr<Node_UseDB> make_use_database(String const& name) {
    return smart_ptr<Node_UseDB>(new Node_UseDB(name));
}
smart_ptr<Node_Backup> make_backupDB(String const& folder, bool withDiagnose) {
    return smart_ptr<Node_Backup>(new Node_Backup(folder, withDiagnose));
}
smart_ptr<Node_Clone> make_clone(String const& target, bool withData) {
    return smart_ptr<Node_Clone>(new Node_Clone(target, withData));
}

}  // namespace orx::zsql
