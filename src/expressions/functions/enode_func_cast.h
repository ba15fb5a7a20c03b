// ENode_Func_Cast: CAST (expression AS type). Two arguments: the expression
// and its target, a type definition. The node reports the target's result
// type and hands each typed read to the same accessor of the expression,
// whose accessors convert (a text read as a number gives its number). An
// integer target (BOOLEAN aside) refuses a value outside its type's range
// with zsql::xDataSQLError 0x22003 "numeric value out of range"; a real
// is truncated toward zero first. A
// text cast to a date, a time or a date-time is read as such by the
// database's date-time format. A date, time or date-time cast to another of
// these kinds takes its part: a date-time's date or time, a date at
// midnight, a time on today's date; a date and a time do not cast to each
// other (xMethodError 0x9050B, "CAST", "1"). Preparation refuses targets
// that cannot be cast to (xFeatureError 0xA000 "Cast to " and the type's
// name).
#pragma once

#include "expressions/functions/enode_func.h"
#include "expressions/enode_type_def.h"
#include "kernel/objects/value_fit.h"
#include "zshared/values/dt_format.h"

namespace orx {

class ENode_Func_Cast : public ENode_Func {
public:
    ENode_Func_Cast(smart_ptr<I_ENode> expression, smart_ptr<ENode_TypeDef> target);
    // The copy has no type definition until it is prepared again.
    ENode_Func_Cast(ENode_Func_Cast const& other);
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Cast(*this)); }

    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    std::uint32_t SetFuncResultType() override;
    std::uint32_t setup_length_type() override;
    // The text of a number or a date the target makes is as wide as the
    // target's texts, not the expression's (CAST(1e10 AS BIGINT) has 11
    // digits where 1e10 has 5 units); any other is the expression's text.
    std::uint32_t define_length(RecID id) override;
    // A text target keeps the expression's text as it is (a length in the
    // type does not cut it), so it keeps the expression's bound; an integer
    // target's text is at most 20 units long; others have none.
    std::uint32_t get_TextBound() override;

    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;

    smart_ptr<ENode_TypeDef> const& get_TypeDef() const { return mTypeDef; }

private:
    // The encoded date, time or date-time of a text expression, read by the
    // format; NULL when the text is not one.
    long long TextAsDateTime(RecID id);
    bool ReadsTextAsDateTime() const;
    // A date, time or date-time expression cast to another of the kinds,
    // and its value in the target's encoding.
    bool ConvertsDateKind() const;
    long long DateKindConverted(RecID id);
    // Either of the two: the target's reads and texts are those of a date.
    bool MakesDateKind() const { return ReadsTextAsDateTime() || ConvertsDateKind(); }
    bool TargetIsInteger() const;
    bool TargetIsReal() const;
    // The range of an integer target (BOOLEAN has none).
    bool TargetRange(IntegerRange& range) const;
    // The expression as an integer of the range (a real truncated toward
    // zero); outside it, xDataSQLError 0x22003.
    long long IntegerInRange(RecID id, IntegerRange const& range);
    // Whether the text is the text of the number the target makes.
    bool ReadsNumberText() const;
    std::unique_ptr<String> NumberText(RecID id);

    smart_ptr<ENode_TypeDef> mTypeDef;
    DTFormat mFormat;
};

// The result type of a CAST to the data type (0 when it has none).
std::uint32_t CastResultType(std::uint32_t dataType);
// Whether a CAST to the type code is refused.
bool IsRefusedCastTarget(std::uint32_t typeCode);

}  // namespace orx
