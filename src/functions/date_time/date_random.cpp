// Random dates and times.
#include "functions/date_time/date_random.h"

#include <string>

#include "expressions/functions/func_factory.h"
#include "functions/date_time/day_numbers.h"
#include "kernel/errors/exceptions.h"
#include "zshared/values/date_time_encoded.h"
#include "zshared/codecs/random.h"

namespace orx {
namespace {

// Draws a random date, time or date-time by turning both bounds into plain numbers, picking one
// number between them and encoding it again. llong_val drives this: it takes each bound through
// CalculateMinValue and CalculateMaxValue, which call the ReadBound of the concrete class, and
// hands the drawn number to that class's Encode. ReadBound and Encode of one class must therefore
// use the same scale. Constant bounds are read in Preprocess and kept in members that llong_val
// reuses. NULL travels through mIsNull, which both steps overwrite.
long long MillisecondOfDay(TimeParts const& t) {
    return ((t.hours * 60LL + t.minutes) * 60 + t.seconds) * 1000 + t.milliseconds;
}

// The inverse of MillisecondOfDay for 0 to 86399999. The hours are not reduced modulo 24, so a
// caller must take whole days off first. 3723004 gives 1 hour, 2 minutes, 3 seconds and 4
// milliseconds.
TimeParts TimeOfMillisecond(long long ms) {
    return TimeParts{static_cast<std::uint32_t>(ms / 3600000), static_cast<std::uint32_t>(ms / 60000 % 60),
                     static_cast<std::uint32_t>(ms / 1000 % 60), static_cast<std::uint32_t>(ms % 1000)};
}

char const kRandHelp[] = "Returns the random value in [minValue, maxValue] range.";

}  // namespace

ENode_Func_Rand_DateTimeBase::ENode_Func_Rand_DateTimeBase() {
    put_ArgLimits(2, 2);
    put_Volatility(kVolatile);
}

// Only the base part is copied; the bounds and their flags start from their in-class initializers,
// so nothing counts as fixed in the copy until its own Preprocess runs.
ENode_Func_Rand_DateTimeBase::ENode_Func_Rand_DateTimeBase(ENode_Func_Rand_DateTimeBase const& other)
    : ENode_Func_DateTime(other) {}

smart_ptr<I_ENode> ENode_Func_Rand_DateTimeBase::Preprocess(Environment* env) {
    ENode_Func_DateTime::Preprocess(env);
    Param_CanBe_DateTime(1);
    Param_CanBe_DateTime(2);
    // Cleared first, so that a second Preprocess does not keep bounds from the one before.
    mMinFixed = mMaxFixed = false;
    if (Arg(1)->is_const()) {
        mMinNull = !CalculateMinValue(0);
        mMinFixed = true;
    }
    // After a constant NULL minimum the maximum need not be read, because llong_val stops at the
    // minimum. Whenever this block is skipped, mMaxFixed stays false and llong_val reads the
    // maximum per record if it needs it.
    if (!mIsNull && Arg(2)->is_const()) {
        mMaxNull = !CalculateMaxValue(0);
        mMaxFixed = true;
    }
    return nullptr;
}

bool ENode_Func_Rand_DateTimeBase::CalculateMinValue(RecID id) {
    mIsNull = !ReadBound(id, 1, mMin, mMinEncoded);
    return !mIsNull;
}

bool ENode_Func_Rand_DateTimeBase::CalculateMaxValue(RecID id) {
    mIsNull = !ReadBound(id, 2, mMax, mMaxEncoded);
    return !mIsNull;
}

long long ENode_Func_Rand_DateTimeBase::llong_val(RecID id) {
    // A fixed bound answers from its own stored null flag, since mIsNull changes from record to
    // record. The maximum is looked at only when the minimum is known.
    bool known = mMinFixed ? !mMinNull : CalculateMinValue(id);
    if (known) known = mMaxFixed ? !mMaxNull : CalculateMaxValue(id);
    mIsNull = !known;
    if (mIsNull) return 0;
    if (mMax < mMin) {
        std::string text = std::to_string(mMinEncoded) + ", " + std::to_string(mMaxEncoded);
        throw xMethodError(0x9050B, get_NodeName(), text.c_str());
    }
    // Uniform over the values of the range (their count fits 64 bits).
    Random random;
    // The 1 makes the maximum reachable: bounds 10 and 12 give a span of 3, remainders 0 to 2 and
    // results 10 to 12. Equal bounds give a span of 1 and so that bound itself. The check above
    // keeps the span from being 0.
    auto span = static_cast<unsigned long long>(mMax - mMin) + 1;
    return Encode(mMin + static_cast<long long>(random.NextBits() % span));
}

// ---- the three kinds ----------------------------------------------------------------

ENode_Func_Rand_Date::ENode_Func_Rand_Date() {
    put_Name("Rand_Date");
    put_Descriptions("minValue, maxValue", kRandHelp);
}

bool ENode_Func_Rand_Date::ReadBound(RecID id, std::uint32_t position, long long& number, long long& encoded) {
    DateParts d;
    FillDate(id, position, d);
    // FillDate reports NULL through mIsNull, so the parts are used only after this test.
    if (mIsNull) return false;
    number = DayNumberOf(d);
    encoded = static_cast<std::int32_t>(DateEncoded::Make(d.year, d.month, d.day).encoded);
    return true;
}

long long ENode_Func_Rand_Date::Encode(long long number) const {
    DateParts d = DateOfDayNumber(number);
    return static_cast<std::int32_t>(DateEncoded::Make(d.year, d.month, d.day).encoded);
}

ENode_Func_Rand_Time::ENode_Func_Rand_Time() {
    put_Name("Rand_Time");
    put_Descriptions("minValue, maxValue", kRandHelp);
}

bool ENode_Func_Rand_Time::ReadBound(RecID id, std::uint32_t position, long long& number, long long& encoded) {
    TimeParts t;
    FillTime(id, position, t);
    if (mIsNull) return false;
    number = MillisecondOfDay(t);
    encoded = TimeEncoded::Make(t.hours, t.minutes, t.seconds, t.milliseconds).encoded;
    return true;
}

long long ENode_Func_Rand_Time::Encode(long long number) const {
    TimeParts t = TimeOfMillisecond(number);
    return static_cast<std::int32_t>(TimeEncoded::Make(t.hours, t.minutes, t.seconds, t.milliseconds).encoded);
}

ENode_Func_Rand_DateTime::ENode_Func_Rand_DateTime() {
    put_Name("Rand_DateTime");
    put_Descriptions("minValue, maxValue", kRandHelp);
}

bool ENode_Func_Rand_DateTime::ReadBound(RecID id, std::uint32_t position, long long& number, long long& encoded) {
    DateParts d;
    TimeParts t;
    FillDateTime(id, position, d, t);
    if (mIsNull) return false;
    // Milliseconds counted from 0000-01-01: one second into 0001-01-01, which is day 366, gives
    // 31622401000.
    number = DayNumberOf(d) * 86400000LL + MillisecondOfDay(t);
    encoded = DateTimeEncoded::Make(d.year, d.month, d.day, t.hours, t.minutes, t.seconds, t.milliseconds).get_Value();
    return true;
}

long long ENode_Func_Rand_DateTime::Encode(long long number) const {
    // Rounds down for negative numbers too, so that the remainder is a valid time of day. For -1
    // the day is -1 and the rest 86399999, which is 23:59:59.999; plain division would give day 0
    // and a negative time.
    long long days = number >= 0 ? number / 86400000 : -((-number + 86399999) / 86400000);
    DateParts d = DateOfDayNumber(days);
    TimeParts t = TimeOfMillisecond(number - days * 86400000);
    return DateTimeEncoded::Make(d.year, d.month, d.day, t.hours, t.minutes, t.seconds, t.milliseconds).get_Value();
}

// ---- registry -----------------------------------------------------------------------

namespace {

template <class T>
ENode_Func* Make() {
    return new T;
}

}  // namespace

// Both names of each pair create the same class, so they differ in nothing but the registered
// keyword.
ORX_REGISTER_FUNC("rand_date", Make<ENode_Func_Rand_Date>);
ORX_REGISTER_FUNC("next_date_rand", Make<ENode_Func_Rand_Date>);
ORX_REGISTER_FUNC("rand_time", Make<ENode_Func_Rand_Time>);
ORX_REGISTER_FUNC("next_time_rand", Make<ENode_Func_Rand_Time>);
ORX_REGISTER_FUNC("rand_datetime", Make<ENode_Func_Rand_DateTime>);
ORX_REGISTER_FUNC("next_datetime_rand", Make<ENode_Func_Rand_DateTime>);

}  // namespace orx
