// HEAD(Str, CharSet) and TAIL(Str, CharSet): Str split at the end of its
// leading run of units that occur in CharSet; HEAD gives the run, TAIL what
// follows it. Written NOT CharSet, the run is of units that do not occur in
// it. Each UTF-16 unit is tested by itself (a surrogate pair is two units),
// and a zero unit in either text is a unit like any other.
#pragma once

#include "expressions/cloneable.h"
#include "functions/strings/enode_func_string.h"

namespace orx {

class ENode_Func_Span : public ENode_Func_String {
public:
    ENode_Func_Span(ENode_Func_Span const& other) = default;

    // Takes the operand from under a NOT as the character set, negated.
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t setup_length_type() override;

    bool get_IsNegated() const { return mNegated; }

protected:
    ENode_Func_Span() = default;
    // HEAD answers the run, TAIL the rest.
    virtual bool TakesRun() const = 0;

private:
    // The part of the text chosen for the record (start, count); false for NULL.
    bool Evaluate(RecID id, class ArgText& text, int& start, int& count, std::int64_t limit);

    bool mNegated = false;
};

class ENode_Func_Head : public Cloneable<ENode_Func_Head, ENode_Func_Span> {
public:
    ENode_Func_Head();

protected:
    bool TakesRun() const override { return true; }
};

class ENode_Func_Tail : public Cloneable<ENode_Func_Tail, ENode_Func_Span> {
public:
    ENode_Func_Tail();

protected:
    bool TakesRun() const override { return false; }
};

// The number of leading units of text that occur in set (or, negated, that
// do not).
int SpanOf(char16_t const* text, int length, char16_t const* set, int setLength, bool negated);

}  // namespace orx
