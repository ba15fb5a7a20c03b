// REGEX_REPLACE(OriginalStr, PatternStr, ReplaceStr): every match of the
// ICU regular expression replaced by ReplaceStr, which may name capture
// groups ("$1"). A NULL operand, a pattern ICU cannot compile or a
// replacement naming a group the pattern lacks gives NULL, never an error,
// and so does a match that runs past a bound of steps (a pattern that
// backtracks without end); an empty OriginalStr gives the empty text.
//
// Constant operands are read, and a constant pattern compiled, once when
// the node is prepared; the others for every record. A whole result past
// kMaxTextLength is refused with 0x53504 (also when the lengths of the
// source and the replacement alone could make it pass that bound).
#pragma once

#include "expressions/cloneable.h"
#include <memory>

#include "functions/strings/enode_func_string.h"
#include "kernel/text/regex.h"

namespace orx {

class ENode_Func_RegExReplace : public Cloneable<ENode_Func_RegExReplace, ENode_Func_StringBuilt> {
public:
    ENode_Func_RegExReplace();
    // A copy reads and compiles its constants again when it is prepared.
    ENode_Func_RegExReplace(ENode_Func_RegExReplace const& other);

    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    // The length of the whole result for the record (0 for NULL).
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override { return mLengthType = 2; }

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;

private:
    void PrepareConstParams();
    // The text of operand i (1..3) for the record into its slot, the
    // pattern compiled; false for NULL or a pattern that does not compile.
    bool Take(std::uint32_t i, RecID id);
    bool Compile();

    bool mConst[3] = {false, false, false};
    bool mPreparedNull = false;
    RegEx mRegex;
    std::unique_ptr<String> mTexts[3];  // source, pattern, replacement
};

}  // namespace orx
