// CAST.
#include "expressions/functions/enode_func_cast.h"

#include "database/i_database_ex.h"
#include "expressions/constants/enode_wide_integer.h"
#include "expressions/functions/enode_func_date_time.h"
#include "expressions/enode.h"
#include "expressions/environment.h"
#include "kernel/objects/value_fit.h"
#include "kernel/locale/date_time_convert.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "values/value_numeric.h"
#include "zshared/strings/number_text.h"
#include "zshared/strings/type_names.h"
#include "zshared/values/date_time_encoded.h"
#include "zshared/values/field_types.h"

namespace orx {

namespace {

// "-9223372036854775808", "18446744073709551615".
constexpr std::uint32_t kLongestIntegerText = 20;

}  // namespace

// Several data types share one result type, so an integer's width and sign are lost here.
// TargetRange and put_ResultValueType take them again from the type definition's mDataType. A data
// type with no case gives kNull.
std::uint32_t CastResultType(std::uint32_t dataType) {
    switch (dataType) {
        // The integer types, boolean and byte among them.
        case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
            return I_ENode::kInt;
        case 12: case 13: case 15: return I_ENode::kDouble;
        case 16: return I_ENode::kDate;
        case 17: return I_ENode::kTime;
        case 18: case 32: return I_ENode::kDateTime;
        case 19: case 20: case 24: return I_ENode::kString;
        case 37: return I_ENode::kMoney;
        default: return I_ENode::kNull;
    }
}

// Works on the type definition's type code, not on its mDataType. Code 0 is in the list, and
// Preprocess passes 0 when argument 2 is no type definition, so such a node is refused too. A code
// that is not listed is let through.
bool IsRefusedCastTarget(std::uint32_t code) {
    switch (code) {
        case 0: case 1: case 21: case 22: case 23: case 25: case 26: case 27: case 28: case 29: case 30: case 31:
        case 33: case 34: case 35: case 36: case 38: case 39: case 40: case 41: case 99: case 100: case 101:
            return true;
        default: return false;
    }
}

// The target becomes the second argument, where Preprocess finds it again; mTypeDef stays unset
// until then.
ENode_Func_Cast::ENode_Func_Cast(smart_ptr<I_ENode> expression, smart_ptr<ENode_TypeDef> target)
    : ENode_Func(std::move(expression), smart_ptr<I_ENode>(target.get())) {
    put_Name("CAST");
    put_ArgLimits(2, 2);
    put_Descriptions("Expr, TargetType", "Executes type cast of Expr result into TargetType.");
}

// Copies the base part alone, so mTypeDef and mFormat start at their defaults and a clone has to
// be prepared before it is read.
ENode_Func_Cast::ENode_Func_Cast(ENode_Func_Cast const& other) : ENode_Func(other) {}

smart_ptr<I_ENode> ENode_Func_Cast::Preprocess(Environment* env) {
    ENode_Func::Preprocess(env);
    // Taken after the base class has prepared the arguments, so it is the node that stands at
    // position 2 from then on.
    mTypeDef = dynamic_cast<ENode_TypeDef*>(Arg(2));
    std::uint32_t code = mTypeDef ? mTypeDef->get_TypeCode() : 0;
    if (IsRefusedCastTarget(code)) {
        String text("Cast to ");
        text << TypeCode2String(code);
        throw xFeatureError(kErrFeatureNotSupported, text);
    }
    // The format is fixed at preparation and used for both directions, reading a text as a date
    // and writing a date as text. Without an environment or a database the current format serves.
    I_DatabaseEx* database = env ? env->get_Database() : nullptr;
    mFormat = database ? database->get_DTFormat() : CurrentDateTimeFormat();
    mResultType = 0;
    SetFuncResultType();
    // Its integers are unsigned 64-bit values wherever they go (a column,
    // a comparison, arithmetic).
    put_ResultValueType(mTypeDef && mTypeDef->mDataType == kTypeULLong ? kTypeULLong : 0);
    mLengthType = 0;
    GetLengthType();
    // Needs mResultType, so it follows SetFuncResultType. Past this point DateKindConverted meets
    // no date to turn into a time; it would answer with the zero time part it starts from. A date
    // or a time cast to a date-time passes.
    std::uint32_t const from = Arg(1)->get_ResultType();
    if ((mResultType == kDate && from == kTime) || (mResultType == kTime && from == kDate))
        throw xMethodError(0x9050B, get_NodeName(), "1");
    return nullptr;
}

std::uint32_t ENode_Func_Cast::SetFuncResultType() {
    if (!mTypeDef) return mResultType = kNull;
    return mResultType = CastResultType(mTypeDef->mDataType);
}

// Data types 19, 20 and 24 are the ones CastResultType maps to kString; the others get length type
// 1. Without a type definition the length type stays as it was.
std::uint32_t ENode_Func_Cast::setup_length_type() {
    if (!mTypeDef) return mLengthType;
    std::uint32_t t = mTypeDef->mDataType;
    return mLengthType = (t == 19 || t == 20 || t == 24) ? 2 : 1;
}

// The same order of cases as in str_val, so the length fits the text that will be made. A cast
// that changes nothing, such as a date to DATE, is neither a date conversion nor a number text and
// takes the expression's length.
std::uint32_t ENode_Func_Cast::define_length(RecID id) {
    if (MakesDateKind()) return mResultType == kDate ? kDateTextLength
                                      : mResultType == kTime ? kTimeTextLength
                                                             : kDateTimeTextLength;
    // kMaxNumberText is also the size of the buffer NumberText writes to.
    if (ReadsNumberText()) return TargetIsReal() ? kMaxNumberText : kLongestIntegerText;
    return Arg(1)->define_length(id);
}

std::uint32_t ENode_Func_Cast::get_TextBound() {
    if (MakesDateKind() || TargetIsReal()) return kNoTextBound;
    IntegerRange range{};
    // Both tests are needed: TargetRange covers the integer types that have a range, whatever the
    // expression is, and TargetIsInteger adds a BOOLEAN made from something other than an integer.
    if (TargetIsInteger() || TargetRange(range)) return kLongestIntegerText;
    return get_ChildCount() > 0 ? Arg(1)->get_TextBound() : kNoTextBound;
}

bool ENode_Func_Cast::ReadsTextAsDateTime() const {
    std::uint32_t t = mResultType;
    return (t == kDate || t == kTime || t == kDateTime) && Arg(1)->get_ResultType() == kString;
}

// Equal kinds are left out, so a date cast to DATE goes straight to the expression's own
// accessors.
bool ENode_Func_Cast::ConvertsDateKind() const {
    auto const dateKind = [](std::uint32_t t) { return t == kDate || t == kTime || t == kDateTime; };
    std::uint32_t const from = Arg(1)->get_ResultType();
    return dateKind(mResultType) && dateKind(from) && from != mResultType;
}

// Spreads the source over a date and a time part, then answers with the part the target wants. The
// value starts at zero, which is why a date cast to a date-time lands on midnight.
long long ENode_Func_Cast::DateKindConverted(RecID id) {
    I_ENode& from = *Arg(1);
    DateTimeEncoded value{};
    if (from.get_ResultType() == kDateTime) {
        value = DateTimeEncoded::FromValue(from.llong_val(id));
    } else if (from.get_ResultType() == kDate) {
        value.date.encoded = static_cast<std::uint32_t>(from.long_val(id));
    } else {
        value.time.encoded = static_cast<std::uint32_t>(from.long_val(id));
        value.date = GetCurrentDateTime().date;
    }
    // is_null tells of the latest read, so it is asked after the value has been fetched.
    mIsNull = from.is_null();
    if (mIsNull) return 0;
    if (mResultType == kDate) return value.date.encoded;
    if (mResultType == kTime) return value.time.encoded;
    return value.get_Value();
}

// Fetches the whole text (limit -1). The view points into it, so the text has to live until
// ReadDateTimeText is done.
long long ENode_Func_Cast::TextAsDateTime(RecID id) {
    std::unique_ptr<String> text = Arg(1)->str_val(id, -1);
    mIsNull = Arg(1)->is_null() || !text;
    if (mIsNull) return 0;
    std::u16string_view view(text->c_str(), static_cast<std::size_t>(text->length()));
    // The empty text is no value; any other that is no date, a data exception.
    if (view.empty()) {
        mIsNull = true;
        return 0;
    }
    EDateTimeKind const kind = mResultType == kDate   ? EDateTimeKind::kDate
                               : mResultType == kTime ? EDateTimeKind::kTime
                                                      : EDateTimeKind::kDateTime;
    return ReadDateTimeText(view, kind, mFormat);
}

// Reads convert into the target type first: an integer target reads the
// expression as an integer whatever is asked of it, a floating-point one as
// a double, so CAST(4.5 AS INTEGER) is 4 as a number and as a text.
bool ENode_Func_Cast::TargetIsInteger() const { return mResultType == kInt && Arg(1)->get_ResultType() != kInt; }

// False when the expression already has the target's result type; its accessors then answer
// directly. A double cast to a money type does count, since the two result types differ.
bool ENode_Func_Cast::TargetIsReal() const {
    return (mResultType == kDouble || mResultType == kMoney) && Arg(1)->get_ResultType() != mResultType;
}

// Unlike TargetIsInteger it also holds when the expression is an integer, so narrowing one integer
// type to another is checked against the range.
bool ENode_Func_Cast::TargetRange(IntegerRange& range) const {
    return mResultType == kInt && mTypeDef && IntegerTypeRange(mTypeDef->mDataType, range);
}

// Turns the expression into a SqlNumber that keeps its sign and kind, then lets FitInteger cut it
// to the range: 4.7 cast to INTEGER becomes Real(4.7) and gives 4. The result is a bit pattern;
// for a range that starts at 0 the caller must read it as unsigned.
long long ENode_Func_Cast::IntegerInRange(RecID id, IntegerRange const& range) {
    I_ENode& arg = *Arg(1);
    SqlNumber number;
    switch (arg.get_ResultType()) {
        case kDouble:
        case kMoney:
            // A double has 53 significant bits, so 18446744073709551615 would come through it as
            // 18446744073709551616, one past the largest unsigned 64-bit value. Where
            // WideIntegerLiteral supplies the number, the double is not read.
            if (!WideIntegerLiteral(arg, number)) number = SqlNumber::Real(arg.double_val(id));
            break;
        case kString: {
            // The integer the text begins with ('12abc' is 12), refused past
            // the type rather than held at its end; a text that begins with
            // no number keeps the text's own reading ('true' is 1).
            std::unique_ptr<String> text = arg.str_val(id, -1);
            mIsNull = arg.is_null() || !text;
            if (mIsNull) return 0;
            std::u16string_view const view(text->c_str(), static_cast<std::size_t>(text->length()));
            if (!ReadLeadingInteger(view, number)) number = SqlNumber::Signed(arg.llong_val(id));
            long long bits = 0;
            if (!FitInteger(number, range, RealToInteger::kTruncate, bits))
                RefuseOutOfIntegerRange(String("CAST"), QuotedText(view), mTypeDef->mDataType);
            return bits;
        }
        case kInt:
        case kPointer:
        case kEnum: {
            long long const v = arg.llong_val(id);
            // A negative pattern from an unsigned expression is a large number: all bits set means
            // 18446744073709551615, not -1, and has to be held against the range as such. Patterns
            // from 0 up mean the same either way.
            number = v < 0 && ReadsAsUnsigned64(arg) ? SqlNumber::Unsigned(static_cast<unsigned long long>(v))
                                                     : SqlNumber::Signed(v);
            break;
        }
        default: {
            long long const v = arg.llong_val(id);
            mIsNull = arg.is_null();
            return v;
        }
    }
    // Settled before the range check, so that whatever value comes with a NULL cannot be refused
    // as out of range.
    mIsNull = arg.is_null();
    if (mIsNull) return 0;
    long long bits = 0;
    if (!FitInteger(number, range, RealToInteger::kTruncate, bits))
        RefuseOutOfIntegerRange(String("CAST"), orx::NumberText(number), mTypeDef->mDataType);
    return bits;
}

// The date cases come first because the expression's own long_val would read a text as a number.
// The range check comes before the plain integer case, which is then left with BOOLEAN.
int ENode_Func_Cast::long_val(RecID id) {
    if (ReadsTextAsDateTime()) return static_cast<int>(TextAsDateTime(id));
    if (ConvertsDateKind()) return static_cast<int>(DateKindConverted(id));
    IntegerRange range{};
    if (TargetRange(range)) return static_cast<int>(IntegerInRange(id, range));
    // llong_val goes through the target type first, so a real target is read as a double and then
    // made an integer.
    if (TargetIsInteger() || TargetIsReal()) return static_cast<int>(llong_val(id));
    int v = Arg(1)->long_val(id);
    mIsNull = Arg(1)->is_null();
    return v;
}

long long ENode_Func_Cast::llong_val(RecID id) {
    if (ReadsTextAsDateTime()) return TextAsDateTime(id);
    if (ConvertsDateKind()) return DateKindConverted(id);
    // This and the call of llong_val in double_val cannot chase each other: this one needs a
    // double or money result type, that one an integer result type.
    if (TargetIsReal()) return value_detail::FromFloating<long long>(double_val(id));
    IntegerRange range{};
    if (TargetRange(range)) return IntegerInRange(id, range);
    long long v = Arg(1)->llong_val(id);
    mIsNull = Arg(1)->is_null();
    return v;
}

double ENode_Func_Cast::double_val(RecID id) {
    IntegerRange range{};
    if (TargetRange(range)) {
        long long const bits = IntegerInRange(id, range);
        // A range starting at 0 is an unsigned type, so bits that look like -1 become about 1.8e19
        // here.
        return range.min < 0 ? static_cast<double>(bits) : static_cast<double>(static_cast<unsigned long long>(bits));
    }
    // Left for BOOLEAN, which has no range: the expression is read as an integer first, so no
    // fraction gets through.
    if (TargetIsInteger()) return static_cast<double>(llong_val(id));
    double v = Arg(1)->double_val(id);
    mIsNull = Arg(1)->is_null();
    return v;
}

// Writes the number in the target's form, signed or unsigned by the start of its range. A null
// pointer means NULL; the length comes from the end pointer the writers return.
std::unique_ptr<String> ENode_Func_Cast::NumberText(RecID id) {
    char16_t text[kMaxNumberText];
    char16_t* end;
    IntegerRange range{};
    if (TargetRange(range)) {
        long long const bits = IntegerInRange(id, range);
        if (mIsNull) return nullptr;
        end = range.min < 0 ? u_lltou(bits, text) : u_ulltous(static_cast<unsigned long long>(bits), text);
    } else if (TargetIsInteger()) {
        long long v = llong_val(id);
        if (mIsNull) return nullptr;
        end = u_lltou(v, text);
    } else {
        double v = double_val(id);
        if (mIsNull) return nullptr;
        end = u_ftos(v, text);
    }
    return std::make_unique<String>(text, static_cast<int>(end - text));
}

// False when the value passes unchanged, as from double to DOUBLE; the text is then the
// expression's own.
bool ENode_Func_Cast::ReadsNumberText() const {
    IntegerRange range{};
    return TargetRange(range) || TargetIsInteger() || TargetIsReal();
}

char16_t* ENode_Func_Cast::str_val(RecID id, char16_t* buffer, int length) {
    // The node itself is passed, not the expression, so the text is that of the converted value.
    if (MakesDateKind()) return ENode_DateTime_To_Str(id, buffer, length, *this, &mFormat);
    if (ReadsNumberText()) {
        std::unique_ptr<String> text = NumberText(id);
        if (!text) return CopyTextToBuffer(nullptr, 0, buffer, length), nullptr;
        return CopyTextToBuffer(text->c_str(), static_cast<std::uint32_t>(text->length()), buffer, length);
    }
    char16_t* end = Arg(1)->str_val(id, buffer, length);
    mIsNull = Arg(1)->is_null();
    return end;
}

std::unique_ptr<String> ENode_Func_Cast::str_val(RecID id, int limit) {
    if (MakesDateKind()) return ENode_DateTime_To_Str(id, limit, *this, &mFormat);
    if (ReadsNumberText()) {
        std::unique_ptr<String> text = NumberText(id);
        // A negative limit means no limit. The number is written in full first and then cut, so a
        // limit of 3 leaves 123 of 12345.
        if (text && limit >= 0 && text->length() > limit) text->truncate(limit);
        return text;
    }
    std::unique_ptr<String> text = Arg(1)->str_val(id, limit);
    mIsNull = Arg(1)->is_null();
    if (mIsNull) return nullptr;
    return text;
}

}  // namespace orx
