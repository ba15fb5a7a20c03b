// The table expression over a FROM of several tables: the join is prepared
// (its operands enter the table list, its steps are resolved), the WHERE's
// conjuncts that read one table narrow it before the join when no step is
// outer (an outer join's NULL rows must still meet the rest of the WHERE),
// and what remains filters the join's rows, evaluated row by row on the
// join table. The select list's columns read each join row's records
// through their join columns: a plain field as the join table's copy of it,
// an expression as a column the result table computes per row.
#include <algorithm>
#include <unordered_map>

#include "expressions/field_nodes/enode_field.h"
#include "expressions/functions/enode_func_conditional.h"
#include "expressions/join_rebinding.h"
#include "fields/blob/blob_bytes.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "planner/plan/plan.h"
#include "planner/plan/pnode_scan.h"
#include "planner/predicates/enode_pred.h"
#include "sql/nodes/join_factories.h"
#include "sql/query/copy_node.h"
#include "sql/query/node_table_expr.h"
#include "sql/query/node_table_join.h"
#include "sql/query/subquery.h"
#include "sql/sql_environment.h"
#include "tables/derived/table_indirect.h"

namespace orx::zsql {

namespace {

// A side an equality's link can key on: a plain field, or a COALESCE of
// plain fields (the column a FULL JOIN's USING shares); BLOBs join by
// their bytes. Any other side would make the step judge every pair.
bool IsKeySide(I_ENode* node) {
    auto plain = [](I_ENode* n) {
        auto* field = dynamic_cast<ENode_Field*>(n);
        return field && field->get_Field() && !IsBlobOrPicture(*field->get_Field());
    };
    if (plain(node)) return true;
    auto* coalesce = dynamic_cast<ENode_Func_Coalesce*>(node);
    if (!coalesce || coalesce->get_ChildCount() == 0) return false;
    for (std::uint32_t i = 1; i <= coalesce->get_ChildCount(); ++i)
        if (!plain(coalesce->get_Child(i).get())) return false;
    return true;
}

// The items of a FROM list joined in turn, copies of them: each later one
// by INNER JOIN ON its conditions (ons, by item from 1), CROSS JOIN where
// it has none. operands: each item's tables, the copies' nodes.
smart_ptr<Node_Table_Join> JoinOfItems(TableRefList const& from, std::vector<Conditions> const& ons,
                                       std::vector<std::vector<Node_Table_NonJoin*>>* operands) {
    StNodeRegistry scope;
    smart_ptr<Node_TableRef> built;
    for (std::uint32_t i = 1; i <= from.get_Count(); ++i) {
        smart_ptr<Node_TableRef> item = CopyNode(from.get_ItemAt(i).get());
        auto* join = dynamic_cast<Node_Table_Join*>(item.get());
        auto* single = dynamic_cast<Node_Table_NonJoin*>(item.get());
        if (!join && !single) throw xFeatureError(0xA000, "Mixed join-condition");
        if (operands) {
            operands->emplace_back();
            if (single) operands->back().push_back(single);
            for (std::uint32_t k = 1; join && k <= join->get_OperandCount(); ++k)
                operands->back().push_back(join->get_Operand(k));
        }
        if (i == 1) {
            built = item;
            if (join) join->put_Parenthesised(false);
            continue;
        }
        smart_ptr<Node_JoinSpec> spec;
        if (!ons[i].empty()) {
            spec = make_join_spec(Node_JoinSpec::kOnCondition);
            Conditions copies;
            for (auto const& on : ons[i]) copies.push_back(CopyChild(on.get()));
            spec->put_Condition(AndOf(copies));
        }
        EJoinType const type = spec ? kJoin_Inner : kJoin_Cross;
        built = single ? make_table_join(built, smart_ptr<Node_Table_NonJoin>(single), spec, type, false)
                       : make_table_join_nested(built, item, spec, type, false);
    }
    return smart_ptr<Node_Table_Join>(dynamic_cast<Node_Table_Join*>(built.get()));
}

// A FROM list one of whose items is a join: the items joined in turn, each
// later one by INNER JOIN ON the WHERE's equalities of its columns with
// those before it (IsKeySide), so that no step makes every pair of two
// items' rows;
// an item no such equality meets is refused as a FROM list's table is
// (xLinkError 0x81514, its tables, then the others). Such a part keeps in
// the WHERE the rows it keeps in the ON: the steps after it are inner
// ones, which add no NULLs to the tables it reads. Which part reads which item is found by
// preparing it over a trial join of the items (the names a USING inside
// shares read as they will). A join written without parentheses after a
// comma is refused: SQLite joins the items before it to its first table,
// the standard the join whole, and the two differ under RIGHT and FULL.
smart_ptr<Node_Table_Join> JoinOfList(SqlEnvironment& env, TableRefList const& from, I_ENode* where) {
    std::uint32_t const n = from.get_Count();
    for (std::uint32_t i = 2; i <= n; ++i) {
        auto* join = dynamic_cast<Node_Table_Join*>(from.get_ItemAt(i).get());
        if (join && !join->get_Parenthesised())
            throw xFeatureError(0xA000, "JOIN after a comma in a FROM list without parentheses");
    }
    std::vector<Conditions> ons(n + 1);
    Conditions parts;
    SplitConjuncts(smart_ptr<I_ENode>(where), parts);
    {
        SqlEnvironment trial(env);
        std::vector<std::vector<Node_Table_NonJoin*>> operands;
        smart_ptr<Node_Table_Join> tried = JoinOfItems(from, ons, &operands);
        tried->PreprocessSql(trial);
        // The item (from 1) of each table position (an operand's place in
        // the join is its table's position).
        std::unordered_map<Node_Table_NonJoin const*, std::uint32_t> itemOf;
        for (std::size_t i = 0; i < operands.size(); ++i)
            for (Node_Table_NonJoin const* operand : operands[i]) itemOf[operand] = static_cast<std::uint32_t>(i + 1);
        std::vector<std::uint32_t> itemAt(tried->get_OperandCount() + 1, 0);
        for (std::uint32_t p = 1; p < itemAt.size(); ++p) {
            auto const found = itemOf.find(tried->get_Operand(p));
            if (found != itemOf.end()) itemAt[p] = found->second;
        }
        // The item latest of the tables an expression reads, and whether
        // they all belong to it (0: none, or a table of no item).
        auto itemsOf = [&](I_ENode* node, bool& one) -> std::uint32_t {
            std::uint32_t latest = 0, earliest = n + 1;
            for (std::uint32_t p : TablesRead(node)) {
                std::uint32_t const item = p < itemAt.size() ? itemAt[p] : 0;
                if (item == 0) return 0;
                latest = std::max(latest, item);
                earliest = std::min(earliest, item);
            }
            one = latest == earliest;
            return latest;
        };
        for (auto const& part : parts) {
            smart_ptr<I_ENode> prepared;
            {
                StNodeRegistry scope;
                prepared = CopyChild(part.get());
            }
            // A part that does not prepare fails here as it would in the WHERE.
            if (smart_ptr<I_ENode> replacement = prepared->Preprocess(&trial)) prepared = replacement;
            auto* equality = dynamic_cast<ENode_Pred*>(prepared.get());
            if (!equality || equality->get_PredType() != kPredEqual || equality->get_ChildCount() != 2 ||
                HoldsSubquery(prepared.get()) || !IsKeySide(equality->get_Child(1).get()) ||
                !IsKeySide(equality->get_Child(2).get()))
                continue;
            bool oneLeft = false, oneRight = false;
            std::uint32_t const left = itemsOf(equality->get_Child(1).get(), oneLeft);
            std::uint32_t const right = itemsOf(equality->get_Child(2).get(), oneRight);
            // One side over the latest item alone, the other over earlier ones.
            if (left == 0 || right == 0 || left == right) continue;
            if ((left > right && oneLeft) || (right > left && oneRight)) ons[std::max(left, right)].push_back(part);
        }
        for (std::uint32_t i = 2; i <= n; ++i) {
            if (!ons[i].empty()) continue;
            String apart, joined;
            for (std::uint32_t p = 1; p < itemAt.size(); ++p) {
                if (itemAt[p] > i) continue;
                String& names = itemAt[p] == i ? apart : joined;
                if (!names.isEmpty()) names << ", ";
                names << trial.get_Tables()->get_ItemAt(p)->get_VisibleName();
            }
            throw xLinkError(0x81514, apart << " and " << joined);
        }
    }
    return JoinOfItems(from, ons, nullptr);
}

}  // namespace

bool Node_TableExpr::IsJoinedFrom() const {
    if (!mFrom || mFrom->get_Count() == 0) return false;
    return mFrom->get_Count() > 1 || dynamic_cast<Node_Table_Join*>(mFrom->get_ItemAt(1).get());
}

void Node_TableExpr::PreprocessSql_FromJoin(SqlEnvironment& env) {
    mBeforeJoin.clear();
    mAfterJoin = nullptr;
    mJoinIsList = mFrom->get_Count() > 1;
    mJoinOfCopies = false;
    if (!mJoinIsList) {
        mJoin = smart_ptr<Node_Table_Join>(dynamic_cast<Node_Table_Join*>(mFrom->get_ItemAt(1).get()));
        mJoin->PreprocessSql(env);
        return;
    }
    for (std::uint32_t i = 1; i <= mFrom->get_Count(); ++i)
        if (dynamic_cast<Node_Table_Join*>(mFrom->get_ItemAt(i).get())) {
            mJoin = JoinOfList(env, *mFrom, (mPristine ? mPristine.get() : this)->mWhere.get());
            mJoinIsList = false;
            mJoinOfCopies = true;
            mJoin->PreprocessSql(env);
            return;
        }
    mJoin = smart_ptr<Node_Table_Join>(new Node_Table_Join);
    for (std::uint32_t i = 1; i <= mFrom->get_Count(); ++i) {
        auto* item = dynamic_cast<Node_Table_NonJoin*>(mFrom->get_ItemAt(i).get());
        if (!item) throw xFeatureError(0xA000, "Mixed join-condition");
        mJoin->Append(smart_ptr<Node_Table_NonJoin>(item), nullptr);
    }
    mJoin->PreprocessOperands(env);
}

void Node_TableExpr::PlaceWhereOverJoin(SqlEnvironment& env) {
    Conditions parts;
    SplitConjuncts(mRowFilter, parts);
    if (mJoinIsList) mJoin->PreprocessImplicit(env, parts);
    auto const& tables = env.get_Tables();
    std::uint32_t const n = tables ? tables->get_Count() : 0;
    mBeforeJoin.assign(n + 1, nullptr);
    Conditions after = mJoin->get_AfterJoin();
    bool const outer = mJoin->get_HasOuterJoin();
    for (auto const& part : parts) {
        std::vector<std::uint32_t> read = TablesRead(part.get());
        // A subquery may read other tables of the join through its outer references.
        if (!outer && read.size() == 1 && read.front() <= n && !part->get_IsAggregative() &&
            !HoldsSubquery(part.get()))
            mBeforeJoin[read.front()] = MergeConditions(mBeforeJoin[read.front()], part);
        else
            after.push_back(part);
    }
    mAfterJoin = AndOf(after);
}

void Node_TableExpr::RebindAfterJoin(I_TableEx* join) {
    // The grouped columns begin with the select list's values themselves.
    for (auto const& c : mGroupedColumns) PrepareENode_AfterJoin(join, c);
    for (auto const& g : mGroupValues) PrepareENode_AfterJoin(join, g);
}

void Node_TableExpr::ForgetSubqueryResults() {
    if (mJoin) mJoin->ForgetSubqueryResults();
    // Looked for once a preparation: most clauses hold none, and the walk
    // over every node of them at each run is a point query's cost.
    if (mClausesHoldSubquery < 0) {
        bool any = HoldsSubquery(mRowFilter.get()) || HoldsSubquery(mAfterJoin.get()) ||
                   HoldsSubquery(mHavingOnGroups.get());
        for (auto const& c : mBeforeJoin) any = any || HoldsSubquery(c.get());
        for (auto const& c : mGroupedColumns) any = any || HoldsSubquery(c.get());
        mClausesHoldSubquery = any ? 1 : 0;
    }
    if (mClausesHoldSubquery == 0) return;
    zsql::ForgetSubqueryResults(mRowFilter.get());
    zsql::ForgetSubqueryResults(mAfterJoin.get());
    zsql::ForgetSubqueryResults(mHavingOnGroups.get());
    for (auto const& c : mBeforeJoin) zsql::ForgetSubqueryResults(c.get());
    for (auto const& c : mGroupedColumns) zsql::ForgetSubqueryResults(c.get());
}

smart_ptr<Table_Indirect> Node_TableExpr::ExecuteJoinedFrom(SqlEnvironment& env, Node_Explain* explain) {
    mJoin->ExecuteSql(env, explain);
    smart_ptr<I_TableEx> join = mJoin->Build(env, mBeforeJoin, explain);
    if (mAfterJoin) {
        // The predicates that keep state of their own (IN) take the join
        // table; the scan positions every field on its join row's records.
        PrepareENode_AfterJoin(join.get(), mAfterJoin);
        smart_ptr<Plan> plan(new Plan(join));
        smart_ptr<PNode_Scan> scan(new PNode_Scan(plan, mAfterJoin, true));
        // Null is no row: nothing passed.
        join->get_Storage()->SetSelection(scan->Execute(nullptr, explain));
    }
    smart_ptr<Table_Indirect> result(new Table_Indirect(join, String(), 0, 5));
    return result;
}

}  // namespace orx::zsql
