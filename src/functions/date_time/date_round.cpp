// Date rounding and truncation.
#include "functions/date_time/date_round.h"

#include "expressions/functions/func_factory.h"
#include "functions/date_time/day_numbers.h"
#include "kernel/locale/date_time_convert.h"
#include "kernel/errors/exceptions.h"
#include "zshared/values/date_time_encoded.h"

namespace orx {
namespace {

using ERule = ENode_Func_DateRound::ERule;

// The match is exact and expects lower case. A rule is named after the part it resets, not the
// unit it keeps, which is why "quarter", "dayofyear" and "month" share one rule: all three lead to
// January 1. kNone marks an unknown word, which PrepareSecondParam refuses.
ERule RuleOf(String const& keyword) {
    std::string k = keyword.toUtf8();
    if (k == "second") return ERule::kSecond;
    if (k == "minute") return ERule::kMinute;
    if (k == "hour") return ERule::kHour;
    if (k == "weekday") return ERule::kWeekDay;
    if (k == "day") return ERule::kDay;
    if (k == "week") return ERule::kWeek;
    if (k == "quarter" || k == "dayofyear" || k == "month") return ERule::kMonth;
    if (k == "year") return ERule::kYear;
    return ERule::kNone;
}

// Division rounding down, for a positive b. FloorDiv(-1, 60) is -1 where plain division gives 0,
// so times before day 0 also move back to a boundary and not forward.
long long FloorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Takes a long long so that a computed year can be tested before it is narrowed to 32 bits.
bool InEncodedYears(long long year) { return year >= kMinEncodedYear && year <= kMaxEncodedYear; }

// The date `dayNumber` moved back to the first day of its week (1 Sunday,
// 2 Monday ... in ICU's numbering of the days).
long long StartOfWeek(long long dayNumber, int firstDay) {
    // Adding 7 keeps the operand of % from going negative. With Monday (2) as first day, a
    // Wednesday (4) goes back 2 days and a Sunday (1) goes back 6.
    int back = (WeekDayOfDayNumber(dayNumber) - firstDay + 7) % 7;
    return dayNumber - back;
}

}  // namespace

// ---- DATETRUNC and DATEROUND --------------------------------------------------------

ENode_Func_DateRound::ENode_Func_DateRound(bool truncate) : mTruncate(truncate) { InitInfo(); }

// The two fixed flags are left out on purpose of the list, so they start false and the copy
// evaluates its own arguments.
ENode_Func_DateRound::ENode_Func_DateRound(ENode_Func_DateRound const& other)
    : Cloneable(other), mTruncate(other.mTruncate), mCalendar(other.mCalendar) {}

void ENode_Func_DateRound::InitInfo() {
    put_ArgLimits(2, 2);
    if (mTruncate) {
        put_Name("DateTrunc");
        put_Descriptions("Date, DatePart", "Truncates the date to the nearest leading DatePart.");
    } else {
        put_Name("DateRound");
        put_Descriptions("Date, DatePart", "Rounds the Date to the nearest following DatePart.");
    }
}

smart_ptr<I_ENode> ENode_Func_DateRound::Preprocess(Environment* env) {
    ENode_Func_DateTime::Preprocess(env);
    Param_CanBe_DateTime(1);
    mDateFixed = mKeywordFixed = false;
    return nullptr;
}

void ENode_Func_DateRound::InitSelf(I_DatabaseEx const* database) {
    ENode_Func_DateTime::InitSelf(database);
    // Only the kWeek rule in Apply uses this calendar; the others work on day numbers and date
    // parts alone.
    mCalendar.Open("InitSelf", mFormat.mWeekStart);
}

// A constant date is read once, and its NULL state is kept in mDateNull. mIsNull has to be
// restored from it on each call, because a NULL keyword or a failed Apply for an earlier record
// may have set it.
bool ENode_Func_DateRound::PrepareFirstParam(RecID id) {
    if (!mDateFixed) {
        FillDateTime(id, 1, mDate, mTime);
        mDateNull = mIsNull;
        if (Arg(1)->is_const()) mDateFixed = true;
    }
    mIsNull = mDateNull;
    return !mIsNull;
}

bool ENode_Func_DateRound::PrepareSecondParam(RecID id) {
    // The flag is set only after a valid constant keyword, so a constant that is NULL or unknown
    // is evaluated again, with the same outcome, for each record.
    if (mKeywordFixed) return true;
    std::unique_ptr<String> keyword = Arg(2)->str_val(id, -1);
    if (Arg(2)->is_null() || !keyword) {
        mIsNull = true;
        return false;
    }
    mRule = RuleOf(*keyword);
    if (mRule == ERule::kNone) throw xMethodError(0x9050B, get_NodeName(), "2");
    if (Arg(2)->is_const()) mKeywordFixed = true;
    return true;
}

// Replaces date and time by the boundary. A false result, for an ICU failure or a year outside the
// encoded range, becomes NULL in llong_val.
bool ENode_Func_DateRound::Apply(DateParts& date, TimeParts& time) {
    // Every rule starts from the rolled-over date of the argument.
    long long dayNumber = DayNumberOf(date);
    // April 31, for example, is treated as May 1 from here on.
    DateParts d = DateOfDayNumber(dayNumber);
    TimeParts t = time;
    t.milliseconds = 0;
    long long year = d.year;
    bool const round = !mTruncate;
    switch (mRule) {
        case ERule::kSecond:
        case ERule::kMinute: {
            long long seconds = SecondNumberOf(d, t);
            long long unit = mRule == ERule::kSecond ? 60 : 3600;
            // The unit is added after rounding down, so 10:20:30 with "second" truncates to
            // 10:20:00 and rounds to 10:21:00, and an exact 10:20:00 also rounds to 10:21:00.
            // Working on one count of seconds lets 23:59:30 carry into the next day.
            seconds = FloorDiv(seconds, unit) * unit + (round ? unit : 0);
            DateTimeOfSecondNumber(seconds, date, time);
            // Returns here because the code after the switch would reset the time to midnight.
            return InEncodedYears(date.year);
        }
        case ERule::kHour:
            date = DateOfDayNumber(dayNumber + (round ? 1 : 0));
            break;
        case ERule::kWeekDay: {
            int firstDay = mFormat.mWeekStart ? 2 : 1;
            date = DateOfDayNumber(StartOfWeek(dayNumber, firstDay) + (round ? 7 : 0));
            break;
        }
        case ERule::kDay: {
            long long month = d.month + (round ? 1 : 0);
            // Rounding a December date gives month 13, which becomes January of the next year.
            if (month > 12) month = 1, ++year;
            date = DateParts{static_cast<std::int32_t>(year), static_cast<std::uint32_t>(month), 1};
            break;
        }
        case ERule::kWeek: {
            // Week 1 of the week-year holds January 1 (at least one day in
            // the first week), so it begins in the week of that day; the
            // week-year itself comes from the calendar's week numbering.
            UErrorCode status = U_ZERO_ERROR;
            mCalendar.Set(d, TimeParts{}, status);
            std::int32_t weekYear = ucal_get(mCalendar.get(), UCAL_YEAR_WOY, &status);
            std::int32_t era = ucal_get(mCalendar.get(), UCAL_ERA, &status);
            // Read from the calendar so that StartOfWeek uses the same first day as the week
            // numbering that produced weekYear.
            int firstDay = ucal_getAttribute(mCalendar.get(), UCAL_FIRST_DAY_OF_WEEK);
            // One test is enough, as ICU calls do nothing once status holds a failure.
            if (U_FAILURE(status)) return false;
            long long wy = era == 0 ? 1 - static_cast<long long>(weekYear) : weekYear;
            if (round) ++wy;
            // Tested before the cast below. The test after the switch is still needed, because
            // week 1 can begin in the year before: with Monday first, week 1 of 2025 starts on 30
            // December 2024.
            if (!InEncodedYears(wy)) return false;
            date = DateOfDayNumber(StartOfWeek(DayNumberOf(DateParts{static_cast<std::int32_t>(wy), 1, 1}), firstDay));
            break;
        }
        case ERule::kMonth:
            date = DateParts{static_cast<std::int32_t>(year + (round ? 1 : 0)), 1, 1};
            break;
        case ERule::kYear:
            // Centuries begin at years divisible by 100: 1987 truncates to 1900 and rounds to
            // 2000, while 2000 rounds to 2100.
            date = DateParts{static_cast<std::int32_t>(FloorDiv(year, 100) * 100 + (round ? 100 : 0)), 1, 1};
            break;
        default: return false;
    }
    // The rules that leave the switch by break set only the date; their boundary is midnight.
    time = TimeParts{};
    return InEncodedYears(date.year);
}

// The date comes first, so a NULL date gives NULL without the keyword being looked at, even an
// unknown one. Apply works on copies because it overwrites its arguments and mDate may be kept for
// later records.
long long ENode_Func_DateRound::llong_val(RecID id) {
    if (!PrepareFirstParam(id)) return 0;
    if (!PrepareSecondParam(id)) return 0;
    DateParts d = mDate;
    TimeParts t = mTime;
    if (!Apply(d, t)) {
        mIsNull = true;
        return 0;
    }
    mIsNull = false;
    return DateTimeEncoded::Make(d.year, d.month, d.day, t.hours, t.minutes, t.seconds).get_Value();
}

// ---- DATETRUNC2 ---------------------------------------------------------------------

ENode_Func_DateTrunc_Simple::ENode_Func_DateTrunc_Simple() {
    put_Name("DateTrunc2");
    put_ArgLimits(2, 2);
    put_Descriptions("Date, DatePart", "Truncates the date to the nearest DatePart.");
}

ENode_Func_DateTrunc_Simple::ENode_Func_DateTrunc_Simple(ENode_Func_DateTrunc_Simple const& other)
    : Cloneable(other) {}

smart_ptr<I_ENode> ENode_Func_DateTrunc_Simple::Preprocess(Environment* env) {
    ENode_Func_DateTime::Preprocess(env);
    Param_CanBe_DateTime(1);
    mDateFixed = mKeywordFixed = false;
    return nullptr;
}

bool ENode_Func_DateTrunc_Simple::PrepareFirstParam(RecID id) {
    if (!mDateFixed) {
        FillDateTime(id, 1, mDate, mTime);
        mDateNull = mIsNull;
        if (Arg(1)->is_const()) mDateFixed = true;
    }
    mIsNull = mDateNull;
    return !mIsNull;
}

// As in ENode_Func_DateRound, only a valid constant keyword is kept.
bool ENode_Func_DateTrunc_Simple::PrepareSecondParam(RecID id) {
    if (mKeywordFixed) return true;
    std::unique_ptr<String> keyword = Arg(2)->str_val(id, -1);
    if (Arg(2)->is_null() || !keyword) {
        mIsNull = true;
        return false;
    }
    // The order matters: the index becomes mUnit, and llong_val compares it to decide which
    // smaller parts to clear. The 6 in the loop and in the test below is the size of this table.
    static char const* const kUnits[] = {"second", "minute", "hour", "day", "month", "year"};
    std::string k = keyword->toUtf8();
    std::uint32_t unit = 0;
    while (unit < 6 && k != kUnits[unit]) ++unit;
    if (unit == 6) throw xMethodError(0x9050B, get_NodeName(), "2");
    mUnit = unit;
    if (Arg(2)->is_const()) mKeywordFixed = true;
    return true;
}

long long ENode_Func_DateTrunc_Simple::llong_val(RecID id) {
    if (!PrepareFirstParam(id)) return 0;
    if (!PrepareSecondParam(id)) return 0;
    DateParts d = mDate;
    TimeParts t = mTime;
    // Each unit clears the parts below it.
    if (mUnit >= 1) t.seconds = 0;
    // The tests build on each other. For 2024-05-17 10:20:30, "day" (3) gives 2024-05-17 00:00:00
    // and "month" (4) gives 2024-05-01, where DateTrunc with "month" gives 2024-01-01. "second"
    // clears nothing here; the milliseconds drop out because Make is not given them.
    if (mUnit >= 2) t.minutes = 0;
    if (mUnit >= 3) t.hours = 0;
    if (mUnit >= 4) d.day = 1;
    if (mUnit >= 5) d.month = 1;
    return DateTimeEncoded::Make(d.year, d.month, d.day, t.hours, t.minutes, t.seconds).get_Value();
}

// ---- registry -----------------------------------------------------------------------

namespace {

// The constructor argument is the truncate flag, so false means rounding forward.
ENode_Func* MakeDateRound() { return new ENode_Func_DateRound(false); }
ENode_Func* MakeDateTrunc() { return new ENode_Func_DateRound(true); }
ENode_Func* MakeDateTrunc2() { return new ENode_Func_DateTrunc_Simple; }

}  // namespace

ORX_REGISTER_FUNC("dateround", MakeDateRound);
ORX_REGISTER_FUNC("datetrunc", MakeDateTrunc);
ORX_REGISTER_FUNC("datetrunc2", MakeDateTrunc2);

}  // namespace orx
