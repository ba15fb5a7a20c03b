/*
 * Keeps the goods' side of a link that both ends record: Consumer_Imp::AddGoods stores the goods
 * and then calls AddConsumer, and its RemoveGoods ends in RemoveConsumer. The destructor and
 * NotifyAllConsumers both cut links through the consumer's RemoveGoods, which calls back here and
 * shrinks the list under the walk. So both walks read the count again as they go and take out an
 * entry themselves if it is still there.
 */
#include "kernel/objects/goods_imp.h"

#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "schema/routines/i_method.h"
#include "schema/i_sequence.h"
#include "schema/i_stored_procedure.h"
#include "kernel/objects/i_trigger.h"
#include "database/i_view.h"

namespace orx {

// The list is made with the first consumer: most tables (every result
// table) never have one.
Goods_Imp::Goods_Imp() = default;

Goods_Imp::~Goods_Imp() {
    for (std::uint32_t i = get_ConsumerCount(); i >= 1; --i) {
        // One RemoveGoods may take out more than one entry: if the count falls from 3 to 1 at i =
        // 3, then i = 2 is past the end and is skipped.
        if (i > get_ConsumerCount()) continue;
        smart_ptr<I_Consumer> consumer(mConsumers->get_ItemAt(i));
        consumer->RemoveGoods(this);
        // A consumer that does not unlink must not keep a pointer here.
        if (i <= get_ConsumerCount() && mConsumers->get_ItemAt(i) == consumer.get()) mConsumers->RemoveItemAt(i, true);
        consumer->put_OutOfDate(true);
    }
    mConsumers = nullptr;
}

std::uint32_t Goods_Imp::get_ConsumerCount() const { return mConsumers ? mConsumers->get_Count() : 0; }

I_Consumer* Goods_Imp::get_Consumer(std::uint32_t index) const {
    if (index == 0 || index > get_ConsumerCount()) return nullptr;
    return mConsumers->get_ItemAt(index);
}

void Goods_Imp::AddConsumer(I_Consumer* consumer) {
    if (!consumer) return;
    if (!mConsumers) mConsumers = new ArrayOfPtrs<I_Consumer*>(10, kNotOwnItems);
    // Adds without looking for a duplicate; Consumer_Imp::AddGoods returns before this call when
    // it already lists the goods.
    mConsumers->AddItem(consumer);
}

void Goods_Imp::RemoveConsumer(I_Consumer* consumer) {
    if (mConsumers) mConsumers->RemoveItem(consumer, true);
}

void Goods_Imp::ResetConsumer(I_Consumer& consumer) {
    switch (consumer.get_ObjectKind()) {
        case kObjectKind_View:
            if (auto* view = static_cast<I_View*>(consumer.QueryInterface(I_View::kIID))) view->put_Query(nullptr);
            break;
        case kObjectKind_Trigger:
            if (auto* trigger = static_cast<I_Trigger*>(consumer.QueryInterface(I_Trigger::kIID))) trigger->EraseTree();
            break;
        case kObjectKind_StoredProcedure:
            if (auto* sp = static_cast<I_StoredProcedure*>(consumer.QueryInterface(I_StoredProcedure::kIID)))
                sp->put_Query(nullptr);
            break;
        case kObjectKind_Field:
            if (auto* field = static_cast<I_FieldEx*>(consumer.QueryInterface(I_FieldEx::kIID))) {
                if (field->get_IsMethod()) {
                    if (smart_ptr<I_Method> method = field->get_Method()) method->ForgetCompiledCode();
                } else {
                    field->EraseDefaultExprTree();
                }
            }
            break;
        case kObjectKind_Check:
            // Asks this goods, not the consumer, for the sequence, so a CHECK refuses only a
            // sequence's change. The throw leaves NotifyAllConsumers before RemoveGoods: the
            // constraint stays linked, while consumers handled before it are already reset and
            // unlinked.
            if (auto* sequence = static_cast<I_Sequence*>(QueryInterface(I_Sequence::kIID)))
                throw xSequenceError(0x52509, sequence->get_Name(), consumer.DescribeSelf());
            break;
        default: break;
    }
}

void Goods_Imp::NotifyAllConsumers() {
    if (mNotifying) return;
    // The walk may release the last outside reference to this object; the
    // hold ends after the flag is put back.
    smart_ptr<I_Goods> self(static_cast<I_Goods*>(QueryInterface(I_Goods::kIID)));
    I_Goods* goods = self ? self.get() : this;
    struct StNotifying {
        bool& flag;
        explicit StNotifying(bool& f) : flag(f) { flag = true; }
        ~StNotifying() { flag = false; }
    } notifying(mNotifying);
    // Works on entry 1 until the list is empty, so no index goes stale when a reset unlinks other
    // consumers.
    while (get_ConsumerCount() != 0) {
        smart_ptr<I_Consumer> consumer(mConsumers->get_ItemAt(1));
        ResetConsumer(*consumer);
        // Counted after the reset, which may itself unlink entries; the pointer comparison below
        // then spares another consumer that has moved up to entry 1.
        std::uint32_t before = get_ConsumerCount();
        consumer->RemoveGoods(goods);
        // A consumer that does not unlink must not stall the walk.
        if (get_ConsumerCount() == before && get_ConsumerCount() != 0 && mConsumers->get_ItemAt(1) == consumer.get())
            mConsumers->RemoveItemAt(1, true);
    }
}

}  // namespace orx
