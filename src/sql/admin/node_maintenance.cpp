/*
 * Carries out COMPACT, DEFRAGMENT, REINDEX and REPAIR on the database of the SqlEnvironment.
 * REINDEX and REPAIR share one set of target helpers: PreprocessSql walks every name just to let a
 * missing one throw, and REINDEX's ExecuteSql looks each name up again, so no table or field is
 * held in the node between the two calls. Work that is done is wrapped in an explain step that is
 * marked done after the work returns.
 */
#include "sql/admin/node_maintenance.h"

#include "database/database_imp.h"
#include "expressions/dump_helpers.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "sql/admin/explain_step.h"
#include "sql/sql_environment.h"
#include "tables/i_table_ex.h"

namespace orx::zsql {

namespace {

// A failed pointer dynamic_cast and a null database both give null here, so one error, 0x51505,
// covers "no database" and "a database of another implementation".
Database_imp& DatabaseOf(SqlEnvironment& env) {
    auto* db = dynamic_cast<Database_imp*>(env.get_Database());
    if (!db) throw xDBError(0x51505);
    return *db;
}

smart_ptr<I_TableEx> TableOf(Database_imp& db, String const& name) {
    smart_ptr<I_TableEx> table = db.get_Table(name);
    if (!table) throw xTableError(0x70503, name);
    return table;
}

// The table is resolved first, so for "t.f" with no table t the error is the table's 0x70503;
// 0x8050B means the table was found and the field was not.
I_FieldEx* FieldOf(Database_imp& db, std::pair<String, String> const& name) {
    I_FieldEx* field = TableOf(db, name.first)->get_Field(name.second);
    if (!field) throw xFieldError(0x8050B, name.second);
    return field;
}

// The lookups' results are dropped on purpose: throwing is their whole effect. With both lists
// empty, as for a database target, only the database itself is checked.
void CheckTargets(SqlEnvironment& env, MaintenanceTargets const& targets) {
    Database_imp& db = DatabaseOf(env);
    for (String const& name : targets.tables) TableOf(db, name);
    for (auto const& name : targets.fields) FieldOf(db, name);
}

void DumpTargets(I_OStream& stream, char const* what, MaintenanceTargets const& targets) {
    // Indexed by the numeric value of EMaintenanceTarget, so the order must follow the enum:
    // kFields is 2, which turns "Reindex" into "Reindex_Field". A new enumerator needs its entry
    // at the same position.
    static char const* const kinds[] = {"_Database", "_Table", "_Field"};
    print(stream, String(what) << kinds[static_cast<int>(targets.kind)]);
    stream.IndentRight();
    for (String const& name : targets.tables) print(stream, name);
    for (auto const& [table, field] : targets.fields) print(stream, String(table) << "." << field);
    stream.IndentLeft();
}

// Every index of the table: its fields' and its compound ones.
void ReindexTable(I_TableEx& table) {
    // Field numbers start at 1 and include n. A field that is missing or has no index is passed
    // over, so Reindex is called on indexed fields alone.
    for (std::uint16_t i = 1, n = table.get_FieldCount(); i <= n; ++i)
        if (I_FieldEx* f = table.get_FieldEx(i); f && f->get_Indexed()) f->Reindex();
    // Compound indexes belong to the table and not to one field, so the loop above does not reach
    // them. A table with three fields, two of them indexed, gets two field rebuilds and then this
    // call.
    table.ReindexCompoundIndexes();
}

}  // namespace

// ---- COMPACT and DEFRAGMENT

void Node_Compact::Dump(I_OStream& stream) { print(stream, "Compact"); }
smart_ptr<I_Node> Node_Compact::Clone() { return smart_ptr<I_Node>(new Node_Compact(*this)); }

void Node_Compact::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    Database_imp& db = DatabaseOf(env);
    StExplainStep step(explain, "Database", db.get_Name(), "Compact");
    db.Compact();
    // Reached only when Compact returned; an exception leaves the step without its Done.
    step.Done();
}

void Node_Defragment::Dump(I_OStream& stream) { print(stream, "Defragment"); }
smart_ptr<I_Node> Node_Defragment::Clone() { return smart_ptr<I_Node>(new Node_Defragment(*this)); }

void Node_Defragment::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    Database_imp& db = DatabaseOf(env);
    StExplainStep step(explain, "Database", db.get_Name(), "Defragment");
    db.Defragment();
    step.Done();
}

// ---- REINDEX

void Node_Reindex::Dump(I_OStream& stream) { DumpTargets(stream, "Reindex", mTargets); }
smart_ptr<I_Node> Node_Reindex::Clone() { return smart_ptr<I_Node>(new Node_Reindex(*this)); }
void Node_Reindex::PreprocessSql(SqlEnvironment& env) { CheckTargets(env, mTargets); }

// Targets are worked through in statement order with one explain step each. An exception ends the
// statement there: the targets before it have been rebuilt, those after it are untouched. A name
// written twice is rebuilt twice.
void Node_Reindex::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    Database_imp& db = DatabaseOf(env);
    switch (mTargets.kind) {
        case EMaintenanceTarget::kDatabase: {
            StExplainStep step(explain, "Database", db.get_Name(), "Reindex");
            db.Reindex();
            step.Done();
            break;
        }
        case EMaintenanceTarget::kTables:
            for (String const& name : mTargets.tables) {
                StExplainStep step(explain, "Table", name, "Reindex");
                ReindexTable(*TableOf(db, name));
                step.Done();
            }
            break;
        case EMaintenanceTarget::kFields:
            for (auto const& name : mTargets.fields) {
                I_FieldEx* field = FieldOf(db, name);
                // The step shows the field's own name, so the field has to be looked up before the
                // step is opened; the table case above can open its step first because it uses the
                // name as written.
                StExplainStep step(explain, "Field", field->get_Name(), "Reindex");
                field->Reindex();
                step.Done();
            }
            break;
    }
}

// ---- REPAIR

void Node_Repair::Dump(I_OStream& stream) { DumpTargets(stream, "Repair", mTargets); }
smart_ptr<I_Node> Node_Repair::Clone() { return smart_ptr<I_Node>(new Node_Repair(*this)); }
void Node_Repair::PreprocessSql(SqlEnvironment& env) { CheckTargets(env, mTargets); }

// Throws for each kind of target alike, before anything in the database is touched.
void Node_Repair::ExecuteSql(SqlEnvironment&, Node_Explain*) { throw xFeatureError(0xA000, String("REPAIR")); }

// ---- factories

smart_ptr<Node_Compact> make_compact() { return smart_ptr<Node_Compact>(new Node_Compact); }
smart_ptr<Node_Defragment> make_defragment() { return smart_ptr<Node_Defragment>(new Node_Defragment); }
smart_ptr<Node_Reindex> make_reindex(MaintenanceTargets const& targets) {
    return smart_ptr<Node_Reindex>(new Node_Reindex(targets));
}
smart_ptr<Node_Repair> make_repair(MaintenanceTargets const& targets) {
    return smart_ptr<Node_Repair>(new Node_Repair(targets));
}

}  // namespace orx::zsql
