// The typed comparisons: one family a relation (ENode_Pred_Equal ...
// ENode_Pred_NotEqual), one member a comparison type (_Int, _Double,
// _DateTime, _Text here; _Str, _Enum and _Array in files of their own). A
// family also answers the planner the key ranges it selects for the right
// operand's value (toRange) and, for equality, that value (toValue).
// A member reads the left operand in its type, answers 0 with
// the NULL flag when it is NULL (the right operand is not read), then the
// same for the right operand, else 1 or 0 by the relation. With a NaN
// operand every relation is false except <>.
#pragma once

#include <memory>

#include "expressions/node_bytes.h"
#include "planner/predicates/enode_pred_cmp_op.h"
#include "zshared/strings/string.h"

namespace orx {

// The ranges a relation of the kind selects around v, in the order the
// planner takes them; null without a value.
smart_ptr<I_ENode::RangeList> RangesOfRelation(std::uint32_t kind, smart_ptr<I_Value> v);

// The comparison types the members read in.
enum ECmpReading : std::uint32_t {
    kReadInt = 1,
    kReadDouble = 2,
    kReadText = 3,
    kReadDateTime = 4,
    kReadStr = 5,
    kReadEnum = 8,
    kReadArray = 10,
    // Numbers by exact value (ComparesExactly).
    kReadExact = 12,
    // A BLOB's bytes (CompareInSharedType only; the relations have members
    // of their own for them).
    kReadBytes = 13,
};

// The reading of two operands of the comparison type: the type itself, or
// kReadExact for numbers that compare by exact value.
std::uint32_t ComparisonReading(std::uint32_t cmp, I_ENode const* left, I_ENode const* right);

// The relation of the kind (kPredLess ... kPredEqual) on a three-way result
// (0 equal, 1 greater, 2 less).
inline bool RelationHolds(std::uint32_t kind, std::uint32_t cmp) {
    switch (kind) {
        case kPredLess: return cmp == kCmpLess;
        case kPredLessEqual: return cmp != kCmpGreater;
        case kPredNotEqual: return cmp != kCmpEqual;
        case kPredGreaterEqual: return cmp != kCmpLess;
        case kPredGreater: return cmp == kCmpGreater;
        default: return cmp == kCmpEqual;
    }
}

// The family of a relation.
template <std::uint32_t Kind>
class ENode_Pred_Relation : public ENode_Pred_CmpOp {
public:
    ENode_Pred_Relation(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)
        : ENode_Pred_CmpOp(std::move(left), std::move(right)) {
        put_ArgLimits(2, 2);
        put_Descriptions("arg1, arg2", nullptr);
    }
    std::uint32_t get_PredType() const override { return Kind; }
    // Preparation may settle an operand's type anew (a field named in
    // arithmetic is bound only then, and the sum of a real field and an
    // integer is a real): the comparison then takes the form of the
    // operands' new comparison type, so a real compares as a real.
    smart_ptr<I_ENode> Preprocess(Environment* env) override {
        if (smart_ptr<I_ENode> replacement = ENode_Pred_CmpOp::Preprocess(env)) return replacement;
        if (this->get_ChildCount() < 2) return nullptr;
        for (std::uint32_t i = 1; i <= 2; ++i)
            if (smart_ptr<I_ENode> read = DateTimeLiteralBeside(*this->Arg(i), *this->Arg(3 - i), env))
                this->ReplaceChild(i, read);
        // An operand that gives a BLOB once prepared (COALESCE(b, x'00'))
        // compares by its bytes.
        if (IsBlobOperand(*this->Arg(1)) || IsBlobOperand(*this->Arg(2)))
            return ReadsIn(kReadBytes) ? nullptr : ComparisonInPlaceOf(this->get_Child(1), this->get_Child(2), Kind, false);
        std::uint32_t cmp = CmpType(this->Arg(1), this->Arg(2));
        if (cmp == 0 || ReadsIn(ComparisonReading(cmp, this->Arg(1), this->Arg(2)))) return nullptr;
        return ComparisonInPlaceOf(this->get_Child(1), this->get_Child(2), Kind, false);
    }
    smart_ptr<I_ENode::RangeList> toRange() const override {
        I_ENode* right = this->get_ChildCount() >= 2 ? this->Arg(2) : nullptr;
        return RangesOfRelation(Kind, right ? right->toValue() : nullptr);
    }
    smart_ptr<I_Value> toValue() override {
        if constexpr (Kind == kPredEqual) {
            I_ENode* right = this->get_ChildCount() >= 2 ? this->Arg(2) : nullptr;
            return right ? right->toValue() : nullptr;
        } else {
            return ENode_Pred_CmpOp::toValue();
        }
    }

protected:
    // Whether the member reads its operands as the reading asks (the
    // comparison type, or kReadExact).
    virtual bool ReadsIn(std::uint32_t reading) const = 0;

