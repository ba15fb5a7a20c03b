// The clock functions, Unix time and the UTC conversions.
#include "functions/date_time/date_clock.h"

#include "expressions/functions/func_factory.h"
#include "functions/date_time/day_numbers.h"
#include "functions/icu_entry_points.h"
#include "kernel/locale/date_time_convert.h"
#include "kernel/errors/exceptions.h"
#include "zshared/values/date_time_encoded.h"

namespace orx {
namespace {

// Distance from the origin of the second numbers to the start of 1970; subtracting it gives Unix
// time and adding it leads back.
long long const kUnixEpochSeconds = SecondNumberOf(DateParts{1970, 1, 1}, TimeParts{});
long long const kFirstSecond = DayNumberOf(DateParts{kMinEncodedYear, 1, 1}) * 86400;
// The midnight after the last encodable day, so it is itself out of range: valid second numbers
// are at least kFirstSecond and below kEndSecond.
long long const kEndSecond = (DayNumberOf(DateParts{kMaxEncodedYear, 12, 31}) + 1) * 86400;

char16_t const kGMT[] = u"GMT";

}  // namespace

// ---- CURDATE, CURTIME ---------------------------------------------------------------

ENode_Func_CurrDate::ENode_Func_CurrDate() {
    put_Name("CurDate");
    put_ArgLimits(0, 0);
    put_Descriptions("", "Returns the current date as string in the format according to the current DateTime format "
                         "of the database.");
    // The node has no arguments, so nothing else shows that its value changes between evaluations;
    // without this mark it would look like a constant.
    put_Volatility(kVolatile);
}

int ENode_Func_CurrDate::long_val(RecID) {
    // The clock always has a value, so the flag is cleared at each evaluation and the record plays
    // no part.
    mIsNull = false;
    return static_cast<int>(GetCurrentDateTime().date.encoded);
}

ENode_Func_CurrTime::ENode_Func_CurrTime() {
    put_Name("CurTime");
    put_ArgLimits(0, 0);
    put_Descriptions("", "Returns the current time as a value in the format 'HH:MM:SS:sss'");
    put_Volatility(kVolatile);
}

int ENode_Func_CurrTime::long_val(RecID) {
    mIsNull = false;
    return static_cast<int>(GetCurrentDateTime().time.encoded);
}

// ---- GETDATE, GETTIME ---------------------------------------------------------------

ENode_Func_GetDate::ENode_Func_GetDate() {
    put_Name("GetDate");
    put_ArgLimits(0, 1);
    put_Descriptions("Date = now()", "Returns the current date and time if no param. passed. And return 'date' part "
                                     "from passed param. otherwise.");
}

smart_ptr<I_ENode> ENode_Func_GetDate::Preprocess(Environment* env) {
    // Without an argument the current time becomes argument 1, so long_val needs just one path. It
    // is added before the base class preprocesses the node, so the base sees the child, and a
    // repeated call finds it there and adds no second one.
    if (get_ChildCount() == 0) AddChild(smart_ptr<I_ENode>(new ENode_Func_Now));
    ENode_Func_DateTime::Preprocess(env);
    Param_CanBe_DateTime(1);
    return nullptr;
}

int ENode_Func_GetDate::long_val(RecID id) {
    DateParts d;
    FillDate(id, 1, d);
    return mIsNull ? 0 : static_cast<int>(DateEncoded::Make(d.year, d.month, d.day).encoded);
}

ENode_Func_GetTime::ENode_Func_GetTime() {
    put_Name("GetTime");
    put_ArgLimits(1, 1);
    put_Descriptions("Date", "Return 'time' part from passed param.");
}

smart_ptr<I_ENode> ENode_Func_GetTime::Preprocess(Environment* env) {
    ENode_Func_DateTime::Preprocess(env);
    Param_CanBe_DateTime(1);
    return nullptr;
}

int ENode_Func_GetTime::long_val(RecID id) {
    TimeParts t;
    FillTime(id, 1, t);
    // The milliseconds are kept here, unlike in TIME_TO_SEC.
    return mIsNull ? 0 : static_cast<int>(TimeEncoded::Make(t.hours, t.minutes, t.seconds, t.milliseconds).encoded);
}

// ---- Unix time ----------------------------------------------------------------------

ENode_Func_UnixTimeStamp::ENode_Func_UnixTimeStamp() {
    put_Name("Unix_TimeStamp");
    put_ArgLimits(1, 1);
    put_Descriptions("DateTime", "Returns the number of seconds since 01-01-1970.");
}

smart_ptr<I_ENode> ENode_Func_UnixTimeStamp::Preprocess(Environment* env) {
    ENode_Func_DateTime::Preprocess(env);
    Param_CanBe_DateTime(1);
    return nullptr;
}

long long ENode_Func_UnixTimeStamp::llong_val(RecID id) {
    DateParts d;
    TimeParts t;
    FillDateTime(id, 1, d, t);
    // The date-time is taken as it stands, with no time zone applied: 1970-01-02 00:00:00 gives
    // 86400, and dates before 1970 give negative numbers. Milliseconds are not counted.
    return mIsNull ? 0 : SecondNumberOf(d, t) - kUnixEpochSeconds;
}

ENode_Func_FromUnixTimeStamp::ENode_Func_FromUnixTimeStamp() {
    put_Name("FromUnix_TimeStamp");
    put_ArgLimits(1, 1);
    put_Descriptions("Llong", "Returns DateTime from the number of seconds since 01-01-1970.");
}

long long ENode_Func_FromUnixTimeStamp::llong_val(RecID id) {
    long long v = Arg(1)->llong_val(id);
    mIsNull = Arg(1)->is_null();
    if (mIsNull) return 0;
    long long seconds;
    // The overflow test comes first, so the range is compared only with a valid sum. A value of
    // 86400 gives 1970-01-02 00:00:00; the largest 64-bit number overflows and gives NULL.
    if (__builtin_add_overflow(v, kUnixEpochSeconds, &seconds) || seconds < kFirstSecond || seconds >= kEndSecond) {
        mIsNull = true;
        return 0;
    }
    DateParts d;
    TimeParts t;
    DateTimeOfSecondNumber(seconds, d, t);
    return DateTimeEncoded::Make(d.year, d.month, d.day, t.hours, t.minutes, t.seconds).get_Value();
}

// ---- TO_UTC, FROM_UTC ---------------------------------------------------------------

ENode_Func_UTC::ENode_Func_UTC(bool toUTC) : mToUTC(toUTC) {}

// Looks the three ICU functions up by name at run time and keeps them in members. A missing one is
// refused with an error that names it, so an expression that passes Preprocess has all three.
void ENode_Func_UTC::SetICUFunctions() {
    mGetDefaultTimeZone = reinterpret_cast<GetDefaultTimeZoneFn>(FindIcuFunction("ucal_getDefaultTimeZone"));
    mSetMillis = reinterpret_cast<SetMillisFn>(FindIcuFunction("ucal_setMillis"));
    mSetTimeZone = reinterpret_cast<SetTimeZoneFn>(FindIcuFunction("ucal_setTimeZone"));
    if (!mGetDefaultTimeZone)
        throw xFeatureError(0xA000,
                            "Your version of OS X contains ICU library that doesn't support ucal_getDefaultTimeZone().");
    if (!mSetMillis)
        throw xFeatureError(0xA000, "Your version of OS X contains ICU library that doesn't support ucal_setMillis().");
    if (!mSetTimeZone)
        throw xFeatureError(0xA000, "Your version of OS X contains ICU library that doesn't support ucal_setTimeZone().");
}

smart_ptr<I_ENode> ENode_Func_UTC::Preprocess(Environment* env) {
    // Done before the base class runs, so a missing ICU function is reported ahead of any problem
    // with the argument.
    SetICUFunctions();
    ENode_Func_DateTime::Preprocess(env);
    Param_CanBe_DateTime(1);
    return nullptr;
}

void ENode_Func_UTC::InitSelf(I_DatabaseEx const* database) {
    ENode_Func_DateTime::InitSelf(database);
    // The week start of 0 has no effect here, as the conversions read no week fields.
    mCalendar.Open("InitSelf", 0, true);
    if (!mGetDefaultTimeZone) return;
    // Two units are too few for usual zone names, so the first call mostly just reports the length
    // needed: "Europe/Berlin" overflows and returns 13, and the second call fetches it.
    std::u16string zone(2, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = mGetDefaultTimeZone(zone.data(), static_cast<std::int32_t>(zone.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && length > 0) {
        zone.assign(static_cast<std::size_t>(length), u'\0');
        // Has to be reset, since ICU does nothing when it is handed a failed status.
        status = U_ZERO_ERROR;
        length = mGetDefaultTimeZone(zone.data(), length, &status);
    }
    // The second buffer has no room for a terminating zero, which ICU reports as a warning;
    // U_SUCCESS accepts warnings. If the name cannot be read, mLocalZone keeps its earlier value.
    if (U_SUCCESS(status) && length >= 0) {
        zone.resize(static_cast<std::size_t>(length));
        mLocalZone = zone;
    }
}

// Reads the wall time in the source zone, fixes the instant it stands for and reads that instant
// again in the target zone. With a local zone one hour ahead of UTC, TO_UTC turns 12:00 into 11:00
// and FROM_UTC turns 11:00 into 12:00.
long long ENode_Func_UTC::llong_val(RecID id) {
    DateParts d;
    TimeParts t;
    FillDateTime(id, 1, d, t);
    if (mIsNull) return 0;
    // A node whose Preprocess or InitSelf has not run gives NULL and does not call through a null
    // pointer.
    if (!mCalendar.is_open() || !mSetMillis || !mSetTimeZone) {
        mIsNull = true;
        return 0;
    }
    std::u16string const gmt(kGMT);
    std::u16string const& from = mToUTC ? mLocalZone : gmt;
    std::u16string const& to = mToUTC ? gmt : mLocalZone;
    UCalendar* cal = mCalendar.get();
    UErrorCode status = U_ZERO_ERROR;
    // The zone must be in place before Set, which settles the fields into an instant using it.
    // Setting it for each record also replaces the target zone left by the previous one.
    mSetTimeZone(cal, from.c_str(), static_cast<std::int32_t>(from.size()), &status);
    mCalendar.Set(d, t, status);
    UDate instant = ucal_getMillis(cal, &status);
    // Setting the instant explicitly makes it the calendar's value in place of the fields, so the
    // zone change after it alters only how the instant reads, not the instant.
    mSetMillis(cal, instant, &status);
    mSetTimeZone(cal, to.c_str(), static_cast<std::int32_t>(to.size()), &status);
    std::int64_t encoded = 0;
    // Set works in whole seconds, so the argument's milliseconds are added back to the result. An
    // ICU failure in any step above, or a year beyond the encoded dates, gives NULL.
    if (U_FAILURE(status) || !mCalendar.GetEncoded(encoded, status, t.milliseconds)) {
        mIsNull = true;
        return 0;
    }
    return encoded;
}

// The flag given to the base class is the only difference in evaluation between the two
// conversions: true reads local time and writes UTC, false the reverse.
ENode_Func_To_UTC::ENode_Func_To_UTC() : Cloneable(true) {
    put_Name("To_UTC");
    put_ArgLimits(1, 1);
    put_Descriptions("local DateTime", "Returns the DateTime in UTC.");
}

ENode_Func_From_UTC::ENode_Func_From_UTC() : Cloneable(false) {
    put_Name("From_UTC");
    put_ArgLimits(1, 1);
    put_Descriptions("UTC DateTime", "Returns local DateTime.");
}

// ---- registry -----------------------------------------------------------------------

namespace {

template <class T>
ENode_Func* Make() {
    return new T;
}

}  // namespace

ORX_REGISTER_FUNC("now", Make<ENode_Func_Now>);
// Two names may share a class: "curdate" and "current_date" create the same kind of node, as do
// "curtime" and "current_time".
ORX_REGISTER_FUNC("curdate", Make<ENode_Func_CurrDate>);
ORX_REGISTER_FUNC("current_date", Make<ENode_Func_CurrDate>);
ORX_REGISTER_FUNC("curtime", Make<ENode_Func_CurrTime>);
ORX_REGISTER_FUNC("current_time", Make<ENode_Func_CurrTime>);
ORX_REGISTER_FUNC("getdate", Make<ENode_Func_GetDate>);
ORX_REGISTER_FUNC("gettime", Make<ENode_Func_GetTime>);
ORX_REGISTER_FUNC("unix_timestamp", Make<ENode_Func_UnixTimeStamp>);
ORX_REGISTER_FUNC("from_unix_timestamp", Make<ENode_Func_FromUnixTimeStamp>);
ORX_REGISTER_FUNC("to_utc", Make<ENode_Func_To_UTC>);
ORX_REGISTER_FUNC("from_utc", Make<ENode_Func_From_UTC>);

}  // namespace orx
