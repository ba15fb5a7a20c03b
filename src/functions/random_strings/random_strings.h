// Random test data as text: RAND_STRING (also NEXT_STRING_RAND) gives
// random lower-case Latin letters, RAND_BINARY (also NEXT_BINARY_RAND)
// random bytes as units 0 to 255, and RAND_REGEXP a text that follows a
// pattern of the small language of kernel/regex_parser.h.
//
// A negative or NULL length gives NULL, 0 the empty text; a whole result
// past kMaxTextLength is refused with 0x53504. A pattern that is NULL or
// that the parser refuses (unbalanced parentheses, a repetition with
// nothing before it or with its maximum below its minimum, a trailing
// backslash, too long or too deep) gives NULL.
#pragma once

#include "expressions/cloneable.h"
#include "functions/strings/enode_func_string.h"
#include "kernel/text/string_generators.h"

namespace orx {

// The base of RAND_STRING and RAND_BINARY: the length argument, read once
// when constant, and the random units.
class ENode_Func_Rand_Units : public ENode_Func_StringBuilt {
public:
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override;
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

protected:
    ENode_Func_Rand_Units() = default;
    ENode_Func_Rand_Units(ENode_Func_Rand_Units const& other);
    bool Build(RecID id, std::int64_t room, String& out) override;
    // One unit from a number from 0 (included) to 1 (excluded).
    virtual char16_t Unit(double v) const = 0;

private:
    // The length for the record; false for NULL (and for a negative length).
    bool CalculateLengthValue(RecID id);

    bool mLengthConst = false;
    std::int32_t mLength = 0;
    bool mLengthNull = false;
};

class ENode_Func_Rand_String : public Cloneable<ENode_Func_Rand_String, ENode_Func_Rand_Units> {
public:
    ENode_Func_Rand_String();

protected:
    char16_t Unit(double v) const override;
};

class ENode_Func_Rand_Binary : public Cloneable<ENode_Func_Rand_Binary, ENode_Func_Rand_Units> {
public:
    ENode_Func_Rand_Binary();

protected:
    char16_t Unit(double v) const override;
};

// RAND_REGEXP(inPattern [, inRandValue]): one value drives every choice of
// the pattern, so one value always gives one text; without inRandValue the
// value is the next of the C library's rand().
class ENode_Func_Rand_RegExp_String : public Cloneable<ENode_Func_Rand_RegExp_String, ENode_Func_StringBuilt> {
public:
    ENode_Func_Rand_RegExp_String();
    // A copy parses its pattern again.
    ENode_Func_Rand_RegExp_String(ENode_Func_Rand_RegExp_String const& other);
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override { return mLengthType = 2; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;

private:
    // The generator for the record; null for NULL or a refused pattern.
    I_Generator* CalculatePattern(RecID id);

    bool mPatternFixed = false;
    smart_ptr<I_Generator> mGenerator;
};

}  // namespace orx
