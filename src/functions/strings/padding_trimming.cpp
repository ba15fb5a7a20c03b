// LPAD, RPAD, TRIM, LTRIM and RTRIM.
#include "functions/strings/padding_trimming.h"

#include <algorithm>

#include "expressions/functions/func_factory.h"
#include "functions/operator_makers.h"
#include "functions/strings/arg_text.h"
#include "functions/strings/unit_set.h"

namespace orx {

// ---- padding ----------------------------------------------------------------------

bool ENode_Func_Pad::Build(RecID id, std::int64_t room, String& out) {
    // Len is judged before Str is read, so a Len below 1 gives the empty text even when Str is
    // NULL.
    std::int64_t len = Arg(2)->long_val(id);
    if (Arg(2)->is_null()) return false;
    if (len < 1) return true;
    ArgText str;
    if (!str.ReadWhole(*Arg(1), id)) return false;
    // The whole value is Len units (or Str when longer); only its first
    // `room` units are made.
    std::int64_t padding = len - str.size();
    // For 'abc' and Len 8 the padding is 5; with room 4 no more than 4 units of the pad text can
    // show, so no more are read.
    std::int64_t wanted = std::min<std::int64_t>(padding, room);
    ArgText pad;
    // The pad text is consulted even when no padding is needed, since a failed read makes the
    // whole result NULL.
    if (!pad.Read(*Arg(3), id, wanted > 0 ? wanted : 0)) return false;
    // Negative padding must not shrink the total below Str's own size, and an empty pad text would
    // make the remainder below divide by zero.
    if (padding <= 0 || pad.size() == 0) padding = 0;
    std::int64_t total = std::min<std::int64_t>(str.size() + padding, room);
    CheckTextLength(static_cast<std::uint64_t>(total), get_NodeName());
    char16_t* at = out.getBuffer(static_cast<int>(total));
    std::int64_t k = 0;
    auto put_padding = [&] {
        // The pad text repeats from its start: 'xy' over 5 units gives 'xyxyx', so LPAD('abc', 8,
        // 'xy') is 'xyxyxabc'. A pad text cut by the read above never wraps, because k reaches the
        // total first.
        for (std::int64_t p = 0; p < padding && k < total; ++p) at[k++] = pad.data()[p % pad.size()];
    };
    // Both parts advance the same k, so the cut falls wherever the room ends: with room 4 the
    // example above gives 'xyxy' and nothing of Str.
    if (PadsLeft()) put_padding();
    for (int i = 0; i < str.size() && k < total; ++i) at[k++] = str.data()[i];
    if (!PadsLeft()) put_padding();
    out.releaseBuffer(static_cast<int>(total));
    return true;
}

std::uint32_t ENode_Func_Pad::define_length(RecID id) {
    // Length type 1 means the length does not vary by record, so record 0 stands for all of them.
    RecID at = mLengthType == 1 ? 0 : id;
    std::int64_t len = Arg(2)->long_val(at);
    std::int64_t m = Arg(1)->max_length(at);
    if (Arg(2)->is_null()) len = 0;
    // The larger of the two covers both outcomes, a padded Str and one already longer than Len. It
    // also keeps a negative Len from becoming a huge unsigned number.
    return SaturatedLength(static_cast<std::uint64_t>(std::max(len, m)));
}

std::uint32_t ENode_Func_Pad::setup_length_type() {
    // PadStr is left out, since it changes what fills the text but cannot push it past the greater
    // of Len and Str's length.
    return mLengthType = (Arg(2)->is_const() && Arg(1)->GetLengthType() != 2) ? 1 : 2;
}

ENode_Func_LPad::ENode_Func_LPad() {
    put_Name("LPAD");
    put_ArgLimits(3, 3);
    put_Descriptions("Str, Len, PadStr",
                     "Returns the string str, left-padded with the string padstr to a length of len characters. "
                     "If str is longer than len, the return value is shortened to len characters.");
}

ENode_Func_RPad::ENode_Func_RPad() {
    put_Name("RPAD");
    put_ArgLimits(3, 3);
    put_Descriptions("Str, Len, PadStr",
                     "Returns the string str, right-padded with the string padstr to a length of len characters. "
                     "If str is longer than len, the return value is shortened to len characters.");
}

// ---- trimming ---------------------------------------------------------------------

namespace {

char const kTrimHelp[] = "Returns the string str with both left and right space and, optionally charSet, characters removed.";
char const kLTrimHelp[] = "Returns the string str with left space and, optionally charSet, characters removed.";
char const kRTrimHelp[] = "Returns the string str with space and, optionally charSet, characters removed.";

}  // namespace

ENode_Func_Trim::ENode_Func_Trim() {
    put_Name("TRIM");
    put_ArgLimits(1, 2);
    put_Descriptions("str [, charSet]", kTrimHelp);
}

ENode_Func_Trim::ENode_Func_Trim(smart_ptr<I_ENode> str, smart_ptr<I_ENode> charSet) {
    put_Name("TRIM");
    put_ArgLimits(1, 2);
    put_Descriptions("str [, charSet]", kTrimHelp);
    AddChild(std::move(str));
    // A null charSet adds no second child, which HasCharSet treats the same as the placeholder.
    if (charSet) AddChild(std::move(charSet));
}

// The prepared set is not copied; Preprocess has to build it for the copy.
ENode_Func_Trim::ENode_Func_Trim(ENode_Func_Trim const& other) : Cloneable(other) {}

ENode_Func_LTrim::ENode_Func_LTrim() {
    put_Name("LTRIM");
    put_Descriptions("str [, charSet]", kLTrimHelp);
}

ENode_Func_LTrim::ENode_Func_LTrim(smart_ptr<I_ENode> str, smart_ptr<I_ENode> charSet)
    : Cloneable(std::move(str), std::move(charSet)) {
    put_Name("LTRIM");
    put_Descriptions("str [, charSet]", kLTrimHelp);
}

ENode_Func_RTrim::ENode_Func_RTrim() {
    put_Name("RTRIM");
    put_Descriptions("str, charSet = ' '", kRTrimHelp);
}

ENode_Func_RTrim::ENode_Func_RTrim(smart_ptr<I_ENode> str, smart_ptr<I_ENode> charSet)
    : Cloneable(std::move(str), std::move(charSet)) {
    put_Name("RTRIM");
    put_Descriptions("str, charSet = ' '", kRTrimHelp);
}

bool ENode_Func_Trim::HasCharSet() const {
    // An empty operand of the TRIM syntax is the placeholder node.
    return get_ChildCount() >= 2 && Arg(2)->get_Type() != kNodeNone;
}

// A NULL charSet leaves the blank as the only member. The blank is added whatever the argument
// holds, so trimming 'xx a xx' with 'x' at both ends gives 'a'.
UnitSet ENode_Func_Trim::SetFor(RecID id) {
    UnitSet set;
    if (HasCharSet()) {
        ArgText chars;
        if (chars.ReadWhole(*Arg(2), id)) set.Assign(chars.data(), chars.size());
    }
    set.Add(u' ');
    return set;
}

smart_ptr<I_ENode> ENode_Func_Trim::Preprocess(Environment* env) {
    ENode_Func_String::Preprocess(env);
    // A missing or constant charSet gives one set for every record, built here once. Otherwise
    // mSet stays empty and Evaluate builds a set for each record.
    mSetIsFixed = !HasCharSet() || Arg(2)->is_const();
    mSet = mSetIsFixed ? SetFor(0) : UnitSet();
    return nullptr;
}

// Reports the kept part as an offset and a count into text, without copying, so the caller must
// keep text alive while using them. For '  ab ' first stops at 2 and last at 4, giving start 2 and
// count 2.
bool ENode_Func_Trim::Evaluate(RecID id, ArgText& text, int& start, int& count) {
    if (!text.ReadWhole(*Arg(1), id)) return false;
    UnitSet perRecord;
    if (!mSetIsFixed) perRecord = SetFor(id);
    UnitSet const& set = mSetIsFixed ? mSet : perRecord;
    int first = 0, last = text.size();
    if (TrimsStart())
        while (first < last && set.Contains(text.data()[first])) ++first;
    // The bound is the start already found, so a text made only of trimmed characters ends with
    // count 0: an empty text, not NULL.
    if (TrimsEnd())
        while (last > first && set.Contains(text.data()[last - 1])) --last;
    start = first;
    count = last - first;
    return true;
}

char16_t* ENode_Func_Trim::str_val(RecID id, char16_t* buffer, int length) {
    if (buffer == nullptr || length < 1) return NoRoom(id, buffer);
    ArgText text;
    int start = 0, count = 0;
    // The null state is set on this path as well as in the other str_val, so that a NULL from one
    // record does not linger into the next.
    mIsNull = !Evaluate(id, text, start, count);
    if (mIsNull) return CopyTextToBuffer(nullptr, 0, buffer, length);
    return CopyTextToBuffer(text.data() + start, static_cast<std::uint32_t>(count), buffer, length);
}

std::unique_ptr<String> ENode_Func_Trim::str_val(RecID id, int limit) {
    ArgText text;
    int start = 0, count = 0;
    mIsNull = !Evaluate(id, text, start, count);
    if (mIsNull) return nullptr;
    // The limit applies to the trimmed part. Cutting the argument first would lose text: '   ab'
    // at 3 units would hold only blanks.
    return MakeResult(text.data() + start, count, limit, get_NodeName());
}

// Trimming never lengthens a text, so the length varies by record only if that of Str does.
std::uint32_t ENode_Func_Trim::setup_length_type() { return mLengthType = Arg(1)->GetLengthType() == 2 ? 2 : 1; }

namespace {
ENode_Func* make_lpad() { return new ENode_Func_LPad; }
ENode_Func* make_rpad() { return new ENode_Func_RPad; }
ENode_Func* make_btrim() { return new ENode_Func_Trim; }
ENode_Func* make_ltrim() { return new ENode_Func_LTrim; }
ENode_Func* make_rtrim() { return new ENode_Func_RTrim; }
}  // namespace

ORX_REGISTER_FUNC("ltrim", make_ltrim);
ORX_REGISTER_FUNC("rtrim", make_rtrim);
ORX_REGISTER_FUNC("btrim", make_btrim);
ORX_REGISTER_FUNC("lpad", make_lpad);
ORX_REGISTER_FUNC("rpad", make_rpad);

// The TRIM syntax: BOTH, LEADING and TRAILING.
ORX_REGISTER_OPERATOR(kENode_Trim, MakeBinaryOperator<ENode_Func_Trim>);
// The operator forms share the classes of the named functions; an operand left out arrives as the
// placeholder node that HasCharSet screens out.
ORX_REGISTER_OPERATOR(kENode_LTrim, MakeBinaryOperator<ENode_Func_LTrim>);
ORX_REGISTER_OPERATOR(kENode_RTrim, MakeBinaryOperator<ENode_Func_RTrim>);

}  // namespace orx
