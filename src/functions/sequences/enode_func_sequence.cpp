// The sequence functions.
#include "functions/sequences/enode_func_sequence.h"

#include <cmath>
#include <limits>
#include <string>

#include "database/i_database_ex.h"
#include "expressions/environment.h"
#include "expressions/functions/func_factory.h"
#include "kernel/locale/date_time_convert.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_goods.h"
#include "zshared/values/date_time_encoded.h"
#include "zshared/strings/language_factories.h"
#include "zshared/strings/i_localizable.h"
#include "values/array_forms.h"

namespace orx {
namespace {

// Implements the Curr, Next and Set sequence functions over the one 64-bit counter behind
// I_Sequence. Preprocess resolves a constant name; at evaluation an accessor gets its sequence
// from FindSequence, reads, advances or sets the counter, and maps between that number and its own
// value kind: the integer itself, tenths, days or seconds from a zero point, or a rotation of the
// alphabet. A Set function stores nothing when its new value is NULL. The date kinds also need the
// calendar their Preprocess opens, and Curr and Next answer NULL without it. The registrations at
// the end tie the SQL names to the classes.
char const kCurrDesc[] =
    "Returns the value most recently obtained by nextval for this sequence in the current session. (An error is "
    "reported if nextval has never been called for this sequence in this session.)";
char const kNextDesc[] =
    "Advance the sequence object to its next value and return that value. This is done atomically: even if "
    "multiple sessions execute nextval concurrently, each will safely receive a distinct sequence value.";
char const kSetDesc[] = "Reset the sequence object's counter value. ";

// Used by both the lookup at preparation and the one per record, so a missing sequence gives the
// same error either way. Being noreturn, it lets the callers use the pointer right after the test.
[[noreturn]] void ThrowNoSequence(String const& name) { throw xSequenceError(0x52501, name); }

}  // namespace

// ---- the template -------------------------------------------------------------------

template <class T>
smart_ptr<I_ENode> ENode_Func_Seq<T>::Preprocess(Environment* env) {
    T::Preprocess(env);
    // Kept for FindSequence, which needs it again when the name is computed per record.
    mDatabase = env ? env->get_Database() : nullptr;
    // Drops what an earlier preparation or evaluation left, so a node prepared against another
    // database does not keep the old sequence.
    mSequence = nullptr;
    I_ENode* name = this->Arg(1);
    // A computed name cannot be resolved yet; a missing sequence then shows only as an error at
    // evaluation.
    if (!name->is_const()) return nullptr;
    // The name is constant, so record number 0 is only a placeholder.
    std::unique_ptr<String> text = name->str_val(0, -1);
    // A NULL name is looked up as an empty key; it does not make the function's result NULL.
    String key = text ? *text : String();
    mSequence = mDatabase ? mDatabase->get_Sequence(key) : nullptr;
    if (!mSequence) ThrowNoSequence(key);
    // Without an environment there is no database either, so a constant name has already thrown
    // above. A sequence that does not offer I_Goods is simply not recorded.
    if (env)
        if (auto* goods = static_cast<I_Goods*>(mSequence->QueryInterface(I_Goods::kIID))) env->AddGoods(goods);
    return nullptr;
}

// Adds this node's sequence to the list, creating the list on first need. The list does not own
// its items, so the pointers hold only while the nodes, or someone else, keep their references. A
// node with a computed name adds nothing before its first evaluation, and after that only the
// sequence it found last.
template <class T>
void ENode_Func_Seq<T>::GetSequences(smart_ptr<I_ENode::SequenceList>& list) {
    if (!mSequence) return;
    if (!list) list = new I_ENode::SequenceList(10, kNotOwnItems);
    // Two calls on one sequence in an expression, say NextVal and CurrVal, leave a single entry.
    if (!list->Include(mSequence.get())) list->AddItem(mSequence.get());
}

// With a constant name the sequence found by Preprocess is reused. Otherwise the name is read for
// this record and looked up on each call, so a name column holding s1 and then s2 reaches two
// different sequences through the same node.
template <class T>
I_Sequence& ENode_Func_Seq<T>::FindSequence(RecID id) {
    I_ENode* name = this->Arg(1);
    if (!name->is_const() || !mSequence) {
        std::unique_ptr<String> text = name->str_val(id, -1);
        String key = text ? *text : String();
        smart_ptr<I_Sequence> found = mDatabase ? mDatabase->get_Sequence(key) : nullptr;
        if (!found) ThrowNoSequence(key);
        // The member must hold the reference: `found` ends with this block, while the caller goes
        // on using the returned object. RefuseValue also takes the sequence's name from here.
        mSequence = found;
    }
    return *mSequence;
}

// The member templates are defined in this file only, so each base the header derives from needs
// its instantiation here, or the other files would not link.
template class ENode_Func_Seq<ENode_Func_Int>;
template class ENode_Func_Seq<ENode_Func_Double>;
template class ENode_Func_Seq<ENode_Func_DateTime>;
template class ENode_Func_Seq<ENode_Func_String>;

// ---- integers -----------------------------------------------------------------------

#define ORX_SEQ_CONSTRUCTOR(Name, Display, Setter, SetArgument)                    \
    Name::Name() {                                                                 \
        put_Name(Display);                                                         \
        put_ArgLimits(Setter ? 2 : 1, Setter ? 2 : 1);                             \
        put_Descriptions(Setter ? SetArgument : "sequence_name",                    \
                         Setter ? kSetDesc : (Display[0] == 'C' ? kCurrDesc : kNextDesc)); \
    }

// Setter decides between one and two arguments. For the rest the first letter of the display name
// picks the description: CurrVal begins with C and gets kCurrDesc, NextVal gets kNextDesc. A
// reading function whose display name begins with another letter would get the text of nextval.
ORX_SEQ_CONSTRUCTOR(ENode_Func_Int_Seq_CurrVal, "CurrVal", false, "")
ORX_SEQ_CONSTRUCTOR(ENode_Func_Int_Seq_NextVal, "NextVal", false, "")
ORX_SEQ_CONSTRUCTOR(ENode_Func_Int_Seq_SetVal, "SetVal", true, "sequence_name, new_value")
ORX_SEQ_CONSTRUCTOR(ENode_Func_Double_Seq_CurrVal, "CurrDoubleVal", false, "")
ORX_SEQ_CONSTRUCTOR(ENode_Func_Double_Seq_NextVal, "NextDoubleVal", false, "")
ORX_SEQ_CONSTRUCTOR(ENode_Func_Double_Seq_SetVal, "SetDoubleVal", true, "sequence_name, new_double_value")
ORX_SEQ_CONSTRUCTOR(ENode_Func_Date_Seq_CurrVal, "CurrDateVal", false, "")
ORX_SEQ_CONSTRUCTOR(ENode_Func_Date_Seq_NextVal, "NextDateVal", false, "")
ORX_SEQ_CONSTRUCTOR(ENode_Func_Date_Seq_SetVal, "SetDateVal", true, "sequence_name, new_date_value")
ORX_SEQ_CONSTRUCTOR(ENode_Func_Time_Seq_CurrVal, "CurrTimeVal", false, "")
ORX_SEQ_CONSTRUCTOR(ENode_Func_Time_Seq_NextVal, "NextTimeVal", false, "")
ORX_SEQ_CONSTRUCTOR(ENode_Func_Time_Seq_SetVal, "SetTimeVal", true, "sequence_name, new_time_value")
ORX_SEQ_CONSTRUCTOR(ENode_Func_DateTime_Seq_CurrVal, "CurrDateTimeVal", false, "")
ORX_SEQ_CONSTRUCTOR(ENode_Func_DateTime_Seq_NextVal, "NextDateTimeVal", false, "")
ORX_SEQ_CONSTRUCTOR(ENode_Func_DateTime_Seq_SetVal, "SetDateTimeVal", true, "sequence_name, new_datetime_value")
ORX_SEQ_CONSTRUCTOR(ENode_Func_String_Seq_CurrVal, "CurrStringVal", false, "")
ORX_SEQ_CONSTRUCTOR(ENode_Func_String_Seq_NextVal, "NextStringVal", false, "")
ORX_SEQ_CONSTRUCTOR(ENode_Func_String_Seq_SetVal, "SetStringVal", true, "sequence_name, new_string_value")

#undef ORX_SEQ_CONSTRUCTOR

long long ENode_Func_Int_Seq_CurrVal::llong_val(RecID id) {
    mIsNull = false;
    return FindSequence(id).get_CurrentValue();
}

long long ENode_Func_Int_Seq_NextVal::llong_val(RecID id) {
    mIsNull = false;
    // Each evaluation takes a new value, so reading the node twice for one record advances the
    // sequence twice.
    return FindSequence(id).get_NextValue();
}

long long ENode_Func_Int_Seq_SetVal::llong_val(RecID id) {
    // The sequence is resolved before the new value is read, so an unknown name is an error even
    // when the value is NULL.
    I_Sequence& sequence = FindSequence(id);
    long long v = Arg(2)->llong_val(id);
    // The flag describes the latest read, so it is asked after llong_val.
    mIsNull = Arg(2)->is_null();
    if (mIsNull) return 0;
    sequence.put_CurrentValue(v);
    return v;
}

// ---- doubles ------------------------------------------------------------------------

double ENode_Func_Double_Seq_CurrVal::double_val(RecID id) {
    mIsNull = false;
    // A counter of 25 answers 2.5. Counters beyond 2^53 in magnitude may lose low digits in the
    // conversion to double.
    return static_cast<double>(FindSequence(id).get_CurrentValue()) * sStep;
}

double ENode_Func_Double_Seq_NextVal::double_val(RecID id) {
    mIsNull = false;
    return static_cast<double>(FindSequence(id).get_NextValue()) * sStep;
}

double ENode_Func_Double_Seq_SetVal::double_val(RecID id) {
    I_Sequence& sequence = FindSequence(id);
    double x = Arg(2)->double_val(id);
    mIsNull = Arg(2)->is_null();
    if (mIsNull) return 0.0;
    // Rounds up to a whole number of steps: 0.25 / 0.1 is 2.5, so 3 is stored. This call still
    // answers 0.25, while a CurrDoubleVal after it answers about 0.3.
    double steps = std::ceil(x / sStep);
    // 2^63 is the first double past the signed 64-bit range.
    if (!std::isfinite(steps) || steps >= 9223372036854775808.0 || steps < -9223372036854775808.0) {
        String text;
        text << x;
        throw xSequenceError(0x52508, sequence.get_Name(), text);
    }
    // The range test above has to come first, since converting an out-of-range double to an
    // integer is undefined. Exactly -2^63 passes, as it fits.
    sequence.put_CurrentValue(static_cast<long long>(steps));
    return x;
}

// ---- dates and times ----------------------------------------------------------------

ENode_Func_DateTime_Seq::~ENode_Func_DateTime_Seq() {
    // Each node owns its calendar. The copy constructor leaves the pointer null, so a clone does
    // not close this one, but it has to be prepared before it can map dates.
    if (mCalendar) ucal_close(mCalendar);
}

smart_ptr<I_ENode> ENode_Func_DateTime_Seq::Preprocess(Environment* env) {
    // Runs first, so an unknown constant name throws before a calendar is opened.
    ENode_Func_Seq<ENode_Func_DateTime>::Preprocess(env);
    // A node can be prepared again. The pointer is cleared along with the close, because an
    // exception further down would otherwise let the destructor close the same calendar twice.
    if (mCalendar) {
        ucal_close(mCalendar);
        mCalendar = nullptr;
    }
    std::string locale;
    if (smart_ptr<I_Localizable> sys = GetLocalizableSys()) locale = sys->get_LocaleName().toUtf8();
    UErrorCode status = U_ZERO_ERROR;
    // A null zone means ICU's default time zone, and a null locale its default locale, used when
    // no locale name is available.
    mCalendar = ucal_open(nullptr, -1, locale.empty() ? nullptr : locale.c_str(), UCAL_GREGORIAN, &status);
    if (U_FAILURE(status) || !mCalendar) {
        if (mCalendar) ucal_close(mCalendar);
        mCalendar = nullptr;
        throw xInternalError(0x99000, "Preprocess");
    }
    ucal_setAttribute(mCalendar, UCAL_MINIMAL_DAYS_IN_FIRST_WEEK, 1);
    // The set functions read their second argument as a date or a time.
    if (get_MaxArgsCount() == 2) Param_CanBe_DateTime(2);
    return nullptr;
}

// Sets the calendar to the zero point, adds the value and reads the fields back. All fields are
// set afresh on each call, so earlier results do not add up. One day gives 1970-01-02 00:00:01,
// and 59 seconds give 1970-01-01 00:01:00.
bool ENode_Func_DateTime_Seq::MapToDateTime(long long value, EUnit unit, std::int64_t& encoded) {
    if (!mCalendar) return false;
    // ucal_add takes a 32-bit amount; without this test a larger counter would be cut to an
    // unrelated date.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) return false;
    // One status runs through the calls below: ICU functions do nothing once it holds a failure,
    // so a single test at the end is enough.
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts months from 0, hence the -1 here and the +1 when the month is read back.
    ucal_setDateTime(mCalendar, sZeroYear, sZeroMonth - 1, sZeroDay, sZeroHour, sZeroMinute, sZeroSecond, &status);
    // ucal_setDateTime does not set the milliseconds, which would otherwise remain from the time
    // the calendar was opened.
    ucal_set(mCalendar, UCAL_MILLISECOND, sZeroMSecond);
    ucal_add(mCalendar, unit == kDays ? UCAL_DATE : UCAL_SECOND, static_cast<std::int32_t>(value), &status);
    // The extended year runs on through zero into negative numbers. UCAL_YEAR counts within an
    // era, so a year BC would look like a valid positive one in the range test below.
    std::int32_t year = ucal_get(mCalendar, UCAL_EXTENDED_YEAR, &status);
    std::int32_t month = ucal_get(mCalendar, UCAL_MONTH, &status) + 1;
    std::int32_t day = ucal_get(mCalendar, UCAL_DATE, &status);
    std::int32_t hour = ucal_get(mCalendar, UCAL_HOUR_OF_DAY, &status);
    std::int32_t minute = ucal_get(mCalendar, UCAL_MINUTE, &status);
    std::int32_t second = ucal_get(mCalendar, UCAL_SECOND, &status);
    // Fitting in 32 bits is not enough for days: 2^31 of them span more than five million years.
    if (U_FAILURE(status) || year < kMinEncodedYear || year > kMaxEncodedYear) return false;
    encoded = DateTimeEncoded::Make(year, static_cast<unsigned>(month), static_cast<unsigned>(day),
                                    static_cast<unsigned>(hour), static_cast<unsigned>(minute),
                                    static_cast<unsigned>(second))
                  .get_Value();
    return true;
}

// The number reported is the count of days or seconds, not the date the user wrote. The Set
// functions call FindSequence first, so the name is known by then.
void ENode_Func_DateTime_Seq::RefuseValue(long long value) {
    String text;
    text << value;
    throw xSequenceError(0x52508, mSequence ? mSequence->get_Name() : String(), text);
}

long long ENode_Func_DateTime_Seq::DaysOf(DateParts const& date) {
    // Counts whole calendar days, so 1970-01-10 gives 9.
    long long days = DaysFromCivil(date.year, date.month, date.day) - DaysFromCivil(sZeroYear, sZeroMonth, sZeroDay);
    if (days < std::numeric_limits<std::int32_t>::min() || days > std::numeric_limits<std::int32_t>::max())
        RefuseValue(days);
    return days;
}

long long ENode_Func_DateTime_Seq::SecondsOf(DateParts const& date, TimeParts const& time) {
    long long days = DaysFromCivil(date.year, date.month, date.day) - DaysFromCivil(sZeroYear, sZeroMonth, sZeroDay);
    // The zero point is one second past midnight, so 1970-01-02 00:00:00 gives 86400 - 1 = 86399
    // and 1970-01-01 00:00:00 gives -1. Milliseconds are not counted.
    long long seconds = days * 86400 + time.hours * 3600LL + time.minutes * 60LL + time.seconds - sZeroSecond;
    // The largest count, 2147483647, stands for 2038-01-19 03:14:08; later date-times are refused.
    if (seconds < std::numeric_limits<std::int32_t>::min() || seconds > std::numeric_limits<std::int32_t>::max())
        RefuseValue(seconds);
    return seconds;
}

#define ORX_RESULT(Name, Type) \
    std::uint32_t Name::SetFuncResultType() { return mResultType = Type; }

// The nine classes share one base, so this type is what marks a result as a date, a time or both.
ORX_RESULT(ENode_Func_Date_Seq_CurrVal, kDate)
ORX_RESULT(ENode_Func_Date_Seq_NextVal, kDate)
ORX_RESULT(ENode_Func_Date_Seq_SetVal, kDate)
ORX_RESULT(ENode_Func_Time_Seq_CurrVal, kTime)
ORX_RESULT(ENode_Func_Time_Seq_NextVal, kTime)
ORX_RESULT(ENode_Func_Time_Seq_SetVal, kTime)
ORX_RESULT(ENode_Func_DateTime_Seq_CurrVal, kDateTime)
ORX_RESULT(ENode_Func_DateTime_Seq_NextVal, kDateTime)
ORX_RESULT(ENode_Func_DateTime_Seq_SetVal, kDateTime)

#undef ORX_RESULT

namespace {

// MapToDateTime builds a full date-time and the date and time functions keep one half of it. A
// time therefore starts over each day: 86400 seconds give 1970-01-02 00:00:01, of which
// CurrTimeVal shows 00:00:01.
std::uint32_t DatePart(std::int64_t encoded) { return DateTimeEncoded::FromValue(encoded).date.encoded; }
std::uint32_t TimePart(std::int64_t encoded) { return DateTimeEncoded::FromValue(encoded).time.encoded; }

}  // namespace

int ENode_Func_Date_Seq_CurrVal::long_val(RecID id) {
    std::int64_t e = 0;
    mIsNull = !MapToDateTime(FindSequence(id).get_CurrentValue(), kDays, e);
    return mIsNull ? 0 : static_cast<int>(DatePart(e));
}

int ENode_Func_Date_Seq_NextVal::long_val(RecID id) {
    std::int64_t e = 0;
    // The sequence has advanced before the mapping is tried, so a value with no date form is used
    // up and answered as NULL.
    mIsNull = !MapToDateTime(FindSequence(id).get_NextValue(), kDays, e);
    return mIsNull ? 0 : static_cast<int>(DatePart(e));
}

int ENode_Func_Date_Seq_SetVal::long_val(RecID id) {
    I_Sequence& sequence = FindSequence(id);
    DateParts date;
    FillDate(id, 2, date);
    // FillDate reports a NULL argument through mIsNull; the counter is then left as it was.
    if (mIsNull) return 0;
    // DaysOf may throw, and does so before the counter is touched.
    sequence.put_CurrentValue(DaysOf(date));
    return static_cast<int>(DateEncoded::Make(date.year, date.month, date.day).encoded);
}

int ENode_Func_Time_Seq_CurrVal::long_val(RecID id) {
    std::int64_t e = 0;
    mIsNull = !MapToDateTime(FindSequence(id).get_CurrentValue(), kSeconds, e);
    return mIsNull ? 0 : static_cast<int>(TimePart(e));
}

int ENode_Func_Time_Seq_NextVal::long_val(RecID id) {
    std::int64_t e = 0;
    mIsNull = !MapToDateTime(FindSequence(id).get_NextValue(), kSeconds, e);
    return mIsNull ? 0 : static_cast<int>(TimePart(e));
}

int ENode_Func_Time_Seq_SetVal::long_val(RecID id) {
    I_Sequence& sequence = FindSequence(id);
    TimeParts time;
    FillTime(id, 2, time);
    if (mIsNull) return 0;
    // 10:00:00 stores 36000 - 1 = 35999, and 00:00:00 stores -1, which maps back to midnight. The
    // counter has no room for milliseconds, so they appear only in the value returned below.
    long long seconds = (time.hours % 32) * 3600LL + time.minutes * 60LL + time.seconds - sZeroSecond;
    sequence.put_CurrentValue(seconds);
    return static_cast<int>(TimeEncoded::Make(time.hours, time.minutes, time.seconds, time.milliseconds).encoded);
}

long long ENode_Func_DateTime_Seq_CurrVal::llong_val(RecID id) {
    std::int64_t e = 0;
    mIsNull = !MapToDateTime(FindSequence(id).get_CurrentValue(), kSeconds, e);
    return mIsNull ? 0 : e;
}

long long ENode_Func_DateTime_Seq_NextVal::llong_val(RecID id) {
    std::int64_t e = 0;
    mIsNull = !MapToDateTime(FindSequence(id).get_NextValue(), kSeconds, e);
    return mIsNull ? 0 : e;
}

long long ENode_Func_DateTime_Seq_SetVal::llong_val(RecID id) {
    I_Sequence& sequence = FindSequence(id);
    DateParts date;
    TimeParts time;
    FillDateTime(id, 2, date, time);
    if (mIsNull) return 0;
    // Stores whole seconds only: the result below keeps the argument's milliseconds, but a later
    // CurrDateTimeVal does not show them.
    sequence.put_CurrentValue(SecondsOf(date, time));
    return DateTimeEncoded::Make(date.year, date.month, date.day, time.hours, time.minutes, time.seconds,
                                 time.milliseconds)
        .get_Value();
}

// ---- texts --------------------------------------------------------------------------

String ENode_Func_String_Seq::Rotated(long long value, int limit) {
    // Only the low 32 bits count, read as signed: 2^32 + 3 rotates like 3 and starts at d.
    auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    // The magnitude in unsigned arithmetic: defined for the smallest value too.
    std::uint32_t magnitude = low < 0 ? 0u - static_cast<std::uint32_t>(low) : static_cast<std::uint32_t>(low);
    // The sign is lost, so 1, 27 and -1 all start at b and give bcd...yza.
    int start = static_cast<int>(magnitude % sLength);
    String text;
    for (int i = 0; i < sLength; ++i) text << sSymbols[(start + i) % sLength];
    // A negative limit means no limit.
    if (limit >= 0 && text.length() > limit) text.truncate(limit);
    return text;
}

std::unique_ptr<String> ENode_Func_String_Seq_CurrVal::str_val(RecID id, int limit) {
    mIsNull = false;
    return std::make_unique<String>(Rotated(FindSequence(id).get_CurrentValue(), limit));
}

std::unique_ptr<String> ENode_Func_String_Seq_NextVal::str_val(RecID id, int limit) {
    mIsNull = false;
    return std::make_unique<String>(Rotated(FindSequence(id).get_NextValue(), limit));
}

std::unique_ptr<String> ENode_Func_String_Seq_SetVal::str_val(RecID id, int limit) {
    I_Sequence& sequence = FindSequence(id);
    std::unique_ptr<String> text = Arg(2)->str_val(id, limit);
    // Both a NULL flag and a missing text count as NULL, so `text` can be dereferenced below.
    mIsNull = Arg(2)->is_null() || !text;
    if (mIsNull) return nullptr;
    long long position = 0;
    // An empty text has no first letter to read and sets position 0, the rotation starting at a.
    if (!text->isEmpty()) {
        char16_t first = (*text)[0];
        // Only a lower-case ASCII letter names a position. Anything else, a capital included,
        // answers NULL and leaves the counter alone.
        if (first < u'a' || first > u'z') {
            mIsNull = true;
            return nullptr;
        }
        position = first - u'a';
    }
    // Just the first letter is stored: dog sets 3 and is returned as dog, while CurrStringVal then
    // answers defg...abc.
    sequence.put_CurrentValue(position);
    return text;
}

// ---- the registry -------------------------------------------------------------------

namespace {

// Gives the registry a plain function per class. The unnamed namespace keeps it apart from
// templates of the same name in other files.
template <class N>
ENode_Func* Make() {
    return new N;
}

}  // namespace

// The keys are lower case and separate from the display names set by the constructors.
ORX_REGISTER_FUNC("currval", Make<ENode_Func_Int_Seq_CurrVal>);
ORX_REGISTER_FUNC("nextval", Make<ENode_Func_Int_Seq_NextVal>);
ORX_REGISTER_FUNC("setval", Make<ENode_Func_Int_Seq_SetVal>);
ORX_REGISTER_FUNC("currdoubleval", Make<ENode_Func_Double_Seq_CurrVal>);
ORX_REGISTER_FUNC("nextdoubleval", Make<ENode_Func_Double_Seq_NextVal>);
ORX_REGISTER_FUNC("setdoubleval", Make<ENode_Func_Double_Seq_SetVal>);
ORX_REGISTER_FUNC("currdateval", Make<ENode_Func_Date_Seq_CurrVal>);
ORX_REGISTER_FUNC("nextdateval", Make<ENode_Func_Date_Seq_NextVal>);
ORX_REGISTER_FUNC("setdateval", Make<ENode_Func_Date_Seq_SetVal>);
ORX_REGISTER_FUNC("currtimeval", Make<ENode_Func_Time_Seq_CurrVal>);
ORX_REGISTER_FUNC("nexttimeval", Make<ENode_Func_Time_Seq_NextVal>);
ORX_REGISTER_FUNC("settimeval", Make<ENode_Func_Time_Seq_SetVal>);
ORX_REGISTER_FUNC("currdatetimeval", Make<ENode_Func_DateTime_Seq_CurrVal>);
ORX_REGISTER_FUNC("nextdatetimeval", Make<ENode_Func_DateTime_Seq_NextVal>);
ORX_REGISTER_FUNC("setdatetimeval", Make<ENode_Func_DateTime_Seq_SetVal>);
ORX_REGISTER_FUNC("currstringval", Make<ENode_Func_String_Seq_CurrVal>);
ORX_REGISTER_FUNC("nextstringval", Make<ENode_Func_String_Seq_NextVal>);
ORX_REGISTER_FUNC("setstringval", Make<ENode_Func_String_Seq_SetVal>);

}  // namespace orx
