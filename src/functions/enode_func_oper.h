// ENode_Func_Oper: the base of the arithmetic operators (+ - * / %). An
// operator holds two or more operands and combines its first operand with
// each later one in turn (minus: the first less every later one). Each of
// the three numeric getters works on the operands' getter of its own kind:
// 32-bit integers wrap (two's complement), a 64-bit result past 64 bits is
// refused (operators/enode_func_arithmetic.h), doubles follow IEEE.
// A NULL operand makes the value NULL; operands after it are not read.
//
// Its text is the decimal text of llong_val when the result type is INT,
// else the text of double_val; it is at most 30 characters long and, like
// every text getter, never written past the caller's room.
//
// Dates: a sum or a difference of one DATE or DATETIME and whole numbers
// (DATE '2026-03-31' + 1, d - 7, 30 + d) shifts the date by that many days
// of the calendar, as DATEADD by days does (2026-03-31 + 1 is 2026-04-01,
// the time of a date-time kept); a date outside the encoded years, and
// the zero date (no date), give NULL. Any other arithmetic that takes a
// DATE, TIME or DATETIME operand (a date and a real or a text, two dates,
// a date subtracted, a product, a time plus a number) has no meaning and
// is refused with 0x22501 when it is prepared or evaluated.
//
// Its optimisation flattens nested sums and products (ENode_Func's pull-up;
// minus, divide and modulo stay nested), optimises its non-constant
// operands, then folds:
// a wholly constant operator becomes one constant of its value, a partly
// constant one folds its constant operands (only + and *, whose operands
// commute).
#pragma once

#include "expressions/functions/enode_func.h"

namespace orx {

enum EOperType : std::uint32_t {
    kOperNone = 0,
    kOperPlus = 3,
    kOperMinus = 4,
    kOperMultiply = 6,
    kOperDivide = 7,
    kOperModulo = 8,
};

class ENode_Func_Oper : public ENode_Func {
public:
    // The longest text of an operator's value.
    static constexpr std::uint32_t kMaxOperText = 30;

    ENode_Func_Oper() = default;
    ENode_Func_Oper(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) : ENode_Func(std::move(a), std::move(b)) {}
    explicit ENode_Func_Oper(smart_ptr<ArgumentList> args) : ENode_Func(std::move(args)) {}
    ENode_Func_Oper(ENode_Func_Oper const& other) = default;

    virtual std::uint32_t get_OperType() const = 0;
    std::uint32_t get_Family() const override { return kFamilyOperators; }
    std::uint32_t get_RewriteFamily() const override { return 2; }
    std::uint32_t get_RewriteKind() const override { return get_OperType(); }
    bool get_ArgumentsCommute() const override {
        return get_OperType() == kOperPlus || get_OperType() == kOperMultiply;
    }

    // Refuses a date operand in a form that has no meaning (above).
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

    // An integer result over an unsigned 64-bit operand holds the bits its
    // consumers read unsigned: a query's column of it is unsigned, as the
    // operand is, so INSERT ... SELECT stores what UPDATE stores.
    std::uint32_t get_ResultValueType() const override;

    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t setup_length_type() override { return mLengthType = 1; }
    std::uint32_t define_length(RecID) override { return kMaxOperText; }

    smart_ptr<I_ENode> OptimiseSelf() override;

    // The position of the date the operator shifts by days, 0 when no
    // operand is of a date kind; refuses a date kind in any other form.
    std::uint32_t ShiftedDateOperand() const;
    // The date (DATE encoded) or date-time the operand at `dated` shifted
    // by the other operands in days; the null flag set as the value's.
    long long ShiftedDate(RecID id, std::uint32_t dated);

private:
    // The value's text into text (kMaxNumberText units); answers its end.
    char16_t* ValueText(RecID id, char16_t* text);
};

}  // namespace orx
