// Range: an interval of values with a left and a right bound, each included
// or not; a missing bound is open. Index and field searches take ranges,
// and the planner folds the ranges of one field by intersecting them.
#pragma once

#include <memory>
#include <vector>

#include "zshared/system/i_unknown.h"
#include "zshared/values/i_value.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

// Shares its bound values (it never changes them); immutable once made.
class Range : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT

    Range(bool leftIncluded, smart_ptr<I_Value const> left, smart_ptr<I_Value const> right,
          bool rightIncluded);
    ~Range() override = default;

    void* QueryInterface(unsigned int) const override { return nullptr; }

    bool get_LeftIncluded() const { return mLeftIncluded; }
    bool get_RightIncluded() const { return mRightIncluded; }
    smart_ptr<I_Value const> const& get_Left() const { return mLeft; }
    smart_ptr<I_Value const> const& get_Right() const { return mRight; }

    // The type code of the bounds (the left's, else the right's); 0 without bounds.
    std::uint32_t get_Type() const;
    // No value can lie in it: left above right, or equal bounds not both included.
    bool get_IsEmpty() const;
    // Whether v lies in the range; a NULL value lies in none.
    bool Contains(I_Value const& v) const;
    // The text for plans: "[3, 7)", "(-inf, 7]", "[a, +inf)".
    String get_String() const;

    // The same range with each present bound carried into a copy of
    // `prototype` (text bounds are parsed, others assigned). The range
    // itself when its type is already the prototype's.
    static smart_ptr<Range const> ConvertToType(smart_ptr<Range const> const& range, I_Value const& prototype);
    // The same by type code, into new values of the value factory; a code
    // the factory cannot make leaves the range as it is.
    static smart_ptr<Range const> ConvertToType(smart_ptr<Range const> const& range, std::uint32_t type);

private:
    bool mLeftIncluded;
    bool mRightIncluded;
    smart_ptr<I_Value const> mLeft;
    smart_ptr<I_Value const> mRight;
};

using RangeList = std::vector<smart_ptr<Range const>>;

// The values in both ranges; null when no value is.
smart_ptr<Range const> DoIntersection(Range const& a, Range const& b);
// Each list stands for the union of its ranges: the non-empty pairwise
// intersections, or null when there is none.
std::unique_ptr<RangeList> DoIntersection(RangeList const& a, RangeList const& b);

}  // namespace orx
