// Value_enum: the value of an enumeration field or constant, a small
// unsigned number that stands for one identifier of a user enumeration type
// (1-based; 0 means no identifier). It derives from the UShort (2-byte) or
// Byte (1-byte) numeric value and turns numbers into identifiers and back
// only through its type; it never caches identifier texts.
//
// Comparisons compare the numbers, not the identifiers. The type is fixed at
// construction and shared with copies and clones.
#pragma once

#include <algorithm>
#include <cstdint>

#include "schema/i_type.h"
#include "values/enum_check.h"
#include "values/value_numeric.h"
#include "zshared/strings/string_routines.h"

namespace orx {

namespace value_detail {

template <std::uint32_t kBaseTypeCode>
struct enum_storage;
template <>
struct enum_storage<kTypeByte> {
    using type = unsigned char;
    static constexpr std::uint32_t kTypeCode = kTypeEnum8;
};
template <>
struct enum_storage<kTypeUShort> {
    using type = unsigned short;
    static constexpr std::uint32_t kTypeCode = kTypeEnum16;
};

}  // namespace value_detail

template <std::uint32_t kBaseTypeCode>
class Value_enum
    : public Value_Numeric<kBaseTypeCode, vcUIntegerType,
                           policy_of<typename value_detail::enum_storage<kBaseTypeCode>::type>> {
    using Storage = value_detail::enum_storage<kBaseTypeCode>;
    using Base = Value_Numeric<kBaseTypeCode, vcUIntegerType, policy_of<typename Storage::type>>;
    using Self = Value_enum;

public:
    using T = typename Storage::type;

    // Starts at the number of the type's default identifier, or 0.
    explicit Value_enum(smart_ptr<I_Type_Enumerated> inType) : mEnumType(inType) {
        if (mEnumType) mType = static_cast<I_Type*>(mEnumType->QueryInterface(IID_I_Type));
        if (mType) {
            String def = mType->get_DefaultValue();
            if (!def.isEmpty()) this->mValue = static_cast<T>(mEnumType->get_IdentAsLong(def));
        }
    }
    Value_enum(Value_enum const& other)
        : Base(other), mEnumType(other.mEnumType), mType(other.mType) {}
    ~Value_enum() override = default;

    smart_ptr<I_Value> Clone(bool inCopyData = true) const override {
        Self* copy = inCopyData ? new Self(*this) : new Self(mEnumType);
        smart_ptr<I_Value> result(copy);
        if (!inCopyData) copy->put_IsNull(true);
        copy->put_IsRemote(this->get_IsRemote());
        return result;
    }

    VALUE_CATEGORY get_Category() const override { return vcEnumType; }
    std::uint32_t get_MaxChars() const override { return mType ? mType->get_MaxChars() : 0; }
    std::uint32_t get_Type() const override { return Storage::kTypeCode; }
    String get_TypeString(char const* = "en_US") const override {
        return mType ? mType->get_TypeName() : String(u"Unknown");
    }

    // ---- text forms ------------------------------------------------------------
    using Base::get_String;
    using Base::put_String;

    // The identifier, cut to the type's maximum characters (the text never
    // grows past the room that maximum gives) and then to m.
    String get_String(int inMaxChars = -1) const override {
        if (inMaxChars == 0) return String();
        int room = static_cast<int>(std::min<std::uint32_t>(get_MaxChars(), 0xFFFF));
        String result;
        char16_t* buf = result.getBuffer(room + 1);
        char16_t* stop = get_String(buf, room);
        result.releaseBuffer(stop == nullptr ? 0 : static_cast<int>(stop - buf));
        if (inMaxChars >= 1 && room > inMaxChars) result.truncate(inMaxChars);
        return result;
    }

    // Both buffer forms write at most m characters (-1: no limit) and a
    // terminating zero, and answer the address of that zero.
    char* get_String(char* outBuffer, int inMaxChars = -1) const override {
        return WriteIdent(outBuffer, inMaxChars);
    }
    char16_t* get_String(char16_t* outBuffer, int inMaxChars = -1) const override {
        return WriteIdent(outBuffer, inMaxChars);
    }

    void put_String(String const& inText) override {
        this->mValue = static_cast<T>(GetEnumValueAsInt(inText, mEnumType));
    }
    void put_String(char16_t const* inBegin, char16_t const* inEnd = nullptr) override {
        put_String(MakeText(inBegin, inEnd));
    }
    void put_String(char const* inBegin, char const* inEnd = nullptr) override {
        if (inBegin == nullptr) {
            put_String(String());
            return;
        }
        char const* stop = inBegin;
        while ((inEnd == nullptr || stop < inEnd) && *stop != 0) ++stop;
        put_String(String(inBegin, static_cast<int>(stop - inBegin)));
    }

    // ---- numbers: checked against the type before they are stored ----------------
    void put_Boolean(bool v) override { PutChecked(v ? 1 : 0); }
    void put_Byte(unsigned char v) override { PutChecked(v); }
    void put_Short(short v) override { PutChecked(v); }
    void put_UShort(unsigned short v) override { PutChecked(v); }
    void put_Medium(int v) override { PutChecked(v); }
    void put_Long(int v) override { PutChecked(v); }
    void put_ULong(unsigned int v) override { PutChecked(v); }
    void put_LLong(long long v) override { PutChecked(v); }
    void put_ULLong(unsigned long long v) override { PutChecked(static_cast<long long>(v)); }
    void put_Float(float v) override { PutChecked(value_detail::FromFloating<long long>(v)); }
    void put_Double(double v) override { PutChecked(value_detail::FromFloating<long long>(v)); }

    // An enumeration value does not count.
    void Init() override {}
    void Increment() override {}

    virtual smart_ptr<I_Type_Enumerated> get_EnumType() const { return mEnumType; }

private:
    void PutChecked(long long v) {
        CheckValue(static_cast<std::uint16_t>(v), mEnumType);
        this->mValue = static_cast<T>(v);
    }

    static String MakeText(char16_t const* inBegin, char16_t const* inEnd) {
        if (inBegin == nullptr) return String();
        char16_t const* stop = inBegin;
        while ((inEnd == nullptr || stop < inEnd) && *stop != 0) ++stop;
        return String(inBegin, static_cast<int>(stop - inBegin));
    }

    template <class Ch>
    Ch* WriteIdent(Ch* outBuffer, int inMaxChars) const {
        if (outBuffer == nullptr || inMaxChars == 0) return outBuffer;
        if (this->mValue == 0 || !mEnumType) {
            outBuffer[0] = 0;
            return outBuffer;
        }
        String ident = mEnumType->get_IdentAsString(static_cast<std::uint16_t>(this->mValue));
        int n = ident.length();
        if (inMaxChars > 0 && inMaxChars < n) n = inMaxChars;
        CopyUnits(ident.c_str(), outBuffer, n);
        outBuffer[n] = 0;
        return outBuffer + n;
    }

    static void CopyUnits(char16_t const* src, char16_t* dest, int n) {
        std::copy(src, src + n, dest);
    }
    // One 8-bit character per code unit, by the kernel's conversion once it
    // is installed.
    static void CopyUnits(char16_t const* src, char* dest, int n) {
        if (pzu_u2a != nullptr) {
            pzu_u2a(src, dest, n, true);
            return;
        }
        for (int i = 0; i < n; ++i) dest[i] = src[i] < 0x80 ? static_cast<char>(src[i]) : '?';
    }

    smart_ptr<I_Type_Enumerated> mEnumType;
    smart_ptr<I_Type> mType;
};

using Value_enum8 = Value_enum<kTypeByte>;
using Value_enum16 = Value_enum<kTypeUShort>;

extern template class Value_enum<kTypeByte>;
extern template class Value_enum<kTypeUShort>;

// The nullable form, for nullable enumeration fields: NULL sorts first and
// equals NULL; every put of a number or a text clears NULL (a put the type
// refuses leaves it as it was).
template <std::uint32_t kBaseTypeCode>
class Value_enum_null : public Value_enum<kBaseTypeCode> {
    using Base = Value_enum<kBaseTypeCode>;

public:
    explicit Value_enum_null(smart_ptr<I_Type_Enumerated> inType) : Base(std::move(inType)) {}
    Value_enum_null(Value_enum_null const& other) : Base(other), mIsNull(other.mIsNull) {}

