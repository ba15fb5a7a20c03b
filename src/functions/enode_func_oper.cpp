// The arithmetic operator base.
#include "functions/enode_func_oper.h"

#include "expressions/enode.h"
#include "expressions/functions/enode_func_date_time.h"
#include "expressions/functions/enode_func_rewrites.h"
#include "functions/date_time/day_numbers.h"
#include "kernel/errors/exceptions.h"
#include "zshared/strings/number_text.h"
#include "zshared/values/date_time_encoded.h"
#include "zshared/values/field_types.h"

namespace orx {

namespace {

// Gives arithmetic operators their checks on date operands, their text forms and their folding.
// ShiftedDateOperand is both classifier and gate: it answers which operand is the date to shift,
// answers 0 when there is none, and throws for any other use of a date. ShiftedDate relies on that
// position and does the calendar arithmetic, while ValueText picks the representation that both
// str_val forms then cut to size.
bool IsDateKind(std::uint32_t type) {
    return type == I_ENode::kDate || type == I_ENode::kDateTime || type == I_ENode::kTime;
}

// A whole number of days: an integer, or the NULL constant.
bool IsDayCount(I_ENode& operand) {
    return operand.get_ResultType() == I_ENode::kInt || operand.get_ResultType() == I_ENode::kNull ||
           operand.get_FuncType() == 5;
}

char const* OperatorText(std::uint32_t kind) {
    switch (kind) {
        case kOperPlus: return " + ";
        case kOperMinus: return " - ";
        case kOperMultiply: return " * ";
        case kOperDivide: return " / ";
        default: return " % ";
    }
}

}  // namespace

smart_ptr<I_ENode> ENode_Func_Oper::Preprocess(Environment* env) {
    smart_ptr<I_ENode> replacement = ENode_Func::Preprocess(env);
    // Called only for its throw, so that a meaningless date form is refused before a record is
    // read. It follows the base preparation because it reads the operands' result types.
    ShiftedDateOperand();
    return replacement;
}

std::uint32_t ENode_Func_Oper::get_ResultValueType() const {
    if (get_ResultType() == kInt)
        for (std::uint32_t i = 1; i <= get_ChildCount(); ++i)
            if (ReadsAsUnsigned64(*Arg(i))) return kTypeULLong;
    return ENode_Func::get_ResultValueType();
}

std::uint32_t ENode_Func_Oper::ShiftedDateOperand() const {
    std::uint32_t dated = 0, dates = 0;
    // With several dates, dated ends on the last one, which does no harm: a count other than 1
    // never shifts.
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i)
        if (IsDateKind(Arg(i)->get_ResultType())) dated = i, ++dates;
    if (dates == 0) return 0;
    std::uint32_t const kind = get_OperType();
    // Plus takes the date at any position, minus only as the first operand: d - 7 has dated 1 and
    // passes, 7 - d has dated 2 and is refused.
    bool shifts = dates == 1 && Arg(dated)->get_ResultType() != kTime &&
                  (kind == kOperPlus || (kind == kOperMinus && dated == 1));
    for (std::uint32_t i = 1; shifts && i <= get_ChildCount(); ++i)
        if (i != dated && !IsDayCount(*Arg(i))) shifts = false;
    if (shifts) return dated;
    String text;
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i)
        text << (i > 1 ? OperatorText(kind) : "") << ResultTypeText(Arg(i)->get_ResultType());
    text << ": a DATE or DATETIME takes + and - of whole days only";
    throw zsql::xDataSQLError(0x22501, text);
}

