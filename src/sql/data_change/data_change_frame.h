// What the data-changing statements (INSERT, UPDATE, DELETE, TRUNCATE)
// share: the target found by its name, the right asked of the host
// server, the statement-level triggers, the explain step, and the rule
// that makes each statement all or nothing.
//
// All or nothing: a statement runs its work on the rows inside a scope of
// its database's change log (tables/changes/change_log.h). A failure part way (a
// key refused at the 500th row, a trigger that throws, a cascade meeting a
// restricting rule) undoes every record the statement added, changed or
// deleted, in every table its cascades reached, and leaves the affected
// count as it was; the count is written only once the work succeeded and
// counts the records the statement changed.
#pragma once

#include <cstdint>
#include <memory>

#include "expressions/i_enode.h"
#include "kernel/objects/i_trigger.h"
#include "sql/admin/privilege.h"
#include "sql/sql_environment.h"
#include "tables/i_table_ex.h"
#include "values/array_forms.h"
#include "zshared/strings/string.h"

namespace orx {
class ENode_Field;
class I_DatabaseEx;
class Node_Explain;
}

namespace orx::zsql {

// The table the statement changes. A view is refused with xViewError
// 0x88506 (the statements that change a view through its INSTEAD OF
// trigger find it with ResolveTargetOrView, sql/data_change/instead_of_target.h);
// no such name: xTableError 0x70503.
I_TableEx* ResolveTargetTable(SqlEnvironment& env, String const& name);

// Under a host server, asks it whether the client holds the right on the
// database (the statement's, from the environment) before the statement
// runs anything; a refusal is xConnectionError 0x82519 with the
// statement's name. In-process (no server) nothing is asked. A prepared
// statement asks again at every run, so a right taken between two runs
// refuses the second.
void CheckRight(SqlEnvironment& env, EPrivilege right, char const* statement);
void CheckRight(I_DatabaseEx* database, EPrivilege right, char const* statement);

// The table joins the environment's table references (no alias), so the
// statement's expressions name its fields.
void AddTargetReference(SqlEnvironment& env, I_TableEx* table);

// Prepares the node against the environment: the node that replaces it,
// or itself.
smart_ptr<I_ENode> PreparedNode(smart_ptr<I_ENode> node, SqlEnvironment& env);

// The text of an expression for no record in particular; null for an
// absent expression or a NULL value.
std::unique_ptr<String> TextOrNull(I_ENode* node);

// The expression as the node dumps print (null stays null).
smart_ptr<I_Node> Shown(I_ENode* node);
// A copy of a list of expressions, each through the node registry.
smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>> CopyExprs(ArrayOfSmartPtrs<smart_ptr<I_ENode>>* source);

// A NULL for a field that takes none: xConstraintError 0x23504 naming the
// table's field.
[[noreturn]] void RefuseNull(I_TableEx const& table, I_FieldEx const& field);

// An element of an array field as the target of an assignment (SET f[i])
// is not assigned yet: xFeatureError 0xA000 naming the change, rather than
// the whole field overwritten or the element dropped.
void RefuseArrayElementTargets(ArrayOfSmartPtrs<smart_ptr<ENode_Field>> const* fields, char const* change);

// The statement-level trigger of the event and time, when the table has one.
void FireStatementTrigger(I_TableEx& table, ETriggerEvent event, ETriggerActionTime time);

// One explain step under the caller's node (none without one).
class StExplainStep {
public:
    explicit StExplainStep(Node_Explain* parent);
    Node_Explain* get() const { return mStep; }
    // The end time, the action text and the rows.
    void End(char const* action, std::uint32_t rows);

private:
    Node_Explain* mStep = nullptr;
};

}  // namespace orx::zsql
