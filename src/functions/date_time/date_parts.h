// The date and time part functions: SECOND, MINUTE, HOUR, DAY(OFMONTH),
// MONTH, QUARTER and YEAR take a part of the date or time read from their
// argument; DAYOFWEEK (WEEKDAY) and DAYOFYEAR count from the date's day
// number; WEEK numbers weeks through the date calendar, with the
// database's first day of the week unless its arguments give another.
// DATEPART and DATENAME build these nodes by keyword (date_names.h).
//
// Every read answers NULL (value 0) for a NULL argument or a text that is
// no date or time of the database's format. Threading: see
// expressions/i_enode.h.
#pragma once

#include "expressions/cloneable.h"
#include "expressions/functions/enode_func_date_time.h"
#include "functions/date_time/date_calendar.h"

namespace orx {

// The base of the ten: an integer result, the argument checked when prepared.
class ENode_Func_DatePartBase : public ENode_Func_DateTime {
public:
    ENode_Func_DatePartBase() = default;
    explicit ENode_Func_DatePartBase(smart_ptr<I_ENode> argument) : ENode_Func_DateTime(std::move(argument)) {}
    ENode_Func_DatePartBase(ENode_Func_DatePartBase const& other) = default;

    std::uint32_t SetFuncResultType() override { return mResultType = kInt; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    long long llong_val(RecID id) override { return long_val(id); }

protected:
    // Sets up the display name, a single argument and the help texts.
    void InitInfo(char const* name, char const* arguments, char const* description);
};

#define ORX_DATE_PART_CLASS(Name)                                                            \
    class Name : public ENode_Func_DatePartBase {                                            \
    public:                                                                                   \
        Name();                                                                               \
        explicit Name(smart_ptr<I_ENode> argument);                                           \
        Name(Name const& other) = default;                                                    \
        smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Name(*this)); }    \
        int long_val(RecID id) override;                                                      \
                                                                                              \
    private:                                                                                  \
        void Init();                                                                          \
    };

ORX_DATE_PART_CLASS(ENode_Func_Second)
ORX_DATE_PART_CLASS(ENode_Func_Minute)
ORX_DATE_PART_CLASS(ENode_Func_Hour)
ORX_DATE_PART_CLASS(ENode_Func_DayOfMonth)
ORX_DATE_PART_CLASS(ENode_Func_Month)
ORX_DATE_PART_CLASS(ENode_Func_Quarter)
ORX_DATE_PART_CLASS(ENode_Func_Year)
// 1 Sunday to 7 Saturday, whatever the first day of the week.
ORX_DATE_PART_CLASS(ENode_Func_WeekDay)
// 1 to 366.
ORX_DATE_PART_CLASS(ENode_Func_DayOfYear)

#undef ORX_DATE_PART_CLASS

// WEEK(Date [, FirstWeekDay [, MinDaysInFirstWeek]]): the week of the year
// by the calendar's first day of the week (argument 2: 0 Sunday to 6
// Saturday) and the days the first week must hold (argument 3: 1 to 7).
class ENode_Func_Week : public Cloneable<ENode_Func_Week, ENode_Func_DatePartBase> {
public:
    ENode_Func_Week();
    explicit ENode_Func_Week(smart_ptr<I_ENode> argument);

    void InitSelf(I_DatabaseEx const* database) override;
    // Reads arguments 2 and 3 once (record 0); argument 2 outside 0 to 6 is
    // refused with xMethodError 0x9050B (the name and the value), the low
    // 8 bits of argument 3 become the minimal days (ICU keeps them in 1 to 7).
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    int long_val(RecID id) override;

private:
    void Init();

    DateCalendar mCalendar;
};

}  // namespace orx
