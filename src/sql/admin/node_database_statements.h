// The statements on whole databases: CREATE DATABASE, DROP DATABASE, USE,
// BACKUP DATABASE and CLONE DATABASE.
//
// They run in local mode: no host server object in the thread's client
// context. A database name is then a path: a relative one is taken in the
// application's folder, and no name or path may climb out of a folder
// with a ".." part. Under a host server they are refused (xFeatureError
// 0xA000): the operations the server answers them with are not part of
// the host interface yet. The WITH SET PROPERTY clause of CREATE and CLONE
// is refused by the tree builder until SET PROPERTY has its node.
#pragma once

#include "sql/sql_node.h"
#include "zshared/strings/string.h"

namespace orx {
class I_Database;
class I_Location;
}

namespace orx::zsql {

class Node_SetProperty;

class Node_DatabaseCreateDef : public SqlNode {
public:
    Node_DatabaseCreateDef(String name, bool ifNotExists);
    Node_DatabaseCreateDef(Node_DatabaseCreateDef const& other);
    ~Node_DatabaseCreateDef() override;

    // "Create Database", the name, "IfNotExists = 1" when set.
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    // Finds the database registered under the name, or makes the object of
    // the new one (nothing on disk yet).
    void PreprocessSql(SqlEnvironment& env) override;
    // Creates it; under IF NOT EXISTS an existing one is opened instead
    // (xDBError 0x51506 without it).
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    // The WITH SET PROPERTY clause, run on the database once it is made
    // (or opened under IF NOT EXISTS).
    void put_Properties(smart_ptr<Node_SetProperty> properties) { mProperties = std::move(properties); }

private:
    String mName;
    bool mIfNotExists;
    smart_ptr<I_Database> mDatabase;
    bool mOnServer = false;  // mDatabase is the host server's
    smart_ptr<Node_SetProperty> mProperties;
};

class Node_DatabaseDropDef : public SqlNode {
public:
    Node_DatabaseDropDef(String name, bool ifExists);
    Node_DatabaseDropDef(Node_DatabaseDropDef const& other);
    ~Node_DatabaseDropDef() override;

    // "Drop Database", the name, "IfExists = 1" when set.
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    // Closes the database and removes its files (xDBError 0x51504 for none,
    // unless IF EXISTS). The database the statement runs in, and one with a
    // transaction running, are refused (0xA000).
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mName;
    bool mIfExists;
};

class Node_UseDB : public SqlNode {
public:
    explicit Node_UseDB(String name);
    Node_UseDB(Node_UseDB const& other);
    ~Node_UseDB() override;

    // "Use Database", the name.
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    // The database open under the name with an SQL face becomes the local
    // connection's active database (xDBError 0x51504 for none); query flag 2.
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mName;
};

class Node_Backup : public SqlNode {
public:
    Node_Backup(String folder, bool withDiagnose);
    Node_Backup(Node_Backup const& other);
    ~Node_Backup() override;

    // "Backup", the folder when given, "WithDiagnose = 1" when set.
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    // An open database on disk: xOSFileError 0x59505 when none or closed,
    // xBackupError 0x66502 for one in memory.
    void PreprocessSql(SqlEnvironment& env) override;
    // WITH DIAGNOSE refuses an unsound database (xBackupError 0x66503), then
    // the volume files go into a new time-stamped folder inside the folder
    // (which must exist, 0x59502) or inside "Backup" beside the database.
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mFolder;
    bool mWithDiagnose;
};

class Node_Clone : public SqlNode {
public:
    Node_Clone(String target, bool withData);
    Node_Clone(Node_Clone const& other);
    ~Node_Clone() override;

    // "Clone", the target, "WithData = 1" when set.
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    // The target: refused (0xA000) when a database is open under it, and
    // when anything is there already ("Clone to existed db"), so no file is
    // overwritten.
    void PreprocessSql(SqlEnvironment& env) override;
    // The statement's database copied into a new database at the target:
    // its schema, and its records WITH DATA; then the WITH SET PROPERTY
    // clause, run on the copy opened for it. The copy is left closed.
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    // The WITH SET PROPERTY clause; of the database scope only.
    void put_Properties(smart_ptr<Node_SetProperty> properties) { mProperties = std::move(properties); }

private:
    String mTarget;
    bool mWithData;
    smart_ptr<I_Location> mLocation;
    smart_ptr<Node_SetProperty> mProperties;
};

// The factories of the tree builder.
smart_ptr<Node_DatabaseCreateDef> make_database_create(String const& name, bool ifNotExists);
smart_ptr<Node_DatabaseDropDef> make_database_drop(String const& name, bool ifExists);
smart_ptr<Node_UseDB> make_use_database(String const& name);
smart_ptr<Node_Backup> make_backupDB(String const& folder, bool withDiagnose);
smart_ptr<Node_Clone> make_clone(String const& target, bool withData);

}  // namespace orx::zsql
