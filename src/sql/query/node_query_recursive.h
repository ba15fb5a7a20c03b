// Node_QueryRecursive: a walk over a link of a table with itself as a
// query: DESCENDANTS (downwards: the records below the start), ANCESTORS
// or ASCENDANTS (upwards) or BROTHERS (the others under a common ancestor)
// OF a start record id, or of every record a condition over the table
// selects, [ON | TO] LEVEL n or LAST LEVEL (no level clause, LEVEL 0 and
// LAST LEVEL all mean no limit: with ON the deepest level reached), USING
// the link's name or an equality of two fields of the table (the link over
// them, or a temporary one made for the statement), WITH ROOT adding the
// start records. The walk is the link's, which ends at a cycle.
//
// The result, without pseudo columns, is a selection over the link's
// table: its RecID and OID, then its own fields, one row per record found,
// in record order. With WITH COLUMNS LEVEL and / or IS_LEAF, it is one row
// per (start, found) pair in the walk's order, the found record's fields,
// then LEVEL (the steps from the start: 1 for a direct neighbour, 0 for
// the start itself) and IS_LEAF (1 when the found record has no record
// below it over the link, else 0), each under its alias.
#pragma once

#include <cstdint>

#include "expressions/i_enode.h"
#include "links/i_link.h"
#include "planner/predicates/enode_pred.h"
#include "sql/nodes/select_list_elem.h"
#include "sql/query/node_query_expr.h"
#include "tables/i_table_ex.h"
#include "zshared/strings/string.h"

namespace orx {
class Link2Ex_Imp;
class Set;
}

namespace orx::zsql {

enum EZRecursiveKind : std::uint32_t {
    kRecursiveDescendants = 0,
    kRecursiveAncestors = 1,
    kRecursiveBrothers = 2,
};

// The pseudo columns are told by the numbers of their keywords.
inline constexpr long long kRecursiveLevelColumn = 409;
inline constexpr long long kRecursiveIsLeafColumn = 414;
// LAST LEVEL, and the bound of a walk without a level clause.
inline constexpr std::uint32_t kRecursiveNoLimit = 0xFFFFFFFFu;

class Node_QueryRecursive : public Node_QueryExpr {
public:
    Node_QueryRecursive(EZRecursiveKind kind, smart_ptr<I_ENode> root, smart_ptr<I_ENode> level, bool onLevel,
                        String linkName, smart_ptr<ENode_Pred> condition, bool withRoot,
                        smart_ptr<SelectList> pseudoColumns);
    Node_QueryRecursive(Node_QueryRecursive const& other);
    ~Node_QueryRecursive() override;

    smart_ptr<I_Node> Clone() override;

    EZRecursiveKind get_Kind() const { return mKind; }

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment& env) override;
    void DoExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    void PrepareLink(SqlEnvironment& env);
    // The start records a root condition selects.
    smart_ptr<Set> StartRecords() const;
    smart_ptr<ArraySet> FindRecords(std::uint32_t level) const;
    // The (start, found) pairs as a join table; levels gets each pair's
    // level, leaves (when given) 1 for a found record with nothing below it, else 0.
    smart_ptr<I_TableEx> FindPairs(std::uint32_t level, ArraySet* levels, ArraySet* leaves) const;

    EZRecursiveKind mKind;
    smart_ptr<I_ENode> mRoot;
    smart_ptr<I_ENode> mLevel;
    bool mOnLevel;
    String mLinkName;
    smart_ptr<ENode_Pred> mCondition;
    bool mWithRoot;
    smart_ptr<SelectList> mPseudoColumns;

    // Set by preparation.
    smart_ptr<I_Link> mLink;
    Link2Ex_Imp* mWalk = nullptr;  // mLink's walks
    smart_ptr<I_TableEx> mTable;
    smart_ptr<I_ENode> mPreparedRoot;
    smart_ptr<ENode_Pred> mRootCondition;
    smart_ptr<I_ENode> mPreparedLevel;
};

smart_ptr<Node_QueryExpr> make_query_recursive_result(EZRecursiveKind kind, smart_ptr<I_ENode> root,
                                                      smart_ptr<I_ENode> level, bool onLevel, String const& linkName,
                                                      bool withRoot, smart_ptr<SelectList> pseudoColumns);
smart_ptr<Node_QueryExpr> make_query_recursive_result(EZRecursiveKind kind, smart_ptr<I_ENode> root,
                                                      smart_ptr<I_ENode> level, bool onLevel,
                                                      smart_ptr<ENode_Pred> condition, bool withRoot,
                                                      smart_ptr<SelectList> pseudoColumns);

}  // namespace orx::zsql