    smart_ptr<I_Value> Clone(bool inCopyData = true) const override {
        Value_enum_null* copy = inCopyData ? new Value_enum_null(*this) : new Value_enum_null(this->get_EnumType());
        smart_ptr<I_Value> result(copy);
        if (!inCopyData) copy->put_IsNull(true);
        copy->put_IsRemote(this->get_IsRemote());
        return result;
    }

    bool get_IsNullable() const override { return true; }
    bool get_IsNull() const override { return mIsNull; }
    void put_IsNull(bool inIsNull) override {
        mIsNull = inIsNull;
        if (inIsNull) this->mValue = 0;
    }
    int Compare(I_Value const& inOther, COMPARE_TYPE inType = kCompareDefault) const override {
        bool otherNull = inOther.get_IsNull();
        if (mIsNull) return otherNull ? 0 : -1;
        if (otherNull) return 1;
        return Base::Compare(inOther, inType);
    }

    using Base::get_String;
    using Base::put_String;
    String get_String(int inMaxChars = -1) const override {
        return mIsNull ? String() : Base::get_String(inMaxChars);
    }
    void put_String(String const& inText) override { Cleared([&] { Base::put_String(inText); }); }
    void put_Boolean(bool v) override { Cleared([&] { Base::put_Boolean(v); }); }
    void put_Byte(unsigned char v) override { Cleared([&] { Base::put_Byte(v); }); }
    void put_Short(short v) override { Cleared([&] { Base::put_Short(v); }); }
    void put_UShort(unsigned short v) override { Cleared([&] { Base::put_UShort(v); }); }
    void put_Medium(int v) override { Cleared([&] { Base::put_Medium(v); }); }
    void put_Long(int v) override { Cleared([&] { Base::put_Long(v); }); }
    void put_ULong(unsigned int v) override { Cleared([&] { Base::put_ULong(v); }); }
    void put_LLong(long long v) override { Cleared([&] { Base::put_LLong(v); }); }
    void put_ULLong(unsigned long long v) override { Cleared([&] { Base::put_ULLong(v); }); }
    void put_Float(float v) override { Cleared([&] { Base::put_Float(v); }); }
    void put_Double(double v) override { Cleared([&] { Base::put_Double(v); }); }
    void CopyFromIndex(void const* inSource, bool inSwap) override {
        Base::CopyFromIndex(inSource, inSwap);
        mIsNull = false;
    }
    void FromBinaryRepresentation(char const* inBuffer) override {
        Base::FromBinaryRepresentation(inBuffer);
        mIsNull = false;
    }

private:
    template <class F>
    void Cleared(F&& put) {
        put();
        mIsNull = false;
    }

    bool mIsNull = true;
};

// The value of an enumeration field of the type: 1-byte numbers for code
// 33, 2-byte ones otherwise; the nullable form with nullable true.
smart_ptr<I_Value> CreateEnumValue(smart_ptr<I_Type_Enumerated> type, bool twoBytes, bool nullable);

// The enumeration of an enumeration value (either width, either form);
// null for any other value.
smart_ptr<I_Type_Enumerated> EnumerationOfValue(I_Value const& value);

}  // namespace orx
