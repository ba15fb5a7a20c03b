// Value_Numeric: the value objects of the boolean type, the nine integer
// types and ObjectPtr. One template serves all eleven; the nullable form and
// the enumeration values derive from it and rely on every operation being
// virtual. A value always holds a number (no NULL state here).
//
// Conversions never report errors: integers wrap, floating point truncates
// toward zero (saturating at the type's limits), text is read without a
// range check. A value bound to a column (a field's record buffer) refuses
// instead what an integer type would wrap or saturate. A value is changed by one thread at a time; the reference
// count is atomic.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "values/numeric_text.h"
#include "zshared/values/convert_value.h"
#include "zshared/errors/exception.h"
#include "zshared/values/field_types.h"
#include "zshared/streams/i_serializable.h"
#include "zshared/values/i_value.h"
#include "zshared/strings/type_names.h"
#include "zshared/values/value_policies.h"

namespace orx {

// A text put into an ObjectPtr value that names no record (value, type name).
inline constexpr std::uint32_t kErrNotARecordNumber = 0x62509;

namespace value_detail {

template <class R>
inline R ReverseBytes(R v) {
    if constexpr (sizeof(R) == 1) {
        return v;
    } else if constexpr (sizeof(R) == 2) {
        return static_cast<R>(__builtin_bswap16(static_cast<std::uint16_t>(v)));
    } else if constexpr (sizeof(R) == 4) {
        return static_cast<R>(__builtin_bswap32(static_cast<std::uint32_t>(v)));
    } else {
        static_assert(sizeof(R) == 8);
        return static_cast<R>(__builtin_bswap64(static_cast<std::uint64_t>(v)));
    }
}

// Reads an R at p (any alignment), reversed when swap is true.
template <class R>
inline R Load(void const* p, bool swap) {
    R v;
    std::memcpy(&v, p, sizeof(R));
    return swap ? ReverseBytes(v) : v;
}

template <class R>
inline int Compare3(R a, R b) {
    if (a == b) return 0;
    return a < b ? -1 : 1;
}

// A floating-point number truncated toward zero into T; NaN gives 0 and
// numbers beyond T's range stop at its limits (a plain cast would be
// undefined there).
template <class T>
inline T FromFloating(double d) {
    if constexpr (std::is_same_v<T, bool>) {
        return d != 0;  // NaN compares unequal to 0, so it gives true
    } else {
        if (std::isnan(d)) return 0;
        d = std::trunc(d);
        if (d <= static_cast<double>(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        if (d >= static_cast<double>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return static_cast<T>(d);
    }
}

}  // namespace value_detail

template <std::uint32_t kTypeCode, VALUE_CATEGORY kCategory, class Policy>
class Value_Numeric : public I_Value, public I_Serializable, public Policy {
    using Self = Value_Numeric;

public:
    using traits = typename Policy::traits;
    using T = typename traits::value_type;
    using raw_type = typename traits::raw_type;
    static constexpr std::uint32_t kWidth = sizeof(T);
    static constexpr std::uint32_t kMaxChars = traits::kMaxChars;

    Value_Numeric() = default;
    // A copy takes the number only: its own count starts at 0, IsRemote false.
    Value_Numeric(Value_Numeric const& other) : I_Value(), I_Serializable(), Policy() {
        this->mValue = other.mValue;
    }
    Value_Numeric& operator=(Value_Numeric const&) = delete;
    ~Value_Numeric() override = default;

    // ---- I_Unknown -------------------------------------------------------
    ORX_IMPLEMENT_REFCOUNT
    void* QueryInterface(unsigned int iid) const override {
        static InterfaceEntry const table[] = {
            {IID_I_Value, InterfaceOffset<Self, I_Value>()},
            {IID_I_Serializable, InterfaceOffset<Self, I_Serializable>()},
            {0, 0}};
        return InterfaceTableQueryInterface(this, table, iid);
    }

    smart_ptr<I_Value> Clone(bool inCopyData = true) const override {
        Self* copy = inCopyData ? new Self(*this) : new Self();
        smart_ptr<I_Value> result(copy);
        if (!inCopyData) copy->put_IsNull(true);
        copy->put_IsRemote(mIsRemote);
        return result;
    }

    // ---- sizes and type facts -------------------------------------------------
    std::uint32_t get_Allocated() const override { return kWidth; }
    std::uint32_t put_Allocated(std::uint32_t) override { return 0; }
    std::uint32_t get_ByteLength() const override { return kWidth; }
    void put_ByteLength(std::uint32_t) override {}
    std::uint32_t get_ByteLengthForIndex() const override {
        std::uint32_t n = get_ByteLength();
        return n > 255u ? 255u : n;
    }
    VALUE_CATEGORY get_Category() const override { return kCategory; }
    bool get_IsNullable() const override { return false; }
    bool get_IsNull() const override { return false; }
    void put_IsNull(bool inIsNull) override {
        if (inIsNull) this->mValue = 0;
    }
    bool get_IsRemote() const override { return mIsRemote; }
    void put_IsRemote(bool inIsRemote) override { mIsRemote = inIsRemote; }
    std::uint32_t get_Length() const override { return kWidth; }
    std::uint32_t get_MaxChars() const override { return kMaxChars; }
    std::uint32_t get_StorageSize() const override { return get_Allocated(); }
    std::uint32_t get_Type() const override { return kTypeCode; }
    String get_TypeString(char const* inLocale = "en_US") const override {
        return TypeCode2String(kTypeCode, inLocale);
    }
    COMPARE_TYPE get_CompareType() const override { return kCompareOwn; }
    void put_CompareType(COMPARE_TYPE) override {}
    char* begin() const override {
        return const_cast<char*>(reinterpret_cast<char const*>(&this->mValue));
    }
    char* end() const override { return begin() + get_Allocated(); }

    // ---- copying and comparing --------------------------------------------------
    void Assign(I_Value const& inSource) override {
        if (mColumn)
            AssignBoundValue(inSource, *this);
        else
            AssignValue(inSource, *this);
    }

    std::uint32_t CopyToIndex(void* outDest, bool inSwap) const override {
        raw_type v = static_cast<raw_type>(this->mValue);
        if (inSwap) v = value_detail::ReverseBytes(v);
        std::memcpy(outDest, &v, kWidth);
        return kWidth;
    }

    void CopyFromIndex(void const* inSource, bool inSwap) override {
        raw_type v = value_detail::Load<raw_type>(inSource, inSwap);
        this->mValue = static_cast<T>(v);
        put_IsNull(false);
    }

    int Compare(I_Value const& inOther, COMPARE_TYPE = kCompareDefault) const override {
        if (inOther.get_IsNull()) return 1;
        return CompareNotNull(inOther);
    }

    int CompareToIndexValue(I_Value const& inTestValue, void const* inStored, std::uint32_t,
                            bool inSwap) const override {
        raw_type given = value_detail::Load<raw_type>(inTestValue.begin(), false);
        raw_type stored = value_detail::Load<raw_type>(inStored, inSwap);
        return value_detail::Compare3(given, stored);
    }

    int CompareIndexValues(void const* inLeft, void const* inRight, bool inSwap) const override {
        return value_detail::Compare3(value_detail::Load<raw_type>(inLeft, inSwap),
                                      value_detail::Load<raw_type>(inRight, inSwap));
    }
    // A class below that orders its keys otherwise answers kAny.
    IntegerKeyOrder get_IntegerKeyOrder() const override { return IntegerKeyOrderOf<raw_type>(); }

    // ---- text forms ---------------------------------------------------------------
    using I_Value::get_String;
    using I_Value::put_String;

    String get_String(int inMaxChars = -1) const override {
        if (inMaxChars == 0) return String();
        char16_t text[kMaxChars + 1];
        int n = numeric_text::Format(this->mValue, text);
        if (inMaxChars >= 1 && inMaxChars < static_cast<int>(kMaxChars) && n > inMaxChars)
            n = inMaxChars;
        return String(text, n);
    }

    char* get_String(char* outBuffer, int inMaxChars = -1) const override {
        return WriteText(outBuffer, inMaxChars);
    }

    char16_t* get_String(char16_t* outBuffer, int inMaxChars = -1) const override {
        return WriteText(outBuffer, inMaxChars);
    }

    // A body that keeps single-byte text is read by the 8-bit rules.
    void put_String(String const& inText) override {
        I_String const* body = inText.peekBody();
        if (body != nullptr && body->get_IsSingleByte()) {
            put_String(inText.getBufferA(), static_cast<char const*>(nullptr));
            return;
        }
        char16_t const* p = inText.c_str();
        put_String(p, p + inText.length());
    }

    void put_String(char16_t const* inBegin, char16_t const* inEnd = nullptr) override {
        ReadText(inBegin, inEnd);
    }

    void put_String(char const* inBegin, char const* inEnd = nullptr) override {
        ReadText(inBegin, inEnd);
    }

    // ---- typed access -----------------------------------------------------------------
    void put_Boolean(bool v) override { this->mValue = static_cast<T>(v); }
    bool get_Boolean() const override { return this->mValue != 0; }
    void put_Byte(unsigned char v) override { PutInteger(v); }
    unsigned char get_Byte() const override { return static_cast<unsigned char>(this->mValue); }
    void put_Short(short v) override { PutInteger(v); }
    short get_Short() const override { return static_cast<short>(this->mValue); }
    void put_UShort(unsigned short v) override { PutInteger(v); }
    unsigned short get_UShort() const override { return static_cast<unsigned short>(this->mValue); }
    void put_Medium(int v) override { PutInteger(v); }
    int get_Medium() const override { return static_cast<int>(this->mValue); }
    void put_Long(int v) override { PutInteger(v); }
    int get_Long() const override { return static_cast<int>(this->mValue); }
    void put_ULong(unsigned int v) override { PutInteger(v); }
    unsigned int get_ULong() const override { return static_cast<unsigned int>(this->mValue); }
    void put_LLong(long long v) override { PutInteger(v); }
    long long get_LLong() const override { return static_cast<long long>(this->mValue); }
    void put_ULLong(unsigned long long v) override { PutInteger(v); }
    unsigned long long get_ULLong() const override {
        return static_cast<unsigned long long>(this->mValue);
    }
    void put_Float(float v) override { PutReal(v); }
    float get_Float() const override { return static_cast<float>(this->mValue); }
    void put_Double(double v) override { PutReal(v); }
    double get_Double() const override { return static_cast<double>(this->mValue); }

    // ---- byte order and binary image -------------------------------------------------
    void SwapBytes() override {
        this->mValue = static_cast<T>(value_detail::ReverseBytes(static_cast<raw_type>(this->mValue)));
    }
    void SwapBytes(void* ioValue) const override {
        raw_type v = value_detail::Load<raw_type>(ioValue, true);
        std::memcpy(ioValue, &v, kWidth);
    }
    void SwapBytes(void const* inSource, void* outDest) const override {
        raw_type v = value_detail::Load<raw_type>(inSource, true);
        std::memcpy(outDest, &v, kWidth);
    }

    std::uint32_t get_BinaryRepresentationByteLength() const override { return get_ByteLength(); }
    void FromBinaryRepresentation(char const* inBuffer) override {
        this->mValue = static_cast<T>(value_detail::Load<raw_type>(inBuffer, false));
    }
    void ToBinaryRepresentation(char* outBuffer) const override {
        raw_type v = static_cast<raw_type>(this->mValue);
        std::memcpy(outBuffer, &v, kWidth);
    }

    // ---- counting ----------------------------------------------------------------------
    void Init() override {
        put_IsNull(false);
        this->mValue = 1;
    }
    void Increment() override {
        if constexpr (std::is_same_v<T, bool>) {
            this->mValue = true;
        } else {
            using U = std::make_unsigned_t<T>;
            this->mValue = static_cast<T>(static_cast<U>(static_cast<U>(this->mValue) + 1u));
        }
    }

    // ---- I_Serializable ---------------------------------------------------------------
    void From(smart_ptr<I_IStream> inStream, bool = true) override {
        if (!inStream) return;
        T v{};
        inStream->get(v);
        this->mValue = v;
    }
    void From(I_PacketRcv* inPacket, bool = true) override {
        if (inPacket == nullptr) return;
        T v{};
        inPacket->get(v);
        this->mValue = v;
    }
    void To(smart_ptr<I_OStream> inStream, bool = true) const override {
        if (inStream) inStream->put(this->mValue);
    }
    void To(I_PacketSnd* inPacket, bool = true) const override {
        if (inPacket != nullptr) inPacket->put(this->mValue);
    }

    // Only the integer types bind: a boolean takes any number as true or
    // false, and an ObjectPtr's text is checked for a record number above.
    void put_Column(I_ValueColumn const* inColumn) override {
        if constexpr (kRangeChecked) mColumn = inColumn;
    }

protected:
    static constexpr bool kRangeChecked = kTypeCode >= kTypeByte && kTypeCode <= kTypeULLong;

    // An integer argument: its low bits, or, bound to a column, a refusal
    // when it is past T's range.
    template <class A>
    void PutInteger(A v) {
        if constexpr (kRangeChecked)
            if (mColumn && !std::in_range<T>(v))
                mColumn->RefuseInteger(static_cast<long long>(v), std::is_unsigned_v<A>, kTypeCode);
        this->mValue = static_cast<T>(v);
    }

    // A real argument, truncated toward zero; bound to a column, one whose
    // truncation is past T's range (or a NaN) is refused.
    void PutReal(double d) {
        if constexpr (kRangeChecked)
            if (mColumn && !TruncationFits(d)) mColumn->RefuseReal(d, kTypeCode);
        this->mValue = value_detail::FromFloating<T>(d);
    }

    static bool TruncationFits(double d) {
        if (std::isnan(d)) return false;
        double const t = std::trunc(d);
        // max + 1 is exact, or rounds to the power of two above max.
        return t >= static_cast<double>(std::numeric_limits<T>::min()) &&
               t < static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
    }

    // Bound to a column, a text whose number is past T's range is refused
    // before it is read (the readers keep the low bits).
    template <class Ch>
    void CheckTextFits(Ch const* p) const {
        if (traits::kTrueRule && numeric_text::StartsWithTrue(p)) return;
        bool negative = false;
        unsigned long long magnitude = 0;
        if (numeric_text::ReadWholeInteger(p, negative, magnitude)) {
            if (!negative && magnitude <= static_cast<unsigned long long>(std::numeric_limits<T>::max())) return;
            if (negative && magnitude == 0) return;
            if constexpr (std::is_signed_v<T>) {
                unsigned long long const most = static_cast<unsigned long long>(std::numeric_limits<T>::max()) + 1u;
                if (negative && magnitude <= most) return;
            }
        }
        mColumn->RefuseNumberText(String(p), kTypeCode);
    }

    // Compares with a value known not to be NULL. A value of this width is
    // read at its begin; anything else (another class, no buffer) compares
    // through its numbers so that a mismatched caller never over-reads.
    int CompareNotNull(I_Value const& inOther) const {
        char const* p = inOther.begin();
        if (p != nullptr && inOther.get_ByteLength() == kWidth)
            return value_detail::Compare3(static_cast<raw_type>(this->mValue),
                                          value_detail::Load<raw_type>(p, false));
        if constexpr (traits::kIsSigned)
            return value_detail::Compare3(static_cast<long long>(this->mValue), inOther.get_LLong());
        else
            return value_detail::Compare3(static_cast<unsigned long long>(this->mValue),
                                          inOther.get_ULLong());
    }

    // The number a text gives, by the rules of this type; `current` is kept
    // where the rules leave the value unchanged.
    template <class Ch>
    T ParseText(Ch const* inText, T current) const {
        // A pointer that is not a record number would silently point at none.
        if constexpr (kTypeCode == kTypeObjectPtr)
            if (!numeric_text::IsRecordNumberText(inText))
                throw xException(kErrNotARecordNumber, String(inText), TypeCode2String(kTypeCode, "en_US"));
        if constexpr (std::is_same_v<T, bool>) {
            return numeric_text::IsBooleanTrue(inText);
        } else {
            if (traits::kTrueRule && numeric_text::StartsWithTrue(inText)) return 1;
            return numeric_text::Read<traits>(inText, current);
        }
    }

    // Reads [begin, end) (to the first zero when end is null, and never past
    // end) and stores the number; a null text gives 0.
    template <class Ch>
    void ReadText(Ch const* inBegin, Ch const* inEnd) {
        if (inBegin == nullptr) {
            this->mValue = 0;
            return;
        }
        numeric_text::Terminated<Ch> text(inBegin, inEnd);
        if constexpr (kRangeChecked)
            if (mColumn) CheckTextFits(text.c_str());
        this->mValue = ParseText(text.c_str(), this->mValue);
    }

    template <class Ch>
    Ch* WriteText(Ch* outBuffer, int inMaxChars) const {
        if (outBuffer == nullptr || inMaxChars < 1) return nullptr;
        if (inMaxChars < static_cast<int>(kMaxChars)) {
            String s = get_String(inMaxChars);
            int n = s.length();
            char16_t const* u = s.c_str();
            for (int i = 0; i < n; ++i) outBuffer[i] = static_cast<Ch>(u[i]);
            outBuffer[n] = 0;
            return outBuffer + n;
        }
        char16_t text[kMaxChars + 1];
        int n = numeric_text::Format(this->mValue, text);
        for (int i = 0; i < n; ++i) outBuffer[i] = static_cast<Ch>(text[i]);
        outBuffer[n] = 0;
        return outBuffer + n;
    }

    bool mIsRemote = false;
    // The column whose record buffer this value is; copies are not bound.
    I_ValueColumn const* mColumn = nullptr;
};

// The eleven instances.
template <class T>
using policy_of = policyInPlace<type_traits<T>>;

using Value_bool = Value_Numeric<kTypeBoolean, vcUIntegerType, policy_of<bool>>;
using Value_byte = Value_Numeric<kTypeByte, vcUIntegerType, policy_of<unsigned char>>;
using Value_short = Value_Numeric<kTypeShort, vcIntegerType, policy_of<short>>;
using Value_ushort = Value_Numeric<kTypeUShort, vcUIntegerType, policy_of<unsigned short>>;
using Value_medium = Value_Numeric<kTypeMedium, vcIntegerType, policy_of<int>>;
using Value_umedium = Value_Numeric<kTypeUMedium, vcUIntegerType, policy_of<unsigned int>>;
using Value_long = Value_Numeric<kTypeLong, vcIntegerType, policy_of<int>>;
using Value_ulong = Value_Numeric<kTypeULong, vcUIntegerType, policy_of<unsigned int>>;
using Value_llong = Value_Numeric<kTypeLLong, vcIntegerType, policy_of<long long>>;
using Value_ullong = Value_Numeric<kTypeULLong, vcUIntegerType, policy_of<unsigned long long>>;
using Value_objectptr = Value_Numeric<kTypeObjectPtr, vcUIntegerType, policy_of<unsigned int>>;

extern template class Value_Numeric<kTypeBoolean, vcUIntegerType, policy_of<bool>>;
extern template class Value_Numeric<kTypeByte, vcUIntegerType, policy_of<unsigned char>>;
extern template class Value_Numeric<kTypeShort, vcIntegerType, policy_of<short>>;
extern template class Value_Numeric<kTypeUShort, vcUIntegerType, policy_of<unsigned short>>;
extern template class Value_Numeric<kTypeMedium, vcIntegerType, policy_of<int>>;
extern template class Value_Numeric<kTypeUMedium, vcUIntegerType, policy_of<unsigned int>>;
extern template class Value_Numeric<kTypeLong, vcIntegerType, policy_of<int>>;
extern template class Value_Numeric<kTypeULong, vcUIntegerType, policy_of<unsigned int>>;
extern template class Value_Numeric<kTypeLLong, vcIntegerType, policy_of<long long>>;
extern template class Value_Numeric<kTypeULLong, vcUIntegerType, policy_of<unsigned long long>>;
extern template class Value_Numeric<kTypeObjectPtr, vcUIntegerType, policy_of<unsigned int>>;

}  // namespace orx
