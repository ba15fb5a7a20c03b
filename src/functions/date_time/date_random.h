// RAND_DATE, RAND_TIME and RAND_DATETIME: a random date, time of day or
// date-time between two bounds, both included, for generating test data.
// Every valid value of the range is equally likely (days, milliseconds of
// the day, milliseconds of the range are drawn, never encoded words, so no
// draw can give a month of 13 or a time of 25 o'clock). Both bounds are read
// by the kind of the first; a constant bound is read once when the node is
// prepared. A maximum below the minimum is refused when a record is
// evaluated (xMethodError 0x9050B with the name and the two encoded bounds
// "min, max"); a NULL bound gives NULL.
// Threading: see expressions/i_enode.h; each draw uses a generator of its own.
#pragma once

#include "expressions/cloneable.h"
#include "expressions/functions/enode_func_date_time.h"

namespace orx {

class ENode_Func_Rand_DateTimeBase : public ENode_Func_DateTime {
public:
    ENode_Func_Rand_DateTimeBase();
    // A copy reads its bounds afresh.
    ENode_Func_Rand_DateTimeBase(ENode_Func_Rand_DateTimeBase const& other);

    bool is_const() const override { return false; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    long long llong_val(RecID id) override;
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }

protected:
    // A bound as a number on which the draw is uniform (day number,
    // millisecond of the day or of the count of days), from argument
    // `position` for the record; false for NULL.
    virtual bool ReadBound(RecID id, std::uint32_t position, long long& number, long long& encoded) = 0;
    // The encoded value of a drawn number.
    virtual long long Encode(long long number) const = 0;

private:
    bool CalculateMinValue(RecID id);
    bool CalculateMaxValue(RecID id);

    bool mMinFixed = false;
    bool mMaxFixed = false;
    bool mMinNull = false;
    bool mMaxNull = false;
    long long mMin = 0, mMax = 0;
    long long mMinEncoded = 0, mMaxEncoded = 0;
};

class ENode_Func_Rand_Date : public Cloneable<ENode_Func_Rand_Date, ENode_Func_Rand_DateTimeBase> {
public:
    ENode_Func_Rand_Date();
    std::uint32_t SetFuncResultType() override { return mResultType = kDate; }

protected:
    bool ReadBound(RecID id, std::uint32_t position, long long& number, long long& encoded) override;
    long long Encode(long long number) const override;
};

class ENode_Func_Rand_Time : public Cloneable<ENode_Func_Rand_Time, ENode_Func_Rand_DateTimeBase> {
public:
    ENode_Func_Rand_Time();
    std::uint32_t SetFuncResultType() override { return mResultType = kTime; }

protected:
    bool ReadBound(RecID id, std::uint32_t position, long long& number, long long& encoded) override;
    long long Encode(long long number) const override;
};

class ENode_Func_Rand_DateTime : public Cloneable<ENode_Func_Rand_DateTime, ENode_Func_Rand_DateTimeBase> {
public:
    ENode_Func_Rand_DateTime();
    std::uint32_t SetFuncResultType() override { return mResultType = kDateTime; }

protected:
    bool ReadBound(RecID id, std::uint32_t position, long long& number, long long& encoded) override;
    long long Encode(long long number) const override;
};

}  // namespace orx
