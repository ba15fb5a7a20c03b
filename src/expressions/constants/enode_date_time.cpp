// The date, time and date-time constants, CURRENT_TIMESTAMP, intervals.
#include "expressions/constants/enode_date_time.h"

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "expressions/environment.h"
#include "expressions/functions/enode_func_date_time.h"
#include "kernel/locale/date_time_convert.h"
#include "zshared/values/date_time_encoded.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"
#include "zshared/values/value_factory.h"

namespace orx {
namespace {

// The view borrows the String's characters, so it must not outlive the String or a change to it.
// The Convert methods use it only for the length of one call.
std::u16string_view View(String const& s) { return std::u16string_view(s.c_str(), static_cast<std::size_t>(s.length())); }

// A missing value gives the empty text, so the constructors below can pass their argument on
// before they test it.
String ValueText(smart_ptr<I_Value const> const& value) { return value ? value->get_String(-1) : String(); }

// The form in which values write their texts.
DTFormat ValueTextFormat() { return DTFormat{}; }

// The factory's answer may be null, so callers test it again before they write the encoded number.
smart_ptr<I_Value> NewValue(std::uint32_t type, bool isNull) {
    smart_ptr<I_Value> value = internal::CreateValue(type, internal::kValueNullable);
    if (value && isNull) value->put_IsNull(true);
    return value;
}

}  // namespace

// ---- the common base --------------------------------------------------------------

ENode_DateTime_Imp::ENode_DateTime_Imp(String text, I_DatabaseEx* database, bool fromText, std::uint32_t resultType,
                                       std::uint32_t valueType, std::uint32_t maxLength)
    : ENode_Const(kNodeInt), mText(std::move(text)), mDatabase(database), mFromText(fromText) {
    mResultType = resultType;
    mResultValueType = valueType;
    mLengthType = 1;
    mMaxLength = maxLength;
}

// The node's own format is copied by value, so get_DTFormat of the copy points into the copy and
// not into the source. The database pointer is shared.
ENode_DateTime_Imp::ENode_DateTime_Imp(ENode_DateTime_Imp const& other)
    : ENode_Const(other), mText(other.mText), mOwnFormat(other.mOwnFormat), mDatabase(other.mDatabase),
      mFromText(other.mFromText) {}

// The node's own format wins over the database's, and the current format is the last resort. The
// first case answers a pointer into this node, which CalculateValue or a later Assign makes stale
// or changes.
DTFormat const* ENode_DateTime_Imp::get_DTFormat() const {
    if (mOwnFormat) return &*mOwnFormat;
    if (mDatabase) return &mDatabase->get_DTFormat();
    return &CurrentDateTimeFormat();
}

char16_t* ENode_DateTime_Imp::str_val(RecID id, char16_t* buffer, int length) {
    char16_t* end = ENode_DateTime_To_Str(id, buffer, length, *this, get_DTFormat());
    // A null end becomes the start of the buffer, which reads as a text of length zero.
    return end ? end : buffer;
}

std::unique_ptr<String> ENode_DateTime_Imp::str_val(RecID id, int limit) {
    return ENode_DateTime_To_Str(id, limit, *this, get_DTFormat());
}

void ENode_DateTime_Imp::CalculateValue(I_DatabaseEx* database) {
    // The own format has to go first: get_DTFormat prefers it, and the text would otherwise be
    // read with the old format instead of the given database's.
    mOwnFormat.reset();
    mDatabase = database;
    Convert(*get_DTFormat());
}

smart_ptr<I_ENode> ENode_DateTime_Imp::Preprocess(Environment* env) {
    if (mFromText) CalculateValue(env ? env->get_Database() : nullptr);
    return nullptr;
}

void ENode_DateTime_Imp::DumpSelf(I_OStream& stream) { print(stream, mText); }

// Takes a date, time or date-time by its encoded number and anything else by its text. A NULL
// source sets the null flag and leaves this node's text and format as they were.
void ENode_DateTime_Imp::AssignFrom(I_ENode& other) {
    std::uint32_t kind = other.get_ResultType();
    if (kind == kDate || kind == kTime || kind == kDateTime) {
        TakeEncoded(other);
        // The null flag is asked for only after TakeEncoded has read the source, because
        // evaluating a node is what brings its flag up to date.
        mIsNull = other.is_null();
        if (mIsNull) return;
        if (DTFormat const* format = other.get_DTFormat()) mOwnFormat = *format;
        // The text is rendered from this node itself, so the encoded value, the null flag and the
        // format must already be in place.
        std::unique_ptr<String> text = str_val(0, -1);
        mText = text ? *text : String();
        // From here on the encoded value counts and the text is only its rendering. Preprocess
        // must not read it again: a text written day first as 03/04 would become another day under
        // a month-first format.
        mFromText = false;
        return;
    }
    std::unique_ptr<String> text = other.str_val(0, -1);
    mIsNull = other.is_null();
    if (mIsNull) return;
    mText = text ? *text : String();
    // The text is read with the format in force now, the node's own if it has one. Whether
    // Preprocess converts it again still depends on how the node was made.
    Convert(*get_DTFormat());
}

// ---- ENode_Date -------------------------------------------------------------------
//
// A text that the format cannot read is refused, not taken as the zero
// date; the empty text is the zero date, the value a constant without one
// starts with.

ENode_Date::ENode_Date(smart_ptr<I_Value const> value)
    : ENode_DateTime_Imp(ValueText(value), nullptr, false, kDate, kTypeDate, kDateTextLength) {
    // The text came from the value, so it is paired with the format values write in. Without this,
    // get_DTFormat would fall through to the current format, as no database was given.
    mOwnFormat = ValueTextFormat();
    if (value) {
        mEncoded = static_cast<std::uint32_t>(value->get_Long());
        mIsNull = value->get_IsNull();
    }
}

ENode_Date::ENode_Date(String const& text, I_DatabaseEx* database)
    : ENode_DateTime_Imp(text, database, true, kDate, kTypeDate, kDateTextLength) {
    // Without a database the text stays unread and the encoded value 0 until Preprocess or
    // CalculateValue runs. The call belongs in this constructor and not in the base's, where
    // Convert is still pure virtual and mEncoded does not exist yet.
    if (database) CalculateValue(database);
}

ENode_Date::ENode_Date(char const* text, I_DatabaseEx* database) : ENode_Date(String(text ? text : ""), database) {}

void ENode_Date::Convert(DTFormat const& format) {
    if (!ConvertTextToDate(View(mText), format, mEncoded, true) && !mText.isEmpty()) ThrowInvalidDateTimeText(mText, EDateTimeKind::kDate, format);
}

// AssignFrom calls this only for the three date and time kinds, so the default case is a time.
void ENode_Date::TakeEncoded(I_ENode& other) {
    switch (other.get_ResultType()) {
        case kDateTime: mEncoded = DateTimeEncoded::FromValue(other.llong_val(0)).date.encoded; break;
        case kDate: mEncoded = static_cast<std::uint32_t>(other.long_val(0)); break;
        // A time has no date part, so the result is 0. The number is still read because AssignFrom
        // asks for the source's null flag next.
        default: other.long_val(0), mEncoded = 0; break;
    }
}

void ENode_Date::Assign(smart_ptr<I_ENode> other) {
    if (other) AssignFrom(*other);
}

smart_ptr<I_Value> ENode_Date::toValue() {
    smart_ptr<I_Value> value = NewValue(kTypeDate, mIsNull);
    // The cast keeps the bits: 0xFFFFFFFF travels as -1, and the constructor's cast back to
    // unsigned restores it.
    if (value && !mIsNull) value->put_Long(static_cast<int>(mEncoded));
    return value;
}

// ---- ENode_Time -------------------------------------------------------------------

ENode_Time::ENode_Time(smart_ptr<I_Value const> value)
    : ENode_DateTime_Imp(ValueText(value), nullptr, false, kTime, kTypeTime, kTimeTextLength) {
    mOwnFormat = ValueTextFormat();
    if (value) {
        mEncoded = value->get_ULong();
        mIsNull = value->get_IsNull();
    }
}

ENode_Time::ENode_Time(String const& text, I_DatabaseEx* database)
    : ENode_DateTime_Imp(text, database, true, kTime, kTypeTime, kTimeTextLength) {
    if (database) CalculateValue(database);
}

ENode_Time::ENode_Time(char const* text, I_DatabaseEx* database) : ENode_Time(String(text ? text : ""), database) {}

void ENode_Time::Convert(DTFormat const& format) {
    // An empty text is the one failure let through; any other text the format cannot read throws.
    if (!ConvertTextToTime(View(mText), format, mEncoded, true) && !mText.isEmpty()) ThrowInvalidDateTimeText(mText, EDateTimeKind::kTime, format);
}

void ENode_Time::TakeEncoded(I_ENode& other) {
    switch (other.get_ResultType()) {
        case kDateTime: mEncoded = DateTimeEncoded::FromValue(other.llong_val(0)).time.encoded; break;
        case kTime: mEncoded = static_cast<std::uint32_t>(other.long_val(0)); break;
        // A date carries no time, so the time becomes 0; the read only refreshes the source's null
        // flag.
        default: other.long_val(0), mEncoded = 0; break;
    }
}

void ENode_Time::Assign(smart_ptr<I_ENode> other) {
    // A null node pointer changes nothing, unlike a node whose value is NULL.
    if (other) AssignFrom(*other);
}

smart_ptr<I_Value> ENode_Time::toValue() {
    smart_ptr<I_Value> value = NewValue(kTypeTime, mIsNull);
    if (value && !mIsNull) value->put_ULong(mEncoded);
    return value;
}

// ---- ENode_DateTime ---------------------------------------------------------------

ENode_DateTime::ENode_DateTime(smart_ptr<I_Value const> value)
    : ENode_DateTime_Imp(ValueText(value), nullptr, false, kDateTime, kTypeDateTime, kDateTimeTextLength) {
    mOwnFormat = ValueTextFormat();
    if (value) {
        mEncoded = value->get_LLong();
        mIsNull = value->get_IsNull();
    }
}

ENode_DateTime::ENode_DateTime(String const& text, I_DatabaseEx* database)
    : ENode_DateTime_Imp(text, database, true, kDateTime, kTypeDateTime, kDateTimeTextLength) {
    if (database) CalculateValue(database);
}

ENode_DateTime::ENode_DateTime(char const* text, I_DatabaseEx* database)
    : ENode_DateTime(String(text ? text : ""), database) {}

void ENode_DateTime::Convert(DTFormat const& format) {
    if (!ConvertTextToDateTime(View(mText), format, mEncoded, true) && !mText.isEmpty()) ThrowInvalidDateTimeText(mText, EDateTimeKind::kDateTime, format);
}

// Widens a date or a time by setting the missing part to 0. The time sits in the low 32 bits, so
// after taking a date long_val answers 0.
void ENode_DateTime::TakeEncoded(I_ENode& other) {
    switch (other.get_ResultType()) {
        case kDateTime: mEncoded = other.llong_val(0); break;
        case kDate:
            mEncoded = DateTimeEncoded{TimeEncoded{0}, DateEncoded{static_cast<std::uint32_t>(other.long_val(0))}}
                           .get_Value();
            break;
        // Only a time gets here, as AssignFrom sends no other kind.
        default:
            mEncoded = DateTimeEncoded{TimeEncoded{static_cast<std::uint32_t>(other.long_val(0))}, DateEncoded{0}}
                           .get_Value();
            break;
    }
}

void ENode_DateTime::Assign(smart_ptr<I_ENode> other) {
    if (other) AssignFrom(*other);
}

smart_ptr<I_Value> ENode_DateTime::toValue() {
    smart_ptr<I_Value> value = NewValue(kTypeDateTime, mIsNull);
    if (value && !mIsNull) value->put_LLong(mEncoded);
    return value;
}

// ---- intervals --------------------------------------------------------------------------

ENode_TimeInterval::ENode_TimeInterval(std::uint16_t count, std::uint32_t unit)
    : ENode_Const(kNodeNone), mCount(count), mUnit(unit) {}

// Count and unit are printed as plain numbers. The indent is shared by the whole dump, so it has
// to be undone before returning.
void ENode_TimeInterval::DumpSelf(I_OStream& stream) {
    print(stream, "TimeInterval");
    stream.IndentRight();
    print(stream, static_cast<int>(mCount));
    print(stream, static_cast<int>(mUnit), "EnumTimeType");
    stream.IndentLeft();
}

}  // namespace orx
