/*
 * Links a consumer to its goods in one pass over a list numbered from 1.
 */
#include "kernel/objects/set_dependency.h"

namespace orx {

void SetDependency(I_Consumer* consumer, ArrayOfPtrs<I_Goods*> const* goods) {
    if (!consumer || !goods) return;
    for (std::uint32_t i = 1; i <= goods->get_Count(); ++i)
        if (I_Goods* item = goods->get_ItemAt(i)) consumer->AddGoods(item);
}

}  // namespace orx
