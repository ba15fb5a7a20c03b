/*
 * Remembers whether prepared values may hold a subquery, so that Forget walks their trees only
 * when one may.
 */
#include "sql/data_change/values_run_anew.h"

#include "sql/query/subquery.h"

namespace orx::zsql {

bool ValuesRunAnew::AnyMay(Values const* values) {
    for (std::uint32_t k = 1; values && k <= values->get_Count(); ++k)
        if (MayHoldSubquery(values->get_ItemAt(k).get())) return true;
    return false;
}

void ValuesRunAnew::Note(Values const* values) { mMay = AnyMay(values); }

void ValuesRunAnew::Note(Rows const* rows) {
    mMay = false;
    // Stops at the first row that may hold a subquery, since one answer serves all rows.
    for (std::uint32_t i = 1; rows && i <= rows->get_Count() && !mMay; ++i) mMay = AnyMay(rows->get_ItemAt(i).get());
}

void ValuesRunAnew::Forget(Values* values) const {
    if (!mMay) return;
    for (std::uint32_t k = 1; values && k <= values->get_Count(); ++k) ForgetSubqueryResults(values->get_ItemAt(k).get());
}

void ValuesRunAnew::Forget(Rows* rows) const {
    // The flag covers the rows together: if one row may hold a subquery, all are walked.
    for (std::uint32_t i = 1; mMay && rows && i <= rows->get_Count(); ++i) Forget(rows->get_ItemAt(i).get());
}

}  // namespace orx::zsql