    static bool Holds(std::uint32_t cmp) { return RelationHolds(Kind, cmp); }
};

using ENode_Pred_Less = ENode_Pred_Relation<kPredLess>;
using ENode_Pred_LessEqual = ENode_Pred_Relation<kPredLessEqual>;
using ENode_Pred_NotEqual = ENode_Pred_Relation<kPredNotEqual>;
using ENode_Pred_GreaterEqual = ENode_Pred_Relation<kPredGreaterEqual>;
using ENode_Pred_Greater = ENode_Pred_Relation<kPredGreater>;
using ENode_Pred_Equal = ENode_Pred_Relation<kPredEqual>;


// The two operands' whole texts collated by the collator (the system's when
// null): kCmpLess, kCmpEqual or kCmpGreater, or 0 with isNull set when an
// operand is NULL (the right one is not read after a NULL left one).
std::uint32_t CompareWholeTexts(RecID id, I_ENode* left, I_ENode* right, I_Collator* collator, bool& isNull);

// "Equal_Int" and its sisters.
char const* TypedComparisonName(std::uint32_t kind, std::uint32_t reading);

template <std::uint32_t Kind, std::uint32_t Reading>
class ENode_Pred_Typed : public ENode_Pred_Relation<Kind> {
    using Base = ENode_Pred_Relation<Kind>;

public:
    ENode_Pred_Typed(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, I_Collator* collator = nullptr)
        : Base(std::move(left), std::move(right)) {
        this->put_Name(TypedComparisonName(Kind, Reading));
        if (collator) this->put_Collator(collator);
    }
    ENode_Pred_Typed(ENode_Pred_Typed const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Typed(*this)); }

    bool ReadsIn(std::uint32_t cmp) const override {
        switch (Reading) {
            case kReadInt: return cmp == 1;
            case kReadDouble: return cmp == 2 || cmp == 9;
            case kReadDateTime: return cmp == 4;
            case kReadExact: return cmp == kReadExact;
            default: return cmp == 3;
        }
    }

    int long_val(RecID id) override {
        I_ENode* left = this->Arg(1);
        I_ENode* right = this->Arg(2);
        if constexpr (Reading == kReadText) {
            std::uint32_t const c = CompareWholeTexts(id, left, right, this->get_Collator(), this->mIsNull);
            return !this->mIsNull && Base::Holds(c) ? 1 : 0;
        } else if constexpr (Reading == kReadExact) {
            ExactNumber const l = exact_val(left, id);
            if ((this->mIsNull = left->is_null())) return 0;
            ExactNumber const r = exact_val(right, id);
            if ((this->mIsNull = right->is_null())) return 0;
            std::uint32_t const c = CompareExact(l, r);
            if (c == kCmpNotComparable) return Kind == kPredNotEqual ? 1 : 0;
            return Base::Holds(c) ? 1 : 0;
        } else if constexpr (Reading == kReadDouble) {
            double l = left->double_val(id);
            if ((this->mIsNull = left->is_null())) return 0;
            double r = right->double_val(id);
            if ((this->mIsNull = right->is_null())) return 0;
            if (l != l || r != r) return Kind == kPredNotEqual ? 1 : 0;
            return Base::Holds(l > r ? kCmpGreater : l < r ? kCmpLess : kCmpEqual) ? 1 : 0;
        } else {
            long long l = Reading == kReadInt ? left->llong_val(id) : datetime_val(left, id);
            if ((this->mIsNull = left->is_null())) return 0;
            long long r = Reading == kReadInt ? right->llong_val(id) : datetime_val(right, id);
            if ((this->mIsNull = right->is_null())) return 0;
            return Base::Holds(l > r ? kCmpGreater : l < r ? kCmpLess : kCmpEqual) ? 1 : 0;
        }
    }
};

#define ORX_TYPED_COMPARISONS(Family, Kind)                                      \
    using ENode_Pred_##Family##_Int = ENode_Pred_Typed<Kind, kReadInt>;         \
    using ENode_Pred_##Family##_Double = ENode_Pred_Typed<Kind, kReadDouble>;   \
    using ENode_Pred_##Family##_DateTime = ENode_Pred_Typed<Kind, kReadDateTime>; \
    using ENode_Pred_##Family##_Text = ENode_Pred_Typed<Kind, kReadText>;
ORX_TYPED_COMPARISONS(Less, kPredLess)
ORX_TYPED_COMPARISONS(LessEqual, kPredLessEqual)
ORX_TYPED_COMPARISONS(NotEqual, kPredNotEqual)
ORX_TYPED_COMPARISONS(GreaterEqual, kPredGreaterEqual)
ORX_TYPED_COMPARISONS(Greater, kPredGreater)
ORX_TYPED_COMPARISONS(Equal, kPredEqual)
#undef ORX_TYPED_COMPARISONS

}  // namespace orx
