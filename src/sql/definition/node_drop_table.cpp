/*
 * Drops a table together with the foreign keys of other tables that rest on links it owns.
 * Preparation collects those keys, which is also where RESTRICT refuses; execution finds the table
 * by name again, collects anew, drops the keys one by one and then the table. The collected list
 * is shared state of the node, rebuilt by each collection and released before the table goes.
 */
#include "sql/definition/node_drop_table.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/schema_undo.h"
#include "expressions/dump_helpers.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "links/i_link.h"
#include "sql/definition/node_alter_table.h"
#include "sql/sql_environment.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

namespace {

smart_ptr<I_TableEx> FindTable(SqlEnvironment& env, String const& name) {
    I_DatabaseEx* db = env.get_Database();
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    return db ? db->get_Table(name) : nullptr;
}

I_Constrainable* ConstraintsOf(I_TableEx* table) {
    // Null goes through as null, so callers can pass a table they did not find and test only the
    // result.
    return table ? static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kIID)) : nullptr;
}

}  // namespace

smart_ptr<I_Node> Node_DropTable::Clone() { return smart_ptr<I_Node>(new Node_DropTable(*this)); }

void Node_DropTable::Dump(I_OStream& stream) {
    print(stream, "DropTable");
    stream.IndentRight();
    print(stream, mName);
    print(stream, static_cast<int>(mBehavior), "DropBehavior");
    printIf(stream, mIfExists, String("IfExists"));
    stream.IndentLeft();
}

void Node_DropTable::Collect(I_TableEx& table) {
    mToDrop = nullptr;
    for (std::uint16_t i = 1; i <= table.get_LinkCount(); ++i) {
        smart_ptr<I_Link> link = table.get_Link(i);
        I_TableEx* owner = link ? link->get_Owner() : nullptr;
        // Links on which this table is merely the other side are passed over: they neither trip
        // RESTRICT nor lose a key here.
        if (!owner || owner->get_ID() != table.get_ID()) continue;
        if (mBehavior == kDropRestrict)
            throw xConstraintError(0x23001, String("table '") << table.get_Name() << "' owns link '" << link->get_LinkName()
                                                              << "' (DROP ... RESTRICT)");
        // RESTRICT has refused owned links of every kind by now; under CASCADE only a link on
        // values is searched for constraints.
        if (link->get_Kind() != kLink_OnValues) continue;
        I_TableEx* other = link->get_Table(2);
        // Its key into itself goes and comes back with it.
        if (other == &table) continue;
        I_Constrainable* constraints = ConstraintsOf(other);
        for (std::uint16_t k = 1; constraints && k <= constraints->get_ConstraintCount(); ++k) {
            smart_ptr<I_Constraint> c = constraints->get_Constraint(k);
            if (!c || !c->get_DependOnLink(link.get())) continue;
            // The list is made with the first key, so null means that there is nothing to drop and
            // the loop in ExecuteSql does not start.
            if (!mToDrop) mToDrop = new Constraints(10, kOwnItems);
            mToDrop->AddItem(c);
        }
    }
}

void Node_DropTable::PreprocessSql(SqlEnvironment& env) {
    smart_ptr<I_TableEx> table = FindTable(env, mName);
    if (!table) {
        if (mIfExists) return;
        throw xTableError(0x70503, mName);
    }
    Collect(*table);
}

void Node_DropTable::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    // The table may have gone since the preparation, so it is looked up afresh and IF EXISTS is
    // honoured again.
    smart_ptr<I_TableEx> table = FindTable(env, mName);
    if (!table) {
        if (mIfExists) return;
        throw xTableError(0x70503, mName);
    }
    I_DatabaseEx* dbEx = env.get_Database();
    auto* db = static_cast<I_Database*>(dbEx->QueryInterface(I_Database::kIID));
    // Whatever would refuse the drop (a read-only database, a cursor on the
    // table) refuses before a foreign key is gone.
    if (dbEx->get_IsReadOnly()) throw xDBError(0x51503);
    dbEx->CheckTableDroppable(*table);
    // The links may have changed since the preparation.
    Collect(*table);
    for (std::uint32_t i = 1; mToDrop && i <= mToDrop->get_Count(); ++i) {
        smart_ptr<I_Constraint> const& c = mToDrop->get_ItemAt(i);
        // The constraint's first field leads to the table that holds the key, which is where it
        // has to be dropped.
        I_FieldEx* field = c->get_FieldEx(1);
        I_TableEx* referring = field ? field->get_TableEx() : nullptr;
        I_Constrainable* owner = ConstraintsOf(referring);
        if (!owner) continue;
        // A ROLLBACK in place makes the key again once the table is back.
        StSchemaUndo undo(dbEx);
        // The key is noted before DropConstraint takes it away. An empty step means there is
        // nothing to register for a rollback.
        std::optional<DroppedKey> const dropped = NoteDroppedKey(*referring, c.get());
        owner->DropConstraint(c);
        if (std::function<void()> step = MakeKeyAgainStep(dbEx, dropped)) undo.Made(std::move(step));
    }
    // The node gives up its references to the dropped constraints before the table itself goes.
    mToDrop = nullptr;
    db->DropTable(table);
    env.MarkSchemaChanged();
}

}  // namespace orx::zsql
