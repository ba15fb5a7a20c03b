// Day and month names, parts by keyword.
#include "functions/date_time/date_names.h"

#include <cstring>

#include "expressions/functions/func_factory.h"
#include "kernel/errors/exceptions.h"

namespace orx {
namespace {

// Turns a date into the English name of its weekday or month, or into a part picked by keyword, by
// delegating each read to an inner part node built over the same first argument. The inner node
// comes from MakeInner, which InitSelf, the keyword Preprocess and CopyInner call; a read with no
// inner node gives NULL. Each read asks the inner node for its value first and takes over its null
// state afterwards. The name nodes then use that number, counted from 1, as a position in the two
// tables below.
char const* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
char const* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Builds a part node of class T straight over the argument, without going through the function
// registry.
template <class T>
smart_ptr<ENode_Func_DateTime> Over(smart_ptr<I_ENode> argument) {
    return smart_ptr<ENode_Func_DateTime>(new T(std::move(argument)));
}

}  // namespace

// Only "weekday" and "month" look at the kind, as they alone have names. For the other keywords
// DATENAME gets the same number node as DATEPART: "year" gives ENode_Func_Year for both kinds.
smart_ptr<ENode_Func_DateTime> DateTimeFactory(String const& keyword, EKind kind, smart_ptr<I_ENode> argument) {
    std::string k = keyword.toUtf8();
    if (k == "second") return Over<ENode_Func_Second>(argument);
    if (k == "minute") return Over<ENode_Func_Minute>(argument);
    if (k == "hour") return Over<ENode_Func_Hour>(argument);
    if (k == "day") return Over<ENode_Func_DayOfMonth>(argument);
    if (k == "weekday") {
        if (kind == kKindName) return Over<ENode_Func_DayName>(argument);
        if (kind == kKindNumber) return Over<ENode_Func_WeekDay>(argument);
        return nullptr;
    }
    if (k == "dayofyear") return Over<ENode_Func_DayOfYear>(argument);
    if (k == "week") return Over<ENode_Func_Week>(argument);
    if (k == "quarter") return Over<ENode_Func_Quarter>(argument);
    if (k == "month") {
        if (kind == kKindName) return Over<ENode_Func_MonthName>(argument);
        if (kind == kKindNumber) return Over<ENode_Func_Month>(argument);
        return nullptr;
    }
    if (k == "year") return Over<ENode_Func_Year>(argument);
    return nullptr;
}

// ---- the inner node -----------------------------------------------------------------

void ENode_Func_DateInner::CopyInner(ENode_Func_DateInner const& other) {
    // The copy constructor has already copied the source's pointer. It is dropped here so that the
    // copy reads its own argument and not the source's.
    mInner = nullptr;
    if (!other.mInner) return;
    // For the keyword nodes mKeyword is already copied at this point, so the copy gets the same
    // class of inner node as the source.
    mInner = MakeInner();
    if (mInner) mInner->InitInner(*this);
}

void ENode_Func_DateInner::InitSelf(I_DatabaseEx const* database) {
    ENode_Func_DateTime::InitSelf(database);
    // A keyword node has no keyword until Preprocess reads it, so the first call leaves its inner
    // node null, and Preprocess makes it.
    mInner = get_ChildCount() >= 1 ? MakeInner() : nullptr;
    if (mInner) mInner->InitInner(*this);
}

// ---- names --------------------------------------------------------------------------

smart_ptr<I_ENode> ENode_Func_DateNameOf::Preprocess(Environment* env) {
    ENode_Func_DateTime::Preprocess(env);
    Param_CanBe_DateTime(1);
    return nullptr;
}

// Sets mIsNull on every path, so the callers need only test the returned pointer. The names are
// static text and are not to be freed.
char const* ENode_Func_DateNameOf::Name(RecID id) {
    if (!mInner) {
        mIsNull = true;
        return nullptr;
    }
    long long n = mInner->llong_val(id);
    // The null state belongs to the latest read, so it is asked for after llong_val.
    mIsNull = mInner->is_null();
    if (mIsNull) return nullptr;
    char const* name = NameOf(n);
    if (!name) mIsNull = true;
    return name;
}

char16_t* ENode_Func_DateNameOf::str_val(RecID id, char16_t* buffer, int length) {
    char const* name = Name(id);
    if (!name) {
        CopyTextToBuffer(nullptr, 0, buffer, length);
        return nullptr;
    }
    String text(name);
    return CopyTextToBuffer(text.c_str(), static_cast<std::uint32_t>(text.length()), buffer, length);
}

std::unique_ptr<String> ENode_Func_DateNameOf::str_val(RecID id, int limit) {
    char const* name = Name(id);
    if (!name) return nullptr;
    auto text = std::make_unique<String>(name);
    // A negative limit means no limit. With limit 3 "Wednesday" becomes "Wed"; with limit 0 the
    // result is an empty text, not NULL.
    if (limit >= 0 && text->length() > limit) text->truncate(limit);
    return text;
}

int ENode_Func_DateNameOf::long_val(RecID id) {
    // Called only for its effect on mIsNull: a NULL date still reads as NULL here, while a date
    // with a name reads as 0 and not NULL.
    Name(id);
    return 0;
}

ENode_Func_DayName::ENode_Func_DayName() { Init(); }
ENode_Func_DayName::ENode_Func_DayName(smart_ptr<I_ENode> argument) : Cloneable(std::move(argument)) {
    Init();
}

void ENode_Func_DayName::Init() {
    put_Name("DayName");
    put_ArgLimits(1, 1);
    put_Descriptions("Date", "Returns the name of the weekday for Date.");
}

// ENode_Func_WeekDay counts 1 for Sunday to 7 for Saturday, the order of kDayNames; the two must
// stay in step.
smart_ptr<ENode_Func_DateTime> ENode_Func_DayName::MakeInner() const { return Over<ENode_Func_WeekDay>(get_Child(1)); }

char const* ENode_Func_DayName::NameOf(long long number) const {
    return number >= 1 && number <= 7 ? kDayNames[number - 1] : nullptr;
}

ENode_Func_MonthName::ENode_Func_MonthName() { Init(); }
ENode_Func_MonthName::ENode_Func_MonthName(smart_ptr<I_ENode> argument)
    : Cloneable(std::move(argument)) {
    Init();
}

void ENode_Func_MonthName::Init() {
    put_Name("MonthName");
    put_ArgLimits(1, 1);
    put_Descriptions("Date", "Returns the full name of the month for Date.");
}

smart_ptr<ENode_Func_DateTime> ENode_Func_MonthName::MakeInner() const { return Over<ENode_Func_Month>(get_Child(1)); }

char const* ENode_Func_MonthName::NameOf(long long number) const {
    // The range test guards the table access: 3 gives kMonthNames[2], "March", while 0 or 13 gives
    // null, which Name turns into NULL.
    return number >= 1 && number <= 12 ? kMonthNames[number - 1] : nullptr;
}

// ---- by keyword ---------------------------------------------------------------------

smart_ptr<I_ENode> ENode_Func_DateByKeyword::Preprocess(Environment* env) {
    ENode_Func_DateTime::Preprocess(env);
    Param_CanBe_DateTime(1);
    I_ENode* keyword = Arg(2);
    // The keyword decides the class of the inner node, so it must be known before any record is
    // read. A constant has the same text for every record, which is why record 0 serves below.
    if (keyword->get_Type() != kNodeString) throw xMethodError(0x9050B, get_NodeName(), "2");
    std::unique_ptr<String> text = keyword->str_val(0, -1);
    mKeyword = text ? *text : String();
    // MakeInner reads mKeyword, so the keyword has to be stored first. This replaces any inner
    // node that InitSelf made.
    mInner = MakeInner();
    if (!mInner) throw xMethodError(0x9050B, get_NodeName(), "2");
    mInner->InitInner(*this);
    return nullptr;
}

smart_ptr<ENode_Func_DateTime> ENode_Func_DateByKeyword::MakeInner() const {
    return DateTimeFactory(mKeyword, get_Kind(), get_Child(1));
}

ENode_Func_DatePart::ENode_Func_DatePart() {
    put_Name("DatePart");
    put_ArgLimits(2, 2);
    put_Descriptions("Date, DatePart",
                     "Returns the integer value that is part of a given Date as specified by the parameter DatePart.");
}

int ENode_Func_DatePart::long_val(RecID id) {
    if (!mInner) {
        mIsNull = true;
        return 0;
    }
    // The kind is kKindNumber here, so the inner node is a number node for every keyword, "month"
    // and "weekday" included.
    auto v = static_cast<int>(mInner->llong_val(id));
    mIsNull = mInner->is_null();
    return mIsNull ? 0 : v;
}

ENode_Func_DateName::ENode_Func_DateName() {
    put_Name("DateName");
    put_ArgLimits(2, 2);
    put_Descriptions("Date, DatePart",
                     "Returns the name of the date part of the given Date. If the value does not have a string name, "
                     "then an integer value is returned.");
}

char16_t* ENode_Func_DateName::str_val(RecID id, char16_t* buffer, int length) {
    if (!mInner) {
        mIsNull = true;
        CopyTextToBuffer(nullptr, 0, buffer, length);
        return nullptr;
    }
    // The inner node writes into the caller's buffer itself, be it a name node or a number node,
    // so no text is built here.
    char16_t* end = mInner->str_val(id, buffer, length);
    mIsNull = mInner->is_null();
    return mIsNull ? nullptr : end;
}

std::unique_ptr<String> ENode_Func_DateName::str_val(RecID id, int limit) {
    if (!mInner) {
        mIsNull = true;
        return nullptr;
    }
    std::unique_ptr<String> text = mInner->str_val(id, limit);
    mIsNull = mInner->is_null() || !text;
    if (mIsNull) return nullptr;
    return text;
}

long long ENode_Func_DateName::llong_val(RecID id) {
    if (!mInner) {
        mIsNull = true;
        return 0;
    }
    long long v = mInner->llong_val(id);
    // For a date in March 2024, "year" gives 2024, while "month" gives 0 without being NULL.
    mIsNull = mInner->is_null();
    // A name part reads as a text: no number.
    return mIsNull || mInner->get_ResultType() == kString ? 0 : v;
}

int ENode_Func_DateName::long_val(RecID id) { return static_cast<int>(llong_val(id)); }

// ---- registry -----------------------------------------------------------------------

namespace {

template <class T>
ENode_Func* Make() {
    return new T;
}

}  // namespace

// The registered names are lower case; the spelling for display is the one given to put_Name.
ORX_REGISTER_FUNC("dayname", Make<ENode_Func_DayName>);
ORX_REGISTER_FUNC("monthname", Make<ENode_Func_MonthName>);
ORX_REGISTER_FUNC("datename", Make<ENode_Func_DateName>);
ORX_REGISTER_FUNC("datepart", Make<ENode_Func_DatePart>);

}  // namespace orx
