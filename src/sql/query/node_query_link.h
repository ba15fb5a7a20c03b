// Node_QueryLink: LINK name as a query: one row for every combination of
// records the link joins (for a link of two tables, each linked pair once
// per link entry), one column per table of the link in the link's table
// order holding that table's record id, named fld_<table>_RecID, with "_"
// and the column's position appended when an earlier column has the name
// (a link of a table with itself gives fld_T_RecID and fld_T_RecID_2).
#pragma once

#include "links/i_link.h"
#include "sql/query/node_query_expr.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

class Node_QueryLink : public Node_QueryExpr {
public:
    explicit Node_QueryLink(String name);
    Node_QueryLink(Node_QueryLink const& other);
    ~Node_QueryLink() override;

    smart_ptr<I_Node> Clone() override;
    String const& get_LinkName() const { return mLinkName; }

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment& env) override;
    void DoExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mLinkName;
    I_Link* mLink = nullptr;  // the database keeps it alive
};

smart_ptr<Node_QueryExpr> make_query_link(String const& linkName);

}  // namespace orx::zsql