long long ENode_Func_Oper::ShiftedDate(RecID id, std::uint32_t dated) {
    I_ENode& date = *Arg(dated);
    bool const dateTime = date.get_ResultType() == kDateTime;
    long long const value = date.llong_val(id);
    if ((mIsNull = date.is_null())) return 0;
    long long days = 0;
    // The operands are summed into one net shift, negative for minus: d - 3 - 4 collects -7. Only
    // the final day is checked against the calendar's range, not the days passed on the way.
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        if (i == dated) continue;
        long long const n = Arg(i)->llong_val(id);
        if ((mIsNull = Arg(i)->is_null())) return 0;
        bool const overflow = get_OperType() == kOperMinus ? __builtin_sub_overflow(days, n, &days)
                                                           : __builtin_add_overflow(days, n, &days);
        if (overflow) return mIsNull = true, 0;
    }
    DateTimeEncoded const whole = DateTimeEncoded::FromValue(value);
    DateEncoded const day = dateTime ? whole.date : DateEncoded{static_cast<std::uint32_t>(value)};
    // The zero date is no date: no day follows it.
    if (day.get_Month() == 0 || day.get_Day() == 0) return mIsNull = true, 0;
    long long shifted = 0;
    // The overflow test must come first, as the range comparisons need a shifted that holds the
    // true sum.
    if (__builtin_add_overflow(DayNumberOf(DateParts{day.get_Year(), day.get_Month(), day.get_Day()}), days,
                               &shifted) ||
        shifted < FirstEncodedDayNumber() || shifted > LastEncodedDayNumber())
        return mIsNull = true, 0;
    DateParts const r = DateOfDayNumber(shifted);
    DateEncoded const result = DateEncoded::Make(r.year, r.month, r.day);
    if (dateTime) return DateTimeEncoded{whole.time, result}.get_Value();
    // Widened through a signed 32-bit value, so an encoding with its top bit set comes out
    // negative; the cast to 32 unsigned bits where a DATE is read restores it.
    return static_cast<std::int32_t>(result.encoded);
}

char16_t* ENode_Func_Oper::ValueText(RecID id, char16_t* text) {
    if (IsDateKind(get_ResultType()) && ShiftedDateOperand() != 0) {
        // The limit keeps the shown date within the caller's array of kMaxNumberText units.
        std::unique_ptr<String> shown = ENode_DateTime_To_Str(id, kMaxNumberText - 1, *this, nullptr);
        if (!shown) return text;
        std::copy(shown->c_str(), shown->c_str() + shown->length(), text);
        return text + shown->length();
    }
    if (get_ResultType() == kInt) {
        long long v = llong_val(id);
        if (mIsNull) return text;
        // The same 64 bits are read as unsigned when an operand is: a v of -1 prints as
        // 18446744073709551615.
        return get_ResultValueType() == kTypeULLong ? u_ulltous(static_cast<unsigned long long>(v), text)
                                                    : u_lltou(v, text);
    }
    double v = double_val(id);
    return mIsNull ? text : u_ftos(v, text);
}

char16_t* ENode_Func_Oper::str_val(RecID id, char16_t* buffer, int length) {
    char16_t text[kMaxNumberText];
    char16_t* end = ValueText(id, text);
    return CopyTextToBuffer(text, static_cast<std::uint32_t>(end - text), buffer, length);
}

std::unique_ptr<String> ENode_Func_Oper::str_val(RecID id, int limit) {
    char16_t text[kMaxNumberText];
    char16_t* end = ValueText(id, text);
    if (mIsNull) return nullptr;
    int n = static_cast<int>(end - text);
    if (limit >= 0 && n > limit) n = limit;
    return std::make_unique<String>(text, n);
}

smart_ptr<I_ENode> ENode_Func_Oper::OptimiseSelf() {
    // Pulling up comes first so that the loop visits the flattened operands.
    Optimise_PullUp();
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        I_ENode* operand = Arg(i);
        if (operand->is_const()) continue;
        // A non-null answer is the node that takes the operand's place; null means that the
        // operand stays. This method answers its own caller in the same way.
        if (smart_ptr<I_ENode> replacement = operand->OptimiseSelf()) ReplaceChild(i, replacement);
    }
    // The operands may have another type now.
    mResultType = 0;
    if (is_const()) return FoldToConstant(*this);
    Optimise_SuppressConstants();
    return nullptr;
}

}  // namespace orx
