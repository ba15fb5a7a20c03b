// Day numbers, seconds, DATEADD and DATEDIFF. The arithmetic runs on day and
// second numbers in 64 bits, which is what the fixed-zone Gregorian calendar
// computes, and refuses (NULL) what the encoded dates cannot hold.
#include "functions/date_time/date_arithmetic.h"

#include "expressions/functions/func_factory.h"
#include "functions/date_time/day_numbers.h"
#include "kernel/locale/date_time_convert.h"
#include "kernel/errors/exceptions.h"
#include "zshared/values/date_time_encoded.h"

namespace orx {
namespace {

// An integer, or the NULL constant (which gives NULL).
bool IsIntegerArgument(I_ENode* arg) { return arg->get_ResultType() == I_ENode::kInt || arg->get_FuncType() == 5; }

// a / b, moved one further from zero when it is not whole.
long long DivideAway(long long a, long long b) {
    // b must be positive: the extra step takes its sign from a, because q may be 0 and then has no
    // sign of its own. 61 / 60 gives 1 with a remainder, so 2; -61 gives -2; -1 gives 0 and then
    // -1; 120 stays 2.
    long long q = a / b;
    if (a % b != 0) q += a < 0 ? -1 : 1;
    return q;
}

}  // namespace

// Both Preprocess methods that call this turn kNone into an error, so a new unit needs its word
// here before any expression can use it.
EDateUnit DateUnitOf(String const& keyword) {
    std::string k = keyword.toUtf8();
    if (k == "second") return EDateUnit::kSecond;
    if (k == "minute") return EDateUnit::kMinute;
    if (k == "hour") return EDateUnit::kHour;
    if (k == "day" || k == "weekday" || k == "dayofyear") return EDateUnit::kDay;
    if (k == "week") return EDateUnit::kWeek;
    if (k == "quarter") return EDateUnit::kQuarter;
    if (k == "month") return EDateUnit::kMonth;
    if (k == "year") return EDateUnit::kYear;
    return EDateUnit::kNone;
}

// Guesses the year from an average year of 365.25 days, takes the day within that year, corrects
// the guess and then walks the month table. Day 730544 gives y = 2000 and dayOfYear = 730544 -
// 730000 - 499 + 15 = 60, which is February 29.
void get_date_from_daynr(std::uint32_t dayNumber, std::uint32_t& year, std::uint16_t& month, std::uint16_t& day) {
    // Cleared first, so that a number out of range leaves 0, 0, 0 and not the caller's old values.
    year = 0;
    month = 0;
    day = 0;
    if (dayNumber < 366 || dayNumber >= 3652500) return;
    long long n = dayNumber;
    long long y = n * 100 / 36525;
    // Every fourth year before y adds a leap day, except the century years that are not leap; temp
    // counts those to give them back. For y = 2000 it is 20 * 3 / 4 = 15: the years 100 to 1900
    // without 400, 800, 1200 and 1600.
    long long temp = (((y - 1) / 100 + 1) * 3) / 4;
    long long dayOfYear = n - y * 365 - (y - 1) / 4 + temp;
    auto yearLength = [](long long yy) {
        return (yy % 4 == 0 && (yy % 100 != 0 || yy % 400 == 0) && yy != 0) ? 366 : 365;
    };
    // The average year is slightly longer than the Gregorian one, so the guess can fall a year
    // short just after New Year. Day 730485 gives y = 1999 and dayOfYear 366; that is more than
    // 365, so it becomes day 1 of 2000.
    while (dayOfYear > yearLength(y)) {
        dayOfYear -= yearLength(y);
        ++y;
    }
    int leapDay = 0;
    // The month table gives February 28 days. In a leap year the days after February 29 move down
    // by one to fit it, and February 29 itself (day 60) is looked up as February 28, with leapDay
    // adding the day back at the end.
    if (yearLength(y) == 366 && dayOfYear > 59) {
        --dayOfYear;
        if (dayOfYear == 59) leapDay = 1;
    }
    static int const kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Stopping at 11 keeps the index inside the table; what is left of dayOfYear is the day of the
    // month.
    int m = 0;
    while (m < 11 && dayOfYear > kMonthDays[m]) dayOfYear -= kMonthDays[m++];
    year = static_cast<std::uint32_t>(y);
    month = static_cast<std::uint16_t>(m + 1);
    day = static_cast<std::uint16_t>(dayOfYear + leapDay);
}

// ---- TO_DAYS ------------------------------------------------------------------------

ENode_Func_To_Days::ENode_Func_To_Days() { Init(); }
ENode_Func_To_Days::ENode_Func_To_Days(smart_ptr<I_ENode> argument) : Cloneable(std::move(argument)) {
    Init();
}

void ENode_Func_To_Days::Init() {
    put_Name("To_Days");
    put_ArgLimits(1, 1);
    put_Descriptions("Date", "For a given Date, returns a daynumber (the number of days since year 0).");
}

smart_ptr<I_ENode> ENode_Func_To_Days::Preprocess(Environment* env) {
    ENode_Func_DateTime::Preprocess(env);
    Param_CanBe_DateTime(1);
    return nullptr;
}

long long ENode_Func_To_Days::llong_val(RecID id) {
    DateParts d;
    // FillDate reports a NULL through mIsNull, so the flag means something only after the call.
    FillDate(id, 1, d);
    return mIsNull ? 0 : DayNumberOf(d);
}

// ---- FROM_DAYS ----------------------------------------------------------------------

ENode_Func_From_Days::ENode_Func_From_Days() {
    put_Name("From_Days");
    put_ArgLimits(1, 1);
    put_Descriptions("arg_day_count", "Converts the number of days in the Date type.");
}

smart_ptr<I_ENode> ENode_Func_From_Days::Preprocess(Environment* env) {
    ENode_Func_DateTime::Preprocess(env);
    if (!IsIntegerArgument(Arg(1))) throw xMethodError(0x9050B, get_NodeName(), "1");
    return nullptr;
}

int ENode_Func_From_Days::long_val(RecID id) {
    // All 64 bits are read: a count past 32 bits is out of range, not wrapped.
    long long n = Arg(1)->llong_val(id);
    // Asked after the value is read, as the flag describes the evaluation just made.
    mIsNull = Arg(1)->is_null();
    if (mIsNull) return 0;
    // Tested before the cast to 32 bits: 4294967662 would otherwise wrap to 366 and come out as
    // 0001-01-01.
    if (n < 366 || n >= 3652500) {
        mIsNull = true;
        return 0;
    }
    std::uint32_t year;
    std::uint16_t month, day;
    get_date_from_daynr(static_cast<std::uint32_t>(n), year, month, day);
    return static_cast<int>(DateEncoded::Make(static_cast<std::int32_t>(year), month, day).encoded);
}

// ---- SEC_TO_TIME and TIME_TO_SEC ----------------------------------------------------

ENode_Func_Sec_To_Time::ENode_Func_Sec_To_Time() {
    put_Name("Sec_To_Time");
    put_ArgLimits(1, 1);
    put_Descriptions("Seconds", "Returns the Seconds argument converted to the Time format 'HH:MM:SS'.");
}

smart_ptr<I_ENode> ENode_Func_Sec_To_Time::Preprocess(Environment* env) {
    ENode_Func_DateTime::Preprocess(env);
    if (!IsIntegerArgument(Arg(1))) throw xMethodError(0x9050B, get_NodeName(), "1");
    return nullptr;
}

int ENode_Func_Sec_To_Time::long_val(RecID id) {
    long long s = Arg(1)->llong_val(id);
    mIsNull = Arg(1)->is_null();
    if (mIsNull) return 0;
    // 86400 would be 24:00:00, which is no time of day, so it gives NULL just as a negative count
    // does.
    if (s < 0 || s >= 86400) {
        mIsNull = true;
        return 0;
    }
    auto u = static_cast<unsigned>(s);
    // 3661 gives 3661 / 3600 = 1, 61 % 60 = 1 and 3661 % 60 = 1, that is 01:01:01.
    return static_cast<int>(TimeEncoded::Make(u / 3600, u / 60 % 60, u % 60).encoded);
}

ENode_Func_Time_To_Sek::ENode_Func_Time_To_Sek() { Init(); }
ENode_Func_Time_To_Sek::ENode_Func_Time_To_Sek(smart_ptr<I_ENode> argument)
    : Cloneable(std::move(argument)) {
    Init();
}

void ENode_Func_Time_To_Sek::Init() {
    put_Name("Time_To_Sek");
    put_ArgLimits(1, 1);
    put_Descriptions("Time", "Returns the number of seconds in the Time.");
}

smart_ptr<I_ENode> ENode_Func_Time_To_Sek::Preprocess(Environment* env) {
    ENode_Func_DateTime::Preprocess(env);
    Param_CanBe_DateTime(1);
    return nullptr;
}

int ENode_Func_Time_To_Sek::long_val(RecID id) {
    TimeParts t;
    FillTime(id, 1, t);
    // Undoes SEC_TO_TIME: 01:01:01 gives 3600 + 60 + 1 = 3661.
    return mIsNull ? 0 : static_cast<int>(t.hours * 3600 + t.minutes * 60 + t.seconds);
}

// ---- DATEADD ------------------------------------------------------------------------

ENode_Func_Period_Add::ENode_Func_Period_Add() {
    put_Name("Period_Add");
    put_ArgLimits(3, 3);
    put_Descriptions("Date, DatePart, Delta",
                     "These functions perform date arithmetic. Date is a value specifing the starting date. DatePart "
                     "is a value specifying the interval to be added or subtracted from the starting date.");
}

smart_ptr<I_ENode> ENode_Func_Period_Add::Preprocess(Environment* env) {
    ENode_Func_DateTime::Preprocess(env);
    Param_CanBe_DateTime(1);
    // The keyword must be a string constant because it is read just once, here, with record 0; the
    // unit found then holds for every record evaluated.
    if (Arg(2)->get_Type() != kNodeString) throw xMethodError(0x9050B, get_NodeName(), "2");
    if (!IsIntegerArgument(Arg(3))) throw xMethodError(0x9050B, get_NodeName(), "3");
    std::unique_ptr<String> keyword = Arg(2)->str_val(0, -1);
    // A NULL text ends in the same refusal as an unknown word.
    mUnit = keyword ? DateUnitOf(*keyword) : EDateUnit::kNone;
    if (mUnit == EDateUnit::kNone) throw xMethodError(0x9050B, get_NodeName(), "2");
    return nullptr;
}

// Units up to a week have a fixed length and are added on one running count of seconds. Months,
// quarters and years have none, so they are added on a running count of months, and the time of
// day is carried over unchanged.
long long ENode_Func_Period_Add::llong_val(RecID id) {
    long long delta = Arg(3)->llong_val(id);
    mIsNull = Arg(3)->is_null();
    // Returns before FillDateTime, which reports through the same flag.
    if (mIsNull) return 0;
    DateParts d;
    TimeParts t;
    FillDateTime(id, 1, d, t);
    if (mIsNull) return 0;
    // An impossible date rolls over first, as a lenient calendar does.
    long long dayNumber = DayNumberOf(d);
    long long seconds = t.hours * 3600LL + t.minutes * 60LL + t.seconds;
    // A step of 0 after the switch marks the units without a fixed length and selects the month
    // branch.
    long long step = 0;
    switch (mUnit) {
        case EDateUnit::kSecond: step = 1; break;
        case EDateUnit::kMinute: step = 60; break;
        case EDateUnit::kHour: step = 3600; break;
        case EDateUnit::kDay: step = 86400; break;
        case EDateUnit::kWeek: step = 7 * 86400; break;
        default: break;
    }
    DateParts rd;
    // The start's own time of day, which the month branch keeps; the seconds branch overwrites it.
    TimeParts rt{static_cast<std::uint32_t>(seconds / 3600), static_cast<std::uint32_t>(seconds / 60 % 60),
                 static_cast<std::uint32_t>(seconds % 60), 0};
    if (step != 0) {
        long long shift, total;
        // A huge Delta must not wrap round to a plausible date, so the product and the sum are
        // both checked and an overflow gives NULL.
        if (__builtin_mul_overflow(delta, step, &shift) ||
            __builtin_add_overflow(dayNumber * 86400 + seconds, shift, &total)) {
            mIsNull = true;
            return 0;
        }
        // The range runs from midnight of the first encodable day up to, but not including, the
        // midnight after the last one, so 23:59:59 of the last day still passes.
        if (total < FirstEncodedDayNumber() * 86400 || total >= (LastEncodedDayNumber() + 1) * 86400) {
            mIsNull = true;
            return 0;
        }
        DateTimeOfSecondNumber(total, rd, rt);
    } else {
        // The month count must start from the rolled-over date: 2023-02-30 is March 2, so one
        // month more is April 2.
        DateParts start = DateOfDayNumber(dayNumber);
        long long months = mUnit == EDateUnit::kYear ? 12 : mUnit == EDateUnit::kQuarter ? 3 : 1;
        long long shift, index;
        // index counts months from January of year 0. 2024-01-31 plus 13 months: 2024 * 12 + 0 +
        // 13 = 24301, so year 2025 and month 24301 - 24300 + 1 = 2; the day 31 is then cut to 28.
        if (__builtin_mul_overflow(delta, months, &shift) ||
            __builtin_add_overflow(static_cast<long long>(start.year) * 12 + start.month - 1, shift, &index)) {
            mIsNull = true;
            return 0;
        }
        // Rounds down for negative indexes too, which keeps the month within 1 to 12. Index -1
        // gives year -1 and month -1 + 12 + 1 = 12; a plain division would give year 0 and month
        // 0.
        long long year = index >= 0 ? index / 12 : -((-index + 11) / 12);
        if (year < kMinEncodedYear || year > kMaxEncodedYear) {
            mIsNull = true;
            return 0;
        }
        auto month = static_cast<std::uint32_t>(index - year * 12 + 1);
        std::uint32_t last = DaysInMonth(static_cast<std::int32_t>(year), month);
        rd = DateParts{static_cast<std::int32_t>(year), month, start.day < last ? start.day : last};
    }
    // Both branches work in whole seconds, so the start's milliseconds are put back only here.
    return DateTimeEncoded::Make(rd.year, rd.month, rd.day, rt.hours, rt.minutes, rt.seconds, t.milliseconds)
        .get_Value();
}

// ---- DATEDIFF -----------------------------------------------------------------------

ENode_Func_Period_Diff::ENode_Func_Period_Diff() {
    put_Name("Period_Diff");
    put_ArgLimits(3, 3);
    put_Descriptions("StartDate, EndDate, DatePart",
                     "Returns the difference in the DatePart of the dates StartDate and EndDate.");
}

smart_ptr<I_ENode> ENode_Func_Period_Diff::Preprocess(Environment* env) {
    ENode_Func_DateTime::Preprocess(env);
    Param_CanBe_DateTime(1);
    Param_CanBe_DateTime(2);
    if (Arg(3)->get_Type() != kNodeString) throw xMethodError(0x9050B, get_NodeName(), "3");
    std::unique_ptr<String> keyword = Arg(3)->str_val(0, -1);
    mUnit = keyword ? DateUnitOf(*keyword) : EDateUnit::kNone;
    if (mUnit == EDateUnit::kNone) throw xMethodError(0x9050B, get_NodeName(), "3");
    return nullptr;
}

long long ENode_Func_Period_Diff::llong_val(RecID id) {
    DateParts sd, ed;
    TimeParts st, et;
    FillDateTime(id, 1, sd, st);
    // A NULL first date has to return here, before the second FillDateTime reports through the
    // same flag.
    if (mIsNull) return 0;
    FillDateTime(id, 2, ed, et);
    if (mIsNull) return 0;
    long long days = DayNumberOf(sd) - DayNumberOf(ed);
    // The LL factors make the sums signed, so an earlier time of day can give a negative
    // difference. 2024-01-02 00:00:30 minus 2024-01-01 23:59:59 is 86400 + 30 - 86399 = 31
    // seconds, which is 1 minute and 1 hour after rounding, and also 1 day, as days ignore the
    // time.
    long long seconds = days * 86400 + (st.hours * 3600LL + st.minutes * 60LL + st.seconds) -
                        (et.hours * 3600LL + et.minutes * 60LL + et.seconds);
    // Months and years of the rolled-over dates.
    DateParts s = DateOfDayNumber(DayNumberOf(sd));
    DateParts e = DateOfDayNumber(DayNumberOf(ed));
    long long years = static_cast<long long>(s.year) - e.year;
    switch (mUnit) {
        case EDateUnit::kSecond: return seconds;
        case EDateUnit::kMinute: return DivideAway(seconds, 60);
        case EDateUnit::kHour: return DivideAway(seconds, 3600);
        case EDateUnit::kDay: return days;
        // 7 days are 1 week, 8 days are 2 and -8 days are -2.
        case EDateUnit::kWeek: return DivideAway(days, 7);
        // Whole three-month steps of the month difference (toward zero), as
        // months count without the days: one month across a quarter's end
        // is no quarter.
        case EDateUnit::kQuarter: return years * 4 + (static_cast<long long>(s.month) - e.month) / 3;
        // The cast comes before the subtraction because the months are unsigned. 2024-01-01 minus
        // 2023-12-31 is 12 + 1 - 12 = 1 month, though the dates are a day apart.
        case EDateUnit::kMonth: return years * 12 + static_cast<long long>(s.month) - e.month;
        case EDateUnit::kYear: return years;
        default: return 0;
    }
}

// ---- registry -----------------------------------------------------------------------

namespace {

// Creates the node for a registered name; the caller takes over the raw pointer.
template <class T>
ENode_Func* Make() {
    return new T;
}

}  // namespace

// The registered name need not match the one given to put_Name: "dateadd" creates the node named
// Period_Add.
ORX_REGISTER_FUNC("dateadd", Make<ENode_Func_Period_Add>);
ORX_REGISTER_FUNC("datediff", Make<ENode_Func_Period_Diff>);
ORX_REGISTER_FUNC("to_days", Make<ENode_Func_To_Days>);
ORX_REGISTER_FUNC("from_days", Make<ENode_Func_From_Days>);
ORX_REGISTER_FUNC("sec_to_time", Make<ENode_Func_Sec_To_Time>);
ORX_REGISTER_FUNC("time_to_sec", Make<ENode_Func_Time_To_Sek>);

}  // namespace orx
