#include "sql/query/enode_subquery_preds.h"

#include "expressions/dump_helpers.h"
#include "expressions/make_enode_const.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/assign_to_value.h"
#include "planner/predicates/enode_pred_cmp_op.h"
#include "sql/query/node_query_select.h"

namespace orx::zsql {

namespace {

// The children of a node prepared in place.
void PrepareChildren(ENode_Pred& node, Environment* env) {
    for (std::uint32_t i = 1; i <= node.get_ChildCount(); ++i)
        if (smart_ptr<I_ENode> child = node.get_Child(i))
            if (smart_ptr<I_ENode> replacement = child->Preprocess(env)) node.ReplaceChild(i, replacement);
}

// Whether a three-way answer satisfies the relation.
bool Holds(std::uint32_t op, std::uint32_t c) {
    switch (op) {
        case kPredLess: return c == kCmpLess;
        case kPredLessEqual: return c == kCmpLess || c == kCmpEqual;
        case kPredNotEqual: return c != kCmpEqual;
        case kPredGreaterEqual: return c == kCmpGreater || c == kCmpEqual;
        case kPredGreater: return c == kCmpGreater;
        default: return c == kCmpEqual;
    }
}

char const* OpText(std::uint32_t op) {
    static char const* const texts[] = {"?", "<", "<=", "<>", ">=", ">", "="};
    return op <= 6 ? texts[op] : "?";
}

}  // namespace

// ---- EXISTS

ENode_Pred_Exists::ENode_Pred_Exists(smart_ptr<Node_QueryExpr> query) : ZSQL_NodePredicateImp(std::move(query)) {
    put_Name("EXISTS");
}

ENode_Pred_Exists::ENode_Pred_Exists(ENode_Pred_Exists const& other)
    : ENode_Pred(other), ZSQL_NodePredicateImp(other) {}

void ENode_Pred_Exists::DumpSelf(I_OStream& stream) {
    ENode_Pred::DumpSelf(stream);
    stream.IndentRight();
    DumpSubquery(stream);
    stream.IndentLeft();
}

smart_ptr<I_ENode> ENode_Pred_Exists::Preprocess(Environment* env) {
    PrepareSubquery(env);
    return nullptr;
}

int ENode_Pred_Exists::long_val(RecID id) {
    mIsNull = false;
    if (get_ResultKnown()) return mExists ? 1 : 0;
    I_Cursor* cursor = RunSubquery(id);
    if (!cursor) throw xSyntaxOrAccessSQLError(0x42000);
    mExists = cursor->get_RecordCount() != 0;
    return mExists ? 1 : 0;
}

// ---- comparisons with the rows of a subquery

ENode_Pred_Subquery_Cmp::ENode_Pred_Subquery_Cmp(smart_ptr<ArgumentList> row, smart_ptr<Node_QueryExpr> query,
                                                 std::uint32_t op, EQuantifier quantifier, bool negated)
    : ENode_Pred(std::move(row)), ZSQL_NodePredicateImp(std::move(query)), mOp(op), mQuantifier(quantifier),
      mNot(negated) {
    put_Name(op == kPredEqual && quantifier == kAny ? "Pred_In_Subq" : "Pred_Quantified_Subq");
}

ENode_Pred_Subquery_Cmp::ENode_Pred_Subquery_Cmp(ENode_Pred_Subquery_Cmp const& other)
    : ENode_Pred(other), ZSQL_NodePredicateImp(other), mOp(other.mOp), mQuantifier(other.mQuantifier),
      mNot(other.mNot) {}

void ENode_Pred_Subquery_Cmp::DumpSelf(I_OStream& stream) {
    ENode_Pred::DumpSelf(stream);
    stream.IndentRight();
    if (mNot) print(stream, 1, "mIsNot");
    String text(OpText(mOp));
    text << (mQuantifier == kAll ? " ALL" : " ANY");
    print(stream, text);
    DumpSubquery(stream);
    stream.IndentLeft();
}

smart_ptr<I_ENode> ENode_Pred_Subquery_Cmp::Preprocess(Environment* env) {
    if (get_ChildCount() == 0) throw xSyntaxOrAccessSQLError(0x42000);
    PrepareChildren(*this, env);
    PrepareSubquery(env);
    if (get_ColumnCount() != get_ChildCount()) throw xCardinalitySQLError(0x21503);
    // Rows compare by = and <> only: an order of rows is no order of values.
    if (get_ChildCount() > 1 && mOp != kPredEqual && mOp != kPredNotEqual)
        throw xFeatureError(0xA000, "Row comparison by order with a subquery");
    return nullptr;
}

void ENode_Pred_Subquery_Cmp::Set_JoinMixedFields_Values(MemPtr<unsigned int>* row) {
    put_JoinRow(row);
    ENode_Pred::Set_JoinMixedFields_Values(row);
}

void ENode_Pred_Subquery_Cmp::Fill(RecID id) {
    if (get_ResultKnown()) return;
    I_Cursor* cursor = RunSubquery(id);
    if (!cursor) throw xSyntaxOrAccessSQLError(0x42000);
    std::uint16_t const n = cursor->get_FieldCount();
    if (n != get_ChildCount()) throw xCardinalitySQLError(0x21503);
    mRows.clear();
    for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) {
        std::vector<smart_ptr<I_ENode>> row;
        for (std::uint16_t i = 1; i <= n; ++i) {
            smart_ptr<I_Value> v = cursor->get_FieldEx(i)->get_Value();
            // A NULL cell stays none: a constant would hold the type's zero.
            row.push_back(v && !v->get_IsNull() ? make_enode_const(smart_ptr<I_Value const>(v->Clone(true).get()))
                                                : nullptr);
        }
        mRows.push_back(std::move(row));
    }
}

