#include "sql/definition/node_alter_table.h"

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "sql/query/copy_node.h"
#include "sql/sql_environment.h"
#include "tables/i_constrainable.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

namespace {

void SchemaChanged(SqlEnvironment& env) {
    env.mQueryFlags = static_cast<EQueryFlags>(env.mQueryFlags | kQueryFlagSchemaChanged);
}

I_Constrainable* ConstraintsOf(I_TableEx* table) {
    return table ? static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kIID)) : nullptr;
}

}  // namespace

// ---- the statement

Node_AlterTable::Node_AlterTable(Node_AlterTable const& other)
    : SqlNode(other), mTableName(other.mTableName), mActions(CopyNodeList(other.mActions.get())) {}

smart_ptr<I_Node> Node_AlterTable::Clone() { return smart_ptr<I_Node>(new Node_AlterTable(*this)); }

void Node_AlterTable::Dump(I_OStream& stream) {
    print(stream, "ALTER TABLE");
    stream.IndentRight();
    print(stream, mTableName);
    for (std::uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(mActions->get_ItemAt(i).get()));
    stream.IndentLeft();
}

I_TableEx* Node_AlterTable::Resolve(SqlEnvironment& env) {
    I_DatabaseEx* db = env.get_Database();
    {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        mTable = db ? db->get_Table(mTableName) : nullptr;
    }
    if (!mTable) throw xTableError(0x70503, mTableName);
    for (std::uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i)
        mActions->get_ItemAt(i)->put_Table(mTable.get());
    return mTable.get();
}

void Node_AlterTable::PreprocessSql(SqlEnvironment& env) {
    Resolve(env);
    for (std::uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i) mActions->get_ItemAt(i)->PreprocessSql(env);
}

void Node_AlterTable::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    // The table may have been dropped and made again since the preparation.
    Resolve(env);
    for (std::uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i)
        mActions->get_ItemAt(i)->ExecuteSql(env, explain);
    SchemaChanged(env);
}

// ---- ADD CONSTRAINT

Node_Alter_AddConstraints::Node_Alter_AddConstraints(Node_Alter_AddConstraints const& other)
    : Node_AlterAction(other), mConstraints(CopyNodeList(other.mConstraints.get())) {}

smart_ptr<I_Node> Node_Alter_AddConstraints::Clone() { return smart_ptr<I_Node>(new Node_Alter_AddConstraints(*this)); }

void Node_Alter_AddConstraints::Dump(I_OStream& stream) {
    print(stream, "ADD CONSTRAINTS");
    stream.IndentRight();
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(mConstraints->get_ItemAt(i).get()));
    stream.IndentLeft();
}

void Node_Alter_AddConstraints::PreprocessSql(SqlEnvironment& env) {
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i) {
        Node_Tbl_Constraint* c = mConstraints->get_ItemAt(i).get();
        c->put_Table(mTable);
        c->PreprocessSql(env);
        // The columns must be the table's before anything is made.
        if (IndexColumn_List const* columns = c->get_Columns(); columns && mTable)
            MakeFieldExArray(*mTable, *columns);
    }
}

void Node_Alter_AddConstraints::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i) {
        Node_Tbl_Constraint* c = mConstraints->get_ItemAt(i).get();
        c->put_Table(mTable);
        c->ExecuteSql(env, explain);
    }
}

// ---- DROP INDEX

smart_ptr<I_Node> Node_Alter_DropIndex::Clone() { return smart_ptr<I_Node>(new Node_Alter_DropIndex(*this)); }

void Node_Alter_DropIndex::Dump(I_OStream& stream) {
    print(stream, "DROP INDEX");
    stream.IndentRight();
    print(stream, mName);
    stream.IndentLeft();
}

namespace {

// The unique or index constraint of the name, or the compound index of
// the name, of this table only.
smart_ptr<I_Constraint> IndexConstraint(I_TableEx& table, String const& name) {
    I_Constrainable* constraints = ConstraintsOf(&table);
    for (std::uint16_t i = 1; constraints && i <= constraints->get_ConstraintCount(); ++i) {
        smart_ptr<I_Constraint> c = constraints->get_Constraint(i);
        if (!c || (c->get_Kind() != kConstraint_Unique && c->get_Kind() != kConstraint_Index)) continue;
        if (c->get_Name().caseCompare(name) == 0) return c;
    }
    return nullptr;
}

I_Index* CompoundIndex(I_TableEx& table, String const& name) {
    for (std::uint32_t i = 1; i <= table.get_CompoundIndexCount(); ++i)
        if (I_Index* index = table.get_CompoundIndex(i); index && index->get_Name().caseCompare(name) == 0) return index;
    return nullptr;
}

}  // namespace

void Node_Alter_DropIndex::PreprocessSql(SqlEnvironment&) {
    if (!mTable) throw xInternalError(0x99000, "DROP INDEX without a table");
    if (!IndexConstraint(*mTable, mName) && !CompoundIndex(*mTable, mName)) throw xIndexError(0x83507, mName);
}

void Node_Alter_DropIndex::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    if (!mTable) throw xInternalError(0x99000, "DROP INDEX without a table");
    if (smart_ptr<I_Constraint> c = IndexConstraint(*mTable, mName)) {
        ConstraintsOf(mTable)->DropConstraint(c);
    } else if (I_Index* index = CompoundIndex(*mTable, mName)) {
        mTable->DropCompoundIndex(index);
    } else {
        throw xIndexError(0x83507, mName);
    }
    SchemaChanged(env);
}

}  // namespace orx::zsql
