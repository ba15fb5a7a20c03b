// Value_Numeric_Nullable: a numeric value that can also be NULL, for fields
// that allow NULL, the NULL literal, aggregates that saw no row and the
// key-value and link code. NULL sorts before every number and equals NULL.
//
// Invariant: while NULL, the number is 0. Every put of a number or a text
// clears NULL, even a text put with a null pointer.
#pragma once

#include "values/value_numeric.h"

namespace orx {

// Adds a NULL flag to the numeric value by overriding the operations where NULL matters and
// leaving the number itself to the base. A put lets the base convert and check first and clears
// the flag afterwards, so an exception on the way leaves the flag as it was. Compare and the text
// getters test the flag before they touch the number. The typed getters are inherited and do not
// look at it, so callers that must tell NULL from 0 ask get_IsNull first.
template <std::uint32_t kTypeCode, VALUE_CATEGORY kCategory, class Policy>
class Value_Numeric_Nullable : public Value_Numeric<kTypeCode, kCategory, Policy>,
                               private policyNullable<Policy> {
    using Base = Value_Numeric<kTypeCode, kCategory, Policy>;
    using Self = Value_Numeric_Nullable;
    using Nullable = policyNullable<Policy>;

public:
    using T = typename Base::T;

    Value_Numeric_Nullable() = default;
    // Starts NULL and takes the source's number only when it is not NULL.
    // IsRemote is not copied.
    explicit Value_Numeric_Nullable(I_Value const& inSource) : Base() {
        if (!inSource.get_IsNull()) {
            // The number travels as a signed 64-bit integer and is then cut to T: 300 copied into
            // an unsigned char gives 44. Nothing is range-checked, since a new value is not bound
            // to a column.
            this->mValue = static_cast<T>(inSource.get_LLong());
            Nullable::mIsNull = false;
        }
    }
    // Delegates to the constructor above, so a copy is not bound to the source's column either.
    Value_Numeric_Nullable(Value_Numeric_Nullable const& other)
        : Value_Numeric_Nullable(static_cast<I_Value const&>(other)) {}
    ~Value_Numeric_Nullable() override = default;

    smart_ptr<I_Value> Clone(bool inCopyData = true) const override {
        Self* copy = inCopyData ? new Self(*this) : new Self();
        // The smart pointer takes the copy before the calls below, so the copy is released if one
        // of them throws.
        smart_ptr<I_Value> result(copy);
        if (!inCopyData) copy->put_IsNull(true);
        // Set by hand because the copy constructor leaves IsRemote false.
        copy->put_IsRemote(this->get_IsRemote());
        return result;
    }

    bool get_IsNullable() const override { return true; }
    bool get_IsNull() const override { return Nullable::mIsNull; }
    // Base code such as CopyFromIndex stores its number and then calls put_IsNull(false)
    // virtually, so clearing the flag must leave the number alone.
    void put_IsNull(bool inIsNull) override {
        Nullable::mIsNull = inIsNull;
        if (inIsNull) this->mValue = 0;
    }

    int Compare(I_Value const& inOther, COMPARE_TYPE = kCompareDefault) const override {
        bool otherNull = inOther.get_IsNull();
        // NULL against NULL gives 0, NULL against -5 gives -1, and 7 against NULL gives 1. Both
        // flags are settled before CompareNotNull, which would read a NULL as the number 0.
        if (Nullable::mIsNull) return otherNull ? 0 : -1;
        if (otherNull) return 1;
        return this->CompareNotNull(inOther);
    }

    using Base::get_String;
    using Base::put_String;

    String get_String(int inMaxChars = -1) const override {
        // Without this test a NULL would read as "0", the text of the number kept under it.
        if (Nullable::mIsNull) return String();
        return Base::get_String(inMaxChars);
    }
    char* get_String(char* outBuffer, int inMaxChars = -1) const override {
        if (Nullable::mIsNull) return WriteEmpty(outBuffer, inMaxChars);
        return Base::get_String(outBuffer, inMaxChars);
    }
    char16_t* get_String(char16_t* outBuffer, int inMaxChars = -1) const override {
        if (Nullable::mIsNull) return WriteEmpty(outBuffer, inMaxChars);
        return Base::get_String(outBuffer, inMaxChars);
    }

    // A null text leaves the number as it is; either way the value is no
    // longer NULL afterwards.
    void put_String(char16_t const* inBegin, char16_t const* inEnd = nullptr) override {
        // The inherited put_String for a String ends in this overload or the char one through a
        // virtual call, so it clears NULL as well.
        ReadTextKeepingOnNull(inBegin, inEnd);
    }
    void put_String(char const* inBegin, char const* inEnd = nullptr) override {
        ReadTextKeepingOnNull(inBegin, inEnd);
    }

    // The base puts write only the number, so each typed put is overridden to clear the flag too.
    void put_Boolean(bool v) override { Base::put_Boolean(v); Nullable::mIsNull = false; }
    void put_Byte(unsigned char v) override { Base::put_Byte(v); Nullable::mIsNull = false; }
    void put_Short(short v) override { Base::put_Short(v); Nullable::mIsNull = false; }
    void put_UShort(unsigned short v) override { Base::put_UShort(v); Nullable::mIsNull = false; }
    void put_Medium(int v) override { Base::put_Medium(v); Nullable::mIsNull = false; }
    void put_Long(int v) override { Base::put_Long(v); Nullable::mIsNull = false; }
    void put_ULong(unsigned int v) override { Base::put_ULong(v); Nullable::mIsNull = false; }
    void put_LLong(long long v) override { Base::put_LLong(v); Nullable::mIsNull = false; }
    void put_ULLong(unsigned long long v) override { Base::put_ULLong(v); Nullable::mIsNull = false; }
    void put_Float(float v) override { Base::put_Float(v); Nullable::mIsNull = false; }
    // On an unbound Long, -2.7 is stored as -2 and NaN as 0; both count as numbers, not NULL.
    void put_Double(double v) override { Base::put_Double(v); Nullable::mIsNull = false; }

private:
    template <class Ch>
    static Ch* WriteEmpty(Ch* outBuffer, int inMaxChars) {
        // The result points at the terminator, as in the base's WriteText, which for an empty text
        // is the start of the buffer. With inMaxChars below 1, the default -1 included, nothing is
        // written.
        if (outBuffer != nullptr && inMaxChars >= 1) outBuffer[0] = 0;
        return outBuffer;
    }

    template <class Ch>
    void ReadTextKeepingOnNull(Ch const* inBegin, Ch const* inEnd) {
        // Differs from the base's ReadText, which stores 0 for a null text: here 42 stays 42, and
        // a value set to NULL becomes the number 0.
        if (inBegin != nullptr) {
            numeric_text::Terminated<Ch> text(inBegin, inEnd);
            // Compiled in only for the integer types; the check runs before the number is
            // replaced.
            if constexpr (Base::kRangeChecked)
                if (this->mColumn) this->CheckTextFits(text.c_str());
            // The current number goes in as the result for texts whose rules leave the value
            // unchanged.
            this->mValue = this->ParseText(text.c_str(), this->mValue);
        }
        // Comes last, so a text that ParseText rejects with an exception leaves a NULL value NULL.
        put_IsNull(false);
    }
};

template <std::uint32_t kTypeCode, VALUE_CATEGORY kCategory, class T>
using nullable_of = Value_Numeric_Nullable<kTypeCode, kCategory, policy_of<T>>;

using Value_bool_null = nullable_of<kTypeBoolean, vcUIntegerType, bool>;
using Value_byte_null = nullable_of<kTypeByte, vcUIntegerType, unsigned char>;
using Value_short_null = nullable_of<kTypeShort, vcIntegerType, short>;
using Value_ushort_null = nullable_of<kTypeUShort, vcUIntegerType, unsigned short>;
using Value_medium_null = nullable_of<kTypeMedium, vcIntegerType, int>;
using Value_umedium_null = nullable_of<kTypeUMedium, vcUIntegerType, unsigned int>;
using Value_long_null = nullable_of<kTypeLong, vcIntegerType, int>;
using Value_ulong_null = nullable_of<kTypeULong, vcUIntegerType, unsigned int>;
using Value_llong_null = nullable_of<kTypeLLong, vcIntegerType, long long>;
using Value_ullong_null = nullable_of<kTypeULLong, vcUIntegerType, unsigned long long>;
using Value_objectptr_null = nullable_of<kTypeObjectPtr, vcUIntegerType, unsigned int>;

// Keeps users from compiling these five again; an entry added here needs its definition in
// value_numeric.cpp.
extern template class Value_Numeric_Nullable<kTypeBoolean, vcUIntegerType, policy_of<bool>>;
extern template class Value_Numeric_Nullable<kTypeLong, vcIntegerType, policy_of<int>>;
extern template class Value_Numeric_Nullable<kTypeULong, vcUIntegerType, policy_of<unsigned int>>;
extern template class Value_Numeric_Nullable<kTypeLLong, vcIntegerType, policy_of<long long>>;
extern template class Value_Numeric_Nullable<kTypeObjectPtr, vcUIntegerType, policy_of<unsigned int>>;

}  // namespace orx
