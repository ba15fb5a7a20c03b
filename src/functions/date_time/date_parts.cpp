// The date and time part functions.
#include "functions/date_time/date_parts.h"

#include <string>

#include "expressions/functions/func_factory.h"
#include "functions/date_time/day_numbers.h"
#include "kernel/locale/date_time_convert.h"
#include "kernel/errors/exceptions.h"

namespace orx {

// Reads one part of the date or time in argument 1 and returns it as an integer. Each long_val has
// FillDate or FillTime split the value, then tests mIsNull before it uses the parts, and returns 0
// for NULL. The weekday and the day of the year are worked out from a day number. The week comes
// from an ICU calendar that InitSelf opens, Preprocess adjusts and long_val sets to the date of
// each record, so those calls must come in that order.
smart_ptr<I_ENode> ENode_Func_DatePartBase::Preprocess(Environment* env) {
    ENode_Func_DateTime::Preprocess(env);
    Param_CanBe_DateTime(1);
    return nullptr;
}

void ENode_Func_DatePartBase::InitInfo(char const* name, char const* arguments, char const* description) {
    put_Name(name);
    put_ArgLimits(1, 1);
    put_Descriptions(arguments, description);
}

// Defines both constructors and Init for the nine classes that take exactly one argument and
// differ only in their texts and long_val. ENode_Func_Week takes up to three arguments and is
// written out below.
#define ORX_DATE_PART_INIT(Name, Display, Args, Help)                                        \
    Name::Name() { Init(); }                                                                 \
    Name::Name(smart_ptr<I_ENode> argument) : ENode_Func_DatePartBase(std::move(argument)) { \
        Init();                                                                              \
    }                                                                                        \
    void Name::Init() { InitInfo(Display, Args, Help); }

ORX_DATE_PART_INIT(ENode_Func_Second, "Second", "Time", "Returns the second for Time, in the range 1 to 59.")
ORX_DATE_PART_INIT(ENode_Func_Minute, "Minute", "Time", "Returns the minute for a given Time, in the range 0 to 59.")
ORX_DATE_PART_INIT(ENode_Func_Hour, "Hour", "Time", "Returns the hour for a given Time in the range 0 to 23.")
ORX_DATE_PART_INIT(ENode_Func_DayOfMonth, "DayOfMonth", "Date", "Returns the day of the month for Date.")
ORX_DATE_PART_INIT(ENode_Func_WeekDay, "WeekDay", "Date",
                   "Returns the weekday index for Date (1 = Sunday, 7 Saturday).")
ORX_DATE_PART_INIT(ENode_Func_DayOfYear, "DayOfYear", "Date", "Returns the day of the year for Date. Range is 1 to 366.")
ORX_DATE_PART_INIT(ENode_Func_Month, "Month", "Date", "Returns the month for Date, in the range 1 to 12.")
ORX_DATE_PART_INIT(ENode_Func_Quarter, "Quarter", "Date",
                   "Returns the quarter of the year for Date, in the range 1 to 4.")
ORX_DATE_PART_INIT(ENode_Func_Year, "Year", "Date", "Returns the year for Date.")

#undef ORX_DATE_PART_INIT

int ENode_Func_Second::long_val(RecID id) {
    TimeParts t;
    FillTime(id, 1, t);
    return mIsNull ? 0 : static_cast<int>(t.seconds);
}

int ENode_Func_Minute::long_val(RecID id) {
    TimeParts t;
    FillTime(id, 1, t);
    return mIsNull ? 0 : static_cast<int>(t.minutes);
}

int ENode_Func_Hour::long_val(RecID id) {
    TimeParts t;
    FillTime(id, 1, t);
    return mIsNull ? 0 : static_cast<int>(t.hours);
}

int ENode_Func_DayOfMonth::long_val(RecID id) {
    DateParts d;
    FillDate(id, 1, d);
    return mIsNull ? 0 : static_cast<int>(d.day);
}

int ENode_Func_Month::long_val(RecID id) {
    DateParts d;
    FillDate(id, 1, d);
    return mIsNull ? 0 : static_cast<int>(d.month);
}

int ENode_Func_Quarter::long_val(RecID id) {
    DateParts d;
    FillDate(id, 1, d);
    // Integer division groups the months by three: 1 to 3 give 1 (5 / 3 for March), 4 gives 6 / 3
    // = 2, and 12 gives 14 / 3 = 4.
    return mIsNull ? 0 : static_cast<int>((d.month + 2) / 3);
}

int ENode_Func_Year::long_val(RecID id) {
    DateParts d;
    FillDate(id, 1, d);
    return mIsNull ? 0 : d.year;
}

int ENode_Func_WeekDay::long_val(RecID id) {
    DateParts d;
    FillDate(id, 1, d);
    return mIsNull ? 0 : WeekDayOfDayNumber(DayNumberOf(d));
}

int ENode_Func_DayOfYear::long_val(RecID id) {
    DateParts d;
    FillDate(id, 1, d);
    if (mIsNull) return 0;
    long long dayNumber = DayNumberOf(d);
    // The year the (rolled-over) date falls in.
    DateParts first = DateOfDayNumber(dayNumber);
    // Turns the date into 1 January of the same year, the day the count starts from.
    first.month = 1;
    first.day = 1;
    // The 1 makes 1 January day 1 and not day 0. For 1 March 2024 the difference is 31 + 29 = 60,
    // so the result is 61.
    return static_cast<int>(dayNumber - DayNumberOf(first) + 1);
}

// ---- WEEK ---------------------------------------------------------------------------

ENode_Func_Week::ENode_Func_Week() { Init(); }

// The keyword factory comes through here with the date alone, so a "week" part has no arguments 2
// and 3.
ENode_Func_Week::ENode_Func_Week(smart_ptr<I_ENode> argument) : Cloneable(std::move(argument)) {
    Init();
}

void ENode_Func_Week::Init() {
    put_Name("Week");
    // Sets its own limits, as InitInfo would allow only one argument.
    put_ArgLimits(1, 3);
    put_Descriptions("Date, [FirstWeekDay=0], [MinDaysInFirstWeek= 1]",
                     "Returns the week number for Date in the range 1 - 52 (53), depends on MinDaysInFirstWeek "
                     "parameter.Parameter FirstWeekDay can be in range 0-6. Where 0 - Sunday, 1 - Monday... "
                     "Parameter MinDaysInFirstWeek should be in the range 1 to 7.");
}

void ENode_Func_Week::InitSelf(I_DatabaseEx const* database) {
    ENode_Func_DatePartBase::InitSelf(database);
    // Starts from the database's first day of the week. Preprocess sets attributes on this
    // calendar, so it has to be open by then.
    mCalendar.Open("InitSelf", mFormat.mWeekStart);
}

smart_ptr<I_ENode> ENode_Func_Week::Preprocess(Environment* env) {
    ENode_Func_DatePartBase::Preprocess(env);
    if (get_ChildCount() >= 2) {
        // The cast to unsigned lets one test refuse both ends: -1 becomes 4294967295, which is
        // also the number the error then carries.
        auto first = static_cast<std::uint32_t>(Arg(2)->long_val(0));
        if (first >= 7) throw xMethodError(0x9050B, get_NodeName(), std::to_string(first).c_str());
        // ICU numbers the weekdays from 1 for Sunday, the argument from 0, so 1 for Monday becomes
        // 2, UCAL_MONDAY.
        ucal_setAttribute(mCalendar.get(), UCAL_FIRST_DAY_OF_WEEK, static_cast<std::int32_t>(first + 1));
    }
    if (get_ChildCount() >= 3) {
        auto days = static_cast<std::uint8_t>(Arg(3)->long_val(0));
        // With Monday as the first day, 4 gives the ISO 8601 weeks: 1 January 2021, a Friday,
        // falls in week 53. With 1 the same date is in week 1.
        ucal_setAttribute(mCalendar.get(), UCAL_MINIMAL_DAYS_IN_FIRST_WEEK, days);
    }
    return nullptr;
}

int ENode_Func_Week::long_val(RecID id) {
    DateParts d;
    FillDate(id, 1, d);
    if (mIsNull) return 0;
    UErrorCode status = U_ZERO_ERROR;
    // Changes the node's own calendar at each read. The time of day is left at its defaults, as
    // only the date matters for the week.
    mCalendar.Set(d, TimeParts{}, status);
    // The last days of December can belong to week 1 of the next year: with Sunday first and a
    // minimum of 1 day, 31 December 2024 gives 1. ucal_get does nothing when status already holds
    // a failure, so the single test below covers both calls.
    std::int32_t week = ucal_get(mCalendar.get(), UCAL_WEEK_OF_YEAR, &status);
    if (U_FAILURE(status)) {
        mIsNull = true;
        return 0;
    }
    return week;
}

// ---- registry -----------------------------------------------------------------------

namespace {

template <class T>
ENode_Func* Make() {
    return new T;
}

}  // namespace

ORX_REGISTER_FUNC("second", Make<ENode_Func_Second>);
ORX_REGISTER_FUNC("minute", Make<ENode_Func_Minute>);
ORX_REGISTER_FUNC("hour", Make<ENode_Func_Hour>);
// "day" and "dayofmonth" are two names for one node, as are "dayofweek" and "weekday" below.
ORX_REGISTER_FUNC("day", Make<ENode_Func_DayOfMonth>);
ORX_REGISTER_FUNC("dayofmonth", Make<ENode_Func_DayOfMonth>);
ORX_REGISTER_FUNC("dayofweek", Make<ENode_Func_WeekDay>);
ORX_REGISTER_FUNC("weekday", Make<ENode_Func_WeekDay>);
ORX_REGISTER_FUNC("dayofyear", Make<ENode_Func_DayOfYear>);
ORX_REGISTER_FUNC("week", Make<ENode_Func_Week>);
ORX_REGISTER_FUNC("month", Make<ENode_Func_Month>);
ORX_REGISTER_FUNC("quarter", Make<ENode_Func_Quarter>);
ORX_REGISTER_FUNC("year", Make<ENode_Func_Year>);

}  // namespace orx
