// Value_Approximate: the float (type code 12), double (13) and money (37,
// values/value_money.h) values, each a number held in place with a precision
// and a scale; the nullable forms add the NULL flag; money answers a
// category of its own. Text is the shortest form that reads back to the same
// number, so precision and scale never lose data. A FLOAT bound to a
// column refuses a finite number past its range.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "zshared/values/field_types.h"
#include "zshared/streams/i_serializable.h"
#include "zshared/values/i_value.h"
#include "zshared/values/i_value_approximate.h"

namespace orx {

template <class T, std::uint32_t kTypeCode>
class Value_Approximate : public I_Value, public I_Serializable, public I_ValueApproximate {
    using Self = Value_Approximate;

public:
    static constexpr std::uint32_t kWidth = sizeof(T);

    Value_Approximate(std::uint16_t precision, std::uint16_t scale) : mPrecision(precision), mScale(scale) {}
    Value_Approximate(Value_Approximate const& other)
        : I_Value(), I_Serializable(), I_ValueApproximate(),
          mValue(other.mValue), mPrecision(other.mPrecision), mScale(other.mScale) {}
    Value_Approximate& operator=(Value_Approximate const&) = delete;
    ~Value_Approximate() override = default;

    // ---- I_Unknown ------------------------------------------------------------
    ORX_IMPLEMENT_REFCOUNT
    void* QueryInterface(unsigned int iid) const override;

    smart_ptr<I_Value> Clone(bool inCopyData = true) const override;

    // ---- I_ValueApproximate -----------------------------------------------------
    std::uint16_t get_Precision() const override { return mPrecision; }
    void put_Precision(std::uint16_t precision) override { mPrecision = precision; }
    std::uint16_t get_Scale() const override { return mScale; }
    void put_Scale(std::uint16_t scale) override { mScale = scale; }

    // ---- sizes and type facts -----------------------------------------------------
    std::uint32_t get_Allocated() const override { return kWidth; }
    std::uint32_t put_Allocated(std::uint32_t) override { return 0; }
    std::uint32_t get_ByteLength() const override { return kWidth; }
    void put_ByteLength(std::uint32_t) override {}
    std::uint32_t get_ByteLengthForIndex() const override { return kWidth; }
    VALUE_CATEGORY get_Category() const override { return kTypeCode == kTypeMoney ? vcMoneyType : vcRealType; }
    bool get_IsNullable() const override { return false; }
    bool get_IsNull() const override { return false; }
    void put_IsNull(bool inIsNull) override {
        if (inIsNull) mValue = 0;
    }
    bool get_IsRemote() const override { return mIsRemote; }
    void put_IsRemote(bool inIsRemote) override { mIsRemote = inIsRemote; }
    std::uint32_t get_Length() const override { return kWidth; }
    std::uint32_t get_MaxChars() const override { return sizeof(T) == 4 ? 16 : 24; }
    std::uint32_t get_StorageSize() const override { return kWidth; }
    std::uint32_t get_Type() const override { return kTypeCode; }
    String get_TypeString(char const* inLocale = "en_US") const override;
    COMPARE_TYPE get_CompareType() const override { return kCompareOwn; }
    void put_CompareType(COMPARE_TYPE) override {}
    char* begin() const override { return const_cast<char*>(reinterpret_cast<char const*>(&mValue)); }
    char* end() const override { return begin() + kWidth; }

    // ---- copying and comparing ---------------------------------------------------------
    void Assign(I_Value const& inSource) override;
    std::uint32_t CopyToIndex(void* outDest, bool inSwap) const override;
    void CopyFromIndex(void const* inSource, bool inSwap) override;
    int Compare(I_Value const& inOther, COMPARE_TYPE = kCompareDefault) const override;
    int CompareToIndexValue(I_Value const& inTestValue, void const* inStored, std::uint32_t,
                            bool inSwap) const override;
    int CompareIndexValues(void const* inLeft, void const* inRight, bool inSwap) const override;

    // ---- text --------------------------------------------------------------------------
    String get_String(int inMaxChars = -1) const override;
    char* get_String(char* outBuffer, int inMaxChars = -1) const override;
    char16_t* get_String(char16_t* outBuffer, int inMaxChars = -1) const override;
    void put_String(String const& inText) override;
    void put_String(char16_t const* inBegin, char16_t const* inEnd = nullptr) override;
    void put_String(char const* inBegin, char const* inEnd = nullptr) override;

    // ---- typed access --------------------------------------------------------------------
    void put_Boolean(bool v) override { mValue = v ? 1 : 0; }
    bool get_Boolean() const override { return mValue != 0; }
    void put_Byte(unsigned char v) override { mValue = static_cast<T>(v); }
    unsigned char get_Byte() const override { return static_cast<unsigned char>(get_LLong()); }
    void put_Short(short v) override { mValue = static_cast<T>(v); }
    short get_Short() const override { return static_cast<short>(get_LLong()); }
    void put_UShort(unsigned short v) override { mValue = static_cast<T>(v); }
    unsigned short get_UShort() const override { return static_cast<unsigned short>(get_LLong()); }
    void put_Medium(int v) override { mValue = static_cast<T>(v); }
    int get_Medium() const override { return static_cast<int>(get_LLong()); }
    void put_Long(int v) override { mValue = static_cast<T>(v); }
    int get_Long() const override { return static_cast<int>(get_LLong()); }
    void put_ULong(unsigned int v) override { mValue = static_cast<T>(v); }
    unsigned int get_ULong() const override { return static_cast<unsigned int>(get_LLong()); }
    void put_LLong(long long v) override { mValue = static_cast<T>(v); }
    long long get_LLong() const override;
    void put_ULLong(unsigned long long v) override { mValue = static_cast<T>(v); }
    unsigned long long get_ULLong() const override;
    void put_Float(float v) override { mValue = static_cast<T>(v); }
    float get_Float() const override { return static_cast<float>(mValue); }
    void put_Double(double v) override {
        CheckFits(v);
        mValue = static_cast<T>(v);
    }
    double get_Double() const override { return static_cast<double>(mValue); }

