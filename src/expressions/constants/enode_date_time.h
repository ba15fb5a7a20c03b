// The date, time and date-time constants and the time interval of schedule
// clauses.
//
// A literal keeps its text and is converted with the date-time format of
// the database the expression is prepared against (again at every
// Preprocess, so the same text can mean another day in another database).
// A constant made from a value takes the value's encoded form; values
// render their texts in one fixed form whatever the database, so such a
// constant keeps its encoded value when prepared rather than reading its
// text with the database's format. A text that is not a date or a time of
// the format gives the encoded value 0.
//
// The database is not owned: it outlives the expressions prepared against
// it. A constant without a database of its own uses the current database's
// format at each use (never keeping a pointer to it), or the process's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "expressions/constants/enode_const.h"
#include "zshared/values/dt_format.h"

namespace orx {

class ENode_Func_Now;
class I_DatabaseEx;

class ENode_DateTime_Imp : public ENode_Const {
public:
    DTFormat const* get_DTFormat() const override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    // Converts the text again with the environment's database's format
    // (literals only); never replaces the node.
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    void DumpSelf(I_OStream& stream) override;

    // Converts the text with the database's format (the current one's when
    // null) and forgets any format of the node's own.
    void CalculateValue(I_DatabaseEx* database);
    String const& get_Text() const { return mText; }

protected:
    ENode_DateTime_Imp(String text, I_DatabaseEx* database, bool fromText, std::uint32_t resultType,
                       std::uint32_t valueType, std::uint32_t maxLength);
    ENode_DateTime_Imp(ENode_DateTime_Imp const& other);
    // Reads the text by the given format into the encoded value.
    virtual void Convert(DTFormat const& format) = 0;
    // Takes over a date, time or date-time value of another node, or its text.
    void AssignFrom(I_ENode& other);
    virtual void TakeEncoded(I_ENode& other) = 0;

    String mText;
    std::optional<DTFormat> mOwnFormat;
    I_DatabaseEx* mDatabase = nullptr;
    bool mFromText;
};

class ENode_Date : public ENode_DateTime_Imp {
public:
    explicit ENode_Date(smart_ptr<I_Value const> value);
    ENode_Date(String const& text, I_DatabaseEx* database);
    ENode_Date(char const* text, I_DatabaseEx* database);
    ENode_Date(ENode_Date const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Date(*this)); }

    int long_val(RecID) override { return static_cast<int>(mEncoded); }
    long long llong_val(RecID) override { return static_cast<std::int32_t>(mEncoded); }
    void Assign(smart_ptr<I_ENode> other) override;
    smart_ptr<I_Value> toValue() override;
    std::uint32_t get_Encoded() const { return mEncoded; }

protected:
    void Convert(DTFormat const& format) override;
    void TakeEncoded(I_ENode& other) override;

private:
    std::uint32_t mEncoded = 0;
};

class ENode_Time : public ENode_DateTime_Imp {
public:
    explicit ENode_Time(smart_ptr<I_Value const> value);
    ENode_Time(String const& text, I_DatabaseEx* database);
    ENode_Time(char const* text, I_DatabaseEx* database);
    ENode_Time(ENode_Time const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Time(*this)); }

    int long_val(RecID) override { return static_cast<int>(mEncoded); }
    long long llong_val(RecID) override { return static_cast<long long>(mEncoded); }
    void Assign(smart_ptr<I_ENode> other) override;
    smart_ptr<I_Value> toValue() override;
    std::uint32_t get_Encoded() const { return mEncoded; }

protected:
    void Convert(DTFormat const& format) override;
    void TakeEncoded(I_ENode& other) override;

private:
    std::uint32_t mEncoded = 0;
};

class ENode_DateTime : public ENode_DateTime_Imp {
public:
    explicit ENode_DateTime(smart_ptr<I_Value const> value);
    ENode_DateTime(String const& text, I_DatabaseEx* database);
    ENode_DateTime(char const* text, I_DatabaseEx* database);
    ENode_DateTime(ENode_DateTime const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_DateTime(*this)); }

    // The time part.
    int long_val(RecID) override { return static_cast<int>(static_cast<std::uint32_t>(mEncoded)); }
    long long llong_val(RecID) override { return mEncoded; }
    void Assign(smart_ptr<I_ENode> other) override;
    smart_ptr<I_Value> toValue() override;
    std::int64_t get_Encoded() const { return mEncoded; }

protected:
    void Convert(DTFormat const& format) override;
    void TakeEncoded(I_ENode& other) override;

private:
    std::int64_t mEncoded = 0;
};

// An interval: a count of units (the calendar's interval unit codes).
class ENode_TimeInterval : public ENode_Const {
public:
    ENode_TimeInterval(std::uint16_t count, std::uint32_t unit);
    ENode_TimeInterval(ENode_TimeInterval const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_TimeInterval(*this)); }

    std::uint16_t get_IntervalValue() const { return mCount; }
    std::uint32_t get_IntervalUnit() const { return mUnit; }
    void DumpSelf(I_OStream& stream) override;

private:
    std::uint16_t mCount;
    std::uint32_t mUnit;
};

}  // namespace orx
