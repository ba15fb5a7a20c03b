// CONCAT and ||.
#include "functions/strings/concat.h"

#include <typeinfo>

#include "expressions/constants/enode_text.h"
#include "expressions/functions/func_factory.h"
#include "functions/operator_makers.h"

namespace orx {
namespace {

char const kConcatHelp[] =
    "Returns the string that results from concatenating the arguments. Returns NULL if any argument is NULL. May "
    "have one or more arguments. A numeric argument is converted to its equivalent string form.";

}  // namespace

ENode_Func_Concat::ENode_Func_Concat() {
    put_Name("CONCAT");
    put_ArgLimits(1, kNoMaxArgs);
    put_Descriptions("str1 [, ... ,strN]", kConcatHelp);
}

ENode_Func_Concat::ENode_Func_Concat(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b)
    : Cloneable(std::move(a), std::move(b)) {
    put_Name("CONCAT");
    put_ArgLimits(1, kNoMaxArgs);
    put_Descriptions("str1 [, ... ,strN]", kConcatHelp);
}

// Both getters call this once their room is used up, starting at the first argument they have not
// read. It stops at the first NULL, since one is enough to make the whole result NULL. Arguments
// are numbered from 1, so the last index is the child count itself.
bool ENode_Func_Concat::AnyNullFrom(std::uint32_t first, RecID id) {
    for (std::uint32_t i = first; i <= get_ChildCount(); ++i) {
        // One unit holds just the terminating zero. The call is made for the null flag it settles,
        // which is_null reads on the next line; reading the flag first would give the state left
        // by an earlier record.
        char16_t none[1];
        Arg(i)->str_val(id, none, 1);
        if (Arg(i)->is_null()) return true;
    }
    return false;
}

char16_t* ENode_Func_Concat::str_val(RecID id, char16_t* buffer, int length) {
    if (buffer == nullptr || length < 1) return NoRoom(id, buffer);
    char16_t* at = buffer;
    *at = 0;
    mIsNull = false;
    std::uint32_t count = get_ChildCount();
    for (std::uint32_t i = 1; i <= count; ++i) {
        // The room counts the terminating zero. With length 6 and "abc" already written it is 3,
        // so the next argument may add two units and its zero, which the following argument then
        // overwrites.
        int room = length - static_cast<int>(at - buffer);
        if (room <= 1) {
            mIsNull = AnyNullFrom(i, id);
            break;
        }
        I_ENode& arg = *Arg(i);
        char16_t* end = arg.str_val(id, at, room);
        if (arg.is_null()) {
            mIsNull = true;
            break;
        }
        // An argument that answers a place outside its room is taken as empty.
        if (end < at || end > at + room - 1) end = at;
        at = end;
    }
    // A NULL can turn up after earlier arguments have been written, so the position goes back to
    // the start and the caller finds an empty text.
    if (mIsNull) at = buffer;
    *at = 0;
    return at;
}

std::unique_ptr<String> ENode_Func_Concat::str_val(RecID id, int limit) {
    std::unique_ptr<String> result;
    mIsNull = false;
    std::uint32_t count = get_ChildCount();
    for (std::uint32_t i = 1; i <= count; ++i) {
        int const have = result ? result->length() : 0;
        // -1 passes the unbounded request on to the arguments. With limit 5 and "abc" gathered,
        // the room is 2. A limit of 0 leaves no room from the start, so each argument is asked for
        // its null flag alone, up to the first NULL.
        int room = limit < 0 ? -1 : limit - have;
        if (limit >= 0 && room <= 0) {
            mIsNull = AnyNullFrom(i, id);
            break;
        }
        I_ENode& arg = *Arg(i);
        // A text constant is appended from where it stands: no String of it
        // is made for each record.
        if (typeid(arg) == typeid(ENode_Str)) {
            // A constant's flag and text are read directly, without a getter call. The typeid test
            // asks for exactly ENode_Str, so a class derived from it takes the general path below.
            if (arg.is_null()) {
                mIsNull = true;
                break;
            }
            String const& text = static_cast<ENode_Str&>(arg).get_Text();
            int const n = room >= 0 && text.length() > room ? room : text.length();
            // The sum is made in 64 bits and checked before the append, so a text past the maximum
            // is refused before the result grows.
            CheckTextLength(static_cast<std::uint64_t>(have) + n, get_NodeName());
            if (!result)
                result = std::make_unique<String>(text.c_str(), n);
            else
                result->append(text.c_str(), n);
            continue;
        }
        std::unique_ptr<String> piece = arg.str_val(id, room);
        // Asked before the missing String is looked at, because NULL answers none either. In the
        // other order a NULL argument would be skipped as an empty piece.
        if (arg.is_null()) {
            mIsNull = true;
            break;
        }
        // A node without a text to give answers no String: an empty piece.
        if (!piece) continue;
        if (room >= 0 && piece->length() > room) piece->truncate(room);
        CheckTextLength(static_cast<std::uint64_t>(have) + piece->length(), get_NodeName());
        // The first piece is the result's start: it is not copied.
        if (!result)
            result = std::move(piece);
        else
            *result << *piece;
    }
    if (mIsNull) return nullptr;
    // A null pointer means NULL to the caller, so a concatenation to which nothing was added still
    // has to answer an empty String.
    if (!result) result = std::make_unique<String>();
    return result;
}

std::uint32_t ENode_Func_Concat::define_length(RecID id) {
    std::uint64_t sum = 0;
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) sum += Arg(i)->max_length(id);
    return SaturatedLength(sum);
}

std::uint32_t ENode_Func_Concat::setup_length_type() { return mLengthType = ArgsLengthType(); }

// One argument without a bound leaves the whole text without one. The bounds are summed in 64
// bits, so many large ones cannot wrap round to a small figure.
std::uint32_t ENode_Func_Concat::get_TextBound() {
    std::uint64_t sum = 0;
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        std::uint32_t const bound = Arg(i)->get_TextBound();
        if (bound == kNoTextBound) return kNoTextBound;
        sum += bound;
    }
    // kNoTextBound is itself a 32-bit value with a special meaning, so a sum that reaches it is
    // answered as no bound and the cast below it loses nothing.
    return sum < kNoTextBound ? static_cast<std::uint32_t>(sum) : kNoTextBound;
}

namespace {
ENode_Func* make_concat() { return new ENode_Func_Concat; }
}  // namespace

ORX_REGISTER_FUNC("concat", make_concat);

// The || operator.
ORX_REGISTER_OPERATOR(kENode_Concat, MakeBinaryOperator<ENode_Func_Concat>);

}  // namespace orx