    // ---- byte order and binary image -------------------------------------------------------
    void SwapBytes() override { SwapBytes(&mValue); }
    void SwapBytes(void* ioValue) const override { SwapBytes(ioValue, ioValue); }
    void SwapBytes(void const* inSource, void* outDest) const override;
    std::uint32_t get_BinaryRepresentationByteLength() const override { return kWidth; }
    void FromBinaryRepresentation(char const* inBuffer) override { std::memcpy(&mValue, inBuffer, kWidth); }
    void ToBinaryRepresentation(char* outBuffer) const override { std::memcpy(outBuffer, &mValue, kWidth); }

    void Init() override {
        put_IsNull(false);
        mValue = 1;
    }
    void Increment() override { mValue += 1; }

    // ---- I_Serializable ----------------------------------------------------------------------
    void From(smart_ptr<I_IStream> inStream, bool = true) override;
    void From(I_PacketRcv* inPacket, bool = true) override;
    void To(smart_ptr<I_OStream> inStream, bool = true) const override;
    void To(I_PacketSnd* inPacket, bool = true) const override;

    // Only FLOAT binds: a finite double past its range would become an
    // infinity.
    void put_Column(I_ValueColumn const* inColumn) override {
        if constexpr (kTypeCode == kTypeFloat) mColumn = inColumn;
    }

protected:
    void CheckFits(double d) const {
        if constexpr (kTypeCode == kTypeFloat)
            if (mColumn && std::isfinite(d) && std::fabs(d) > static_cast<double>(FLT_MAX))
                mColumn->RefuseReal(d, kTypeCode);
    }

    virtual Self* MakeEmpty_() const { return new Self(mPrecision, mScale); }
    virtual Self* MakeCopy_() const { return new Self(*this); }
    void ReadText_(std::string const& text);

    T mValue = 0;
    std::uint16_t mPrecision;
    std::uint16_t mScale;
    bool mIsRemote = false;
    // The column whose record buffer this value is; copies are not bound.
    I_ValueColumn const* mColumn = nullptr;
};

template <class T, std::uint32_t kTypeCode>
class Value_Approximate_Null : public Value_Approximate<T, kTypeCode> {
    using Base = Value_Approximate<T, kTypeCode>;

public:
    using Base::Base;
    Value_Approximate_Null(Value_Approximate_Null const& other) : Base(other), mIsNull(other.mIsNull) {}

    bool get_IsNullable() const override { return true; }
    bool get_IsNull() const override { return mIsNull; }
    void put_IsNull(bool inIsNull) override {
        mIsNull = inIsNull;
        if (inIsNull) this->mValue = 0;
    }
    int Compare(I_Value const& inOther, COMPARE_TYPE type = kCompareDefault) const override {
        bool otherNull = inOther.get_IsNull();
        if (mIsNull) return otherNull ? 0 : -1;
        if (otherNull) return 1;
        return Base::Compare(inOther, type);
    }

    // Every put of a number or a text clears NULL.
    void put_String(String const& t) override { Base::put_String(t); mIsNull = false; }
    void put_String(char16_t const* b, char16_t const* e = nullptr) override {
        Base::put_String(b, e);
        mIsNull = false;
    }
    void put_String(char const* b, char const* e = nullptr) override { Base::put_String(b, e); mIsNull = false; }
    void put_Boolean(bool v) override { Base::put_Boolean(v); mIsNull = false; }
    void put_Byte(unsigned char v) override { Base::put_Byte(v); mIsNull = false; }
    void put_Short(short v) override { Base::put_Short(v); mIsNull = false; }
    void put_UShort(unsigned short v) override { Base::put_UShort(v); mIsNull = false; }
    void put_Medium(int v) override { Base::put_Medium(v); mIsNull = false; }
    void put_Long(int v) override { Base::put_Long(v); mIsNull = false; }
    void put_ULong(unsigned int v) override { Base::put_ULong(v); mIsNull = false; }
    void put_LLong(long long v) override { Base::put_LLong(v); mIsNull = false; }
    void put_ULLong(unsigned long long v) override { Base::put_ULLong(v); mIsNull = false; }
    void put_Float(float v) override { Base::put_Float(v); mIsNull = false; }
    void put_Double(double v) override { Base::put_Double(v); mIsNull = false; }
    void CopyFromIndex(void const* s, bool swap) override { mIsNull = false; Base::CopyFromIndex(s, swap); }

protected:
    Base* MakeEmpty_() const override { return new Value_Approximate_Null(this->mPrecision, this->mScale); }
    Base* MakeCopy_() const override { return new Value_Approximate_Null(*this); }

private:
    bool mIsNull = true;
};

using Value_float = Value_Approximate<float, kTypeFloat>;
using Value_float_null = Value_Approximate_Null<float, kTypeFloat>;
using Value_double = Value_Approximate<double, kTypeDouble>;
using Value_double_null = Value_Approximate_Null<double, kTypeDouble>;

extern template class Value_Approximate<float, kTypeFloat>;
extern template class Value_Approximate<double, kTypeDouble>;
extern template class Value_Approximate_Null<float, kTypeFloat>;
extern template class Value_Approximate_Null<double, kTypeDouble>;

namespace internal {
// Registers the float and double makers: arg1 and arg2, when given, point to
// the u16 precision and scale; the defaults stand in for missing ones.
void RegisterApproximateValues();
}  // namespace internal

}  // namespace orx
