// ENode_Func_DateTime: the base of the date and time functions. When
// prepared it takes the date-time format of the environment's database (or
// of the current database) and notes the kind of its first argument; its
// helpers read an argument as a date, a time or both, texts through that
// format. ENode_Func_Now is NOW. ENode_DateTime_To_Str writes the value of
// a date, time or date-time node as text.
//
// Threading: see expressions/i_enode.h.
#pragma once

#include <cstdint>

#include "expressions/functions/enode_func.h"
#include "zshared/values/dt_format.h"

namespace orx {

class I_Database;
class I_DatabaseEx;

struct DateParts {
    std::int32_t year = 0;
    std::uint32_t month = 0;
    std::uint32_t day = 0;
};

struct TimeParts {
    std::uint32_t hours = 0;
    std::uint32_t minutes = 0;
    std::uint32_t seconds = 0;
    std::uint32_t milliseconds = 0;
};

// The format of a database (the process's default without one).
DTFormat const& DateTimeFormatOf(I_DatabaseEx const* database);
// The format of the current database, or the process's default.
DTFormat const& CurrentDateTimeFormat();

class ENode_Func_DateTime : public ENode_Func {
public:
    // The kind of the first argument.
    enum EArgKind : std::uint8_t { kArgOther = 0, kArgDate, kArgTime, kArgDateTime, kArgText };

    using ENode_Func::ENode_Func;
    ENode_Func_DateTime(ENode_Func_DateTime const& other) = default;

    std::uint32_t get_Family() const override { return kFamilyDateTime; }
    long long llong_val(RecID id) override { return static_cast<long long>(long_val(id)); }
    DTFormat const* get_DTFormat() const override { return &mFormat; }
    // The value's text by the format (ENode_DateTime_To_Str).
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t setup_length_type() override { return mLengthType = 1; }
    std::uint32_t define_length(RecID) override;
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

    // Takes the database's format and the first argument's kind; a date
    // function with state of its own (a calendar, inner nodes) extends it.
    virtual void InitSelf(I_DatabaseEx const* database);
    EArgKind get_FirstArgKind() const { return mFirstArgKind; }
    // The database the node was prepared against (not owned), or null.
    I_DatabaseEx const* get_Database() const { return mDatabase; }
    // Prepares a node that another date function builds over its own
    // argument: the format and the database of `outer`, then InitSelf.
    void InitInner(ENode_Func_DateTime const& outer);

    // Accepts an argument that can give a date or a time (a field of type
    // 16 to 19, an expression of result type STRING, DATETIME, DATE or
    // TIME); refuses any other with xMethodError 0x9050B (name, position).
    void Param_CanBe_DateTime(std::uint32_t position) const;
    // Read argument `position` for the record as a date, a time or both.
    // Clear the null flag first; a text that is not of the kind sets it, as
    // does a NULL argument. A zero date reads as 1900-01-01.
    void FillDate(RecID id, std::uint32_t position, DateParts& date);
    void FillTime(RecID id, std::uint32_t position, TimeParts& time);
    void FillDateTime(RecID id, std::uint32_t position, DateParts& date, TimeParts& time);

protected:
    DTFormat mFormat;
    EArgKind mFirstArgKind = kArgOther;
    I_DatabaseEx const* mDatabase = nullptr;
};

// NOW: the current date and time, read from the clock on every call.
class ENode_Func_Now : public ENode_Func {
public:
    ENode_Func_Now();
    ENode_Func_Now(ENode_Func_Now const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Now(*this)); }
    // Read at every evaluation, never folded into a constant.
    bool is_const() const override { return false; }

    std::uint32_t SetFuncResultType() override { return mResultType = kDateTime; }
    std::uint32_t get_Family() const override { return kFamilyDateTime; }
    long long llong_val(RecID id) override;
    // The time part.
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t setup_length_type() override { return mLengthType = 1; }
    std::uint32_t define_length(RecID) override;
};

// The longest text of a date, a time and a date-time.
inline constexpr std::uint32_t kDateTextLength = 16;
inline constexpr std::uint32_t kTimeTextLength = 12;
inline constexpr std::uint32_t kDateTimeTextLength = 29;

// The text of a date, time or date-time node's value for the record (any
// other result type writes llong_val in decimal), by the format. A NULL
// value writes only the zero and answers null; otherwise the position of
// the zero. The buffer holds `length` units with the zero.
char16_t* ENode_DateTime_To_Str(RecID id, char16_t* buffer, int length, I_ENode& node, DTFormat const* format);
// The same text as a String cut to `length` when that is not negative;
// null for a NULL value.
std::unique_ptr<String> ENode_DateTime_To_Str(RecID id, int length, I_ENode& node, DTFormat const* format);

}  // namespace orx
