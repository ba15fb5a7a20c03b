// ENode_Pred_CmpOp: the base of the comparisons left op right (child 1 and
// child 2) and the factory that makes the typed comparison for two operands
// by their comparison type (CmpType). A comparison answers 1 or 0, and 0
// with the NULL flag when either operand is NULL.
//
// Also here: the comparison whose type is known only once its operands are
// prepared (ENode_Pred_CmpOp_Desc), the outer-join markers *=, =* and *=*,
// and the three-way comparisons of two operands for one record (0 equal,
// 1 left greater, 2 left less, 4 not comparable; NULL sorts above every
// value).
#pragma once

#include <cstdint>

#include "planner/predicates/enode_pred_primary.h"
#include "values/exact_number.h"

namespace orx {

// Three-way results. kCmpNeverEqual: two values of kinds that never compare
// (a variant beside any value): neither equal nor ordered, so every
// relation is false, where kCmpNotComparable (a NaN) leaves it unknown.
inline constexpr std::uint32_t kCmpEqual = 0, kCmpGreater = 1, kCmpLess = 2, kCmpNotComparable = 4,
                               kCmpNeverEqual = 8;

class I_Type_Enumerated;

// The 64-bit date-time of an operand: DATETIME whole, a DATE in the high
// half, a TIME in the low half, a text read by the current database's
// date-time format or as ISO 8601 (refused, 0x22007, when it is neither);
// other kinds give 0.
long long datetime_val(I_ENode* node, RecID id);

// A text literal compared with a date, time or date-time operand is read
// once, at preparation, as a value of that operand's kind (by the
// database's format or ISO 8601): a text that is none is refused whatever
// the rows hold, and the planner and every row compare values of one
// kind. The replacement for `operand`, or null when it is no such literal.
smart_ptr<I_ENode> DateTimeLiteralBeside(I_ENode& operand, I_ENode const& other, Environment* env);

// Whether two operands of comparison type 1 or 2 (numbers) compare by exact
// value rather than as 64-bit integers or as doubles: an integer that may
// pass 2^53 beside a real (a double would round it), an unsigned 64-bit
// integer beside any other number (its top half would read negative).
// Integers of at most 32 bits beside a real compare exactly as doubles.
bool ComparesExactly(I_ENode const* left, I_ENode const* right);
// A number operand's value for an exact comparison (read its NULL flag after).
ExactNumber exact_val(I_ENode* node, RecID id);

std::uint32_t cmp_int_val(RecID id, I_ENode* left, I_ENode* right);
std::uint32_t cmp_double_val(RecID id, I_ENode* left, I_ENode* right);
// Texts by the system collator; no text counts as NULL.
std::uint32_t cmp_str_val(RecID id, I_ENode* left, I_ENode* right);
std::uint32_t cmp_datetime_val(RecID id, I_ENode* left, I_ENode* right);
// Numbers of the enumeration type, unsigned.
std::uint32_t cmp_enum_val(RecID id, I_ENode* left, I_ENode* right, smart_ptr<I_Type_Enumerated> type);
// By result type: 1 integers, 2 and 9 doubles, 3 texts, 4 date-times, 8
// enumerations (the type of the operands); 4 for the rest.
std::uint32_t cmp_val(RecID id, std::uint32_t resultType, I_ENode* left, I_ENode* right);

// Three ways in the comparison type of the two operands (CmpType): texts by
// the collator, dates as date-times, enumerations by item. `isNull` is set
// when either is NULL (the right one is then not read if the left is), and
// the answer means nothing; a variant beside any value answers
// kCmpNeverEqual (isNull where either is NULL); other types that do not
// compare answer kCmpNotComparable.
std::uint32_t CompareInSharedType(RecID id, I_ENode* left, I_ENode* right, I_Collator* collator, bool& isNull);

// How CompareInSharedType reads two operands (their comparison type, or
// exact numbers), found once for a pair and kept while the pair and its
// result types stay: a node comparing per record keeps one a pair, so the
// per-record cost is that of the comparison itself.
class SharedTypeReading {
public:
    std::uint32_t Of(I_ENode const* left, I_ENode const* right);
    // The same for two constants made from values (make_enode_const), kept
    // while their types stay: such nodes are made anew for each row (a
    // tested row, a subquery's rows), and a constant reads as its value's
    // type says.
    std::uint32_t OfConstants(I_ENode const* left, I_ENode const* right);

private:
    void Choose(I_ENode const* left, I_ENode const* right);

