// The sequence functions: NextVal advances a sequence and answers the value
// it hands out, CurrVal answers the calling client's current value, SetVal
// sets the value the next NextVal answers. Each exists in six value kinds
// (integer, double, date, time, date-time, text) that present the
// sequence's 64-bit integer by a fixed mapping and read it back.
//
// A constant sequence name is resolved when the node is prepared (the
// sequence goes into the environment's goods, so whoever compiles the
// expression depends on it); a name computed per record is resolved at each
// evaluation. No sequence function is ever constant, so folding never
// evaluates one ahead of time. The node keeps a reference on its sequence,
// so a sequence dropped while an expression still holds it cannot be
// reached through a freed object. Threading: the sequence serialises its
// own calls; the node belongs to one thread (expressions/i_enode.h).
#pragma once

#include "expressions/cloneable.h"
#include <unicode/ucal.h>

#include "expressions/functions/enode_func_date_time.h"
#include "expressions/functions/enode_func_typed.h"
#include "functions/strings/enode_func_string.h"
#include "schema/i_sequence.h"

namespace orx {

template <class T>
class ENode_Func_Seq : public T {
public:
    ENode_Func_Seq() = default;
    // A copy has no database and no sequence until it is prepared again.
    ENode_Func_Seq(ENode_Func_Seq const& other) : T(other) {}

    bool is_const() const override { return false; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    void GetSequences(smart_ptr<I_ENode::SequenceList>& list) override;

protected:
    // The sequence for the record; xSequenceError 0x52501 when there is none.
    I_Sequence& FindSequence(RecID id);

    I_DatabaseEx* mDatabase = nullptr;
    smart_ptr<I_Sequence> mSequence;
};

// ---- integers -----------------------------------------------------------------------

class ENode_Func_Int_Seq : public ENode_Func_Seq<ENode_Func_Int> {
public:
    using ENode_Func_Seq::ENode_Func_Seq;
};

class ENode_Func_Int_Seq_CurrVal : public Cloneable<ENode_Func_Int_Seq_CurrVal, ENode_Func_Int_Seq> {
public:
    ENode_Func_Int_Seq_CurrVal();
    long long llong_val(RecID id) override;
};

class ENode_Func_Int_Seq_NextVal : public Cloneable<ENode_Func_Int_Seq_NextVal, ENode_Func_Int_Seq> {
public:
    ENode_Func_Int_Seq_NextVal();
    long long llong_val(RecID id) override;
};

class ENode_Func_Int_Seq_SetVal : public Cloneable<ENode_Func_Int_Seq_SetVal, ENode_Func_Int_Seq> {
public:
    ENode_Func_Int_Seq_SetVal();
    long long llong_val(RecID id) override;
};

// ---- doubles: the value times 0.1 ------------------------------------------------------

class ENode_Func_Double_Seq : public ENode_Func_Seq<ENode_Func_Double> {
public:
    static constexpr double sStep = 0.1;
    using ENode_Func_Seq::ENode_Func_Seq;
};

class ENode_Func_Double_Seq_CurrVal : public Cloneable<ENode_Func_Double_Seq_CurrVal, ENode_Func_Double_Seq> {
public:
    ENode_Func_Double_Seq_CurrVal();
    double double_val(RecID id) override;
};

class ENode_Func_Double_Seq_NextVal : public Cloneable<ENode_Func_Double_Seq_NextVal, ENode_Func_Double_Seq> {
public:
    ENode_Func_Double_Seq_NextVal();
    double double_val(RecID id) override;
};

// Sets ceil(x / 0.1); a value that is not finite or beyond the 64-bit range
// is refused with xSequenceError 0x52508.
class ENode_Func_Double_Seq_SetVal : public Cloneable<ENode_Func_Double_Seq_SetVal, ENode_Func_Double_Seq> {
public:
    ENode_Func_Double_Seq_SetVal();
    double double_val(RecID id) override;
};

// ---- dates, times and date-times: days or seconds from 1970-01-01 00:00:01 -------------

class ENode_Func_DateTime_Seq : public ENode_Func_Seq<ENode_Func_DateTime> {
public:
    static constexpr std::int32_t sZeroYear = 1970;
    static constexpr std::int32_t sZeroMonth = 1;
    static constexpr std::int32_t sZeroDay = 1;
    static constexpr std::int32_t sZeroHour = 0;
    static constexpr std::int32_t sZeroMinute = 0;
    static constexpr std::int32_t sZeroSecond = 1;
    static constexpr std::int32_t sZeroMSecond = 0;

