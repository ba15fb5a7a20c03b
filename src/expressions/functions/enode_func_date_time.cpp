// The date-time function base, NOW and the date and time texts of nodes.
#include "expressions/functions/enode_func_date_time.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "expressions/environment.h"
#include "fields/i_field_ex.h"
#include "kernel/process/client_context.h"
#include "kernel/locale/date_time_convert.h"
#include "kernel/errors/exceptions.h"
#include "zshared/values/date_time_encoded.h"

namespace orx {

// Chooses a date-time format, reads arguments through it as date and time parts, and writes
// encoded values back as text. Preprocess settles mFormat, mDatabase and the kind of argument 1;
// the Fill helpers and str_val rely on that format, so preparation must come before evaluation.
// Reading takes an argument's number or parsed text to an encoded value, which ToParts splits. A
// value is read before is_null is asked, because the flag describes the latest evaluation. NOW
// stores no format and looks up the current database's each time it is written as text.
DTFormat const& DateTimeFormatOf(I_DatabaseEx const* database) {
    // Built once, on the first call, and kept until the process ends, so the returned reference
    // stays valid.
    static DTFormat const sDefault = GetCurrentDateTimeFormat();
    return database ? database->get_DTFormat() : sDefault;
}

DTFormat const& CurrentDateTimeFormat() {
    I_Database* current = GetCurrentDb();
    auto* database = current ? static_cast<I_DatabaseEx*>(current->QueryInterface(I_DatabaseEx::kIID)) : nullptr;
    return DateTimeFormatOf(database);
}

smart_ptr<I_ENode> ENode_Func_DateTime::Preprocess(Environment* env) {
    ENode_Func::Preprocess(env);
    I_DatabaseEx* database = env ? env->get_Database() : nullptr;
    // The base step has already run, so InitSelf sees argument 1 as that step left it. Without a
    // database the format must be set here, because InitSelf(nullptr) leaves mFormat alone;
    // mDatabase then stays null even if the format came from the current database.
    if (database) {
        InitSelf(database);
    } else {
        mFormat = CurrentDateTimeFormat();
        InitSelf(nullptr);
    }
    return nullptr;
}

char16_t* ENode_Func_DateTime::str_val(RecID id, char16_t* buffer, int length) {
    return ENode_DateTime_To_Str(id, buffer, length, *this, &mFormat);
}

std::unique_ptr<String> ENode_Func_DateTime::str_val(RecID id, int limit) {
    return ENode_DateTime_To_Str(id, limit, *this, &mFormat);
}

std::uint32_t ENode_Func_DateTime::define_length(RecID) {
    switch (get_ResultType()) {
        case kDate: return kDateTextLength;
        case kTime: return kTimeTextLength;
        case kDateTime: return kDateTimeTextLength;
        // Other types are written in decimal, and 20 units hold any 64-bit value:
        // -9223372036854775808 is a sign and 19 digits.
        default: return 20;
    }
}

void ENode_Func_DateTime::InitInner(ENode_Func_DateTime const& outer) {
    // Copied first so that an outer node without a database still passes its format on; with one,
    // InitSelf overwrites this copy.
    mFormat = outer.mFormat;
    InitSelf(outer.mDatabase);
}

void ENode_Func_DateTime::InitSelf(I_DatabaseEx const* database) {
    mDatabase = database;
    if (database) mFormat = database->get_DTFormat();
    // Reset first so that a repeated call cannot keep an earlier kind; a node without arguments
    // stays at kArgOther.
    mFirstArgKind = kArgOther;
    if (get_ChildCount() == 0) return;
    switch (Arg(1)->get_ResultType()) {
        case kDate: mFirstArgKind = kArgDate; break;
        case kTime: mFirstArgKind = kArgTime; break;
        case kDateTime: mFirstArgKind = kArgDateTime; break;
        case kString: mFirstArgKind = kArgText; break;
        default: break;
    }
}

// A position outside 1 to the argument count ends in the same error as an unsuitable argument. A
// field is settled by its field type alone and never reaches the result-type test.
void ENode_Func_DateTime::Param_CanBe_DateTime(std::uint32_t position) const {
    if (position >= 1 && position <= get_ChildCount()) {
        I_ENode* arg = Arg(position);
        // The NULL constant stands for a date or time of any kind.
        if (arg->get_FuncType() == 5) return;
        // A field by its type: date, time, date-time or fixed-length text
        // (a variable-length text field is refused).
        if (arg->get_Type() == kNodeField) {
            I_FieldEx* field = arg->GetSingleField();
            std::uint32_t type = field ? field->get_Type() : 0;
            if (type >= 16 && type <= 19) return;
            throw xMethodError(0x9050B, get_NodeName(), std::to_string(position).c_str());
        }
        std::uint32_t t = arg->get_ResultType();
        // Relies on the constants from kString to kTime being adjacent; a type inserted between
        // them would be accepted too.
        if (t >= kString && t <= kTime) return;
    }
    throw xMethodError(0x9050B, get_NodeName(), std::to_string(position).c_str());
}

namespace {

void ToParts(std::uint32_t date, DateParts& out) {
    DateEncoded d{date};
    out.year = d.get_Year();
    out.month = d.get_Month();
    out.day = d.get_Day();
    // A time without a date is carried with date 0, so it comes back as a time on 1900-01-01.
    if (date == 0) out = DateParts{1900, 1, 1};
}

void ToParts(std::uint32_t time, TimeParts& out) {
    TimeEncoded t{time};
    out = TimeParts{t.get_Hour(), t.get_Minute(), t.get_Second(), t.get_Milliseconds()};
}

}  // namespace

// Goes through FillDateTime and drops the time, so a text holding only a time is accepted here as
// well.
void ENode_Func_DateTime::FillDate(RecID id, std::uint32_t position, DateParts& date) {
    DateParts d;
    TimeParts t;
    FillDateTime(id, position, d, t);
    date = d;
}

// The parts are written even when the null flag is set, so the caller must check is_null before
// using them.
void ENode_Func_DateTime::FillTime(RecID id, std::uint32_t position, TimeParts& time) {
    mIsNull = false;
    I_ENode* arg = Arg(position);
    std::uint32_t encoded = 0;
    switch (arg->get_ResultType()) {
        case kTime: encoded = static_cast<std::uint32_t>(arg->long_val(id)); break;
        case kDateTime: encoded = DateTimeEncoded::FromValue(arg->llong_val(id)).time.encoded; break;
        // The date itself is dropped: the call brings the argument's null flag up to date for this
        // record, and the encoded time stays 0.
        case kDate: arg->long_val(id); break;
        default: {
            std::unique_ptr<String> text = arg->str_val(id, -1);
            if (arg->is_null() || !text ||
                !ConvertTextToTime(std::u16string_view(text->c_str(), text->length()), mFormat, encoded))
                mIsNull = true;
            break;
        }
    }
    if (arg->is_null()) mIsNull = true;
    ToParts(encoded, time);
}

void ENode_Func_DateTime::FillDateTime(RecID id, std::uint32_t position, DateParts& date, TimeParts& time) {
    mIsNull = false;
    I_ENode* arg = Arg(position);
    std::int64_t encoded = 0;
    switch (arg->get_ResultType()) {
        case kDateTime: encoded = arg->llong_val(id); break;
        case kDate:
            encoded = DateTimeEncoded{TimeEncoded{0}, DateEncoded{static_cast<std::uint32_t>(arg->long_val(id))}}
                          .get_Value();
            break;
        case kTime:
            encoded = DateTimeEncoded{TimeEncoded{static_cast<std::uint32_t>(arg->long_val(id))}, DateEncoded{0}}
                          .get_Value();
            break;
        default: {
            std::unique_ptr<String> text = arg->str_val(id, -1);
            std::u16string_view view = text ? std::u16string_view(text->c_str(), text->length()) : std::u16string_view();
            std::uint32_t only = 0;
            if (arg->is_null() || !text) {
                mIsNull = true;
            } else if (!ConvertTextToDateTime(view, mFormat, encoded)) {
                if (ConvertTextToTime(view, mFormat, only))
                    encoded = DateTimeEncoded{TimeEncoded{only}, DateEncoded{0}}.get_Value();
                else
                    mIsNull = true;
            }
            break;
        }
    }
    if (arg->is_null()) mIsNull = true;
    DateTimeEncoded dt = DateTimeEncoded::FromValue(encoded);
    ToParts(dt.date.encoded, date);
    ToParts(dt.time.encoded, time);
}

// ---- NOW ------------------------------------------------------------------------

ENode_Func_Now::ENode_Func_Now() {
    put_Name("Now");
    put_ArgLimits(0, 0);
    put_Descriptions("", "Returns the current date and time.");
    put_Volatility(kVolatile);
}

// Two reads within one record can differ, so a caller that needs a single moment must keep the
// value.
long long ENode_Func_Now::llong_val(RecID) {
    mIsNull = false;
    return GetCurrentDateTime().get_Value();
}

char16_t* ENode_Func_Now::str_val(RecID id, char16_t* buffer, int length) {
    return ENode_DateTime_To_Str(id, buffer, length, *this, &CurrentDateTimeFormat());
}

std::unique_ptr<String> ENode_Func_Now::str_val(RecID id, int limit) {
    return ENode_DateTime_To_Str(id, limit, *this, &CurrentDateTimeFormat());
}

std::uint32_t ENode_Func_Now::define_length(RecID) { return kDateTimeTextLength; }

// ---- texts ----------------------------------------------------------------------

std::unique_ptr<String> ENode_DateTime_To_Str(RecID id, int length, I_ENode& node, DTFormat const* format) {
    DTFormat const& f = format ? *format : CurrentDateTimeFormat();
    String text;
    switch (node.get_ResultType()) {
        case I_ENode::kTime: {
            auto v = static_cast<std::uint32_t>(node.long_val(id));
            if (node.is_null()) return nullptr;
            text = FormatEncodedTime(v, f);
            break;
        }
        case I_ENode::kDate: {
            auto v = static_cast<std::uint32_t>(node.long_val(id));
            if (node.is_null()) return nullptr;
            text = FormatEncodedDate(v, f);
            break;
        }
        case I_ENode::kDateTime: {
            long long v = node.llong_val(id);
            if (node.is_null()) return nullptr;
            text = FormatEncodedDateTime(v, f);
            break;
        }
        default: {
            long long v = node.llong_val(id);
            if (node.is_null()) return nullptr;
            text << v;
            break;
        }
    }
    // A negative length leaves the text whole, while 0 gives an empty text, which is distinct from
    // the null pointer of a NULL value.
    if (length >= 0 && text.length() > length) text.truncate(length);
    return std::make_unique<String>(std::move(text));
}

char16_t* ENode_DateTime_To_Str(RecID id, char16_t* buffer, int length, I_ENode& node, DTFormat const* format) {
    // The whole text is built with -1; the buffer's length applies only in the copy below.
    std::unique_ptr<String> text = ENode_DateTime_To_Str(id, -1, node, format);
    if (!text) {
        // A NULL still goes through the copy so that the buffer does not keep the text of an
        // earlier record.
        CopyTextToBuffer(nullptr, 0, buffer, length);
        return nullptr;
    }
    return CopyTextToBuffer(text->c_str(), static_cast<std::uint32_t>(text->length()), buffer, length);
}

}  // namespace orx
