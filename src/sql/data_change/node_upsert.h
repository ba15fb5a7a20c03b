// Node_Upsert: INSERT ... ON DUPLICATE KEY UPDATE field = value, ...: the
// INSERT runs as usual, except that a record whose primary or unique key
// clashes with an existing record updates that record with the
// assignments instead of being added. In a value, the target's field names
// stand for the existing record's values, and VALUES (column) for the value
// the INSERT was about to write. A clash counts as one processed record.
#pragma once

#include "sql/data_change/node_insert.h"

namespace orx::zsql {

class Node_Upsert : public SqlNode {
public:
    Node_Upsert(smart_ptr<Node_Insert> insert, smart_ptr<FieldList> fields, smart_ptr<ExprList> values);
    Node_Upsert(Node_Upsert const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    Node_Insert* get_Insert() const { return mInsert.get(); }

private:
    smart_ptr<Node_Insert> mInsert;
    smart_ptr<FieldList> mFields;
    smart_ptr<ExprList> mValues;
};

}  // namespace orx::zsql
