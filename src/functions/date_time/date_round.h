// DATETRUNC and DATEROUND move a date-time to a boundary named by a keyword
// that names the part which is reset: "second" to the start of the minute,
// "minute" of the hour, "hour" of the day, "weekday" of the week (the
// database's first day of the week), "day" of the month, "week" to the
// first day of week 1 of the date's week-year, "month", "quarter" and
// "dayofyear" of the year, "year" of the century. DATETRUNC goes back to
// that boundary, DATEROUND forward to the next one (also from a date that
// lies on a boundary). DATETRUNC2 keeps the named unit and clears every
// smaller one ("second" ... "year", no "week").
//
// The keyword is read for each record unless it is a constant; a word that
// names no rule is refused when the record is evaluated (xMethodError
// 0x9050B with the name and "2"); a NULL date or keyword gives NULL.
// Results have no milliseconds. Threading: see expressions/i_enode.h.
#pragma once

#include "expressions/cloneable.h"
#include "expressions/functions/enode_func_date_time.h"
#include "functions/date_time/date_calendar.h"

namespace orx {

class ENode_Func_DateRound : public Cloneable<ENode_Func_DateRound, ENode_Func_DateTime> {
public:
    enum class ERule : std::uint8_t { kNone, kSecond, kMinute, kHour, kWeekDay, kDay, kWeek, kMonth, kYear };

    explicit ENode_Func_DateRound(bool truncate);
    // A copy reads its arguments afresh.
    ENode_Func_DateRound(ENode_Func_DateRound const& other);

    std::uint32_t SetFuncResultType() override { return mResultType = kDateTime; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    void InitSelf(I_DatabaseEx const* database) override;
    long long llong_val(RecID id) override;
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }

private:
    void InitInfo();
    bool PrepareFirstParam(RecID id);
    bool PrepareSecondParam(RecID id);
    // The date after the rule: false when ICU fails.
    bool Apply(DateParts& date, TimeParts& time);

    bool mTruncate;
    DateCalendar mCalendar;
    ERule mRule = ERule::kNone;
    bool mDateFixed = false;
    bool mKeywordFixed = false;
    DateParts mDate;
    TimeParts mTime;
    bool mDateNull = false;
};

class ENode_Func_DateTrunc_Simple : public Cloneable<ENode_Func_DateTrunc_Simple, ENode_Func_DateTime> {
public:
    ENode_Func_DateTrunc_Simple();
    ENode_Func_DateTrunc_Simple(ENode_Func_DateTrunc_Simple const& other);

    std::uint32_t SetFuncResultType() override { return mResultType = kDateTime; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    long long llong_val(RecID id) override;
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }

private:
    bool PrepareFirstParam(RecID id);
    bool PrepareSecondParam(RecID id);

    // 0 second, 1 minute, 2 hour, 3 day, 4 month, 5 year.
    std::uint32_t mUnit = 0;
    bool mDateFixed = false;
    bool mKeywordFixed = false;
    DateParts mDate;
    TimeParts mTime;
    bool mDateNull = false;
};

}  // namespace orx
