// Goods_Imp: the mix-in that makes a schema object a goods that others use
// (types, sequences, stored procedures, views, triggers, tables). Through
// its consumer list it refuses changes while in use and, when it changes or
// goes, resets what each consumer derived from it. It lives this low because
// tables take it.
//
// The consumer list holds raw pointers: each consumer unregisters itself as
// it dies, and this destructor unlinks the consumers that remain and marks
// them out of date. No lock: schema changes run under the database's
// serialisation.
#pragma once

#include <cstdint>

#include "schema/i_consumer.h"
#include "schema/i_goods.h"
#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class Goods_Imp : public I_Goods {
public:
    Goods_Imp();
    ~Goods_Imp() override;

    std::uint32_t get_ConsumerCount() const override;
    I_Consumer* get_Consumer(std::uint32_t index) const override;
    void AddConsumer(I_Consumer* consumer) override;
    void RemoveConsumer(I_Consumer* consumer) override;
    // By the consumer's kind: a view, a trigger or a procedure drops its
    // parsed tree, a field its compiled method or default expression; a
    // CHECK constraint refuses a sequence's change with 0x52509. Each
    // consumer handled is unlinked.
    void NotifyAllConsumers() override;
    void ConsumerChanged(I_Consumer*) override {}

private:
    // The reaction of one consumer to the notice.
    void ResetConsumer(I_Consumer& consumer);

    smart_ptr<ArrayOfPtrs<I_Consumer*>> mConsumers;
    // Set during a walk: objects that use each other (procedures that call
    // one another) would otherwise pass the notice round for ever.
    bool mNotifying = false;
};

}  // namespace orx
