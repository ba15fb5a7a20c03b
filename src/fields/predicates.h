// Predicates of full scans: each answers whether one record's value passes
// a test (equal to a value, in a range, one of a list). Immutable once made,
// so one predicate may serve several scans.
#pragma once

#include <vector>

#include "fields/i_field_ex.h"

namespace orx {

class Predicate_Field : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    virtual bool operator()(I_Value const& value) const = 0;
    // The value an equality predicate looks for, else null: lets a scan
    // compare cells in blocks.
    virtual I_Value const* get_EqualValue() const { return nullptr; }
    // The values a predicate of "one of these values" looks for, none of
    // them NULL or a text, else null: lets a scan compare cells in blocks.
    virtual ValueList const* get_EqualValues() const { return nullptr; }
    // The value a "not equal" predicate leaves out, else null: lets a scan
    // compare cells in blocks.
    virtual I_Value const* get_NotEqualValue() const { return nullptr; }
    // The bounds of a one-range predicate (a null bound is open), else
    // false: lets a scan compare cells in blocks.
    virtual bool get_RangeBounds(I_Value const*& /*left*/, bool& /*leftIncluded*/, I_Value const*& /*right*/,
                                 bool& /*rightIncluded*/) const {
        return false;
    }
    // The i-th range of a predicate that passes a value in any of its
    // ranges and nothing else, else null: lets a scan test cells in blocks
    // for each range in turn.
    virtual Predicate_Field const* get_RangeAt(std::size_t /*i*/) const { return nullptr; }
    // True when the predicate answers for a text from its UTF-16 units
    // alone, through TestUnits, the same on any thread: lets a scan test
    // stored texts where they lie, on worker tasks.
    virtual bool get_TestsUnits() const { return false; }
    virtual bool TestUnits(char16_t const* /*text*/, std::uint32_t /*length*/) const { return false; }
};

class Predicate_Field_Equal_Value : public Predicate_Field {
public:
    explicit Predicate_Field_Equal_Value(smart_ptr<I_Value const> x) : mX(std::move(x)) {}
    bool operator()(I_Value const& v) const override { return v.Compare(*mX, kCompareDefault) == 0; }
    I_Value const* get_EqualValue() const override { return mX.get(); }

private:
    smart_ptr<I_Value const> mX;
};

class Predicate_Field_Not_Equal_Value : public Predicate_Field {
public:
    explicit Predicate_Field_Not_Equal_Value(smart_ptr<I_Value const> x) : mX(std::move(x)) {}
    bool operator()(I_Value const& v) const override { return v.Compare(*mX, kCompareDefault) != 0; }
    I_Value const* get_NotEqualValue() const override { return mX.get(); }

private:
    smart_ptr<I_Value const> mX;
};

// The values of a list, sorted once, so that a record's value is looked up
// in a few comparisons instead of one a listed value. The items are of the
// field's own type, whose comparison orders all values that are not NULL;
// NULLs and texts (whose items order by units while the field's values
// collate) are compared one by one.
class SortedValues {
public:
    explicit SortedValues(ValueList values);
    // Whether v compares equal to an item.
    bool Contains(I_Value const& v) const;
    // The items that are neither NULL nor texts, in order; null when there
    // are others.
    ValueList const* get_OrderedOnly() const { return mApart.empty() ? &mValues : nullptr; }

private:
    ValueList mValues;
    ValueList mApart;
};

class Predicate_Field_Equal_Values : public Predicate_Field {
public:
    explicit Predicate_Field_Equal_Values(ValueList values) : mValues(std::move(values)) {}
    bool operator()(I_Value const& v) const override { return mValues.Contains(v); }
    ValueList const* get_EqualValues() const override { return mValues.get_OrderedOnly(); }

private:
    SortedValues mValues;
};

// A range with each bound included or not; an absent bound (null value, or
// a NULL value) is open.
class Predicate_Field_Range : public Predicate_Field {
public:
    Predicate_Field_Range(bool leftIncluded, I_Value const* left, I_Value const* right, bool rightIncluded);
    bool operator()(I_Value const& v) const override;
    bool get_RangeBounds(I_Value const*& left, bool& leftIncluded, I_Value const*& right,
                         bool& rightIncluded) const override {
        left = mLeft.get();
        right = mRight.get();
        leftIncluded = mLeftIncluded;
        rightIncluded = mRightIncluded;
        return true;
    }

private:
    smart_ptr<I_Value> mLeft;
    smart_ptr<I_Value> mRight;
    bool mLeftIncluded;
    bool mRightIncluded;
};

class Predicate_Field_Ranges : public Predicate_Field {
public:
    explicit Predicate_Field_Ranges(RangeList const& ranges);
    bool operator()(I_Value const& v) const override { return AnyRange_(v); }
    Predicate_Field const* get_RangeAt(std::size_t i) const override {
        return i < mRanges.size() ? mRanges[i].get() : nullptr;
    }

protected:
    bool AnyRange_(I_Value const& v) const;
    std::vector<smart_ptr<Predicate_Field const>> mRanges;
};

class Predicate_Field_ValuesAndRanges : public Predicate_Field_Ranges {
public:
    Predicate_Field_ValuesAndRanges(ValueList values, RangeList const& ranges)
        : Predicate_Field_Ranges(ranges), mValues(std::move(values)) {}
    bool operator()(I_Value const& v) const override { return AnyRange_(v) || mValues.Contains(v); }
    // The listed values pass too: not ranges alone.
    Predicate_Field const* get_RangeAt(std::size_t) const override { return nullptr; }

private:
    SortedValues mValues;
};

smart_ptr<Predicate_Field const> MakeRangePredicate(smart_ptr<Range const> const& range);

}  // namespace orx
