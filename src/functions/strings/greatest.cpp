// GREATEST.
#include "functions/strings/greatest.h"

#include <algorithm>

#include "expressions/functions/func_factory.h"

namespace orx {

// Picks the greatest argument by comparing them all as texts. makeAnswer does the whole choice and
// signals NULL with a null pointer; Build only copies the winner and cuts it to the room.
ENode_Func_GREATEST::ENode_Func_GREATEST() {
    put_Name("GREATEST");
    put_ArgLimits(1, kNoMaxArgs);
    put_Descriptions("arg1 [, ... , argN]", "Return greatest value in the list");
}

std::unique_ptr<String> ENode_Func_GREATEST::makeAnswer(RecID id) {
    std::unique_ptr<String> answer;
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        // Each text whole: an argument's announced length never cuts it.
        std::unique_ptr<String> text = Arg(i)->str_val(id, -1);
        // The first NULL ends the search, so later arguments are not evaluated.
        if (Arg(i)->is_null()) return nullptr;
        if (!text) text = std::make_unique<String>();
        if (!answer || text->compare(*answer) > 0) answer = std::move(text);
    }
    return answer;
}

bool ENode_Func_GREATEST::Build(RecID id, std::int64_t room, String& out) {
    std::unique_ptr<String> answer = makeAnswer(id);
    if (!answer) return false;
    out = *answer;
    // The cut comes after the choice: with room for 2 units, 'abc' and 'abd' would otherwise look
    // equal and the first would win.
    if (out.length() > room) out.truncate(static_cast<int>(room));
    return true;
}

std::uint32_t ENode_Func_GREATEST::define_length(RecID id) { return MaxArgLength(id); }

std::uint32_t ENode_Func_GREATEST::setup_length_type() { return mLengthType = ArgsLengthType(); }

namespace {
ENode_Func* make_greatest() { return new ENode_Func_GREATEST; }
}  // namespace

ORX_REGISTER_FUNC("greatest", make_greatest);

}  // namespace orx
