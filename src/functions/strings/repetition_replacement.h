// The functions that make a text by repeating, replacing or reversing their
// operand's text, or from a number: REPEAT, REPLACE, REVERSE, SPACE and CHR.
// Each works code unit by code unit (REVERSE turns a surrogate pair round
// like any two units) and makes its whole value once, so a read with a
// limit, through either getter, keeps the start of the whole value.
// Counts at any 32-bit value are defined: below 1 gives the empty text, and
// a whole result past kMaxTextLength is refused with 0x53504.
#pragma once

#include "expressions/cloneable.h"
#include "functions/strings/enode_func_string.h"

namespace orx {

// REPEAT(Str, Count): Count copies of Str.
class ENode_Func_Repeat : public Cloneable<ENode_Func_Repeat, ENode_Func_StringBuilt> {
public:
    ENode_Func_Repeat();
    // Str's maximum length times Count (for the record when Count is not
    // constant), saturated.
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override;

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;
};

// REPLACE(Str, From_Str, To_Str): every occurrence of From_Str, scanning
// from the start and never into an inserted text, replaced by To_Str. An
// empty From_Str, or one that does not occur, gives Str without reading
// To_Str.
class ENode_Func_Replace : public Cloneable<ENode_Func_Replace, ENode_Func_StringBuilt> {
public:
    ENode_Func_Replace();
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override { return mLengthType = 2; }

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;
};

// REVERSE(Str): the code units of Str from the last to the first.
class ENode_Func_Reverse : public Cloneable<ENode_Func_Reverse, ENode_Func_StringBuilt> {
public:
    ENode_Func_Reverse();
    std::uint32_t setup_length_type() override;

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;
};

// SPACE(N): N spaces.
class ENode_Func_Space : public Cloneable<ENode_Func_Space, ENode_Func_StringBuilt> {
public:
    ENode_Func_Space();
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override;

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;
};

// CHR(X): one unit from the low 8 bits of X read as a signed byte and
// widened with its sign (0..127 give ASCII, 128..255 give U+FF80..U+FFFF).
class ENode_Func_CHR : public Cloneable<ENode_Func_CHR, ENode_Func_StringBuilt> {
public:
    ENode_Func_CHR();
    std::uint32_t define_length(RecID) override { return 2; }
    std::uint32_t setup_length_type() override { return mLengthType = 2; }

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;
};

// The unit CHR makes of x.
char16_t ChrUnit(long long x);

}  // namespace orx
