// Value_Variant: a value that holds one value of any storable type (type
// code 38, category variant). Key-value stores keep every value through one,
// and variant fields keep one per record; both store its byte image.
//
// Byte image (what begin() and get_ByteLength() give, and put_Data takes):
//   empty                  the variant is NULL (no value, or a NULL one)
//   u8 type code           the held value's type (2 to 37; never 101, so an
//                          image is never taken for a segment reference)
//   then its content:      numbers, dates and times as their fixed-width
//                          binary form, little-endian; texts as UTF-16 code
//                          units, little-endian; binary values as their bytes.
// Values of other kinds (compounds, arrays, variants) cannot be held.
//
// The held value is replaced, never changed in place, by every put_Data and
// Assign, so a value handed out earlier keeps what it read. One thread uses
// a variant at a time.
#pragma once

#include <cstdint>
#include <string>

#include "zshared/values/i_value.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/values/i_value_variant.h"

namespace orx {

class I_Localizable;

class Value_Variant : public I_Value, public I_ValueVariant, public I_ValueBinary {
    ORX_IMPLEMENT_REFCOUNT
public:
    // Texts read from an image get `localizable`'s collation; it is not
    // held, its owner outlives the variant.
    explicit Value_Variant(I_Localizable* localizable = nullptr);
    ~Value_Variant() override = default;

    void* QueryInterface(unsigned int iid) const override;

    // Whether a value of this type and category can be held.
    static bool CanHold(std::uint32_t type, VALUE_CATEGORY category);

    // ---- I_ValueVariant ----
    smart_ptr<I_Value> get_HeldValue() const override { return mHeld; }
    // A value that cannot be held is refused with xFeatureError 0xA000.
    void put_HeldValue(I_Value const* value) override;
    std::uint32_t get_HeldType() const override { return mHeld ? mHeld->get_Type() : 0; }

    // ---- the byte image ----
    // The image of the held value, made afresh.
    std::string const& Image() const;
    // Loads an image; a damaged one is refused with xInternalError 0x9952E
    // and leaves the variant NULL.
    void put_Data(char const* bytes, std::uint32_t length);
    // I_ValueBinary: the image as bytes.
    std::uint32_t get_Data(std::uint8_t* outBuffer, std::uint32_t inSize) const override;
    void put_Data(std::uint8_t const* inData, std::uint32_t inSize) override {
        put_Data(reinterpret_cast<char const*>(inData), inSize);
    }

    // ---- I_Value ----
    smart_ptr<I_Value> Clone(bool inCopyData = true) const override;
    std::uint32_t get_Allocated() const override { return get_ByteLength(); }
    std::uint32_t put_Allocated(std::uint32_t) override { return get_ByteLength(); }
    std::uint32_t get_ByteLength() const override { return static_cast<std::uint32_t>(Image().size()); }
    void put_ByteLength(std::uint32_t) override {}
    std::uint32_t get_ByteLengthForIndex() const override { return 0; }
    VALUE_CATEGORY get_Category() const override { return vcVariantType; }
    bool get_IsNullable() const override { return true; }
    bool get_IsNull() const override { return !mHeld || mHeld->get_IsNull(); }
    // True drops the held value; false changes nothing.
    void put_IsNull(bool inIsNull) override;
    bool get_IsRemote() const override { return mIsRemote; }
    void put_IsRemote(bool inIsRemote) override { mIsRemote = inIsRemote; }
    std::uint32_t get_Length() const override { return mHeld ? mHeld->get_Length() : 0; }
    std::uint32_t get_MaxChars() const override { return mHeld ? mHeld->get_MaxChars() : 0; }
    std::uint32_t get_StorageSize() const override { return get_ByteLength(); }
    std::uint32_t get_Type() const override;
    String get_TypeString(char const* inLocale = "en_US") const override;
    COMPARE_TYPE get_CompareType() const override { return mCompareType; }
    void put_CompareType(COMPARE_TYPE inType) override { mCompareType = inType; }
    char* begin() const override { return const_cast<char*>(Image().data()); }
    char* end() const override { return begin() + Image().size(); }

    // A variant takes the value another variant holds; any other value is
    // copied in.
    void Assign(I_Value const& inSource) override;
    // Variants are not index keys.
    std::uint32_t CopyToIndex(void*, bool) const override { return 0; }
    void CopyFromIndex(void const*, bool) override {}
    // NULL first; otherwise as the held values compare.
    int Compare(I_Value const& inOther, COMPARE_TYPE inType = kCompareDefault) const override;
    int CompareToIndexValue(I_Value const&, void const*, std::uint32_t, bool) const override { return 0; }
    int CompareIndexValues(void const*, void const*, bool) const override { return 0; }

    // Texts and numbers are those of the held value; a put without a held
    // value makes one of the put's own type.
    String get_String(int inMaxChars = -1) const override;
    char* get_String(char* outBuffer, int inMaxChars = -1) const override;
    char16_t* get_String(char16_t* outBuffer, int inMaxChars = -1) const override;
    void put_String(String const& inText) override;
    void put_String(char16_t const* inBegin, char16_t const* inEnd = nullptr) override;
    void put_String(char const* inBegin, char const* inEnd = nullptr) override;

    void put_Boolean(bool v) override;
    bool get_Boolean() const override { return mHeld && mHeld->get_Boolean(); }
    void put_Byte(unsigned char v) override;
    unsigned char get_Byte() const override { return mHeld ? mHeld->get_Byte() : 0; }
    void put_Short(short v) override;
    short get_Short() const override { return mHeld ? mHeld->get_Short() : 0; }
    void put_UShort(unsigned short v) override;
    unsigned short get_UShort() const override { return mHeld ? mHeld->get_UShort() : 0; }
    void put_Medium(int v) override;
    int get_Medium() const override { return mHeld ? mHeld->get_Medium() : 0; }
    void put_Long(int v) override;
    int get_Long() const override { return mHeld ? mHeld->get_Long() : 0; }
    void put_ULong(unsigned int v) override;
    unsigned int get_ULong() const override { return mHeld ? mHeld->get_ULong() : 0; }
    void put_LLong(long long v) override;
    long long get_LLong() const override { return mHeld ? mHeld->get_LLong() : 0; }
    void put_ULLong(unsigned long long v) override;
    unsigned long long get_ULLong() const override { return mHeld ? mHeld->get_ULLong() : 0; }
    void put_Float(float v) override;
    float get_Float() const override { return mHeld ? mHeld->get_Float() : 0; }
    void put_Double(double v) override;
    double get_Double() const override { return mHeld ? mHeld->get_Double() : 0; }

    void SwapBytes() override {}
    void SwapBytes(void*) const override {}
    void SwapBytes(void const*, void*) const override {}

    // The binary representation is the byte image; reading one back needs
    // its length, so it goes through put_Data.
    std::uint32_t get_BinaryRepresentationByteLength() const override { return get_ByteLength(); }
    void FromBinaryRepresentation(char const*) override {}
    void ToBinaryRepresentation(char* outBuffer) const override;

    void Init() override {}
    void Increment() override {}

private:
    // A new empty, nullable value of the type; null for a type it cannot hold.
    smart_ptr<I_Value> MakeHeld(std::uint32_t type) const;
    // The held value, made of the type when there is none.
    I_Value& HeldOrNew(std::uint32_t type);

    I_Localizable* mLocalizable;
    smart_ptr<I_Value> mHeld;
    mutable std::string mImage;
    bool mIsRemote = false;
    COMPARE_TYPE mCompareType = kCompareDefault;
};

}  // namespace orx
