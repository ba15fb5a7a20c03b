// SHOW COLUMNS (or FIELDS) OF t [FROM db]: one row per field of the table,
// or per column of the view's result, in order; 27 columns from "fld_name"
// to "fld_array_item_count". The RecID and OID pseudo-fields are no fields
// of the list and get no rows.
#pragma once

#include "sql/show/node_show.h"

namespace orx {
class I_FieldEx;
}

namespace orx::zsql {

class Node_Show_Columns : public Node_Show {
public:
    Node_Show_Columns(String tableName, String databaseName);
    Node_Show_Columns(Node_Show_Columns const& other);

    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment&) override {}
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;

private:
    // The row of one field; name, when given, in place of the field's.
    void MakeRow(I_FieldEx* field, String const* name);

    String mTableName;
    String mDatabaseName;  // empty: the statement's database
    I_Value* mCells[27] = {};  // the result's writable values, while a run lasts
};

}  // namespace orx::zsql
