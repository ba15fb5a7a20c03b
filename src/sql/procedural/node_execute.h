// EXECUTE name [USING name, ...]: runs the SQL text a variable holds as a
// query of the statement's database; the variables after USING bind the
// text's parameters in order, so outside values reach the text as values,
// never as SQL. Its cursor and its affected count are the statement's. A
// name that is no visible variable is refused (xDBError 0x51500), and so
// is a NULL or empty text (xSyntaxOrAccessSQLError 0x42000).
#pragma once

#include "expressions/i_enode.h"
#include "expressions/name_lists.h"
#include "sql/sql_node.h"

namespace orx::zsql {

class Node_Execute : public SqlNode {
public:
    Node_Execute(String name, smart_ptr<VariableName_List> bindNames);
    Node_Execute(Node_Execute const& other);
    ~Node_Execute() override;
    smart_ptr<I_Node> Clone() override;
    // "Execute", then the name and the bind names.
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mName;
    smart_ptr<VariableName_List> mBindNames;
    smart_ptr<I_ENode> mVariable;
};

}  // namespace orx::zsql
