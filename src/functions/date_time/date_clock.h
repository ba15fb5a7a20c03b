// The clock and the conversions of instants: NOW, CURDATE and CURTIME read
// the host's clock (local time) at every evaluation and are never constant;
// GETDATE and GETTIME take the date or the time half of a value (GETDATE()
// is today); UNIX_TIMESTAMP and FROM_UNIX_TIMESTAMP convert between a
// date-time and seconds since 1970-01-01 00:00:00 (the date-time counts as
// UTC); TO_UTC and FROM_UTC convert a date-time between the default time
// zone and UTC.
//
// A local time that the default zone skips (the hour a daylight-saving
// change jumps over) is read as if the change had not yet happened, so it
// converts one hour later than its neighbours; a local time that occurs
// twice is read as the first of the two.
// Threading: see expressions/i_enode.h.
#pragma once

#include "expressions/cloneable.h"
#include <string>

#include "expressions/functions/enode_func_date_time.h"
#include "functions/date_time/date_calendar.h"

namespace orx {

class ENode_Func_CurrDate : public Cloneable<ENode_Func_CurrDate, ENode_Func_DateTime> {
public:
    ENode_Func_CurrDate();
    bool is_const() const override { return false; }
    std::uint32_t SetFuncResultType() override { return mResultType = kDate; }
    int long_val(RecID id) override;
};

class ENode_Func_CurrTime : public Cloneable<ENode_Func_CurrTime, ENode_Func_DateTime> {
public:
    ENode_Func_CurrTime();
    bool is_const() const override { return false; }
    std::uint32_t SetFuncResultType() override { return mResultType = kTime; }
    int long_val(RecID id) override;
};

// GETDATE([Date]): the date of the argument, of NOW() without one.
class ENode_Func_GetDate : public Cloneable<ENode_Func_GetDate, ENode_Func_DateTime> {
public:
    ENode_Func_GetDate();
    std::uint32_t SetFuncResultType() override { return mResultType = kDate; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    int long_val(RecID id) override;
};

class ENode_Func_GetTime : public Cloneable<ENode_Func_GetTime, ENode_Func_DateTime> {
public:
    ENode_Func_GetTime();
    std::uint32_t SetFuncResultType() override { return mResultType = kTime; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    int long_val(RecID id) override;
};

// Whole seconds; milliseconds are dropped (an instant before 1970 counts
// down to the whole second at or before it).
class ENode_Func_UnixTimeStamp : public Cloneable<ENode_Func_UnixTimeStamp, ENode_Func_DateTime> {
public:
    ENode_Func_UnixTimeStamp();
    std::uint32_t SetFuncResultType() override { return mResultType = kInt; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    long long llong_val(RecID id) override;
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
};

// NULL for a count beyond the encoded dates.
class ENode_Func_FromUnixTimeStamp : public Cloneable<ENode_Func_FromUnixTimeStamp, ENode_Func_DateTime> {
public:
    ENode_Func_FromUnixTimeStamp();
    std::uint32_t SetFuncResultType() override { return mResultType = kDateTime; }
    long long llong_val(RecID id) override;
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
};

// TO_UTC and FROM_UTC. Preparing looks up the three ICU time-zone functions
// (xFeatureError 0xA000 when one is missing), opens a calendar in the
// default zone and takes that zone's id; a later change of the default zone
// is seen when the node is prepared again. The milliseconds pass through.
class ENode_Func_UTC : public Cloneable<ENode_Func_UTC, ENode_Func_DateTime> {
public:
    explicit ENode_Func_UTC(bool toUTC);
    std::uint32_t SetFuncResultType() override { return mResultType = kDateTime; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    void InitSelf(I_DatabaseEx const* database) override;
    long long llong_val(RecID id) override;
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }

private:
    using GetDefaultTimeZoneFn = int32_t (*)(UChar*, int32_t, UErrorCode*);
    using SetMillisFn = void (*)(UCalendar*, UDate, UErrorCode*);
    using SetTimeZoneFn = void (*)(UCalendar*, UChar const*, int32_t, UErrorCode*);
    void SetICUFunctions();

    bool mToUTC;
    DateCalendar mCalendar;
    std::u16string mLocalZone;
    GetDefaultTimeZoneFn mGetDefaultTimeZone = nullptr;
    SetMillisFn mSetMillis = nullptr;
    SetTimeZoneFn mSetTimeZone = nullptr;
};

class ENode_Func_To_UTC : public Cloneable<ENode_Func_To_UTC, ENode_Func_UTC> {
public:
    ENode_Func_To_UTC();
};

class ENode_Func_From_UTC : public Cloneable<ENode_Func_From_UTC, ENode_Func_UTC> {
public:
    ENode_Func_From_UTC();
};

}  // namespace orx
