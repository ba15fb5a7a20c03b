#include "sql/data_change/values_run_anew.h"

#include "sql/query/subquery.h"

namespace orx::zsql {

void ValuesRunAnew::Note(Values const* values) {
    mMay = false;
    for (std::uint32_t k = 1; values && k <= values->get_Count() && !mMay; ++k)
        mMay = MayHoldSubquery(values->get_ItemAt(k).get());
}

void ValuesRunAnew::Forget(Values* values) const {
    if (!mMay) return;
    for (std::uint32_t k = 1; values && k <= values->get_Count(); ++k) ForgetSubqueryResults(values->get_ItemAt(k).get());
}

}  // namespace orx::zsql
