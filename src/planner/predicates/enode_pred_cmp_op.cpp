/*
 * Decides in which type two operands are compared, then either builds a node for it or compares on
 * the spot. New_Pred_CmpOp builds the typed node; CompareInSharedType compares directly and keeps
 * its choice in a SharedTypeReading. Both look for BLOB operands first, then take CmpType and let
 * ComparisonReading move some number pairs to an exact reading. While the operand types are
 * unsettled, ENode_Pred_CmpOp_Desc stands in and resolves itself in Preprocess or during
 * evaluation. Throughout, an operand's value is fetched before its NULL flag is read, because
 * evaluation is what sets the flag.
 */
#include "planner/predicates/enode_pred_cmp_op.h"

#include <typeinfo>


#include "expressions/constants/enode_date_time.h"
#include "expressions/constants/enode_enum.h"
#include "expressions/constants/enode_text.h"
#include "expressions/environment.h"
#include "expressions/functions/enode_func_date_time.h"
#include "expressions/node_builders.h"
#include "fields/i_field_ex.h"
#include "kernel/locale/date_time_convert.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "planner/predicates/enode_pred_cmp_array.h"
#include "planner/predicates/enode_pred_cmp_bytes.h"
#include "planner/predicates/enode_pred_cmp_enum.h"
#include "planner/predicates/enode_pred_cmp_str.h"
#include "planner/predicates/enode_pred_is_null.h"
#include "planner/predicates/enode_pred_typed.h"
#include "zshared/containers/range.h"
#include "zshared/strings/string_routines.h"
#include "zshared/values/field_types.h"

