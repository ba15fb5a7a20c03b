// Node_QueryWith: a statement that starts with a named query (WITH name
// [(columns)] AS (query), ... SELECT ...). The named query exists for the
// one statement: nothing is written to the schema. Several named queries
// are a chain of these nodes, each the body of the one before, so a later
// query may read an earlier one.
//
// Every FROM item of the body (and of the subqueries within it) whose name
// is a named query reads that query's one material result: the query runs
// when the first such item is prepared, and again at most once in each
// later run of the statement, when the first item needs it; every item,
// however often it runs in a run (a correlated subquery), reads the same
// rows. A body that never names the query never runs it.
//
// A named query that reads its own name is refused ("Recursive With"), at
// preparation, before it can run.
//
// An item may outlive the statement (a subquery of the select list stays
// with the cursor's column): it holds the query through a link the query
// clears as it goes, and then holds the material result, which goes with
// the last such item.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "expressions/name_lists.h"
#include "sql/query/node_query_expr.h"
#include "sql/sql_node.h"
#include "sql/statement_runs.h"
#include "tables/i_table_ex.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

class I_SqlDatabase;
class Node_QueryWith;
class SqlEnvironment;

// What an item that reads a named query holds.
struct WithReaderLink {
    ~WithReaderLink();
    Node_QueryWith* with = nullptr;  // null once the query has gone
    smart_ptr<I_TableEx> orphan;     // then: the material result, dropped with the link
};

class Node_QueryWith : public SqlNode {
public:
    Node_QueryWith(smart_ptr<ColumnName_List> columns, String name, smart_ptr<Node_QueryExpr> query,
                   smart_ptr<SqlNode> body);
    Node_QueryWith(Node_QueryWith const& other);
    ~Node_QueryWith() override;

    smart_ptr<I_Node> Clone() override;
    // "With", then indented the name, the query and the body.
    void Dump(I_OStream& stream) override;
    // Records the named query in the environment and prepares the body.
    void PreprocessSql(SqlEnvironment& env) override;
    // A new run: the material result is filled again when first read.
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void CleanUpSql() override;

    String const& get_Name() const { return mName; }
    Node_QueryExpr* get_Query() const { return mQuery.get(); }
    SqlNode* get_Body() const { return mBody.get(); }

    // The material result a FROM item of the name reads, made (and the
    // query run) when the first item is prepared.
    smart_ptr<I_TableEx> const& Prepare();
    // The result filled for this run of the statement.
    void Refresh(Node_Explain* explain);
    // Whether the query fills the column (from 1) with NULL alone (prepared).
    bool get_ColumnIsOfNoType(std::uint16_t column) const {
        return column < mOfNoType.size() && mOfNoType[column];
    }

    // The named query of the name visible from env: the nearest environment
    // that records one holds the chain to search; null when none matches.
    // Names compare as the database's identifiers do.
    static Node_QueryWith* Find(SqlEnvironment& env, String const& name);
    // What a reading item keeps instead of the query itself.
    std::shared_ptr<WithReaderLink> const& get_Link() const { return mLink; }

private:
    void Fill(Node_Explain* explain);
    void DropResult();

    smart_ptr<ColumnName_List> mColumns;
    smart_ptr<Node_QueryExpr> mQuery;
    String mName;
    smart_ptr<SqlNode> mBody;
    bool mInUse = false;

    Node_QueryWith* mOuter = nullptr;     // the named query recorded before this one
    SqlEnvironment* mStatementEnv = nullptr;  // where the body is prepared
    SqlEnvironment* mQueryEnv = nullptr;  // owned: the named query's own environment
    smart_ptr<I_TableEx> mTable;          // the material result
    I_SqlDatabase* mReaders = nullptr;    // whose cursor may read it when the node goes
    std::uint64_t mRun = 0;               // runs of the statement since preparation
    std::uint64_t mFilledRun = 0;         // the run the material result holds
    bool mFilled = false;
    bool mFreshFromPreparation = false;   // filled by the preparation, for the first run
    ReadAheadStamp mPreparedAt;           // at the preparation
    std::shared_ptr<WithReaderLink> mLink;
    std::vector<bool> mOfNoType;  // of the query's columns, from 1 (ColumnsOfNoType)
};

}  // namespace orx::zsql
