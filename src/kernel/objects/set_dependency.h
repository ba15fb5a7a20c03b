// SetDependency: registers a consumer with the goods an expression of it
// names (sequences a default calls, types a method uses), so the consumer
// hears when one of them changes or goes.
#pragma once

#include "schema/i_consumer.h"
#include "schema/i_goods.h"
#include "values/array_forms.h"

namespace orx {

// Every non-null goods of the list, in list order, becomes a goods of the
// consumer (AddGoods, which links each pair once). No consumer or no list
// changes nothing.
void SetDependency(I_Consumer* consumer, ArrayOfPtrs<I_Goods*> const* goods);

}  // namespace orx
