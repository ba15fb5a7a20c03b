// LIST_NTHITEM(inList, inItemIndex [, delimiter = ',']): item number
// inItemIndex (from 1) of the list, split by StringTokenizer. An index of
// 0, a negative one or one past the last item gives NULL, as does a NULL
// list or index; a NULL delimiter means ",". With every argument constant
// the list is split once, when the node is prepared.
#pragma once

#include "expressions/cloneable.h"
#include <memory>
#include <vector>

#include "functions/strings/enode_func_string.h"
#include "functions/strings/string_tokenizer.h"

namespace orx {

class ENode_Func_GetListItem : public Cloneable<ENode_Func_GetListItem, ENode_Func_StringBuilt> {
public:
    ENode_Func_GetListItem();
    // A copy splits its list again when it is prepared.
    ENode_Func_GetListItem(ENode_Func_GetListItem const& other);
    std::uint32_t get_Family() const override { return kFamilyList; }

    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    std::uint32_t setup_length_type() override { return mLengthType = 2; }

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;

private:
    // Reads the arguments for the record and splits the list; false when
    // the result is NULL.
    bool PrepareParams(RecID id);

    String mDelimiter;
    std::unique_ptr<String> mList;
    std::vector<StringPosition> mPositions;
    std::int32_t mIndex = 0;
    bool mArgsConst = false;
    bool mPreparedNull = false;
};

}  // namespace orx
