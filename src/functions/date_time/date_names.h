// DAYNAME and MONTHNAME give the English name of a date's day of the week or
// month; DATEPART and DATENAME take a date and a part keyword ("year",
// "month", "weekday" ...) and give the part as a number, or as its name
// where the part has one. Each delegates to a part node of date_parts.h
// built over its own first argument when it is prepared.
//
// The names are fixed and English whatever the locale. A month outside 1
// to 12 (an encoded value no text reads as) has no name: NULL.
// Threading: see expressions/i_enode.h.
#pragma once

#include "expressions/cloneable.h"
#include "functions/date_time/date_parts.h"

namespace orx {

enum EKind : std::uint32_t {
    kKindName = 0,
    kKindNumber = 1,
};

// The node for the part keyword (compared case-sensitively): a name node for
// kind 0 where the part has names, a number node otherwise; null for a word
// that names no part.
smart_ptr<ENode_Func_DateTime> DateTimeFactory(String const& keyword, EKind kind, smart_ptr<I_ENode> argument);

// The base of the four: the inner node over argument 1, remade when the
// node is prepared or copied.
class ENode_Func_DateInner : public ENode_Func_DateTime {
public:
    ENode_Func_DateInner() = default;
    explicit ENode_Func_DateInner(smart_ptr<I_ENode> argument) : ENode_Func_DateTime(std::move(argument)) {}
    ENode_Func_DateInner(ENode_Func_DateInner const& other) = default;

    void InitSelf(I_DatabaseEx const* database) override;

protected:
    // A copy's inner node: a new one over the copy's own argument, set up
    // like the source's (called by each class's copy constructor, once the
    // copy's class is complete).
    void CopyInner(ENode_Func_DateInner const& other);
    // The inner node over argument 1, or null.
    virtual smart_ptr<ENode_Func_DateTime> MakeInner() const = 0;

    smart_ptr<ENode_Func_DateTime> mInner;
};

// The name of the inner node's number in a table; NULL outside it.
class ENode_Func_DateNameOf : public ENode_Func_DateInner {
public:
    using ENode_Func_DateInner::ENode_Func_DateInner;

    std::uint32_t SetFuncResultType() override { return mResultType = kString; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    // Names have no number.
    int long_val(RecID id) override;
    long long llong_val(RecID id) override { return long_val(id); }
    double double_val(RecID id) override { return long_val(id); }

protected:
    // The name for the number, or null.
    virtual char const* NameOf(long long number) const = 0;

private:
    char const* Name(RecID id);
};

class ENode_Func_DayName : public Cloneable<ENode_Func_DayName, ENode_Func_DateNameOf> {
public:
    ENode_Func_DayName();
    explicit ENode_Func_DayName(smart_ptr<I_ENode> argument);
    ENode_Func_DayName(ENode_Func_DayName const& other) : Cloneable(other) { CopyInner(other); }

protected:
    smart_ptr<ENode_Func_DateTime> MakeInner() const override;
    char const* NameOf(long long number) const override;

private:
    void Init();
};

class ENode_Func_MonthName : public Cloneable<ENode_Func_MonthName, ENode_Func_DateNameOf> {
public:
    ENode_Func_MonthName();
    explicit ENode_Func_MonthName(smart_ptr<I_ENode> argument);
    ENode_Func_MonthName(ENode_Func_MonthName const& other) : Cloneable(other) { CopyInner(other); }

protected:
    smart_ptr<ENode_Func_DateTime> MakeInner() const override;
    char const* NameOf(long long number) const override;

private:
    void Init();
};

// DATEPART and DATENAME: argument 2 must be a string constant holding a
// keyword (xMethodError 0x9050B with the name and "2" otherwise).
class ENode_Func_DateByKeyword : public ENode_Func_DateInner {
public:
    using ENode_Func_DateInner::ENode_Func_DateInner;
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

protected:
    smart_ptr<ENode_Func_DateTime> MakeInner() const override;
    virtual EKind get_Kind() const = 0;

    String mKeyword;
};

class ENode_Func_DatePart : public Cloneable<ENode_Func_DatePart, ENode_Func_DateByKeyword> {
public:
    ENode_Func_DatePart();
    ENode_Func_DatePart(ENode_Func_DatePart const& other) : Cloneable(other) { CopyInner(other); }

    std::uint32_t SetFuncResultType() override { return mResultType = kInt; }
    int long_val(RecID id) override;
    long long llong_val(RecID id) override { return long_val(id); }

protected:
    EKind get_Kind() const override { return kKindNumber; }
};

class ENode_Func_DateName : public Cloneable<ENode_Func_DateName, ENode_Func_DateByKeyword> {
public:
    ENode_Func_DateName();
    ENode_Func_DateName(ENode_Func_DateName const& other) : Cloneable(other) { CopyInner(other); }

    std::uint32_t SetFuncResultType() override { return mResultType = kString; }
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override { return static_cast<double>(llong_val(id)); }

protected:
    EKind get_Kind() const override { return kKindName; }
};

}  // namespace orx
