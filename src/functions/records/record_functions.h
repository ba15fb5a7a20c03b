// The service functions that report on a database: LAST_RECID (the record
// id last inserted in a database), LAST_RECID_OF_TABLE (in one table),
// CURRENT_USER_ID (the key of the client the calling thread serves) and
// DIAGNOSE_DB (1 when the database's diagnose passes, else 0). A database is
// named by its registered name, or is the one the expression is prepared
// against (the process's current database when there is none).
//
// A name of no open database is refused with xDBError 0x51504, a name of no
// table with xTableError 0x70503. The nodes keep a reference on the
// database and table they found. Threading: see expressions/i_enode.h; the
// database does its own locking.
#pragma once

#include "expressions/cloneable.h"
#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "expressions/functions/enode_func_typed.h"

namespace orx {

class ENode_Func_LastRecID : public Cloneable<ENode_Func_LastRecID, ENode_Func_Int> {
public:
    ENode_Func_LastRecID();
    // A copy is prepared again before use.
    ENode_Func_LastRecID(ENode_Func_LastRecID const& other) : Cloneable(other) {}
    std::uint32_t get_Family() const override { return kFamilyService; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    // The name, when given, is read for each record. Never NULL while there
    // is a database.
    long long llong_val(RecID id) override;

private:
    smart_ptr<I_DatabaseEx> mDatabase;
};

class ENode_Func_LastRecID_Of_Table : public Cloneable<ENode_Func_LastRecID_Of_Table, ENode_Func_Int> {
public:
    ENode_Func_LastRecID_Of_Table();
    ENode_Func_LastRecID_Of_Table(ENode_Func_LastRecID_Of_Table const& other) : Cloneable(other) {}
    std::uint32_t get_Family() const override { return kFamilyService; }
    // A database name is read once; a constant table name is resolved here.
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    // A table name read per record is looked up again when it changes.
    long long llong_val(RecID id) override;

private:
    I_ENode* TableNameArg() const { return Arg(get_ChildCount()); }
    void FindTable(String const& name, bool known);

    smart_ptr<I_DatabaseEx> mDatabase;
    smart_ptr<I_TableEx> mTable;
    String mTableName;
};

// NULL outside any client (key 0).
class ENode_Func_Current_UserID : public Cloneable<ENode_Func_Current_UserID, ENode_Func_Int> {
public:
    ENode_Func_Current_UserID();
    std::uint32_t get_Family() const override { return kFamilyService; }
    long long llong_val(RecID id) override;
};

// Runs the whole diagnose at every read.
class ENode_Diagnose : public Cloneable<ENode_Diagnose, ENode_Func_Int> {
public:
    ENode_Diagnose();
    ENode_Diagnose(ENode_Diagnose const& other) : Cloneable(other) {}
    std::uint32_t get_Family() const override { return kFamilyService; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    long long llong_val(RecID id) override;

private:
    smart_ptr<I_Database> mDatabase;
};

}  // namespace orx