    ENode_Func_DateTime_Seq() = default;
    ENode_Func_DateTime_Seq(ENode_Func_DateTime_Seq const& other) : ENode_Func_Seq(other) {}
    ~ENode_Func_DateTime_Seq() override;
    // Opens the node's calendar (the process's time zone, the system locale).
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

protected:
    enum EUnit { kDays, kSeconds };
    // The zero point plus `value` days or seconds, as an encoded date-time;
    // false (NULL) when the value has no 32-bit form or ICU fails.
    bool MapToDateTime(long long value, EUnit unit, std::int64_t& encoded);
    // The days of a date and the seconds of a date-time from the zero
    // point, refused with 0x52508 when Curr/Next could not map them back.
    long long DaysOf(DateParts const& date);
    long long SecondsOf(DateParts const& date, TimeParts const& time);
    [[noreturn]] void RefuseValue(long long value);

    UCalendar* mCalendar = nullptr;
};

#define ORX_DATE_SEQ_CLASS(Name, Accessor)                                                          \
    class Name : public ENode_Func_DateTime_Seq {                                                  \
    public:                                                                                        \
        Name();                                                                                    \
        smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Name(*this)); }          \
        std::uint32_t SetFuncResultType() override;                                                \
        Accessor;                                                                                  \
    };

ORX_DATE_SEQ_CLASS(ENode_Func_Date_Seq_CurrVal, int long_val(RecID id) override)
ORX_DATE_SEQ_CLASS(ENode_Func_Date_Seq_NextVal, int long_val(RecID id) override)
ORX_DATE_SEQ_CLASS(ENode_Func_Date_Seq_SetVal, int long_val(RecID id) override)
ORX_DATE_SEQ_CLASS(ENode_Func_Time_Seq_CurrVal, int long_val(RecID id) override)
ORX_DATE_SEQ_CLASS(ENode_Func_Time_Seq_NextVal, int long_val(RecID id) override)
ORX_DATE_SEQ_CLASS(ENode_Func_Time_Seq_SetVal, int long_val(RecID id) override)
ORX_DATE_SEQ_CLASS(ENode_Func_DateTime_Seq_CurrVal, long long llong_val(RecID id) override;
                   int long_val(RecID id) override { return static_cast<int>(llong_val(id)); })
ORX_DATE_SEQ_CLASS(ENode_Func_DateTime_Seq_NextVal, long long llong_val(RecID id) override;
                   int long_val(RecID id) override { return static_cast<int>(llong_val(id)); })
ORX_DATE_SEQ_CLASS(ENode_Func_DateTime_Seq_SetVal, long long llong_val(RecID id) override;
                   int long_val(RecID id) override { return static_cast<int>(llong_val(id)); })

#undef ORX_DATE_SEQ_CLASS

// ---- texts: the alphabet rotated ---------------------------------------------------------

class ENode_Func_String_Seq : public ENode_Func_Seq<ENode_Func_String> {
public:
    static constexpr char16_t sSymbols[] = u"abcdefghijklmnopqrstuvwxyz";
    static constexpr int sLength = 26;
    using ENode_Func_Seq::ENode_Func_Seq;
    std::uint32_t setup_length_type() override { return this->mLengthType = 1; }
    std::uint32_t define_length(RecID) override { return sLength; }

protected:
    // The 26 letters starting at letter |low 32 bits| mod 26.
    static String Rotated(long long value, int limit);
};

class ENode_Func_String_Seq_CurrVal : public Cloneable<ENode_Func_String_Seq_CurrVal, ENode_Func_String_Seq> {
public:
    ENode_Func_String_Seq_CurrVal();
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    using ENode_Func_String::str_val;
};

class ENode_Func_String_Seq_NextVal : public Cloneable<ENode_Func_String_Seq_NextVal, ENode_Func_String_Seq> {
public:
    ENode_Func_String_Seq_NextVal();
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    using ENode_Func_String::str_val;
};

class ENode_Func_String_Seq_SetVal : public Cloneable<ENode_Func_String_Seq_SetVal, ENode_Func_String_Seq> {
public:
    ENode_Func_String_Seq_SetVal();
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    using ENode_Func_String::str_val;
};

}  // namespace orx
