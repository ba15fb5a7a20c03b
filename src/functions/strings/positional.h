// The functions that cut a text by position: SUBSTR (and the SUBSTRING
// syntax), LEFT, RIGHT and INSERT. Positions count from 1; a position or
// count at any 32-bit value (0, negative, the ends) gives a defined text and
// never a read outside the argument's text.
//
// Each function works on its argument's real text, so a child whose maximum
// length is too small never cuts the result; both getters give the same text
// (the buffer form cut to its room: RIGHT keeps the last units).
#pragma once

#include "expressions/cloneable.h"
#include "functions/strings/enode_func_string.h"

namespace orx {

// SUBSTR(Str, Pos [, Len]): the units of Str from Pos on, at most Len of
// them (a Len of 0 counts as not given). A Pos below 1 or a negative Len
// gives the empty text without reading Str. A constant Pos and Len are read
// once, when the node is prepared.
class ENode_Func_SubStr : public Cloneable<ENode_Func_SubStr, ENode_Func_String> {
public:
    ENode_Func_SubStr();
    ENode_Func_SubStr(smart_ptr<I_ENode> str, smart_ptr<I_ENode> pos);
    ENode_Func_SubStr(smart_ptr<I_ENode> str, smart_ptr<I_ENode> pos, smart_ptr<I_ENode> len);
    // The copy reads its constants again when it is prepared.
    ENode_Func_SubStr(ENode_Func_SubStr const& other);

    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override;
    // A part of Str's text: Str's bound.
    std::uint32_t get_TextBound() override { return get_ChildCount() > 0 ? Arg(1)->get_TextBound() : kNoTextBound; }

private:
    struct Span {
        bool null = false;
        std::int64_t start = 0;  // 0-based
        std::int64_t count = 0;  // at most this many units; <= 0: empty
    };
    Span Evaluate(RecID id);

    bool mPosIsConst = false;
    int mPos = 0;
    bool mPosNull = false;
    bool mLenIsConst = false;
    int mLen = 0;
    bool mLenNull = false;
};

class ENode_Func_Left : public Cloneable<ENode_Func_Left, ENode_Func_String> {
public:
    ENode_Func_Left();
    std::uint32_t get_FuncType() const override { return 1; }
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override;
    // A part of Str's text: Str's bound.
    std::uint32_t get_TextBound() override { return get_ChildCount() > 0 ? Arg(1)->get_TextBound() : kNoTextBound; }
};

class ENode_Func_Right : public Cloneable<ENode_Func_Right, ENode_Func_String> {
public:
    ENode_Func_Right();
    std::uint32_t get_FuncType() const override { return 2; }
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override;
    // A part of Str's text: Str's bound.
    std::uint32_t get_TextBound() override { return get_ChildCount() > 0 ? Arg(1)->get_TextBound() : kNoTextBound; }

private:
    // The last units of Str: start and count in the text read; false for NULL.
    bool Evaluate(RecID id, int room, class ArgText& text, int& start, int& count);
};

// INSERT(Str, Pos, Len, NewStr): Str with the Len units from Pos replaced by
// NewStr cut to Len units. A Pos outside Str or a negative Len gives Str
// unchanged, without reading the later arguments.
class ENode_Func_Insert : public Cloneable<ENode_Func_Insert, ENode_Func_String> {
public:
    ENode_Func_Insert();
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override;

private:
    // The whole result for the record, or null for NULL.
    std::unique_ptr<String> Evaluate(RecID id);
};

}  // namespace orx
