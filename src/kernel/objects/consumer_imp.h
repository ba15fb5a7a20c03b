// Consumer_Imp: the mix-in that makes a schema object a consumer of the
// objects it uses (fields of the types and sequences they name, procedures
// of the tables their statements read, constraints of the sequences their
// checks call). It lives this low because fields and tables take it.
//
// The goods list holds raw pointers: a goods removes itself from every
// consumer as it dies (Goods_Imp), and a class that uses this mix-in calls
// UnregisterFromAllGoods first in its own destructor, while it is whole.
// UnregisterFromAllGoods leaves the consumer's own list as it was, which no
// goods keeps up to date from then on: it is the call of a dying object.
// No lock: schema changes run under the database's serialisation.
#pragma once

#include <cstdint>

#include "schema/i_consumer.h"
#include "schema/i_goods.h"
#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class Consumer_Imp : public I_Consumer {
public:
    Consumer_Imp();
    ~Consumer_Imp() override = default;

    std::uint32_t get_GoodsCount() const override;
    I_Goods* get_Goods(std::uint32_t index) const override;
    void AddGoods(I_Goods* goods) override;
    void RemoveGoods(I_Goods* goods) override;
    void RemoveAllGoods(EObjectKind kind) override;
    void UnregisterFromAllGoods() override;
    void put_OutOfDate(bool outOfDate) override { mOutOfDate = outOfDate; }
    bool get_OutOfDate() const override { return mOutOfDate; }
    void NotifyAllGoods() override;

private:
    smart_ptr<ArrayOfPtrs<I_Goods*>> mGoods;
    bool mOutOfDate = false;
};

}  // namespace orx
