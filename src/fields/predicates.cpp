/*
 * Tests one record's value against a list of values or a set of ranges by calling Compare, in
 * kCompareDefault mode throughout. A list is split and sorted in the constructor of SortedValues,
 * so that Contains can search most of it by halves. Ranges become Predicate_Field_Range objects,
 * which AnyRange_ tries in turn until one passes. The tests are const and only read what the
 * constructors set up.
 */
#include "fields/predicates.h"

#include <algorithm>

#include "zshared/values/value_string.h"

namespace orx {

SortedValues::SortedValues(ValueList values) {
    for (auto& item : values) {
        if (!item) continue;
        // A text item orders by units, the field's value by its collation.
        bool apart = item->get_IsNull() || item->QueryInterface(IID_Value_string);
        (apart ? mApart : mValues).push_back(std::move(item));
    }
    // The binary search in Contains needs this very order, so both must compare in the same mode.
    std::sort(mValues.begin(), mValues.end(), [](smart_ptr<I_Value const> const& a, smart_ptr<I_Value const> const& b) {
        return a->Compare(*b, kCompareDefault) < 0;
    });
}

bool SortedValues::Contains(I_Value const& v) const {
    // NULLs and texts, listed or tested, compare as the tested value says:
    // item by item.
    auto equal = [&v](smart_ptr<I_Value const> const& item) { return v.Compare(*item, kCompareDefault) == 0; };
    if (std::any_of(mApart.begin(), mApart.end(), equal)) return true;
    if (v.get_IsNull()) return std::any_of(mValues.begin(), mValues.end(), equal);
    auto before = [](smart_ptr<I_Value const> const& item, I_Value const& x) {
        return item->Compare(x, kCompareDefault) < 0;
    };
    auto at = std::lower_bound(mValues.begin(), mValues.end(), v, before);
    // lower_bound stops at the first item not less than v, which may be greater: in 2, 5, 9 a
    // search for 6 stops at 9, and equal rejects it.
    return at != mValues.end() && equal(*at);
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
        // c compares the bound with v, not v with the bound. For left = 5 and v = 5 it is 0, so v
        // passes only if the bound is included.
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
    // With no ranges, nothing passes.
    for (auto const& p : mRanges)
        if ((*p)(v)) return true;
    return false;
}

}  // namespace orx
