// REGEX_REPLACE.
#include "functions/strings/regex_replace.h"

#include <algorithm>
#include <limits>

#include "expressions/functions/func_factory.h"

namespace orx {

ENode_Func_RegExReplace::ENode_Func_RegExReplace() {
    put_Name("REGEX_REPLACE");
    put_ArgLimits(3, 3);
    put_Descriptions("OriginalStr, PatternStr, ReplaceStr",
                     "Zephrine uses IBM ICU library implementation of REGEX. You can find detailed description of "
                     "supported syntax here: https://unicode-org.github.io/icu/userguide/strings/regexp.html.");
}

ENode_Func_RegExReplace::ENode_Func_RegExReplace(ENode_Func_RegExReplace const& other)
    : Cloneable(other) {}

smart_ptr<I_ENode> ENode_Func_RegExReplace::Preprocess(Environment* env) {
    ENode_Func_StringBuilt::Preprocess(env);
    for (std::uint32_t i = 0; i < 3; ++i) mConst[i] = Arg(i + 1)->is_const();
    PrepareConstParams();
    return nullptr;
}

bool ENode_Func_RegExReplace::Take(std::uint32_t i, RecID id) {
    mTexts[i - 1] = Arg(i)->str_val(id, -1);
    if (Arg(i)->is_null()) {
        mTexts[i - 1].reset();
        return false;
    }
    if (!mTexts[i - 1]) mTexts[i - 1] = std::make_unique<String>();
    return i != 2 || Compile();
}

bool ENode_Func_RegExReplace::Compile() { return mRegex.put_Pattern(*mTexts[1]); }

void ENode_Func_RegExReplace::PrepareConstParams() {
    mPreparedNull = false;
    for (std::uint32_t i = 1; i <= 3; ++i)
        if (mConst[i - 1] && !Take(i, 0)) {
            mPreparedNull = true;
            return;
        }
}

bool ENode_Func_RegExReplace::Build(RecID id, std::int64_t room, String& out) {
    if (mPreparedNull) return false;
    for (std::uint32_t i = 1; i <= 3; ++i)
        if (!mConst[i - 1] && !Take(i, id)) return false;
    // A node used before it was prepared compiles its pattern now.
    if (!mRegex.get_HasPattern() && !Compile()) return false;
    String const& source = *mTexts[0];
    String const& replacement = *mTexts[2];
    if (source.length() == 0) return true;
    // The longest output the lengths allow: the unmatched text, the
    // replacement at every place, and each group reference ($n, two units
    // at least) once more the whole text. ICU counts in 32 bits, so past
    // that nothing is tried.
    std::int64_t s = source.length(), r = replacement.length();
    std::int64_t most = s + (s + 1) * r + (r / 2 + 1) * s;
    if (most > std::numeric_limits<int>::max()) CheckTextLength(static_cast<std::uint64_t>(most), get_NodeName());
    // Also for a read without room: a replacement naming a missing group
    // gives NULL whatever the room.
    // A pattern that backtracks without end is refused rather than a hang:
    // each match has a bound of steps, enough for a scan of the whole text.
    mRegex.put_TimeLimitFor(s);
    int whole = mRegex.ReplacedLength(source, replacement);
    if (whole < 0) return false;
    if (room >= kUnbounded) CheckTextLength(static_cast<std::uint64_t>(whole), get_NodeName());
    int n = static_cast<int>(std::min<std::int64_t>(whole, room));
    if (n == 0) return true;
    out.getBuffer(n);
    out.releaseBuffer(n);
    mRegex.ReplaceAll(source, replacement, out, true);
    return true;
}

std::uint32_t ENode_Func_RegExReplace::define_length(RecID id) { return WholeLength(id); }

namespace {
ENode_Func* make_regex_replace() { return new ENode_Func_RegExReplace; }
}  // namespace

ORX_REGISTER_FUNC("regex_replace", make_regex_replace);

}  // namespace orx
