// LINK {RECORD | RECORDS} list OF t1 WITH [EACH] {RECORD | RECORDS} list OF
// t2 [USING link] [IF NOT EXISTS] and UNLINK ... FROM [EACH] ... [list] OF t2
// [USING link] [IF EXISTS]: one node, Node_LinkRecords, over two record
// lists (Node_Link_ListOfRecords), each a list of values or a subquery of
// one column giving record ids.
//
// Without EACH the lists pair position by position, with EACH every record
// of the first with every record of the second; UNLINK without a second
// list parts each listed record from all it is linked to. The affected
// count is the number of pairs linked or unlinked.
//
// All or nothing: every pair is worked out before the first change (the
// lists run, the records of UNLINK's all-records form are found), and a
// pair the link refuses part way takes back the pairs done before it, so
// the link is as it was before the statement.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "expressions/i_enode.h"
#include "links/i_link.h"
#include "sql/query/node_query_expr.h"
#include "sql/sql_environment.h"
#include "sql/sql_node.h"
#include "tables/i_table_ex.h"

namespace orx::zsql {

class Node_Link_ListOfRecords : public SqlNode {
public:
    using Values = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

    Node_Link_ListOfRecords() = default;
    Node_Link_ListOfRecords(Node_Link_ListOfRecords const& other);
    ~Node_Link_ListOfRecords() override;

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    void AssignArray(smart_ptr<Values> values) { mValues = std::move(values); }
    void AssignSubquery(smart_ptr<Node_QueryExpr> query) { mSubquery = std::move(query); }
    // The table the records are of, named by a refused record id.
    void put_TableName(String const& name) { mTableName = name; }
    Values* get_Values() const { return mValues.get(); }
    Node_QueryExpr* get_Subquery() const { return mSubquery.get(); }
    // Neither values nor a subquery: the list was not written.
    bool get_IsEmpty() const { return !mSubquery && (!mValues || mValues->get_Count() == 0); }

    std::uint32_t get_RecordCount() const { return static_cast<std::uint32_t>(mRecords.size()); }
    // The record at a position from 1 (0x21502 past the count).
    RecID get_RecordForPosition(std::uint32_t position) const;

private:
    smart_ptr<Values> mValues;
    smart_ptr<Node_QueryExpr> mSubquery;
    // The subquery's own environment, made at each preparation.
    std::unique_ptr<SqlEnvironment> mQueryEnv;
    String mTableName;
    // What the last execution gave, in order.
    std::vector<RecID> mRecords;
};

class Node_LinkRecords : public SqlNode {
public:
    Node_LinkRecords(String linkName, String firstTable, smart_ptr<Node_Link_ListOfRecords> first, String secondTable,
                     smart_ptr<Node_Link_ListOfRecords> second, bool each, bool link, bool ifExists);
    Node_LinkRecords(Node_LinkRecords const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    Node_Link_ListOfRecords* get_FirstList() const { return mFirst.get(); }
    Node_Link_ListOfRecords* get_SecondList() const { return mSecond.get(); }

private:
    using Pair = std::pair<RecID, RecID>;  // the link's first table, then its second
    void PreprocessWithLinkName(I_TableEx* t1, I_TableEx* t2);
    void PreprocessWithOutLinkName(I_TableEx* t1, I_TableEx* t2);
    // The pairs of the statement, in the order they are worked.
    std::vector<Pair> Pairs() const;
    // Links or unlinks every pair; a refusal undoes the ones before.
    std::uint32_t Apply(std::vector<Pair> const& pairs);

    String mLinkName;
    String mFirstTable;
    String mSecondTable;
    smart_ptr<Node_Link_ListOfRecords> mFirst;
    smart_ptr<Node_Link_ListOfRecords> mSecond;
    bool mEach;
    bool mLink;
    bool mIfExists;
    smart_ptr<I_Link> mLinkObject;
    bool mSameDirection = false;
};

}  // namespace orx::zsql
