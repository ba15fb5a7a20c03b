// A value handed to a column, checked against the column's type.
#include "sql/data_change/column_assignment.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string_view>

#include "database/i_database_ex.h"
#include "expressions/constants/enode_wide_integer.h"
#include "fields/column_refusals.h"
#include "expressions/enode.h"
#include "expressions/functions/enode_func_date_time.h"
#include "kernel/objects/value_fit.h"
#include "kernel/objects/assign_to_value.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_category.h"

namespace orx::zsql {
namespace {

// Texts up to this many units are read into room on the stack.
constexpr int kRoomOnStack = 512;

// The view borrows the characters, so the String has to outlive it.
std::u16string_view View(String const& text) {
    return {text.c_str(), static_cast<std::size_t>(text.length())};
}

// What the column's value takes, by its type.
enum class Fit { kInteger, kReal, kText, kDateTime, kAsConverted };

// The range is to be used just when the answer is kInteger. An integer type for which
// IntegerTypeRange gives no range ends as kAsConverted, as do string types other than the two
// named below.
Fit FitOf(I_Value const& target, IntegerRange& range) {
    std::uint32_t const type = target.get_Type();
    VALUE_CATEGORY const category = target.get_Category();
    if ((category == vcIntegerType || category == vcUIntegerType) && IntegerTypeRange(type, range))
        return Fit::kInteger;
    if (category == vcRealType || category == vcMoneyType) return Fit::kReal;
    if (category == vcStringType && (type == kTypeString || type == kTypeVarChar)) return Fit::kText;
    if (category == vcDateType || category == vcTimeType || category == vcDateTimeType) return Fit::kDateTime;
    return Fit::kAsConverted;
}

// A column that stands in no table asks for the format with a null database.
DTFormat const& FormatOf(I_FieldEx const& column) {
    I_TableEx* table = column.get_TableEx();
    return DateTimeFormatOf(table ? table->get_DatabaseEx() : nullptr);
}

SqlNumber TextNumber(std::u16string_view text, I_Value const& target, I_FieldEx const& column) {
    SqlNumber number;
    if (!ReadNumberText(text, number)) RefuseNotANumber(ColumnNameOf(column), target.get_Type(), text);
    return number;
}

// Beyond 2^53 a double cannot hold every integer: 9007199254740993 becomes 9007199254740992.
double RealOf(SqlNumber const& number) {
    switch (number.kind) {
        case SqlNumber::kSigned: return static_cast<double>(number.i);
        case SqlNumber::kUnsigned: return static_cast<double>(number.u);
        case SqlNumber::kReal: return number.d;
    }
    return 0;
}

// `text`: the text the number was read from, shown in the refusal.
void PutInteger(I_Value& target, SqlNumber const& number, IntegerRange const& range, I_FieldEx const& column,
                std::u16string_view text = {}, bool fromText = false) {
    // The result travels as 64 signed bits whatever the target's sign: 18446744073709551615 for an
    // unsigned column is -1 here, and the cast below turns it back.
    long long bits = 0;
    // A fraction is rounded rather than refused, so 2.7 is stored as 3. The refusal quotes the
    // text as it was written when there was one, otherwise the number.
    if (!FitInteger(number, range, RealToInteger::kRound, bits))
        RefuseOutOfIntegerRange(ColumnNameOf(column), fromText ? QuotedText(text) : NumberText(number),
                                target.get_Type());
    if (target.get_Category() == vcUIntegerType)
        target.put_ULLong(static_cast<unsigned long long>(bits));
    else
        target.put_LLong(bits);
    target.put_IsNull(false);
}

void PutReal(I_Value& target, double d, I_FieldEx const& column) {
    // Just finite numbers are held to the limit: 1e39 is refused for a kTypeFloat column, while an
    // infinity or NaN passes this test. Targets of other types are not tested here.
    if (target.get_Type() == kTypeFloat && std::isfinite(d) && std::fabs(d) > FLT_MAX)
        RefuseOutOfFloatRange(ColumnNameOf(column), d);
    target.put_Double(d);
    target.put_IsNull(false);
}

// A text into a CHAR or VARCHAR column: longer than the column only by
// spaces, it is cut to the column's length.
void PutText(I_Value& target, std::u16string_view text, I_FieldEx const& column) {
    // With a length of 3, "abc" followed by two spaces is stored as "abc", while "abcd" is
    // refused.
    std::uint32_t const length = target.get_MaxChars();
    if (text.size() > length) {
        if (!FitsLengthCuttingSpaces(text, length)) RefuseRightTruncation(ColumnNameOf(column), length, text);
        text = text.substr(0, length);
    }
    target.put_String(text.data(), text.data() + text.size());
    target.put_IsNull(false);
}

void PutNull(I_Value& target) {
    // A number or date is overwritten with 0 before it is marked NULL, so that no earlier row's
    // value stays beneath the mark; a string gets the mark alone.
    if (target.get_Category() != vcStringType) target.put_LLong(0);
    target.put_IsNull(true);
}

// ---- from a node, evaluated once

// Whether a negative integer of the node is the bits of an unsigned 64-bit
// value: the node reads one, or computes from one (arithmetic over it wraps
// in its bits). Asked only of a negative value.
bool UnsignedBits(I_ENode const& node) {
    // One unsigned operand anywhere below is enough, as the search goes down through nested
    // functions. A node that is no function and does not itself read as unsigned ends its branch.
    if (ReadsAsUnsigned64(node)) return true;
    if (!node.is_function()) return false;
    for (std::uint32_t i = 1; i <= node.get_ChildCount(); ++i)
        if (smart_ptr<I_ENode> child = node.get_Child(i); child && UnsignedBits(*child)) return true;
    return false;
}

// Each case evaluates the node once, and is_null is asked after that, as it tells of the
// evaluation just made. Text and the default case finish on their own; the others leave their
// number for the shared end.
void AssignInteger(I_Value& target, I_ENode& node, IntegerRange const& range, I_FieldEx const& column) {
    SqlNumber number;
    switch (node.get_ResultType()) {
        case I_ENode::kDouble:
        case I_ENode::kMoney:
            // A literal that can be read directly does not go through double_val, where an integer
            // beyond 2^53 could lose its last digits.
            if (!WideIntegerLiteral(node, number)) number = SqlNumber::Real(node.double_val(0));
            break;
        case I_ENode::kString: {
            std::unique_ptr<String> text = node.str_val(0, -1);
            if (node.is_null() || !text) return PutNull(target);
            return PutInteger(target, TextNumber(View(*text), target, column), range, column, View(*text), true);
        }
        case I_ENode::kInt:
        case I_ENode::kPointer:
        case I_ENode::kEnum: {
            long long const v = node.llong_val(0);
            // llong_val gives the same -1 for a signed -1 and for an unsigned
            // 18446744073709551615. Taken as signed it fits a signed 32-bit column; taken as
            // unsigned it is out of that column's range and is refused.
            number = v < 0 && UnsignedBits(node) ? SqlNumber::Unsigned(static_cast<unsigned long long>(v))
                                                 : SqlNumber::Signed(v);
            break;
        }
        default: AssignToValue(&target, &node, 0, false); return;
    }
    if (node.is_null()) return PutNull(target);
    PutInteger(target, number, range, column);
}

void AssignReal(I_Value& target, I_ENode& node, I_FieldEx const& column) {
    // Text is read here for any real target, so that a text that is no number is refused with the
    // column's name. Other results need this file's own check just for kTypeFloat, whose range is
    // narrower than a double's.
    if (node.get_ResultType() == I_ENode::kString) {
        std::unique_ptr<String> text = node.str_val(0, -1);
        if (node.is_null() || !text) return PutNull(target);
        return PutReal(target, RealOf(TextNumber(View(*text), target, column)), column);
    }
    if (target.get_Type() != kTypeFloat) return AssignToValue(&target, &node, 0, false);
    double const d = node.double_val(0);
    if (node.is_null()) return PutNull(target);
    PutReal(target, d, column);
}

void AssignText(I_Value& target, I_ENode& node, I_FieldEx const& column) {
    // The bound is the longest text the node can give, known without evaluating it. It decides
    // between three ways: no length check at all, reading into the stack, or reading into a String
    // of its own.
    std::uint32_t const bound = node.get_TextBound();
    // Every text the node gives fits.
    if (bound <= target.get_MaxChars()) return AssignToValue(&target, &node, 0, false);
    // The bound stays below 512 to leave room for the closing zero: a text of 511 units still
    // fits.
    if (bound < static_cast<std::uint32_t>(kRoomOnStack)) {
        char16_t room[kRoomOnStack] = {};
        node.str_val(0, room, kRoomOnStack);
        if (node.is_null()) return PutNull(target);
        char16_t const* const begin = room;
        // The search stops before the last unit, so the length is at most 511 even if no zero is
        // found earlier.
        char16_t const* const end = std::find(begin, begin + kRoomOnStack - 1, u'\0');
        return PutText(target, std::u16string_view(room, static_cast<std::size_t>(end - room)), column);
    }
    std::unique_ptr<String> text = node.str_val(0, -1);
    if (node.is_null() || !text) return PutNull(target);
    PutText(target, View(*text), column);
}

}  // namespace

void AssignToColumn(I_Value& target, I_ENode& node, I_FieldEx const& column) {
    IntegerRange range{};
    switch (FitOf(target, range)) {
        case Fit::kInteger: return AssignInteger(target, node, range, column);
        case Fit::kReal: return AssignReal(target, node, column);
        case Fit::kText: return AssignText(target, node, column);
        case Fit::kDateTime: return AssignToValue(&target, &node, 0, false, &FormatOf(column), ColumnNameOf(column));
        case Fit::kAsConverted: return AssignToValue(&target, &node, 0, false);
    }
}

// The same rules for a value already at hand. A case that returns has stored the value itself; one
// that breaks leaves it to the plain Assign at the end.
void AssignToColumn(I_Value& target, I_Value const& source, I_FieldEx const& column) {
    IntegerRange range{};
    VALUE_CATEGORY const from = source.get_Category();
    switch (FitOf(target, range)) {
        case Fit::kInteger:
            switch (from) {
                case vcIntegerType: return PutInteger(target, SqlNumber::Signed(source.get_LLong()), range, column);
                case vcUIntegerType: return PutInteger(target, SqlNumber::Unsigned(source.get_ULLong()), range, column);
                case vcRealType:
                case vcMoneyType: return PutInteger(target, SqlNumber::Real(source.get_Double()), range, column);
                case vcStringType: {
                    String const text = source.get_String();
                    return PutInteger(target, TextNumber(View(text), target, column), range, column, View(text), true);
                }
                default: break;
            }
            break;
        case Fit::kReal:
            // The String behind the view may be a temporary, which lasts to the end of the whole
            // return expression, long enough for the number to be read.
            if (from == vcStringType)
                return PutReal(target, RealOf(TextNumber(View(source.get_String()), target, column)), column);
            // Integers are left to Assign: even the largest unsigned 64-bit one, about 1.8e19, is
            // far below FLT_MAX.
            if (target.get_Type() == kTypeFloat && (from == vcRealType || from == vcMoneyType))
                return PutReal(target, source.get_Double(), column);
            break;
        case Fit::kText:
            // A text that fits is copied as it is.
            if (from == vcStringType && source.get_Length() <= target.get_MaxChars()) break;
            // Also reached by values that are not text, which are measured by their written form:
            // 12345 is five characters, so a column of length 3 refuses it.
            return PutText(target, View(source.get_String()), column);
        case Fit::kDateTime:
            // When AssignDateTimeText answers false, the text goes on to Assign like a value of
            // another type.
            if (from == vcStringType && AssignDateTimeText(target, source.get_String(-1), FormatOf(column),
                                                           ColumnNameOf(column))) {
                target.put_IsNull(false);
                return;
            }
            break;
        case Fit::kAsConverted: break;
    }
    target.Assign(source);
}

}  // namespace orx::zsql
