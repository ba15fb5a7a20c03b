// ENode_Pred: the base of every predicate node of a search condition. A
// predicate answers its truth for one record through long_val as 1 or 0 and
// reports SQL's unknown through its NULL flag (0 with the flag set), which
// describes the last evaluation only. The planner and the join builders
// recognise a predicate by get_PredType.
//
// Threading: evaluation writes the NULL flag (and the caches of some
// predicates), so one predicate tree serves one evaluation at a time.
#pragma once

#include <cstdint>

#include "expressions/functions/enode_func_typed.h"

namespace orx {

// The kind of a predicate as get_PredType answers it.
enum EPredType : std::uint32_t {
    kPredNone = 0,
    kPredLess = 1,
    kPredLessEqual = 2,
    kPredNotEqual = 3,
    kPredGreaterEqual = 4,
    kPredGreater = 5,
    kPredEqual = 6,
    kPredStarEqual = 7,
    kPredEqualStar = 8,
    kPredStarEqualStar = 9,
    kPredAnd = 10,
    kPredOr = 11,
    kPredNot = 12,
    kPredIsNull = 13,
    kPredBetween = 14,
    kPredIn = 15,
    kPredLike = 16,
    kPredILike = 17,
    kPredRegEx = 18,
    kPredExists = 19,
    kPredTruthValue = 20,
};

// The truth values of SQL.
enum ETruthValue : std::uint32_t {
    kTruthFalse = 0,
    kTruthTrue = 1,
    kTruthUnknown = 2,
};

// The truth value of the node's last evaluation: unknown when it answered
// NULL, else true for any value other than 0.
inline ETruthValue TruthOf(I_ENode& node, RecID id) {
    long long v = node.llong_val(id);
    if (node.is_null()) return kTruthUnknown;
    return v != 0 ? kTruthTrue : kTruthFalse;
}

// Whether the expression is a reference to a field that holds no NULLs:
// only then may a fold ignore what a NULL would answer.
bool IsFieldWithoutNulls(I_ENode const* e);

class ENode_Pred : public ENode_Func_Int {
public:
    ENode_Pred();
    explicit ENode_Pred(smart_ptr<I_ENode> a1);
    ENode_Pred(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2);
    ENode_Pred(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2, smart_ptr<I_ENode> a3);
    explicit ENode_Pred(smart_ptr<ArgumentList> args);
    ENode_Pred(ENode_Pred const& other) = default;

    // long_val sign-extended; predicates compute long_val.
    long long llong_val(RecID id) override { return long_val(id); }
    // A bare predicate is unknown.
    int long_val(RecID) override {
        mIsNull = true;
        return 0;
    }
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred(*this)); }
    std::uint32_t get_Family() const override { return kFamilyPredicates; }
    std::uint32_t get_RewriteFamily() const override { return 1; }
    std::uint32_t get_RewriteKind() const override { return get_PredType(); }

    // True when the predicate compares with the NULL constant: for an
    // equality exactly one of its two operands is it, for the others any.
    virtual bool is_CompareToNull() const;
    virtual std::uint32_t get_PredType() const { return kPredNone; }
    // Called by the planner on a predicate before it plans it, and by a
    // scan before each run of a kept plan.
    virtual void PrepareBeforeExecute() {}

protected:
    // The base's display name, argument limits and argument text.
    void InitInfo();
    // Each operand's OptimiseSelf answer takes the operand's place.
    void OptimiseOperands();
    // For AND and OR over constant operands: true when one has the deciding
    // value (false for AND, true for OR); else the constants of the other
    // value are dropped and one unknown constant is kept, since it can make
    // the whole unknown.
    bool FoldConstantOperands(ETruthValue deciding);
    // The operands of nested T nodes (AND in AND, OR in OR) move to the end
    // of this node's operands in their order; moved ones are looked at in
    // their turn, so nesting of any depth flattens.
    template <class T>
    void MoveUpNested() {
        for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
            while (i <= get_ChildCount()) {
                auto* nested = dynamic_cast<T*>(Arg(i));
                if (!nested) break;
                smart_ptr<I_ENode> keep = get_Child(i);
                RemoveChild(i);
                for (std::uint32_t k = 1; k <= nested->get_ChildCount(); ++k) AddChild(nested->get_Child(k));
            }
        }
    }
};

}  // namespace orx
