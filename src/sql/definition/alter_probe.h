// AlterProbe: a copy in memory of a table's records over some or all of its
// stored columns, on which ALTER TABLE tries what could refuse the
// statement before anything of the table changes: a constraint meeting the
// records, a column made, renamed or converted as an earlier action of the
// statement leaves it. The copy is dropped when the probe goes; it touches
// no other object of the database. What it makes on the copy (a check, a
// key) counts as a schema change; when the probe goes, a transaction's
// ROLLBACK that could undo in place before still can, whether the probe
// refused or not.
#pragma once

#include <functional>
#include <vector>

#include "database/schema_undo.h"

#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "sql/definition/node_field_def.h"
#include "sql/definition/node_tbl_constraint.h"
#include "tables/i_table_ex.h"

namespace orx::zsql {

class SqlEnvironment;

class AlterProbe {
public:
    // The columns `wanted` takes (every stored one when empty); `converted`,
    // when given, is copied in the type and under the name of `definition`.
    AlterProbe(SqlEnvironment& env, I_TableEx& table, std::function<bool(I_FieldEx*)> const& wanted = {},
               I_FieldEx* converted = nullptr, Node_FieldDef* definition = nullptr);
    ~AlterProbe();
    AlterProbe(AlterProbe const&) = delete;
    AlterProbe& operator=(AlterProbe const&) = delete;

    I_TableEx& get_Table() const { return *mProbe; }
    // The name checks and refusals give for the table (a RENAME of the
    // table changes it for the actions after it).
    String const& get_TableName() const { return mTableName; }
    void put_TableName(String const& name) { mTableName = name; }
    I_FieldEx* get_Column(String const& name) const;
    // The converted column of the constructor, or null.
    I_FieldEx* get_Converted() const { return mConverted; }

    // The earlier actions' effects: a new column holding its default (a
    // constant one; an expression is not evaluated here), 0x80501 for a
    // name the copy has; a column gone, renamed (0x80501 for a taken name)
    // or converted to the definition's type and name.
    void AddColumn(SqlEnvironment& env, Node_FieldDef& definition);
    void DropColumn(String const& name);
    void RenameColumn(String const& name, String const& newName);
    void ConvertColumn(SqlEnvironment& env, String const& name, Node_FieldDef& definition);

    // Whether the column has a default as the earlier actions leave it,
    // and the default given or taken.
    bool get_HasDefault(String const& name) const;
    void put_HasDefault(String const& name, bool has);

    // The check of the text made on the copy, which tries every record.
    void TryCheck(String const& name, String text, bool caseSensitive);
    // A unique key over the converted column made on the copy.
    void TryUnique(String const& name);
    // The constraint of the node made on the copy: a check, a key or a
    // foreign key (against the referenced table as it is). A refusal
    // names the table, not the copy.
    void TryConstraint(SqlEnvironment& env, Node_Tbl_Constraint& constraint);
    // Inside the handler of `e`, a refusal met on the copy: rethrown
    // naming the table where its text names the copy.
    [[noreturn]] void RefuseAsTable(xException const& e) const;

private:
    // The copy's columns made and its records added.
    void Fill(SqlEnvironment& env, I_TableEx& table, std::function<bool(I_FieldEx*)> const& wanted,
              I_FieldEx* converted, Node_FieldDef* definition);
    // The copy's column replaced by one of the definition's type and name
    // holding its values converted; answers the new column.
    I_FieldEx* Convert(SqlEnvironment& env, I_FieldEx& column, Node_FieldDef& definition);
    // A column of the definition's type in the copy (no records filled).
    smart_ptr<I_FieldEx> MakeColumn(SqlEnvironment& env, String const& name, Node_FieldDef& definition);
    [[noreturn]] void Refuse(xException const& e, String const& constraint, String const& column) const;
    // The copy dropped, and the schema undoable as it was before.
    void Drop();

    // Before the copy: taken while nothing of it is made.
    StSchemaUndo mUndo;
    smart_ptr<I_TableEx> mProbe;
    String mTableName;
    String mProbeName;
    I_FieldEx* mConverted = nullptr;
    std::vector<String> mDefaulted;  // the columns with a default, by name
};

}  // namespace orx::zsql
