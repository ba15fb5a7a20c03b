// Range bounds, emptiness, membership and intersection.
#include "zshared/containers/range.h"

#include <memory>

#include "zshared/values/value_factory.h"

namespace orx {
namespace {

// Of two left bounds, the tighter (higher) one; equal values keep the bound
// included only when both include it. Null means open.
struct Bound {
    smart_ptr<I_Value const> value;
    // Has no meaning while value is null: get_IsEmpty, Contains and get_String all test the bound
    // itself before they rely on its flag.
    bool included;
};

// Both must include an equal value because a point has to lie in both ranges: [3 against (3 gives
// (3.
Bound TighterLeft(Bound const& a, Bound const& b) {
    if (!a.value) return b;
    if (!b.value) return a;
    int c = a.value->Compare(*b.value);
    if (c == 0) return {a.value, a.included && b.included};
    return c > 0 ? a : b;
}

// Mirror of TighterLeft: the lower value wins, so 5] against 9) gives 5], and 5] against 5) gives
// 5).
Bound TighterRight(Bound const& a, Bound const& b) {
    if (!a.value) return b;
    if (!b.value) return a;
    int c = a.value->Compare(*b.value);
    if (c == 0) return {a.value, a.included && b.included};
    return c < 0 ? a : b;
}

// Clones the prototype to get a value of the target type, then overwrites it with the bound. A
// null bound stays null, so an open end survives conversion.
smart_ptr<I_Value const> CarryInto(smart_ptr<I_Value const> const& bound, I_Value const& prototype) {
    if (!bound) return nullptr;
    smart_ptr<I_Value> copy = prototype.Clone(true);
    if (bound->get_Category() == vcStringType) {
        String text = bound->get_String(-1);
        copy->put_String(text.c_str(), nullptr);
    } else {
        copy->Assign(*bound);
    }
    return copy;
}

}  // namespace

Range::Range(bool leftIncluded, smart_ptr<I_Value const> left, smart_ptr<I_Value const> right, bool rightIncluded)
    : mLeftIncluded(leftIncluded), mRightIncluded(rightIncluded), mLeft(left), mRight(right) {}

// The left bound speaks for both; 0 means open at both ends.
std::uint32_t Range::get_Type() const {
    if (mLeft) return mLeft->get_Type();
    if (mRight) return mRight->get_Type();
    return 0;
}

// Judges by comparison alone: (3, 3] is empty, [3, 3] holds one point, and (3, 4) counts as
// non-empty even for whole numbers.
bool Range::get_IsEmpty() const {
    if (!mLeft || !mRight) return false;
    int c = mLeft->Compare(*mRight);
    return c > 0 || (c == 0 && !(mLeftIncluded && mRightIncluded));
}

bool Range::Contains(I_Value const& v) const {
    // Null lies in no range, not even one open at both ends.
    if (v.get_IsNull()) return false;
    if (mLeft) {
        int c = v.Compare(*mLeft);
        if (c < 0 || (c == 0 && !mLeftIncluded)) return false;
    }
    if (mRight) {
        int c = v.Compare(*mRight);
        if (c > 0 || (c == 0 && !mRightIncluded)) return false;
    }
    return true;
}

String Range::get_String() const {
    String s(mLeftIncluded && mLeft ? "[" : "(");
    if (mLeft) s << mLeft->get_String(-1); else s << "-inf";
    s << ", ";
    if (mRight) s << mRight->get_String(-1); else s << "+inf";
    s << (mRightIncluded && mRight ? "]" : ")");
    return s;
}

smart_ptr<Range const> Range::ConvertToType(smart_ptr<Range const> const& range, I_Value const& prototype) {
    if (!range || range->get_Type() == prototype.get_Type()) return range;
    return smart_ptr<Range const>(new Range(range->mLeftIncluded, CarryInto(range->mLeft, prototype),
                                            CarryInto(range->mRight, prototype), range->mRightIncluded));
}

// When no value can be created for the type, the range comes back unconverted, so the result's
// type may differ from the one asked for.
smart_ptr<Range const> Range::ConvertToType(smart_ptr<Range const> const& range, std::uint32_t type) {
    if (!range || range->get_Type() == type) return range;
    smart_ptr<I_Value> prototype = internal::CreateValue(type);
    if (!prototype) return range;
    return ConvertToType(range, *prototype);
}

// [1, 5] with (3, 9) gives (3, 5]; [1, 3) with [3, 5] meets at an excluded 3 and gives null.
smart_ptr<Range const> DoIntersection(Range const& a, Range const& b) {
    Bound left = TighterLeft({a.get_Left(), a.get_LeftIncluded()}, {b.get_Left(), b.get_LeftIncluded()});
    Bound right = TighterRight({a.get_Right(), a.get_RightIncluded()}, {b.get_Right(), b.get_RightIncluded()});
    smart_ptr<Range const> r(new Range(left.included, left.value, right.value, right.included));
    if (r->get_IsEmpty()) return nullptr;
    return r;
}

// Intersects every pair, in the order of a and then b, without merging: overlapping inputs can
// leave overlapping results. No overlap at all gives null, never an empty list.
std::unique_ptr<RangeList> DoIntersection(RangeList const& a, RangeList const& b) {
    auto out = std::make_unique<RangeList>();
    for (auto const& x : a) {
        if (!x) continue;
        for (auto const& y : b) {
            if (!y) continue;
            if (auto r = DoIntersection(*x, *y)) out->push_back(r);
        }
    }
    if (out->empty()) return nullptr;
    return out;
}

}  // namespace orx