namespace orx {

// Puts dates, times and date-times on one 64-bit scale, with the date in the high 32 bits and the
// time in the low 32. A NULL gives 0, which is also a possible value, so callers must ask
// is_null() afterwards.
long long datetime_val(I_ENode* node, RecID id) {
    std::uint32_t type = node->get_ResultType();
    if (type == I_ENode::kString) {
        std::unique_ptr<String> text = node->str_val(id, -1);
        if (!text || node->is_null()) return 0;
        return ReadComparedDateTime(std::u16string_view(text->c_str(), static_cast<std::size_t>(text->length())),
                                    CurrentDateTimeFormat());
    }
    long long v = node->llong_val(id);
    switch (type) {
        case I_ENode::kDateTime: return v;
        // The narrowing drops all above the low 32 bits, so a time cannot spill into the date
        // half.
        case I_ENode::kTime: return static_cast<long long>(static_cast<std::uint32_t>(v));
        case I_ENode::kDate:
            // A date counts as that day with a zero time: date value 3 becomes 3 * 2^32 =
            // 12884901888. The unsigned steps keep sign bits from spreading into the result.
            return static_cast<long long>(static_cast<unsigned long long>(static_cast<std::uint32_t>(v)) << 32);
        default: return 0;
    }
}

// Null means there is nothing to replace, and the caller then keeps the operand as it is.
smart_ptr<I_ENode> DateTimeLiteralBeside(I_ENode& operand, I_ENode const& other, Environment* env) {
    // A literal, not a holder a variable or parameter fills anew: the
    // empty text is left to the rows.
    auto* literal = dynamic_cast<ENode_Str*>(&operand);
    // The cast also accepts classes derived from ENode_Str, so typeid narrows the match to that
    // class itself.
    if (!literal || typeid(*literal) != typeid(ENode_Str) || operand.get_ResultType() != I_ENode::kString)
        return nullptr;
    // Record 0 will do, since a literal's text does not depend on the record.
    std::unique_ptr<String> text = operand.str_val(0, -1);
    if (!text || text->isEmpty()) return nullptr;
    I_DatabaseEx* database = env ? env->get_Database() : nullptr;
    switch (other.get_ResultType()) {
        case I_ENode::kDate: return smart_ptr<I_ENode>(new ENode_Date(*text, database));
        case I_ENode::kTime: return smart_ptr<I_ENode>(new ENode_Time(*text, database));
        case I_ENode::kDateTime: return smart_ptr<I_ENode>(new ENode_DateTime(*text, database));
        default: return nullptr;
    }
}

namespace {

// Gives NULLs a place in the order instead of reporting them: two NULLs are equal, and a NULL is
// greater than a value. CompareInReading differs, as it reports a NULL through its isNull
// argument.
template <class T>
std::uint32_t ThreeWay(T l, bool lNull, T r, bool rNull) {
    if (lNull) return rNull ? kCmpEqual : kCmpGreater;
    if (rNull) return kCmpLess;
    return l > r ? kCmpGreater : l < r ? kCmpLess : kCmpEqual;
}

}  // namespace

namespace {

// The field type of an operand that is a field, else 0.
std::uint32_t FieldTypeOf(I_ENode const* node) {
    if (node->get_Type() != I_ENode::kNodeField) return 0;
    I_FieldEx const* f = node->GetSingleField();
    return f ? f->get_Type() : 0;
}

// An integer operand whose values a double holds exactly: a field of at
// most 32 bits (constants and expressions may be wider).
bool IsNarrowInteger(I_ENode const* node) {
    // Fields listed here have values of 32 bits or fewer, well within the 53 bits a double holds
    // exactly. Whatever is not such a field, constants included, counts as wide.
    switch (FieldTypeOf(node)) {
        case kTypeBoolean: case kTypeByte: case kTypeShort: case kTypeUShort: case kTypeMedium: case kTypeUMedium:
        case kTypeLong: case kTypeULong: case kTypeRecID: case kTypeObjectPtr: return true;
        default: return false;
    }
}

}  // namespace

// Tells when reading both sides as signed integers or as doubles could give a wrong order. An
// unsigned 64-bit value from 2^63 up would turn negative as a signed one, and 9007199254740993
// (2^53 + 1) would round to 9007199254740992 as a double and so equal it. Two doubles need no such
// care.
bool ComparesExactly(I_ENode const* left, I_ENode const* right) {
    std::uint32_t const l = left->get_ResultType(), r = right->get_ResultType();
    if (l == I_ENode::kInt && r == I_ENode::kInt) return ReadsAsUnsigned64(*left) || ReadsAsUnsigned64(*right);
    if (l == I_ENode::kInt && r == I_ENode::kDouble) return !IsNarrowInteger(left);
    if (l == I_ENode::kDouble && r == I_ENode::kInt) return !IsNarrowInteger(right);
    return false;
}

// Tags the value with how its bits are to be read, so that CompareExact can weigh signed, unsigned
// and real numbers against each other. NULL is not reported here; the caller checks the node
// afterwards.
ExactNumber exact_val(I_ENode* node, RecID id) {
    if (node->get_ResultType() == I_ENode::kDouble) return ExactNumber::Real(node->double_val(id));
    long long const v = node->llong_val(id);
    return ReadsAsUnsigned64(*node) ? ExactNumber::Unsigned(static_cast<unsigned long long>(v)) : ExactNumber::Signed(v);
}

// Both values are fetched into locals before either is_null() call. Written as arguments of one
// call, the fetches and flag reads could run in any order and the flags could belong to an earlier
// record.
std::uint32_t cmp_int_val(RecID id, I_ENode* left, I_ENode* right) {
    long long l = left->llong_val(id);
    long long r = right->llong_val(id);
    return ThreeWay(l, left->is_null(), r, right->is_null());
}

std::uint32_t cmp_double_val(RecID id, I_ENode* left, I_ENode* right) {
    double l = left->double_val(id);
    double r = right->double_val(id);
    return ThreeWay(l, left->is_null(), r, right->is_null());
}

std::uint32_t cmp_str_val(RecID id, I_ENode* left, I_ENode* right) {
    std::unique_ptr<String> l = left->str_val(id, -1);
    bool const lNull = !l || left->is_null();
    std::unique_ptr<String> r = right->str_val(id, -1);
    bool const rNull = !r || right->is_null();
    // The zeros are placeholders: with at least one side NULL, ThreeWay returns before it looks at
    // the values.
    if (lNull || rNull) return ThreeWay(0, lNull, 0, rNull);
    int c = zu_strcoll(*l, *r, nullptr);
    return c > 0 ? kCmpGreater : c < 0 ? kCmpLess : kCmpEqual;
}

std::uint32_t cmp_enum_val(RecID id, I_ENode* left, I_ENode* right, smart_ptr<I_Type_Enumerated> type) {
    std::uint32_t l = enum_val(*left, type, id);
    std::uint32_t r = enum_val(*right, type, id);
    return ThreeWay(l, left->is_null(), r, right->is_null());
}

std::uint32_t cmp_datetime_val(RecID id, I_ENode* left, I_ENode* right) {
    long long l = datetime_val(left, id);
    long long r = datetime_val(right, id);
    return ThreeWay(l, left->is_null(), r, right->is_null());
}

// Serves the array items, by the item type of the left array. NULL items are ordered by ThreeWay
// and not reported, so two arrays with a NULL at the same position go on as equal there; only a
// type without a case here gives kCmpNotComparable.
std::uint32_t cmp_val(RecID id, std::uint32_t resultType, I_ENode* left, I_ENode* right) {
    switch (resultType) {
        case 1: return cmp_int_val(id, left, right);
        case 2:
        case 9: return cmp_double_val(id, left, right);
        case 3: return cmp_str_val(id, left, right);
        case 4: return cmp_datetime_val(id, left, right);
        case 8: return cmp_enum_val(id, left, right, EnumTypeOf(left, right));
        default: return kCmpNotComparable;
    }
}

// The right text is not read when the left one is NULL. The 0 returned with isNull set is no
// comparison result, so isNull has to be tested first.
std::uint32_t CompareWholeTexts(RecID id, I_ENode* left, I_ENode* right, I_Collator* collator, bool& isNull) {
    std::unique_ptr<String> l = left->str_val(id, -1);
    if ((isNull = !l || left->is_null())) return 0;
    std::unique_ptr<String> r = right->str_val(id, -1);
    if ((isNull = !r || right->is_null())) return 0;
    int const c = zu_strcoll(*l, *r, collator);
    return c > 0 ? kCmpGreater : c < 0 ? kCmpLess : kCmpEqual;
}

// Reached from Of and OfConstants when the key they keep no longer matches the operands.
void SharedTypeReading::Choose(I_ENode const* l, I_ENode const* r) {
    // A BLOB compares by its bytes, whatever the other side is.
    mReading = IsBlobOperand(*l) || IsBlobOperand(*r) ? kReadBytes
                                                      : ComparisonReading(CmpType(l, r), l, r);
}

// Keeps the reading for one pair of operand nodes, so that the choice is not made anew for each
// record. The result types belong to the key because the same node may report another type later,
// and a reading left by OfConstants is discarded, as it was stored under a different key.
std::uint32_t SharedTypeReading::Of(I_ENode const* l, I_ENode const* r) {
    std::uint32_t const lt = l->get_ResultType(), rt = r->get_ResultType();
    if (mByTypes || l != mLeft || r != mRight || lt != mLeftType || rt != mRightType) {
        mByTypes = false;
        mLeft = l;
        mRight = r;
        mLeftType = lt;
        mRightType = rt;
        Choose(l, r);
    }
    return mReading;
}

// Here the key is types alone, without node addresses, so a run of different constants of the same
// types shares one choice. Value types are compared as well as result types.
std::uint32_t SharedTypeReading::OfConstants(I_ENode const* l, I_ENode const* r) {
    std::uint32_t const lt = l->get_ResultType(), rt = r->get_ResultType();
    std::uint32_t const lv = l->get_ResultValueType(), rv = r->get_ResultValueType();
    if (!mByTypes || lt != mLeftType || rt != mRightType || lv != mLeftValueType || rv != mRightValueType) {
        mByTypes = true;
        // Node addresses play no part in this mode and none are kept.
        mLeft = mRight = nullptr;
        mLeftType = lt;
        mRightType = rt;
        mLeftValueType = lv;
        mRightValueType = rv;
        Choose(l, r);
    }
    return mReading;
}

// The reading lives for this call only. Callers that compare the same operands for many records
// should hold a SharedTypeReading and use the other overload, as BETWEEN does for each of its
// halves.
std::uint32_t CompareInSharedType(RecID id, I_ENode* left, I_ENode* right, I_Collator* collator, bool& isNull) {
    SharedTypeReading reading;
    return CompareInSharedType(id, left, right, collator, isNull, reading);
}

namespace {

// Each case fetches the left operand and tests it for NULL before touching the right one, so a
// NULL on the left leaves the right unevaluated. With isNull set the returned code carries no
// meaning of its own; callers test the flag first.
std::uint32_t CompareInReading(std::uint32_t reading, RecID id, I_ENode* left, I_ENode* right, I_Collator* collator,
                               bool& isNull) {
    auto threeWay = [](auto l, auto r) { return l > r ? kCmpGreater : l < r ? kCmpLess : kCmpEqual; };
    switch (reading) {
        case kReadBytes: {
            std::string l, r;
            if ((isNull = !ReadNodeBytes(*left, id, l))) return kCmpNotComparable;
            if ((isNull = !ReadNodeBytes(*right, id, r))) return kCmpNotComparable;
            return threeWay(CompareBytes(l, r), 0);
        }
        case kReadExact: {
            ExactNumber const l = exact_val(left, id);
            if ((isNull = left->is_null())) return kCmpNotComparable;
            ExactNumber const r = exact_val(right, id);
            if ((isNull = right->is_null())) return kCmpNotComparable;
            return CompareExact(l, r);
        }
        case 1: {
            // Signed reading is enough here, since ComparisonReading has already sent pairs with
            // an unsigned 64-bit operand to kReadExact.
            long long l = left->llong_val(id);
            if ((isNull = left->is_null())) return kCmpNotComparable;
            long long r = right->llong_val(id);
            if ((isNull = right->is_null())) return kCmpNotComparable;
            return threeWay(l, r);
        }
        case 2:
        case 9: {
            double l = left->double_val(id);
            if ((isNull = left->is_null())) return kCmpNotComparable;
            double r = right->double_val(id);
            if ((isNull = right->is_null())) return kCmpNotComparable;
            // A NaN differs from itself. Without this test it would be neither greater nor less
            // than the other value and threeWay would call the two equal.
            if (l != l || r != r) return kCmpNotComparable;
            return threeWay(l, r);
        }
        case 3: {
            std::unique_ptr<String> l = left->str_val(id, -1);
            // A missing text counts as NULL even when the node's flag is clear.
            if ((isNull = !l || left->is_null())) return kCmpNotComparable;
            std::unique_ptr<String> r = right->str_val(id, -1);
            if ((isNull = !r || right->is_null())) return kCmpNotComparable;
            return threeWay(zu_strcoll(*l, *r, collator), 0);
        }
        case 4: {
            long long l = datetime_val(left, id);
            if ((isNull = left->is_null())) return kCmpNotComparable;
            long long r = datetime_val(right, id);
            if ((isNull = right->is_null())) return kCmpNotComparable;
            return threeWay(l, r);
        }
        case 8: {
            smart_ptr<I_Type_Enumerated> type = EnumTypeOf(left, right);
            std::uint32_t l = enum_val(*left, type, id);
            if ((isNull = left->is_null())) return kCmpNotComparable;
            std::uint32_t r = enum_val(*right, type, id);
            if ((isNull = right->is_null())) return kCmpNotComparable;
            return threeWay(l, r);
        }
        default:
            // A variant equals no value; a NULL one is unknown, as any NULL.
            if (left->get_ResultType() == I_ENode::kVariant || right->get_ResultType() == I_ENode::kVariant) {
                isNull = IsNullInItsKind(*left, id) || IsNullInItsKind(*right, id);
                return kCmpNeverEqual;
            }
            // Kinds that do not compare are kept apart from NULL, and the caller decides what they
            // mean: BETWEEN takes them as unknown, ENode_Pred_CmpOp_Desc as false.
            isNull = false;
            return kCmpNotComparable;
    }
}

}  // namespace

// The caller owns the kept reading and should use one for each operand pair; sharing it between
// alternating pairs would force a new choice on every call.
std::uint32_t CompareInSharedType(RecID id, I_ENode* left, I_ENode* right, I_Collator* collator, bool& isNull,
                                  SharedTypeReading& kept) {
    return CompareInReading(kept.Of(left, right), id, left, right, collator, isNull);
}

std::uint32_t CompareConstantsInSharedType(I_ENode* left, I_ENode* right, I_Collator* collator, bool& isNull,
                                           SharedTypeReading& kept) {
    return CompareInReading(kept.OfConstants(left, right), 0, left, right, collator, isNull);
}

// Only the integer and double readings can be raised to the exact one; the others pass through
// unchanged. With cmp 2, a 32-bit field beside a double stays at 2, while a 64-bit field beside a
// double becomes kReadExact.
std::uint32_t ComparisonReading(std::uint32_t cmp, I_ENode const* left, I_ENode const* right) {
    return (cmp == 1 || cmp == 2) && ComparesExactly(left, right) ? kReadExact : cmp;
}

// Rows follow the kind less one and columns the order set by the switch below, so a new reading
// needs both a column in each row and a case. Kind 4 with kReadText picks kNames[3][3], which is
// GreaterEqual_Text.
char const* TypedComparisonName(std::uint32_t kind, std::uint32_t reading) {
    static char const* const kNames[6][8] = {
        {"Less_Int", "Less_Double", "Less_DateTime", "Less_Text", "Less_Str", "Less_Enum", "Less_Array",
         "Less_Number"},
        {"LessEqual_Int", "LessEqual_Double", "LessEqual_DateTime", "LessEqual_Text", "LessEqual_Str",
         "LessEqual_Enum", "LessEqual_Array", "LessEqual_Number"},
        {"NotEqual_Int", "NotEqual_Double", "NotEqual_DateTime", "NotEqual_Text", "NotEqual_Str", "NotEqual_Enum",
         "NotEqual_Array", "NotEqual_Number"},
        {"GreaterEqual_Int", "GreaterEqual_Double", "GreaterEqual_DateTime", "GreaterEqual_Text",
         "GreaterEqual_Str", "GreaterEqual_Enum", "GreaterEqual_Array", "GreaterEqual_Number"},
        {"Greater_Int", "Greater_Double", "Greater_DateTime", "Greater_Text", "Greater_Str", "Greater_Enum",
         "Greater_Array", "Greater_Number"},
        {"Equal_Int", "Equal_Double", "Equal_DateTime", "Equal_Text", "Equal_Str", "Equal_Enum", "Equal_Array",
         "Equal_Number"},
    };
    std::uint32_t column = 0;
    switch (reading) {
        case kReadInt: column = 0; break;
        case kReadDouble: column = 1; break;
        case kReadDateTime: column = 2; break;
        case kReadText: column = 3; break;
        case kReadStr: column = 4; break;
        case kReadEnum: column = 5; break;
        case kReadExact: column = 7; break;
        // A reading without a case of its own takes the array names.
        default: column = 6; break;
    }
    return kind >= 1 && kind <= 6 ? kNames[kind - 1][column] : "PREDICATE";
}

// Turns a comparison with a value into the ranges it admits, where a null end is unbounded. x <= 5
// gives one range closed at 5, and x <> 5 gives two, one on each side of 5 with 5 left out. Null
// comes back for a missing value or a kind that has no ranges, such as a join marker.
smart_ptr<I_ENode::RangeList> RangesOfRelation(std::uint32_t kind, smart_ptr<I_Value> value) {
    if (!value) return nullptr;
    smart_ptr<I_Value const> v(value.get());
    smart_ptr<I_Value const> const none;
    smart_ptr<I_ENode::RangeList> ranges(new I_ENode::RangeList(10, kOwnItems));
    auto add = [&ranges](bool leftIncluded, smart_ptr<I_Value const> const& low, smart_ptr<I_Value const> const& high,
                         bool rightIncluded) {
        ranges->AddItem(smart_ptr<Range>(new Range(leftIncluded, low, high, rightIncluded)));
    };
    switch (kind) {
        case kPredEqual: add(true, v, v, true); break;
        case kPredGreater: add(false, v, none, false); break;
        case kPredGreaterEqual: add(true, v, none, false); break;
        case kPredLess: add(false, none, v, false); break;
        case kPredLessEqual: add(false, none, v, true); break;
        case kPredNotEqual:
            add(false, none, v, false);
            add(false, v, none, false);
            break;
        default: return nullptr;
    }
    return ranges;
}

namespace {

// Expects two operands that are not null and a cmp other than 0, both ensured by NewComparison.
// The reading is worked out before either pointer is moved from.
template <std::uint32_t Kind>
ENode* MakeTyped(std::uint32_t cmp, smart_ptr<I_ENode> left, smart_ptr<I_ENode> right) {
    switch (ComparisonReading(cmp, left.get(), right.get())) {
        case kReadExact: return new ENode_Pred_Typed<Kind, kReadExact>(std::move(left), std::move(right));
        case 1: return new ENode_Pred_Typed<Kind, kReadInt>(std::move(left), std::move(right));
        case 2:
        case 9: return new ENode_Pred_Typed<Kind, kReadDouble>(std::move(left), std::move(right));
        case 4: return new ENode_Pred_Typed<Kind, kReadDateTime>(std::move(left), std::move(right));
        // The buffered text comparison is chosen only if neither operand has length type 2 and
        // FitsBuffers accepts the pair; otherwise whole texts are read for each record.
        case 3:
            if (left->GetLengthType() == 2 || right->GetLengthType() == 2 ||
                !ENode_Pred_CmpOp_Str::FitsBuffers(left.get(), right.get()))
                return new ENode_Pred_Typed<Kind, kReadText>(std::move(left), std::move(right));
            return new ENode_Pred_Str_T<Kind>(std::move(left), std::move(right));
        case 8: return new ENode_Pred_Enum_T<Kind>(std::move(left), std::move(right));
        // Any other non-zero cmp ends up as an array comparison.
        default: return new ENode_Pred_Array_T<Kind>(std::move(left), std::move(right));
    }
}

// A new node (no reference taken yet), or null.
template <std::uint32_t Kind>
ENode* MakeBytes(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right) {
    return new ENode_Pred_Bytes_T<Kind>(std::move(left), std::move(right));
}

// The node comes back as a bare pointer without a reference, so the caller has to take ownership.
// A null result is possible only with nullWhenUnresolved.
ENode* NewComparison(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, std::uint32_t kind, bool nullWhenUnresolved) {
    // A BLOB compares by its bytes, whatever the other side is.
    if (left && right && (IsBlobOperand(*left) || IsBlobOperand(*right))) {
        switch (kind) {
            case kPredLess: return MakeBytes<kPredLess>(std::move(left), std::move(right));
            case kPredLessEqual: return MakeBytes<kPredLessEqual>(std::move(left), std::move(right));
            case kPredNotEqual: return MakeBytes<kPredNotEqual>(std::move(left), std::move(right));
            case kPredGreaterEqual: return MakeBytes<kPredGreaterEqual>(std::move(left), std::move(right));
            case kPredGreater: return MakeBytes<kPredGreater>(std::move(left), std::move(right));
            case kPredEqual: return MakeBytes<kPredEqual>(std::move(left), std::move(right));
            // Kinds outside the six relations go on to the general path below; neither pointer has
            // been moved from at this point.
            default: break;
        }
    }
    // Zero covers both a missing operand and types that CmpType cannot pair.
    std::uint32_t cmp = left && right ? CmpType(left.get(), right.get()) : 0;
    if (cmp == 0) {
        // An unresolved node that tries to resolve itself needs null here. Given another
        // ENode_Pred_CmpOp_Desc, its evaluation would hand on to that node, which would make yet
        // another, without end.
        if (nullWhenUnresolved) return nullptr;
        return new ENode_Pred_CmpOp_Desc(std::move(left), std::move(right), kind);
    }
    switch (kind) {
        case kPredLess: return MakeTyped<kPredLess>(cmp, std::move(left), std::move(right));
        case kPredLessEqual: return MakeTyped<kPredLessEqual>(cmp, std::move(left), std::move(right));
        case kPredNotEqual: return MakeTyped<kPredNotEqual>(cmp, std::move(left), std::move(right));
        case kPredGreaterEqual: return MakeTyped<kPredGreaterEqual>(cmp, std::move(left), std::move(right));
        case kPredGreater: return MakeTyped<kPredGreater>(cmp, std::move(left), std::move(right));
        case kPredEqual: return MakeTyped<kPredEqual>(cmp, std::move(left), std::move(right));
        case kPredStarEqual:
        case kPredEqualStar:
        case kPredStarEqualStar:
            return new ENode_Pred_JoinMarker(std::move(left), std::move(right), kind);
        default: return new ENode_Pred;
    }
}

}  // namespace

smart_ptr<I_ENode> ENode_Pred_CmpOp::New_Pred_CmpOp(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right,
                                                     std::uint32_t kind, bool nullWhenUnresolved) {
    return smart_ptr<I_ENode>(
        static_cast<I_ENode*>(NewComparison(std::move(left), std::move(right), kind, nullWhenUnresolved)));
}

ENode_Pred_CmpOp_Desc::ENode_Pred_CmpOp_Desc(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, std::uint32_t kind)
    : ENode_Pred_CmpOp(std::move(left), std::move(right)), mKind(kind) {
    put_Name("CmpOp_Desc");
    put_ArgLimits(3, 3);
    put_Descriptions("arg1, arg2, arg3", nullptr);
}

smart_ptr<I_ENode> ComparisonInPlaceOf(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, std::uint32_t kind,
                                       bool nullWhenUnresolved) {
    smart_ptr<I_ENode> typed = ENode_Pred_CmpOp::New_Pred_CmpOp(std::move(left), std::move(right), kind,
                                                                nullWhenUnresolved);
    // The comparison is a fresh node, so its collator is settled here, before it evaluates
    // anything.
    if (typed) typed->DefineUsedCollator();
    return typed;
}

// Null means the operand types still do not pair; this node is left unchanged either way.
smart_ptr<I_ENode> ENode_Pred_CmpOp_Desc::PreprocessLite() {
    return ComparisonInPlaceOf(get_Child(1), get_Child(2), mKind, true);
}

// Takes a snapshot of the operand properties that decide which typed node suits. A missing operand
// gives the default shape, so it matches itself on the next look.
ENode_Pred_CmpOp_Desc::OperandShape ENode_Pred_CmpOp_Desc::ShapeOf(I_ENode* node) {
    OperandShape shape;
    if (!node) return shape;
    shape.node = node;
    shape.type = node->get_ResultType();
    shape.valueType = node->get_ResultValueType();
    shape.lengthType = node->GetLengthType();
    shape.maxLength = node->max_length(0);
    return shape;
}

// Returns the typed comparison for the operands as they are now, and rebuilds it only when a shape
// has changed. The pointer belongs to mTyped and holds until the next rebuild.
I_ENode* ENode_Pred_CmpOp_Desc::TypedForRecord() {
    OperandShape const left = ShapeOf(get_ChildCount() >= 1 ? Arg(1) : nullptr);
    OperandShape const right = ShapeOf(get_ChildCount() >= 2 ? Arg(2) : nullptr);
    // mTypedMade is kept apart from mTyped because null is a result worth remembering too: it says
    // these shapes do not compare, and without the flag each record would try again.
    if (!mTypedMade || !(left == mTypedLeft) || !(right == mTypedRight)) {
        mTyped = PreprocessLite();
        mTypedLeft = left;
        mTypedRight = right;
        mTypedMade = true;
    }
    return mTyped.get();
}

int ENode_Pred_CmpOp_Desc::long_val(RecID id) {
    I_ENode* const typed = TypedForRecord();
    if (!typed) {
        // Kinds that do not compare: false, or unknown where a variant
        // beside the other value is NULL.
        bool isNull = false;
        // Called for isNull alone; the comparison code is dropped. mUntyped keeps the reading from
        // one record to the next.
        if (get_ChildCount() >= 2) CompareInSharedType(id, Arg(1), Arg(2), nullptr, isNull, mUntyped);
        mIsNull = isNull;
        return 0;
    }
    int v = typed->long_val(id);
    // The flag is copied after the evaluation that sets it, so this node reports unknown just when
    // the typed one does.
    mIsNull = typed->is_null();
    return v;
}

long long ENode_Pred_CmpOp_Desc::llong_val(RecID id) { return long_val(id); }
double ENode_Pred_CmpOp_Desc::double_val(RecID id) { return long_val(id); }

// Null is refused first, before the operands are prepared. The operands then settle before the
// comparison is chosen, since a replaced operand may have another type and so call for another
// node.
smart_ptr<I_ENode> ENode_Pred_CmpOp_Desc::Preprocess(Environment* env) {
    if (is_CompareToNull())
        throw xWarning(kErrWarning, "a comparison with NULL is never true: use IS NULL or IS NOT NULL");
    for (std::uint32_t i = 1; i <= 2 && i <= get_ChildCount(); ++i)
        if (smart_ptr<I_ENode> r = Arg(i)->Preprocess(env)) ReplaceChild(i, r);
    // With false a node always comes back: if the types still do not pair it is a new
    // ENode_Pred_CmpOp_Desc, which leaves the choice to evaluation.
    return ComparisonInPlaceOf(get_Child(1), get_Child(2), mKind, false);
}

ENode_Pred_JoinMarker::ENode_Pred_JoinMarker(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, std::uint32_t kind)
    : ENode_Pred_CmpOp(std::move(left), std::move(right)), mKind(kind) {
    put_Name(kind == kPredStarEqualStar ? "*=*" : "*=");
    put_ArgLimits(2, 2);
    put_Descriptions("arg1, arg2", nullptr);
}

namespace {

ENode* MakeComparison(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, std::uint32_t kind, bool flag) {
    return NewComparison(std::move(left), std::move(right), kind, flag);
}

// The builders make the typed comparisons for make_enode_pred_cmp.
struct ComparisonRegistrar {
    // Runs during static initialisation, whose order across source files the language does not
    // fix. Changing one member of the current set, instead of putting a new set, lets this and the
    // BETWEEN registration run in either order.
    ComparisonRegistrar() {
        PredicateMakers makers = get_PredicateMakers();
        makers.mCmp = MakeComparison;
        put_PredicateMakers(makers);
    }
} sComparisonRegistrar;

}  // namespace

}  // namespace orx
