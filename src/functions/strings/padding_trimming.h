// LPAD and RPAD bring a text up to a length with repetitions of a pad text;
// TRIM (btrim), LTRIM and RTRIM remove the units of a trim set (the
// character-set argument and the space) from both ends, the start or the
// end. A text longer than the padding length is never shortened.
//
// Both getters give the same text: the whole result, cut to the room of the
// read (a read with a limit keeps the start of the whole value).
#pragma once

#include "expressions/cloneable.h"
#include "functions/strings/enode_func_string.h"
#include "functions/strings/unit_set.h"

namespace orx {

class ENode_Func_Pad : public ENode_Func_StringBuilt {
public:
    ENode_Func_Pad(ENode_Func_Pad const& other) = default;

    // The larger of Len and Str's maximum length.
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override;

protected:
    ENode_Func_Pad() = default;
    virtual bool PadsLeft() const = 0;
    bool Build(RecID id, std::int64_t room, String& out) override;
};

class ENode_Func_LPad : public Cloneable<ENode_Func_LPad, ENode_Func_Pad> {
public:
    ENode_Func_LPad();

protected:
    bool PadsLeft() const override { return true; }
};

class ENode_Func_RPad : public Cloneable<ENode_Func_RPad, ENode_Func_Pad> {
public:
    ENode_Func_RPad();

protected:
    bool PadsLeft() const override { return false; }
};

// TRIM: both ends. The trim set is fixed when the node is prepared if the
// character set is constant, else made for each record.
class ENode_Func_Trim : public Cloneable<ENode_Func_Trim, ENode_Func_String> {
public:
    ENode_Func_Trim();
    ENode_Func_Trim(smart_ptr<I_ENode> str, smart_ptr<I_ENode> charSet);
    // The copy makes its trim set again when it is prepared.
    ENode_Func_Trim(ENode_Func_Trim const& other);

    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t setup_length_type() override;
    // A part of Str's text: Str's bound.
    std::uint32_t get_TextBound() override { return get_ChildCount() > 0 ? Arg(1)->get_TextBound() : kNoTextBound; }

protected:
    virtual bool TrimsStart() const { return true; }
    virtual bool TrimsEnd() const { return true; }

private:
    bool HasCharSet() const;
    // The trim set for the record.
    UnitSet SetFor(RecID id);
    // The trimmed part of the text (start, count); false for NULL.
    bool Evaluate(RecID id, class ArgText& text, int& start, int& count);

    bool mSetIsFixed = false;
    UnitSet mSet;
};

class ENode_Func_LTrim : public Cloneable<ENode_Func_LTrim, ENode_Func_Trim> {
public:
    ENode_Func_LTrim();
    ENode_Func_LTrim(smart_ptr<I_ENode> str, smart_ptr<I_ENode> charSet);

protected:
    bool TrimsEnd() const override { return false; }
};

class ENode_Func_RTrim : public Cloneable<ENode_Func_RTrim, ENode_Func_Trim> {
public:
    ENode_Func_RTrim();
    ENode_Func_RTrim(smart_ptr<I_ENode> str, smart_ptr<I_ENode> charSet);

protected:
    bool TrimsStart() const override { return false; }
};

}  // namespace orx