    I_ENode const* mLeft = nullptr;
    I_ENode const* mRight = nullptr;
    std::uint32_t mLeftType = 0, mRightType = 0, mReading = 0;
    std::uint32_t mLeftValueType = 0, mRightValueType = 0;
    bool mByTypes = false;
};
std::uint32_t CompareInSharedType(RecID id, I_ENode* left, I_ENode* right, I_Collator* collator, bool& isNull,
                                  SharedTypeReading& kept);
// Two constants made from values, their reading kept by their types.
std::uint32_t CompareConstantsInSharedType(I_ENode* left, I_ENode* right, I_Collator* collator, bool& isNull,
                                           SharedTypeReading& kept);

class ENode_Pred_CmpOp : public ENode_Pred_Primary {
public:
    using ENode_Pred_Primary::ENode_Pred_Primary;
    ENode_Pred_CmpOp(ENode_Pred_CmpOp const& other) = default;

    double double_val(RecID id) override { return static_cast<double>(long_val(id)); }
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_CmpOp(*this)); }

    // The comparison of the kind (1 to 6 the relations, 7 to 9 the
    // outer-join markers) over left and right, typed by CmpType. Operands
    // of no comparable types give nothing when nullWhenUnresolved is set,
    // else a deferred comparison; other kinds a bare predicate (unknown).
    // Two texts of bounded length get the buffered form, others the whole
    // texts.
    static smart_ptr<I_ENode> New_Pred_CmpOp(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, std::uint32_t kind,
                                            bool nullWhenUnresolved);
};

// New_Pred_CmpOp for a comparison that takes the place of another during
// preparation: nothing prepares it afterwards, so it takes its operands'
// collation at once (a field without one compares by code units).
smart_ptr<I_ENode> ComparisonInPlaceOf(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, std::uint32_t kind,
                                       bool nullWhenUnresolved);

// A comparison whose operands had no comparable types when it was made.
// Prepared, it refuses a comparison with the NULL constant (xWarning
// 0x1501) and answers the typed comparison of its prepared operands.
class ENode_Pred_CmpOp_Desc : public ENode_Pred_CmpOp {
public:
    ENode_Pred_CmpOp_Desc(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, std::uint32_t kind);
    // A copy makes its own typed comparison over its own operands.
    ENode_Pred_CmpOp_Desc(ENode_Pred_CmpOp_Desc const& other) : ENode_Pred_CmpOp(other), mKind(other.mKind) {}

    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_CmpOp_Desc(*this)); }
    std::uint32_t get_PredType() const override { return mKind; }
    // The typed comparison of the current operands, or nothing.
    smart_ptr<I_ENode> PreprocessLite();

private:
    // What the typed comparison was made from: while the operands and their
    // types stay, each record reuses it instead of making it again.
    struct OperandShape {
        I_ENode const* node = nullptr;
        std::uint32_t type = 0, valueType = 0, lengthType = 0, maxLength = 0;
        bool operator==(OperandShape const&) const = default;
    };
    static OperandShape ShapeOf(I_ENode* node);
    // The typed comparison of the current operands, made again only when
    // an operand or its type changed since the last record.
    I_ENode* TypedForRecord();

    std::uint32_t mKind;
    smart_ptr<I_ENode> mTyped;
    OperandShape mTypedLeft, mTypedRight;
    bool mTypedMade = false;
    // How operands with no typed comparison read (a variant's NULL test).
    SharedTypeReading mUntyped;
};

// The outer-join markers: the SQL layer reads the join type from them; as
// conditions they hold for no record.
class ENode_Pred_JoinMarker : public ENode_Pred_CmpOp {
public:
    ENode_Pred_JoinMarker(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, std::uint32_t kind);
    ENode_Pred_JoinMarker(ENode_Pred_JoinMarker const& other) = default;

    int long_val(RecID) override { return 0; }
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_JoinMarker(*this)); }
    std::uint32_t get_PredType() const override { return mKind; }

private:
    std::uint32_t mKind;
};

}  // namespace orx
