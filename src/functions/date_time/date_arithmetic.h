// Date arithmetic: TO_DAYS and FROM_DAYS (a date and its day number,
// 0001-01-01 being day 366), TIME_TO_SEC and SEC_TO_TIME (a time of day and
// its seconds), DATEADD (a number of units added to a date-time) and
// DATEDIFF (the difference of two dates in a unit, the first minus the
// second).
//
// The unit keywords are those of DATEPART ("second" ... "year"), compared
// case-sensitively; DATEADD and DATEDIFF take them from a string constant
// and refuse any other argument with xMethodError 0x9050B. Results beyond
// the encoded dates, and NULL or unreadable arguments, give NULL.
// Threading: see expressions/i_enode.h.
#pragma once

#include "expressions/cloneable.h"
#include "expressions/functions/enode_func_date_time.h"

namespace orx {

class ENode_Func_To_Days : public Cloneable<ENode_Func_To_Days, ENode_Func_DateTime> {
public:
    ENode_Func_To_Days();
    explicit ENode_Func_To_Days(smart_ptr<I_ENode> argument);
    std::uint32_t SetFuncResultType() override { return mResultType = kInt; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    long long llong_val(RecID id) override;

private:
    void Init();
};

class ENode_Func_From_Days : public Cloneable<ENode_Func_From_Days, ENode_Func_DateTime> {
public:
    ENode_Func_From_Days();
    std::uint32_t SetFuncResultType() override { return mResultType = kDate; }
    // Argument 1 must be an integer (0x9050B "1").
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    // The encoded date; NULL outside 366 to 3652499.
    int long_val(RecID id) override;
};

class ENode_Func_Sec_To_Time : public Cloneable<ENode_Func_Sec_To_Time, ENode_Func_DateTime> {
public:
    ENode_Func_Sec_To_Time();
    std::uint32_t SetFuncResultType() override { return mResultType = kTime; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    // The encoded time; NULL outside 0 to 86399.
    int long_val(RecID id) override;
};

class ENode_Func_Time_To_Sek : public Cloneable<ENode_Func_Time_To_Sek, ENode_Func_DateTime> {
public:
    ENode_Func_Time_To_Sek();
    explicit ENode_Func_Time_To_Sek(smart_ptr<I_ENode> argument);
    std::uint32_t SetFuncResultType() override { return mResultType = kInt; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    // Milliseconds are dropped.
    int long_val(RecID id) override;
    long long llong_val(RecID id) override { return long_val(id); }

private:
    void Init();
};

// The units of DATEADD and DATEDIFF.
enum class EDateUnit : std::uint8_t { kNone, kSecond, kMinute, kHour, kDay, kWeek, kQuarter, kMonth, kYear };
// "day", "weekday" and "dayofyear" are all days; kNone for any other word.
EDateUnit DateUnitOf(String const& keyword);

// DATEADD(Date, DatePart, Delta): the date-time plus Delta units; the day is
// kept inside a shorter month (January 31 plus a month is February 28 or
// 29), the milliseconds pass through.
class ENode_Func_Period_Add : public Cloneable<ENode_Func_Period_Add, ENode_Func_DateTime> {
public:
    ENode_Func_Period_Add();
    std::uint32_t SetFuncResultType() override { return mResultType = kDateTime; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    long long llong_val(RecID id) override;
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }

private:
    EDateUnit mUnit = EDateUnit::kNone;
};

// DATEDIFF(StartDate, EndDate, DatePart): StartDate minus EndDate. Seconds,
// minutes and hours count from the seconds of the two date-times (minutes,
// hours and weeks round away from zero when not whole: 61 seconds are 2
// minutes); days and weeks from the day numbers; months, quarters and years
// count the boundaries between the two dates, whatever their days.
class ENode_Func_Period_Diff : public Cloneable<ENode_Func_Period_Diff, ENode_Func_DateTime> {
public:
    ENode_Func_Period_Diff();
    std::uint32_t SetFuncResultType() override { return mResultType = kInt; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    long long llong_val(RecID id) override;
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }

private:
    EDateUnit mUnit = EDateUnit::kNone;
};

// The date of a day number as get_date_from_daynr computes it (years,
// months and days 0 outside 366 to 3652499).
void get_date_from_daynr(std::uint32_t dayNumber, std::uint32_t& year, std::uint16_t& month, std::uint16_t& day);

}  // namespace orx
