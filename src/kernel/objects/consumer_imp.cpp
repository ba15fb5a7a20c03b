#include "kernel/objects/consumer_imp.h"

namespace orx {

// Most consumers (every field of every result table) never use a goods:
// the list is made with the first one.
Consumer_Imp::Consumer_Imp() = default;

std::uint32_t Consumer_Imp::get_GoodsCount() const { return mGoods ? mGoods->get_Count() : 0; }

I_Goods* Consumer_Imp::get_Goods(std::uint32_t index) const {
    if (index == 0 || index > get_GoodsCount()) return nullptr;
    return mGoods->get_ItemAt(index);
}

void Consumer_Imp::AddGoods(I_Goods* goods) {
    if (!goods) return;
    if (!mGoods) mGoods = new ArrayOfPtrs<I_Goods*>(10, kNotOwnItems);
    if (mGoods->Include(goods)) return;
    mGoods->AddItem(goods);
    goods->AddConsumer(this);
}

void Consumer_Imp::RemoveGoods(I_Goods* goods) {
    if (!goods) return;
    if (mGoods) mGoods->RemoveItem(goods, true);
    goods->RemoveConsumer(this);
}

void Consumer_Imp::RemoveAllGoods(EObjectKind kind) {
    for (std::uint32_t i = get_GoodsCount(); i >= 1; --i) {
        if (i > get_GoodsCount()) continue;
        smart_ptr<I_Goods> goods(mGoods->get_ItemAt(i));
        if (goods->get_ObjectKind() == kind) RemoveGoods(goods.get());
    }
}

void Consumer_Imp::UnregisterFromAllGoods() {
    for (std::uint32_t i = get_GoodsCount(); i >= 1; --i) {
        smart_ptr<I_Goods> goods(mGoods->get_ItemAt(i));
        goods->RemoveConsumer(this);
    }
}

void Consumer_Imp::NotifyAllGoods() {
    for (std::uint32_t i = get_GoodsCount(); i >= 1; --i) {
        // A goods may drop itself (and so leave this list) while it reacts.
        if (i > get_GoodsCount()) continue;
        smart_ptr<I_Goods> goods(mGoods->get_ItemAt(i));
        goods->ConsumerChanged(this);
    }
}

}  // namespace orx
