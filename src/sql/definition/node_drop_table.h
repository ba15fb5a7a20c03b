// Node_DropTable: DROP TABLE [IF EXISTS] name [CASCADE | RESTRICT].
// RESTRICT refuses a table that owns a link (the key table of a foreign
// key, a binary link it owns); CASCADE (also when neither word is written)
// first drops the foreign keys of other tables that hang on the links it
// owns (the database drops those over several columns, links of their
// own, with the table). Everything that can refuse is checked before
// anything is dropped.
#pragma once

#include "schema/i_constraint.h"
#include "tables/i_table_ex.h"
#include "values/array_forms.h"
#include "sql/definition/definition_enums.h"
#include "sql/sql_node.h"

namespace orx::zsql {

class Node_DropTable : public SqlNode {
public:
    Node_DropTable(String const& name, EDropBehavior behavior, bool ifExists)
        : mName(name), mBehavior(behavior), mIfExists(ifExists) {}
    // The copy has not collected the constraints yet.
    Node_DropTable(Node_DropTable const& other)
        : SqlNode(other), mName(other.mName), mBehavior(other.mBehavior), mIfExists(other.mIfExists) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    using Constraints = ArrayOfSmartPtrs<smart_ptr<I_Constraint>>;
    // The foreign keys CASCADE drops; RESTRICT refused here.
    void Collect(I_TableEx& table);

    String mName;
    EDropBehavior mBehavior;
    smart_ptr<Constraints> mToDrop;
    bool mIfExists;
};

}  // namespace orx::zsql
