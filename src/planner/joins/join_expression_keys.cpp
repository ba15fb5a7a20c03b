#include "planner/joins/join_expression_keys.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "expressions/enode.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/functions/enode_func.h"
#include "expressions/functions/enode_func_case.h"
#include "expressions/node_bytes.h"
#include "kernel/text/collation_key.h"
#include "kernel/text/collator_units.h"
#include "planner/joins/join_explain_step.h"
#include "planner/joins/join_row_value.h"
#include "planner/predicates/enode_pred_cmp_enum.h"
#include "planner/predicates/enode_pred_typed.h"
#include "tables/table_hooks.h"
#include "zshared/strings/i_collator.h"
#include "zshared/strings/language_factories.h"

namespace orx {

namespace {

// Whether a function of the tree answers anew at each call (RANDOM()): a
// key computed once a record would stand for one of its answers only.
bool CallsVolatile(I_ENode const& node) {
    if (node.is_function() && node.is_volatile()) return true;
    bool calls = false;
    // A CASE's parts too (they are no children of it).
    ForEachOperand(const_cast<I_ENode*>(&node),
                   [&calls](I_ENode* operand) { calls = calls || CallsVolatile(*operand); });
    return calls;
}

std::uint64_t NumberKey(double value) {
    if (value == 0) value = 0;  // -0 equals 0
    if (std::isnan(value)) value = std::numeric_limits<double>::quiet_NaN();
    return std::bit_cast<std::uint64_t>(value);
}

// The collator a text comparison with `collator` compares by: the
// system's when it names none.
I_Collator* ComparedBy(I_Collator* collator) {
    if (collator) return collator;
    smart_ptr<I_Localizable> system = GetLocalizableSys();
    return system ? system->get_Collator() : nullptr;
}

}  // namespace

std::uint32_t JoinExpressionKeys::ReadingOf(I_ENode const& left, I_ENode const& right) {
    if (CallsVolatile(left) || CallsVolatile(right) || IsBlobOperand(left) || IsBlobOperand(right)) return 0;
    std::uint32_t const reading = ComparisonReading(CmpType(&left, &right), &left, &right);
    switch (reading) {
        case kReadInt:
        case kReadDouble:
        case 9:  // money, read as reals
        case kReadExact:
        case kReadDateTime:
        case kReadText:
        case kReadEnum: return reading;
        case 0:
            // Two values of known kinds that no comparison reads together.
            return left.get_ResultType() != I_ENode::kNull && right.get_ResultType() != I_ENode::kNull
                       ? kNeverEqual
                       : 0;
        default: return 0;
    }
}

bool JoinExpressionKeys::NullWhereItsFieldsAre(I_ENode const& value) {
    if (dynamic_cast<ENode_Field const*>(&value)) return true;
    auto const* function = dynamic_cast<ENode_Func const*>(&value);
    if (!function || !function->get_IsStandard()) return false;
    // Each of these is NULL where any of its arguments is.
    static constexpr std::string_view kNullWithAnArgument[] = {"+", "-", "*", "/", "%", "CAST", "UPPER", "LOWER"};
    std::string_view const name = function->get_NodeName();
    if (std::find(std::begin(kNullWithAnArgument), std::end(kNullWithAnArgument), name) ==
        std::end(kNullWithAnArgument))
        return false;
    for (std::uint32_t i = 1; i <= value.get_ChildCount(); ++i)
        if (smart_ptr<I_ENode> child = value.get_Child(i); child && NullWhereItsFieldsAre(*child)) return true;
    return false;
}

JoinExpressionKeys::JoinExpressionKeys(std::uint32_t reading, I_Collator* collator, I_ENode* one, I_ENode* other)
    : mReading(reading),
      mCollator(reading == kReadText ? ComparedBy(collator) : nullptr),
      mEnumeration(reading == kReadEnum ? EnumTypeOf(one, other) : nullptr) {}

bool JoinExpressionKeys::TextKey(I_ENode& expression, RecID record, std::uint64_t& key) const {
    std::unique_ptr<String> text = expression.str_val(record, -1);
    if (!text || expression.is_null()) return false;
    // A comparison of bounded texts reads each up to its first zero unit:
    // only that part keys (a longer text then shares a key with it).
    std::u16string_view units(text->c_str(), static_cast<std::size_t>(text->length()));
    units = units.substr(0, units.find(u'\0'));
    if (!mCollator) {
        key = 0;  // no collator takes every text as equal
        return true;
    }
    if (IsUnitsCollator(mCollator)) {
        key = std::hash<std::u16string_view>{}(units);
        return true;
    }
    // Two texts the collator takes as equal have one sort key.
    thread_local std::string bytes;  // its room kept from key to key
    CollationKey(mCollator->get_Imp(), units, bytes);
    key = std::hash<std::string>{}(bytes);
    return true;
}

bool JoinExpressionKeys::KeyOf(I_ENode& expression, RecID record, std::uint64_t& key) const {
    switch (mReading) {
        case kNeverEqual: return false;
        case kReadText: return TextKey(expression, record, key);
        case kReadInt: {
            long long const value = expression.llong_val(record);
            key = static_cast<std::uint64_t>(value);
            break;
        }
        case kReadEnum: key = enum_val(expression, mEnumeration, record); break;
        case kReadDateTime: {
            long long const value = datetime_val(&expression, record);
            key = static_cast<std::uint64_t>(value);
            break;
        }
        case kReadExact: {
            // An integer's key is its exact value's nearest double: its
            // double_val may compute in doubles (2^53 + 1 plus 1 gives
            // 2^53), and values the equality takes as equal would have
            // other keys (an unsigned 64-bit value past 2^63 is read as a
            // double: llong_val would wrap it).
            double const value = expression.get_ResultType() == I_ENode::kInt && !ReadsAsUnsigned64(expression)
                                     ? static_cast<double>(expression.llong_val(record))
                                     : expression.double_val(record);
            key = NumberKey(value);
            break;
        }
        default: key = NumberKey(expression.double_val(record)); break;
    }
    return !expression.is_null();
}

bool JoinExpressionKeys::TakesRunNumbers(I_ENode const& expression, bool real) const {
    if (ReadsAsUnsigned64(expression)) return false;
    switch (mReading) {
        case kReadInt: return !real;
        // A real reading of an integer value is its double_val, which may
        // compute in doubles: left to KeyOf.
        case kReadDouble: return real;
        case kReadExact: return true;
        default: return false;
    }
}

std::uint64_t JoinExpressionKeys::KeyOfRunNumber(std::uint64_t bits, bool real) const {
    if (mReading == kReadInt) return bits;
    return NumberKey(real ? std::bit_cast<double>(bits) : static_cast<double>(std::bit_cast<long long>(bits)));
}

bool JoinExpressionKeys::ExactKeys() const {
    return mReading == kReadInt || mReading == kReadDateTime || (mReading == kReadEnum && mEnumeration);
}

bool JoinExpressionKeys::KeysReadable() const {
    if (mReading == kReadText && mCollator && !IsUnitsCollator(mCollator) && !mCollator->get_Imp()) return false;
    // No type to read a text by: the pairs are judged each.
    return mReading != kReadEnum || mEnumeration;
}

bool JoinExpressionKeys::Build(I_ENode& expression, Set const& records, ValueRun* run, bool real) {
    mRecords.clear();
    if (!KeysReadable()) return false;
    mRecords.reserve(records.get_Count());
    ForEachInSet(records, [&](RecID r) {
        std::uint64_t key = 0;
        if (run) {
            std::uint64_t bits = 0;
            int const got = run->ReadBits(r, bits);
            if (got == 1) return;  // NULL meets nothing
            if (got == 0) {
                mRecords[KeyOfRunNumber(bits, real)].push_back(r);
                return;
            }
        }
        if (KeyOf(expression, r, key)) mRecords[key].push_back(r);
    });
    return true;
}

std::vector<RecID> const* JoinExpressionKeys::FindOverMissing(I_ENode& expression) const {
    std::uint64_t key = 0;
    if (!KeyOverMissing(expression, key)) return nullptr;
    auto const found = mRecords.find(key);
    return found == mRecords.end() ? nullptr : &found->second;
}

bool JoinExpressionKeys::BuildWithMissing(I_ENode& expression, Set const& records) {
    if (!Build(expression, records)) return false;
    std::uint64_t key = 0;
    if (KeyOverMissing(expression, key)) mRecords[key].push_back(0);
    return true;
}

namespace {

// While it lives, the fields hold values of their own; then they read their
// records again.
struct OwnValuesOf {
    std::vector<ENode_Field*> const& fields;
    ~OwnValuesOf() {
        for (ENode_Field* field : fields) field->SetOwnValueMode(false);
    }
};

}  // namespace

bool JoinExpressionKeys::BuildOverRows(I_ENode& expression, std::size_t count,
                                       std::function<void(std::size_t)> const& bind) {
    mRecords.clear();
    if (!KeysReadable()) return false;
    std::vector<ENode_Field*> fields;
    JoinRowValue::CollectFields(expression, fields);
    OwnValuesOf const restore{fields};
    for (std::size_t row = 0; row < count; ++row) {
        bind(row);
        std::uint64_t key = 0;
        if (KeyOf(expression, 0, key)) mRecords[key].push_back(static_cast<RecID>(row));
    }
    return true;
}

bool JoinExpressionKeys::KeyOverMissing(I_ENode& expression, std::uint64_t& key) const {
    if (NullWhereItsFieldsAre(expression)) return false;
    std::vector<ENode_Field*> fields;
    JoinRowValue::CollectFields(expression, fields);
    // Each field reads a NULL of its own while the key is computed, then
    // its records again.
    OwnValuesOf const restore{fields};
    for (ENode_Field* field : fields) {
        field->SetOwnValueMode(true);
        field->Assign(nullptr);
    }
    return KeyOf(expression, 0, key);
}

std::vector<RecID> const* JoinExpressionKeys::Find(I_ENode& expression, RecID record) const {
    std::uint64_t key = 0;
    if (!KeyOf(expression, record, key)) return nullptr;
    auto const found = mRecords.find(key);
    return found == mRecords.end() ? nullptr : &found->second;
}

}  // namespace orx
