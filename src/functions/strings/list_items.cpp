// LIST_NTHITEM.
#include "functions/strings/list_items.h"

#include <algorithm>

#include "expressions/functions/func_factory.h"

namespace orx {

ENode_Func_GetListItem::ENode_Func_GetListItem() {
    put_Name("GetListItem");
    put_ArgLimits(2, 3);
    put_Descriptions("inList, inItemIndex, delimiter = ','", "Returns inItemIndex item from the inList.");
}

ENode_Func_GetListItem::ENode_Func_GetListItem(ENode_Func_GetListItem const& other)
    : Cloneable(other), mDelimiter(other.mDelimiter), mIndex(other.mIndex),
      mArgsConst(other.mArgsConst) {}

smart_ptr<I_ENode> ENode_Func_GetListItem::Preprocess(Environment* env) {
    ENode_Func_StringBuilt::Preprocess(env);
    mDelimiter = String(u",");
    mArgsConst = true;
    for (std::uint32_t i = 1; i <= get_ChildCount() && i <= 3; ++i) mArgsConst = mArgsConst && Arg(i)->is_const();
    if (mArgsConst) mPreparedNull = !PrepareParams(0);
    return nullptr;
}

bool ENode_Func_GetListItem::PrepareParams(RecID id) {
    mDelimiter = String(u",");
    if (get_ChildCount() >= 3) {
        std::unique_ptr<String> delimiter = Arg(3)->str_val(id, -1);
        // A NULL delimiter keeps the comma: no record takes another's.
        if (!Arg(3)->is_null() && delimiter) mDelimiter = *delimiter;
    }
    mIndex = Arg(2)->long_val(id);
    mPositions.clear();
    mList.reset();
    if (Arg(2)->is_null() || mIndex <= 0) return false;
    std::unique_ptr<String> list = Arg(1)->str_val(id, -1);
    if (Arg(1)->is_null()) return false;
    mList = list ? std::move(list) : std::make_unique<String>();
    bool tooFew = false;
    // Only the items up to the one asked for are found, unless the split is
    // kept for every record.
    StringTokenizer(mDelimiter, std::make_unique<String>(*mList), mArgsConst, mIndex)
        .GetListOfTokens(mPositions, tooFew);
    return !tooFew && static_cast<std::size_t>(mIndex) <= mPositions.size();
}

bool ENode_Func_GetListItem::Build(RecID id, std::int64_t room, String& out) {
    // Constant arguments were split when the node was prepared (a copy used
    // before its preparation splits them now).
    bool ok = mArgsConst && mList ? !mPreparedNull : PrepareParams(id);
    if (!ok || mIndex <= 0 || static_cast<std::size_t>(mIndex) > mPositions.size()) return false;
    StringPosition const& item = mPositions[static_cast<std::size_t>(mIndex) - 1];
    std::int64_t n = std::min<std::int64_t>(item.length, room);
    out = String(mList->c_str() + item.start, static_cast<int>(n));
    return true;
}

namespace {
ENode_Func* make_list_nthitem() { return new ENode_Func_GetListItem; }
}  // namespace

ORX_REGISTER_FUNC("list_nthitem", make_list_nthitem);

}  // namespace orx
