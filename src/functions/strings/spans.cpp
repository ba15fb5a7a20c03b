// HEAD and TAIL.
#include "functions/strings/spans.h"

#include "expressions/functions/func_factory.h"
#include "functions/strings/arg_text.h"
#include "functions/strings/unit_set.h"

namespace orx {
namespace {

// The NOT predicate, as the rewrites see it (predicate family, kind 12).
bool IsNot(I_ENode& node) {
    // The cast gives null for a node that is not a function, so such a set operand is left as it
    // is. The single-child test makes sure that Preprocess finds a child 1 to take.
    auto* f = dynamic_cast<ENode_Func*>(&node);
    return f != nullptr && f->get_RewriteFamily() == 1 && f->get_RewriteKind() == 12 && f->get_ChildCount() == 1;
}

}  // namespace

// Stops at the first unit whose membership equals negated, or at the end of the text. For "aab12"
// and the set "ab" the run is 3. An empty set has no members, so the run is 0, or the whole text
// when negated.
int SpanOf(char16_t const* text, int length, char16_t const* set, int setLength, bool negated) {
    UnitSet members(set, setLength);
    int i = 0;
    while (i < length && members.Contains(text[i]) != negated) ++i;
    return i;
}

smart_ptr<I_ENode> ENode_Func_Span::Preprocess(Environment* env) {
    ENode_Func_String::Preprocess(env);
    // The NOT is taken out of the tree and kept as a flag, so Evaluate reads the operand under it
    // as plain text. The defaulted copy constructor carries the flag into copies of the node.
    if (get_ChildCount() == 2 && IsNot(*Arg(2))) {
        mNegated = true;
        ReplaceChild(2, Arg(2)->get_Child(1));
    }
    return nullptr;
}

bool ENode_Func_Span::Evaluate(RecID id, ArgText& text, int& start, int& count, std::int64_t limit) {
    // HEAD's run within a cut text is its cut run; TAIL reads the whole
    // text, so a cut read gives the start of its whole value.
    bool read = TakesRun() ? text.Read(*Arg(1), id, limit) : text.ReadWhole(*Arg(1), id);
    if (!read) return false;
    ArgText set;
    if (!set.ReadWhole(*Arg(2), id)) return false;
    int run = SpanOf(text.data(), text.size(), set.data(), set.size(), mNegated);
    start = TakesRun() ? 0 : run;
    // With "aab12" and a run of 3, HEAD takes start 0 and count 3, TAIL start 3 and count 2.
    count = TakesRun() ? run : text.size() - run;
    // TAIL needs this cut because its text was read whole; a negative limit cuts nothing.
    if (limit >= 0 && count > limit) count = static_cast<int>(limit);
    return true;
}

char16_t* ENode_Func_Span::str_val(RecID id, char16_t* buffer, int length) {
    if (buffer == nullptr || length < 1) return NoRoom(id, buffer);
    ArgText text;
    int start = 0, count = 0;
    // The guard above keeps length - 1 at 0 or more. A negative limit would count as no limit in
    // Evaluate.
    mIsNull = !Evaluate(id, text, start, count, length - 1);
    if (mIsNull) return CopyTextToBuffer(nullptr, 0, buffer, length);
    return CopyTextToBuffer(text.data() + start, static_cast<std::uint32_t>(count), buffer, length);
}

std::unique_ptr<String> ENode_Func_Span::str_val(RecID id, int limit) {
    ArgText text;
    int start = 0, count = 0;
    mIsNull = !Evaluate(id, text, start, count, limit);
    if (mIsNull) return nullptr;
    return MakeResult(text.data() + start, count, limit, get_NodeName());
}

std::uint32_t ENode_Func_Span::setup_length_type() {
    // The result is a part of Str, so its length type follows Str alone and CharSet has no say.
    return mLengthType = Arg(1)->GetLengthType() == 2 ? 2 : 1;
}

ENode_Func_Head::ENode_Func_Head() {
    put_Name("HEAD");
    put_ArgLimits(2, 2);
    put_Descriptions("Str, CharSet",
                     "Returns the left substring of a Str that contains only characters from a CharSet. HEAD() "
                     "allows using of operator NOT for Charset.");
}

ENode_Func_Tail::ENode_Func_Tail() {
    put_Name("TAIL");
    put_ArgLimits(2, 2);
    put_Descriptions("Str, CharSet",
                     "Returns the right substring of a Str that contains characters after all initialcharacters "
                     "that are in CharSet. TAIL() allows the use of operator NOT for Charset.");
}

namespace {
ENode_Func* make_head() { return new ENode_Func_Head; }
ENode_Func* make_tail() { return new ENode_Func_Tail; }
}  // namespace

ORX_REGISTER_FUNC("head", make_head);
ORX_REGISTER_FUNC("tail", make_tail);

}  // namespace orx
