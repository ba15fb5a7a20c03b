#include "fields/predicates.h"

namespace orx {

bool Predicate_Field_Equal_Values::operator()(I_Value const& v) const {
    for (auto const& item : mValues)
        if (item && v.Compare(*item, kCompareDefault) == 0) return true;
    return false;
}

Predicate_Field_Range::Predicate_Field_Range(bool leftIncluded, I_Value const* left, I_Value const* right,
                                             bool rightIncluded)
    : mLeftIncluded(leftIncluded), mRightIncluded(rightIncluded) {
    // Private copies: later changes of the caller's values do not reach us.
    if (left && !left->get_IsNull()) mLeft = left->Clone(true);
    if (right && !right->get_IsNull()) mRight = right->Clone(true);
}

bool Predicate_Field_Range::operator()(I_Value const& v) const {
    if (mLeft) {
        int c = mLeft->Compare(v, kCompareDefault);
        if (mLeftIncluded ? c > 0 : c >= 0) return false;
    }
    if (mRight) {
        int c = mRight->Compare(v, kCompareDefault);
        if (mRightIncluded ? c < 0 : c <= 0) return false;
    }
    return true;
}

smart_ptr<Predicate_Field const> MakeRangePredicate(smart_ptr<Range const> const& range) {
    return smart_ptr<Predicate_Field const>(new Predicate_Field_Range(
        range->get_LeftIncluded(), range->get_Left().get(), range->get_Right().get(), range->get_RightIncluded()));
}

Predicate_Field_Ranges::Predicate_Field_Ranges(RangeList const& ranges) {
    mRanges.reserve(ranges.size());
    for (auto const& r : ranges)
        if (r) mRanges.push_back(MakeRangePredicate(r));
}

bool Predicate_Field_Ranges::AnyRange_(I_Value const& v) const {
    for (auto const& p : mRanges)
        if ((*p)(v)) return true;
    return false;
}

bool Predicate_Field_ValuesAndRanges::operator()(I_Value const& v) const {
    if (AnyRange_(v)) return true;
    for (auto const& item : mValues)
        if (item && v.Compare(*item, kCompareDefault) == 0) return true;
    return false;
}

}  // namespace orx
