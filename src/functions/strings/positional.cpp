// SUBSTR, LEFT, RIGHT and INSERT.
#include "functions/strings/positional.h"

#include <algorithm>

#include "expressions/functions/func_factory.h"
#include "expressions/node_builders.h"
#include "functions/strings/arg_text.h"

namespace orx {
namespace {

// Cuts and splices texts by position, with one expression node for each SQL function. Every node
// has a buffer form, which writes into the caller's units, and a String form, which returns an
// owned text or a null pointer for NULL. Both forms work out the same span from the numeric
// operands and record NULL in mIsNull. SUBSTR and LEFT read Str only as far as the span and the
// room need, while RIGHT and INSERT read it whole. SUBSTR also depends on Preprocess, which keeps
// its constant operands for Evaluate and define_length.
char const kSubStrHelp[] =
    "Returns substring len characters long from string str, starting at position pos. If parameter len is not "
    "specified then returns substring from string str, starting from position pos.";

// Folds every length type other than 2 into 1, so a node takes over from its operand only whether
// the length changes from record to record.
std::uint32_t LengthTypeOf(I_ENode& arg) { return arg.GetLengthType() == 2 ? 2 : 1; }

// The room of a String form: the limit, or no bound.
std::int64_t RoomOf(int limit) { return limit < 0 ? kUnbounded : limit; }

// The length LEFT and RIGHT announce: Len when it is constant and smaller.
std::uint32_t CutLength(ENode_Func& f, RecID id) {
    // A Len that is not constant may be large for some record, so only Str's own maximum holds for
    // all of them.
    std::uint32_t m = f.Arg(1)->max_length(id);
    I_ENode* len = f.Arg(2);
    if (!len->is_const()) return m;
    int n = len->long_val(id);
    // The NULL and sign test comes before the cast, as a negative n would turn into a huge
    // unsigned length. With m 10, a Len of 4 announces 4, a Len of 20 announces 10 and a Len of -1
    // announces 0.
    if (len->is_null() || n <= 0) return 0;
    return std::min(m, static_cast<std::uint32_t>(n));
}

}  // namespace

// ---- SUBSTR -----------------------------------------------------------------------

ENode_Func_SubStr::ENode_Func_SubStr() {
    put_Name("SUBSTR");
    put_ArgLimits(2, 3);
    put_Descriptions("Str, Pos [, Len]", kSubStrHelp);
}

ENode_Func_SubStr::ENode_Func_SubStr(smart_ptr<I_ENode> str, smart_ptr<I_ENode> pos)
    : Cloneable(std::move(str), std::move(pos)) {
    put_Name("SUBSTR");
    put_ArgLimits(2, 3);
    put_Descriptions("Str, Pos [, Len]", kSubStrHelp);
}

ENode_Func_SubStr::ENode_Func_SubStr(smart_ptr<I_ENode> str, smart_ptr<I_ENode> pos, smart_ptr<I_ENode> len)
    : Cloneable(std::move(str), std::move(pos), std::move(len)) {
    put_Name("SUBSTR");
    put_ArgLimits(2, 3);
    put_Descriptions("Str, Pos [, Len]", kSubStrHelp);
}

// Passes only the base part on; the kept constants start at their defaults, so until the copy is
// prepared its Evaluate reads Pos and Len for each record.
ENode_Func_SubStr::ENode_Func_SubStr(ENode_Func_SubStr const& other) : Cloneable(other) {}

smart_ptr<I_ENode> ENode_Func_SubStr::Preprocess(Environment* env) {
    ENode_Func_String::Preprocess(env);
    // Everything kept is cleared first, so preparing a node again cannot leave values of earlier
    // operands behind.
    mPosIsConst = mLenIsConst = mPosNull = mLenNull = false;
    mPos = mLen = 0;
    I_ENode* pos = Arg(2);
    if (pos->is_const()) {
        mPosIsConst = true;
        // A constant has the same value for every record, so record 0 stands for all of them. The
        // value is read before is_null is asked, here and in the other methods.
        mPos = pos->long_val(0);
        mPosNull = pos->is_null();
        // Len is kept only beside a constant Pos that is not NULL. With a Pos that changes, a
        // constant Len is simply read again for each record in Evaluate.
        if (!mPosNull && get_ChildCount() == 3 && Arg(3)->is_const()) {
            mLenIsConst = true;
            mLen = Arg(3)->long_val(0);
            mLenNull = Arg(3)->is_null();
        }
    }
    // The length set up by the base read the constants before they were kept.
    mLengthType = 0;
    mMaxLength = 0;
    GetLengthType();
    return nullptr;
}

// Turns Pos and Len into a 0-based start and a count without touching Str. A fresh Span has count
// 0, so an early return gives the empty text unless null is set. For Pos 3 and Len 4 the span is
// start 2, count 4.
ENode_Func_SubStr::Span ENode_Func_SubStr::Evaluate(RecID id) {
    Span span;
    std::int64_t pos = mPos;
    if (mPosIsConst) {
        span.null = mPosNull;
    } else {
        pos = Arg(2)->long_val(id);
        span.null = Arg(2)->is_null();
    }
    // Len is not looked at on this path, so a Pos below 1 gives the empty text even beside a NULL
    // Len.
    if (span.null || pos < 1) return span;
    span.start = pos - 1;
    // Counted on the text itself, not on its maximum length: a NULL constant
    // (of length 0) is still NULL, and a child that announces too little is
    // never cut.
    span.count = kUnbounded;
    if (get_ChildCount() == 3) {
        std::int64_t len = mLen;
        if (mLenIsConst) {
            span.null = mLenNull;
        } else {
            len = Arg(3)->long_val(id);
            span.null = Arg(3)->is_null();
        }
        if (span.null) return span;
        // A Len of 0 leaves the count unbounded, while a negative Len makes it negative, which
        // both getters take as empty.
        if (len != 0) span.count = std::min(span.count, len);
    }
    return span;
}

char16_t* ENode_Func_SubStr::str_val(RecID id, char16_t* buffer, int length) {
    if (buffer == nullptr || length < 1) return NoRoom(id, buffer);
    Span span = Evaluate(id);
    mIsNull = span.null;
    if (span.null || span.count < 1) return CopyTextToBuffer(nullptr, 0, buffer, length);
    // One unit of the buffer is kept for the terminator: a count of 8 with length 6 leaves room
    // for 5 units.
    std::int64_t room = std::min<std::int64_t>(span.count, length - 1);
    I_ENode& str = *Arg(1);
    // From the first position Str can write straight into the caller's buffer, which saves a
    // temporary text. It is offered room + 1 units, so it stops at the count by itself.
    if (span.start == 0) {
        char16_t* end = str.str_val(id, buffer, static_cast<int>(room) + 1);
        mIsNull = str.is_null();
        // An end pointer outside the offered room is not passed on; the caller gets an empty,
        // terminated text instead.
        if (mIsNull || end < buffer || end > buffer + room) return CopyTextToBuffer(nullptr, 0, buffer, length);
        return end;
    }
    ArgText text;
    // Units before the start have to be read as well, since Str can only be read from its
    // beginning: start 4 with room 3 asks for 7 units.
    mIsNull = !text.Read(str, id, span.start + room);
    // A start at or past the end of Str gives the empty text, and NULL only if Str itself is NULL.
    if (mIsNull || text.size() <= span.start) return CopyTextToBuffer(nullptr, 0, buffer, length);
    std::int64_t n = std::min<std::int64_t>(room, text.size() - span.start);
    return CopyTextToBuffer(text.data() + span.start, static_cast<std::uint32_t>(n), buffer, length);
}

std::unique_ptr<String> ENode_Func_SubStr::str_val(RecID id, int limit) {
    Span span = Evaluate(id);
    mIsNull = span.null;
    if (span.null) return nullptr;
    if (span.count < 1) return std::make_unique<String>();
    std::int64_t room = std::min<std::int64_t>(span.count, RoomOf(limit));
    ArgText text;
    mIsNull = !text.Read(*Arg(1), id, span.start + room);
    if (mIsNull) return nullptr;
    if (text.size() <= span.start) return std::make_unique<String>();
    std::int64_t n = std::min<std::int64_t>(room, text.size() - span.start);
    return MakeResult(text.data() + span.start, n, limit, get_NodeName());
}

// Announces the units left from Pos on, cut to a positive Len. With a maximum of 10, Pos 4 leaves
// 7 and Len 3 brings that down to 3. While Preprocess has not yet kept the constants, the operands
// are read directly.
std::uint32_t ENode_Func_SubStr::define_length(RecID id) {
    std::uint32_t m = Arg(1)->max_length(id);
    if (!is_const()) return m;
    std::int64_t p = mPosIsConst ? mPos : Arg(2)->long_val(id);
    std::int64_t n = (m > p - 1 && p > 0) ? m + 1 - p : 0;
    if (get_ChildCount() == 3) {
        std::int64_t len = mLenIsConst ? mLen : Arg(3)->long_val(id);
        if (len < 0) return 0;
        if (len > 0) n = std::min(n, len);
    }
    return static_cast<std::uint32_t>(n);
}

std::uint32_t ENode_Func_SubStr::setup_length_type() { return mLengthType = LengthTypeOf(*Arg(1)); }

// ---- LEFT -------------------------------------------------------------------------

ENode_Func_Left::ENode_Func_Left() {
    put_Name("LEFT");
    put_ArgLimits(2, 2);
    put_Descriptions("Str, Len", "Returns the leftmost len characters from the string str.");
}

char16_t* ENode_Func_Left::str_val(RecID id, char16_t* buffer, int length) {
    if (buffer == nullptr || length < 1) return NoRoom(id, buffer);
    std::int64_t len = Arg(2)->long_val(id);
    mIsNull = Arg(2)->is_null();
    // Len is settled first, so a NULL or negative Len answers without reading Str. A Len of 0 goes
    // on and reads Str with no room, because a NULL Str must still give NULL.
    if (mIsNull || len < 0) return CopyTextToBuffer(nullptr, 0, buffer, length);
    int room = static_cast<int>(std::min<std::int64_t>(len, length - 1));
    char16_t* end = Arg(1)->str_val(id, buffer, room + 1);
    mIsNull = Arg(1)->is_null();
    if (mIsNull || end < buffer || end > buffer + room) return CopyTextToBuffer(nullptr, 0, buffer, length);
    return end;
}

std::unique_ptr<String> ENode_Func_Left::str_val(RecID id, int limit) {
    std::int64_t len = Arg(2)->long_val(id);
    mIsNull = Arg(2)->is_null();
    if (mIsNull) return nullptr;
    if (len < 0) return std::make_unique<String>();
    ArgText text;
    // Reads no more than the smaller of Len and the limit, so the text read is already the result.
    mIsNull = !text.Read(*Arg(1), id, std::min<std::int64_t>(len, RoomOf(limit)));
    if (mIsNull) return nullptr;
    return MakeResult(text.data(), text.size(), limit, get_NodeName());
}

std::uint32_t ENode_Func_Left::define_length(RecID id) { return CutLength(*this, id); }

std::uint32_t ENode_Func_Left::setup_length_type() { return mLengthType = LengthTypeOf(*Arg(1)); }

// ---- RIGHT ------------------------------------------------------------------------

ENode_Func_Right::ENode_Func_Right() {
    put_Name("RIGHT");
    put_ArgLimits(2, 2);
    put_Descriptions("Str, Len", "Returns the rightmost len characters from the string str.");
}

// Start and count index into the caller's text object, which must therefore outlive their use.
bool ENode_Func_Right::Evaluate(RecID id, int room, ArgText& text, int& start, int& count) {
    // Str is read without a limit, because the last units can be found only once its real end is
    // known.
    if (!text.Read(*Arg(1), id, -1)) return false;
    std::int64_t len = Arg(2)->long_val(id);
    if (Arg(2)->is_null()) return false;
    std::int64_t k = len < 0 ? 0 : std::min<std::int64_t>({len, text.size(), room});
    count = static_cast<int>(k);
    // The start is counted back from the end using the count already cut to the room. For "abcdef"
    // with Len 4 and room 2 the count is 2 and the start 4, which gives "ef".
    start = text.size() - count;
    return true;
}

char16_t* ENode_Func_Right::str_val(RecID id, char16_t* buffer, int length) {
    if (buffer == nullptr || length < 1) return NoRoom(id, buffer);
    ArgText text;
    int start = 0, count = 0;
    mIsNull = !Evaluate(id, length - 1, text, start, count);
    if (mIsNull) return CopyTextToBuffer(nullptr, 0, buffer, length);
    return CopyTextToBuffer(text.data() + start, static_cast<std::uint32_t>(count), buffer, length);
}

std::unique_ptr<String> ENode_Func_Right::str_val(RecID id, int limit) {
    ArgText text;
    int start = 0, count = 0;
    mIsNull = !Evaluate(id, limit < 0 ? INT32_MAX : limit, text, start, count);
    if (mIsNull) return nullptr;
    return MakeResult(text.data() + start, count, limit, get_NodeName());
}

std::uint32_t ENode_Func_Right::define_length(RecID id) { return CutLength(*this, id); }

std::uint32_t ENode_Func_Right::setup_length_type() { return mLengthType = LengthTypeOf(*Arg(1)); }

// ---- INSERT -----------------------------------------------------------------------

ENode_Func_Insert::ENode_Func_Insert() {
    put_Name("Insert");
    put_ArgLimits(4, 4);
    put_Descriptions("Str, Pos, Len, NewStr",
                     "Returns the string str, with the substring beginning at position pos and len characters long "
                     "replaced by the string newstr. Returns the original string if pos is not within the length "
                     "of the string. Replaces the rest of the string from position pos if len is not within the "
                     "length of the rest of the string. Returns NULL if any argument is NULL.");
}

// Reads the operands in order and stops as soon as the result is settled. For "abcdef", Pos 2, Len
// 3 and "XY" it joins "a", "XY" and "ef" to "aXYef".
std::unique_ptr<String> ENode_Func_Insert::Evaluate(RecID id) {
    std::unique_ptr<String> str = Arg(1)->str_val(id, -1);
    if (Arg(1)->is_null()) return nullptr;
    // A null pointer from an operand that is not NULL counts as the empty text, so the code below
    // can use str freely.
    if (!str) str = std::make_unique<String>();
    std::int64_t size = str->length();
    std::int64_t pos = Arg(2)->long_val(id);
    if (Arg(2)->is_null()) return nullptr;
    if (pos < 1 || pos > size) return str;
    std::int64_t len = Arg(3)->long_val(id);
    if (Arg(3)->is_null()) return nullptr;
    if (len < 0) return str;
    // Cuts Len to the units left from Pos: with size 5, Pos 4 and Len 10 it becomes 2. The tail
    // copied below then never has a negative length.
    if (pos + len - 1 > size) len = size - pos + 1;
    ArgText fresh;
    // The limit of this read is what cuts NewStr to Len units. With a Len of 0 it is still read,
    // so its NULL is still seen.
    if (!fresh.Read(*Arg(4), id, len)) return nullptr;
    auto result = std::make_unique<String>(str->c_str(), static_cast<int>(pos - 1));
    result->append(fresh.data(), fresh.size());
    result->append(str->c_str() + pos - 1 + len, static_cast<int>(size - (pos - 1 + len)));
    return result;
}

char16_t* ENode_Func_Insert::str_val(RecID id, char16_t* buffer, int length) {
    if (buffer == nullptr || length < 1) return NoRoom(id, buffer);
    std::unique_ptr<String> text = Evaluate(id);
    mIsNull = !text;
    if (mIsNull) return CopyTextToBuffer(nullptr, 0, buffer, length);
    return CopyTextToBuffer(text->c_str(), static_cast<std::uint32_t>(text->length()), buffer, length);
}

std::unique_ptr<String> ENode_Func_Insert::str_val(RecID id, int limit) {
    std::unique_ptr<String> text = Evaluate(id);
    mIsNull = !text;
    if (mIsNull) return nullptr;
    // The whole text is built first and shortened here; a negative limit keeps all of it.
    if (limit >= 0 && text->length() > limit) text->truncate(limit);
    return text;
}

std::uint32_t ENode_Func_Insert::define_length(RecID id) {
    std::int64_t m = Arg(1)->max_length(id);
    std::int64_t fresh = Arg(4)->max_length(id);
    std::int64_t pos = Arg(2)->long_val(id);
    bool unknown = Arg(2)->is_null();
    std::int64_t len = Arg(3)->long_val(id);
    unknown = unknown || Arg(3)->is_null();
    // With Pos or Len NULL there is nothing to compute from, so Str's maximum is announced.
    if (unknown) return static_cast<std::uint32_t>(m);
    // The units replaced, counted on the maximum length: with m 10, Pos 9 and Len 5 only 2 remain,
    // so a NewStr of up to 6 announces 10 + 4 = 14.
    std::int64_t r = pos + len - 1 > m ? m + 1 - pos : len;
    return SaturatedLength(static_cast<std::uint64_t>(m + std::max<std::int64_t>(0, fresh - r)));
}

std::uint32_t ENode_Func_Insert::setup_length_type() {
    // A changing length in either text makes the length of the result change too.
    return mLengthType = (Arg(1)->GetLengthType() == 2 || Arg(4)->GetLengthType() == 2) ? 2 : 1;
}

namespace {
ENode_Func* make_substr() { return new ENode_Func_SubStr; }
ENode_Func* make_left() { return new ENode_Func_Left; }
ENode_Func* make_right() { return new ENode_Func_Right; }
ENode_Func* make_insert() { return new ENode_Func_Insert; }
}  // namespace

ORX_REGISTER_FUNC("left", make_left);
ORX_REGISTER_FUNC("right", make_right);
ORX_REGISTER_FUNC("substr", make_substr);
ORX_REGISTER_FUNC("insert", make_insert);
// A second name for the same node, with the same maker.
ORX_REGISTER_FUNC("insert_str", make_insert);

// SUBSTRING(str FROM pos [FOR len]); an empty third operand is the form
// without a length.
namespace {
ENode* make_substr_syntax(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b, smart_ptr<I_ENode> c) {
    // The number of operands decides the form: SUBSTR takes Len into account only when it has
    // exactly three children, so a null pointer must not be added as one.
    if (!c) return new ENode_Func_SubStr(std::move(a), std::move(b));
    return new ENode_Func_SubStr(std::move(a), std::move(b), std::move(c));
}
}  // namespace
ORX_REGISTER_OPERATOR(kENode_SubStr, make_substr_syntax);

}  // namespace orx
