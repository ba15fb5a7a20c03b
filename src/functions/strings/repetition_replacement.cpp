// REPEAT, REPLACE, REVERSE, SPACE and CHR.
#include "functions/strings/repetition_replacement.h"

#include <algorithm>
#include <string_view>

#include "expressions/functions/func_factory.h"
#include "functions/strings/arg_text.h"

namespace orx {
namespace {

// Makes texts by repeating, replacing, reversing or filling units, and the one-unit text for a
// code. Each Build gets the room of the read, writes at most that many units to out and returns
// false for NULL; true with out untouched leaves the text empty. Apart from CHR, the nodes take
// their buffer from Room, fill it completely and close it with releaseBuffer. The define_length
// methods of REPEAT and SPACE rely on the length type, reading record 0 when it is 1.
std::uint32_t LengthTypeOf(I_ENode& arg) { return arg.GetLengthType() == 2 ? 2 : 1; }

// Room for `total` units in out (refused past the bound), to be filled.
char16_t* Room(String& out, std::int64_t total, char const* functionName) {
    // The check must come before the cast to int, which could not hold every 64-bit total.
    CheckTextLength(static_cast<std::uint64_t>(total), functionName);
    return out.getBuffer(static_cast<int>(total));
}

}  // namespace

// ---- REPEAT -----------------------------------------------------------------------

ENode_Func_Repeat::ENode_Func_Repeat() {
    put_Name("REPEAT");
    put_ArgLimits(2, 2);
    put_Descriptions("Str, Count",
                     "Returns string that have string str repeated count times. If count < 0 returns empty string. "
                     "Returns NULL if str or count is NULL.");
}

bool ENode_Func_Repeat::Build(RecID id, std::int64_t room, String& out) {
    std::int64_t count = Arg(2)->long_val(id);
    // A NULL Count ends the call before Str is read.
    if (Arg(2)->is_null()) return false;
    ArgText str;
    // Only the first `room` units of the copies are made, so no copy is
    // read past them; a count below 1 still reads Str for its NULL.
    if (!str.Read(*Arg(1), id, count < 1 ? 0 : room)) return false;
    // An empty Str must leave here, as the loop below would never advance with copies of size 0.
    if (count < 1 || str.size() == 0) return true;
    // The product is made in 64 bits. With "abc", Count 4 and room 10 the total is 10, and the
    // loop copies 3, 3, 3 and then 1 unit.
    std::int64_t total = std::min<std::int64_t>(room, str.size() * count);
    char16_t* at = Room(out, total, get_NodeName());
    for (std::int64_t k = 0; k < total;) {
        std::int64_t n = std::min<std::int64_t>(str.size(), total - k);
        std::copy(str.data(), str.data() + n, at + k);
        k += n;
    }
    out.releaseBuffer(static_cast<int>(total));
    return true;
}

std::uint32_t ENode_Func_Repeat::define_length(RecID id) {
    RecID at = mLengthType == 1 ? 0 : id;
    std::int64_t count = Arg(2)->long_val(at);
    if (Arg(2)->is_null() || count < 0) count = 0;
    // A NULL or negative Count has become 0 by now, so the cast to unsigned cannot turn it into a
    // huge factor. The product is narrowed by SaturatedLength.
    return SaturatedLength(static_cast<std::uint64_t>(Arg(1)->max_length(at)) * static_cast<std::uint64_t>(count));
}

std::uint32_t ENode_Func_Repeat::setup_length_type() {
    // A Count that changes from record to record makes the length change too.
    return mLengthType = (Arg(2)->is_const() && LengthTypeOf(*Arg(1)) == 1) ? 1 : 2;
}

// ---- REPLACE ----------------------------------------------------------------------

ENode_Func_Replace::ENode_Func_Replace() {
    put_Name("REPLACE");
    put_ArgLimits(3, 3);
    put_Descriptions("Str, From_Str, To_Str",
                     "Returns the string str with all occurrences of the string from_str replaced by the string "
                     "to_str.");
}

// Searches from left to right and builds the result in pieces. Matches do not overlap and the
// inserted text is not searched again: "aaa" with "aa" replaced by "X" gives "Xa".
bool ENode_Func_Replace::Build(RecID id, std::int64_t room, String& out) {
    ArgText str, from;
    if (!str.ReadWhole(*Arg(1), id)) return false;
    if (!from.ReadWhole(*Arg(2), id)) return false;
    std::u16string_view text(str.data(), static_cast<std::size_t>(str.size()));
    std::u16string_view what(from.data(), static_cast<std::size_t>(from.size()));
    // An empty From_Str would be found at every place without moving the scan on, so it counts as
    // not found.
    std::size_t hit = what.empty() ? std::u16string_view::npos : text.find(what);
    auto take_str = [&] {
        std::int64_t n = std::min<std::int64_t>(room, str.size());
        std::copy(str.data(), str.data() + n, Room(out, n, get_NodeName()));
        out.releaseBuffer(static_cast<int>(n));
        return true;
    };
    // Without a match Str is the result and To_Str is not read, so a NULL To_Str matters only when
    // something is replaced.
    if (hit == std::u16string_view::npos) return take_str();
    ArgText to;
    if (!to.ReadWhole(*Arg(3), id)) return false;
    std::u16string_view with(to.data(), static_cast<std::size_t>(to.size()));
    std::u16string result;
    // The cap is one unit past the length bound, not the bound itself. A whole result that is too
    // long can then be told from one that just fits, and Room refuses it.
    std::size_t cap = static_cast<std::size_t>(std::min<std::int64_t>(room, kMaxTextLength + 1));
    std::size_t from_at = 0;
    // The scan stops once the result fills the room; past the bound the
    // whole value is refused.
    while (hit != std::u16string_view::npos && result.size() < cap) {
        result.append(text.substr(from_at, hit - from_at));
        result.append(with);
        from_at = hit + what.size();
        hit = text.find(what, from_at);
    }
    // The rest of Str is added only while there is room; a scan that stopped early has already
    // filled it.
    if (result.size() < cap) result.append(text.substr(from_at));
    // The last piece may have gone past the room, so the copy is cut again.
    std::int64_t n = std::min<std::int64_t>(room, static_cast<std::int64_t>(result.size()));
    std::copy(result.data(), result.data() + n, Room(out, n, get_NodeName()));
    out.releaseBuffer(static_cast<int>(n));
    return true;
}

std::uint32_t ENode_Func_Replace::define_length(RecID id) {
    std::uint64_t l = Arg(1)->max_length(id), f = Arg(2)->max_length(id), t = Arg(3)->max_length(id);
    if (t > f && f != 0) return SaturatedLength(l + (l / f) * (t - f));
    return SaturatedLength(l);
}

// ---- REVERSE ----------------------------------------------------------------------

ENode_Func_Reverse::ENode_Func_Reverse() {
    put_Name("REVERSE");
    put_ArgLimits(1, 1);
    put_Descriptions("Str", "Returns the string str with the order of characters reversed.");
}

bool ENode_Func_Reverse::Build(RecID id, std::int64_t room, String& out) {
    ArgText str;
    if (!str.ReadWhole(*Arg(1), id)) return false;
    // The start of the reversed text is the end of Str.
    std::int64_t n = std::min<std::int64_t>(room, str.size());
    // Only the last n units of Str are needed: for "abcd" with room 2 they are "cd", written as
    // "dc".
    std::reverse_copy(str.end() - n, str.end(), Room(out, n, get_NodeName()));
    out.releaseBuffer(static_cast<int>(n));
    return true;
}

std::uint32_t ENode_Func_Reverse::setup_length_type() { return mLengthType = LengthTypeOf(*Arg(1)); }

// ---- SPACE ------------------------------------------------------------------------

ENode_Func_Space::ENode_Func_Space() {
    put_Name("SPACE");
    put_ArgLimits(1, 1);
    put_Descriptions("N", "Returns a string consisting of N space characters.");
}

bool ENode_Func_Space::Build(RecID id, std::int64_t room, String& out) {
    std::int64_t n = Arg(1)->long_val(id);
    if (Arg(1)->is_null()) return false;
    // The clamp needs a room of at least 0. A negative N becomes 0, and for a read without a limit
    // a large N remains for Room to check.
    n = std::clamp<std::int64_t>(n, 0, room);
    std::fill_n(Room(out, n, get_NodeName()), n, u' ');
    out.releaseBuffer(static_cast<int>(n));
    return true;
}

std::uint32_t ENode_Func_Space::define_length(RecID id) {
    // A constant N is read at record 0, whatever record is asked for.
    std::int64_t n = Arg(1)->long_val(mLengthType == 1 ? 0 : id);
    if (Arg(1)->is_null() || n < 0) n = 0;
    return SaturatedLength(static_cast<std::uint64_t>(n));
}

std::uint32_t ENode_Func_Space::setup_length_type() { return mLengthType = Arg(1)->is_const() ? 1 : 2; }

// ---- CHR --------------------------------------------------------------------------

char16_t ChrUnit(long long x) {
    // Only the low byte counts, and it is widened with its sign. 65 and 321 both give 0x0041,
    // while 200 is -56 as a signed byte and gives 0xFFC8.
    auto byte = static_cast<signed char>(static_cast<unsigned char>(x & 0xFF));
    return static_cast<char16_t>(static_cast<std::int16_t>(byte));
}

ENode_Func_CHR::ENode_Func_CHR() {
    put_Name("CHR");
    put_ArgLimits(1, 1);
    put_Descriptions("X", "Returns symbol for X code.");
}

bool ENode_Func_CHR::Build(RecID id, std::int64_t room, String& out) {
    long long x = Arg(1)->long_val(id);
    if (Arg(1)->is_null()) return false;
    char16_t unit = ChrUnit(x);
    // The length is passed explicitly, so a unit of 0 still makes a text of length 1. Without room
    // the text stays empty but is not NULL.
    if (room >= 1) out = String(&unit, 1);
    return true;
}

namespace {
ENode_Func* make_repeat() { return new ENode_Func_Repeat; }
ENode_Func* make_replace() { return new ENode_Func_Replace; }
ENode_Func* make_reverse() { return new ENode_Func_Reverse; }
ENode_Func* make_space() { return new ENode_Func_Space; }
ENode_Func* make_chr() { return new ENode_Func_CHR; }
}  // namespace

ORX_REGISTER_FUNC("replace", make_replace);
ORX_REGISTER_FUNC("reverse", make_reverse);
ORX_REGISTER_FUNC("space", make_space);
ORX_REGISTER_FUNC("repeat", make_repeat);
ORX_REGISTER_FUNC("chr", make_chr);

}  // namespace orx
