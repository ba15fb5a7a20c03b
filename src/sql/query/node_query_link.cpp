/*
 * Runs a link as a query by inner-joining all records of the tables it covers. Preparation looks
 * the link up by name and keeps a plain pointer to it. Execution builds one operand per table,
 * chains neighbours into join steps and shows the joined rows through an indirect table of record
 * ids. The resulting cursor goes into the environment, and execution fails unless preparation has
 * set the link.
 */
#include "sql/query/node_query_link.h"

#include <vector>

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "planner/joins/join.h"
#include "sql/cursor.h"
#include "sql/sql_environment.h"
#include "storage/tables/table_or_alias.h"
#include "tables/derived/table_indirect.h"
#include "zshared/containers/bit_set.h"

namespace orx::zsql {

Node_QueryLink::Node_QueryLink(String name) : mLinkName(std::move(name)) {}

// mLink is not taken over and starts as null, so a clone has to be prepared before it can execute.
Node_QueryLink::Node_QueryLink(Node_QueryLink const& other) : Node_QueryExpr(other), mLinkName(other.mLinkName) {}

Node_QueryLink::~Node_QueryLink() = default;

smart_ptr<I_Node> Node_QueryLink::Clone() { return smart_ptr<I_Node>(new Node_QueryLink(*this)); }

void Node_QueryLink::DoDump(I_OStream& stream) {
    print(stream, "QueryLink");
    stream.IndentRight();
    print(stream, mLinkName);
    stream.IndentLeft();
}

void Node_QueryLink::DoPreprocessSql(SqlEnvironment& env) {
    I_DatabaseEx* db = env.get_Database();
    smart_ptr<I_Link> link = db ? db->get_Link(mLinkName) : nullptr;
    if (!link) throw xLinkError(0x81502, mLinkName);
    mLink = link.get();
}

void Node_QueryLink::DoExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    if (!mLink) throw xLinkError(0x81502, mLinkName);
    std::uint32_t const n = mLink->get_BranchCount();
    smart_ptr<TableOrAliasArray> refs(new TableOrAliasArray(n, kOwnItems));
    std::vector<smart_ptr<Set>> sets;
    std::vector<String> names;
    for (std::uint32_t i = 1; i <= n; ++i) {
        smart_ptr<I_TableEx> table(mLink->get_Table(i));
        if (!table) throw xTableError(0x70503, mLinkName);
        refs->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(table)));
        smart_ptr<BitSet> all = table->SelectAllRecords();
        // A table that yields no set gets an empty one, so that sets keeps one entry per table, at
        // index i - 1.
        sets.push_back(all ? smart_ptr<Set>(all.get()) : smart_ptr<Set>(new BitSet(0)));
        String name = String("fld_") << table->get_Name() << "_RecID";
        // One suffix is enough, as positions differ: T at positions 1, 2 and 3 gives fld_T_RecID,
        // fld_T_RecID_2 and fld_T_RecID_3.
        for (String const& earlier : names)
            if (earlier == name) {
                name << "_" << static_cast<long long>(i);
                break;
            }
        names.push_back(name);
    }
    smart_ptr<JoinPairArray> steps(new JoinPairArray(n > 1 ? n - 1 : 1, kOwnItems));
    // refs counts from 1 and sets from 0: for i = 2 the parent is ref 1 with sets[0] and the child
    // ref 2 with sets[1].
    for (std::uint32_t i = 2; i <= n; ++i)
        steps->AddItem(smart_ptr<JoinPair>(new JoinPair(new JoinOperand(refs->get_ItemAt(i - 1), sets[i - 2]),
                                                        new JoinOperand(refs->get_ItemAt(i), sets[i - 1]),
                                                        smart_ptr<I_Link>(mLink), kJoin_Inner, kFromParentToChild)));
    smart_ptr<I_TableEx> join = Join(steps, false, nullptr, refs, explain);
    if (!join) throw xFeatureError(0xA000, "LINK (query)");
    smart_ptr<Table_Indirect> result(new Table_Indirect(join, String(), 0, 5));
    // A table without a RecID field adds no column; names still match, being indexed by table and
    // not by column.
    for (std::uint32_t i = 1; i <= n; ++i)
        if (I_FieldEx* id = refs->get_ItemAt(i)->get_Table()->get_Field(String("RecID")))
            result->AppendField(id, names[i - 1], i);
    env.mCursor = smart_ptr<I_Cursor>(new Cursor(env.get_SqlDatabase(), smart_ptr<I_TableEx>(result.get()),
                                                 env.mCursorLocation, env.mLockType, env.mCursorDirection, env.mText));
    // The join table is no table of the database: it goes with the result that holds it.
    mCursor = env.mCursor.get();
}

smart_ptr<Node_QueryExpr> make_query_link(String const& linkName) {
    return smart_ptr<Node_QueryExpr>(new Node_QueryLink(linkName));
}

}  // namespace orx::zsql