ETruthValue ENode_Pred_Subquery_Cmp::CompareRow(std::vector<smart_ptr<I_ENode>> const& tested,
                                                std::vector<smart_ptr<I_ENode>> const& row) {
    bool unknown = false;
    for (std::size_t k = 0; k < row.size(); ++k) {
        bool isNull = !tested[k] || !row[k];
        std::uint32_t c =
            isNull ? kCmpNotComparable : CompareInSharedType(0, tested[k].get(), row[k].get(), get_Collator(), isNull);
        if (isNull || c == kCmpNotComparable) {
            unknown = true;
            continue;
        }
        bool const holds = Holds(mOp, c);
        // Pair by pair: = fails at the first pair that differs, <> holds at it.
        if (mOp == kPredNotEqual) {
            if (holds) return kTruthTrue;
        } else if (!holds) {
            return kTruthFalse;
        }
    }
    if (unknown) return kTruthUnknown;
    return mOp == kPredNotEqual ? kTruthFalse : kTruthTrue;
}

int ENode_Pred_Subquery_Cmp::long_val(RecID id) {
    Fill(id);
    // The tested row, read once for this record.
    std::vector<smart_ptr<I_ENode>> tested;
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        smart_ptr<I_ENode> child = get_Child(i);
        smart_ptr<I_Value> v = child ? GetValue(child.get(), id) : nullptr;
        bool const isNull = !v || child->is_null();
        tested.push_back(isNull ? nullptr : make_enode_const(smart_ptr<I_Value const>(v.get())));
    }
    bool unknown = false;
    ETruthValue result = mQuantifier == kAll ? kTruthTrue : kTruthFalse;
    for (auto const& row : mRows) {
        ETruthValue t = CompareRow(tested, row);
        if (t == kTruthUnknown) {
            unknown = true;
        } else if (mQuantifier == kAny && t == kTruthTrue) {
            result = kTruthTrue;
            break;
        } else if (mQuantifier == kAll && t == kTruthFalse) {
            result = kTruthFalse;
            break;
        }
    }
    bool const decided = (mQuantifier == kAny && result == kTruthTrue) || (mQuantifier == kAll && result == kTruthFalse);
    if (!decided && unknown) result = kTruthUnknown;
    if (result == kTruthUnknown) {
        mIsNull = true;
        return 0;
    }
    mIsNull = false;
    bool value = result == kTruthTrue;
    return (mNot ? !value : value) ? 1 : 0;
}

}  // namespace orx::zsql
