// Value_Array: the value of an array field (type 39, category array): a
// fixed count of items of one fixed-width type (booleans, integers,
// floating point, money, dates and times).
//
// Byte image (begin() and get_ByteLength(), taken back by put_Data): the
// items one after the other, each its type's binary representation in the
// machine's order; a NULL array has the empty image. Text form: the items'
// texts between braces, separated by commas ("{1,2,3}").
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/streams/i_serializable.h"
#include "zshared/values/i_value_array.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/values/value_without_numbers.h"

namespace orx {

// Whether arrays of the item type exist.
bool IsSupportedArrayItemType(std::uint32_t type);
// Counts from 1 up to what keeps an image within 16 MiB.
bool IsSupportedArrayCount(std::uint32_t type, long long count);
// Whether items of the two types have the same bytes for the same values.
bool IsSameArrayBinaryRepresentationFor(std::uint32_t a, std::uint32_t b);
// The bytes of one item of the type (0 for a type arrays do not take).
std::uint32_t ArrayItemWidth(std::uint32_t type);

// Numbers are no arrays: Value_WithoutNumbers answers them.
class Value_Array : public Value_WithoutNumbers, public I_ValueArray, public I_ValueBinary, public I_Serializable {
    ORX_IMPLEMENT_REFCOUNT
public:
    Value_Array(std::uint32_t itemType, std::uint32_t count, bool nullable);
    Value_Array(Value_Array const& other);
    ~Value_Array() override = default;

    void* QueryInterface(unsigned int iid) const override;

    // ---- I_ValueArray ----
    std::uint32_t get_DimSize() const override { return mCount; }
    void put_DimSize(std::uint32_t count) override;
    std::uint32_t get_ItemsType() const override { return mItemType; }
    void put_ItemsType(std::uint32_t type) override;
    smart_ptr<I_Value> get_ItemValue(std::uint32_t i) const override;
    void put_ItemValue(std::uint32_t i, I_Value const& value) override;

    // ---- I_ValueBinary: the image ----
    std::uint32_t get_Data(std::uint8_t* outBuffer, std::uint32_t inSize) const override;
    // An image of the wrong length is no array of this shape: the value
    // becomes NULL.
    void put_Data(std::uint8_t const* inData, std::uint32_t inSize) override;

    // ---- I_Value ----
    smart_ptr<I_Value> Clone(bool inCopyData = true) const override;
    std::uint32_t get_Allocated() const override { return Width() * mCount; }
    std::uint32_t put_Allocated(std::uint32_t) override { return get_Allocated(); }
    std::uint32_t get_ByteLength() const override { return get_IsNull() ? 0 : get_Allocated(); }
    void put_ByteLength(std::uint32_t) override {}
    std::uint32_t get_ByteLengthForIndex() const override { return 0; }
    VALUE_CATEGORY get_Category() const override { return vcArrayType; }
    bool get_IsNullable() const override { return mNullable; }
    bool get_IsNull() const override { return mNullable && mIsNull; }
    void put_IsNull(bool inIsNull) override;
    bool get_IsRemote() const override { return mIsRemote; }
    void put_IsRemote(bool inIsRemote) override { mIsRemote = inIsRemote; }
    std::uint32_t get_Length() const override { return get_ByteLength(); }
    std::uint32_t get_MaxChars() const override { return 0; }
    std::uint32_t get_StorageSize() const override { return get_Allocated(); }
    std::uint32_t get_Type() const override;
    String get_TypeString(char const* inLocale = "en_US") const override;
    COMPARE_TYPE get_CompareType() const override { return kCompareDefault; }
    void put_CompareType(COMPARE_TYPE) override {}
    char* begin() const override { return const_cast<char*>(mBytes.data()); }
    char* end() const override { return begin() + get_ByteLength(); }

    // An array takes another array item by item, converted to its own item
    // type (items past the other's count become 0); any other value leaves
    // it as it is.
    void Assign(I_Value const& inSource) override;
    std::uint32_t CopyToIndex(void*, bool) const override { return 0; }
    void CopyFromIndex(void const*, bool) override {}
    // NULL first; then item by item, a shorter array first.
    int Compare(I_Value const& inOther, COMPARE_TYPE inType = kCompareDefault) const override;
    int CompareToIndexValue(I_Value const&, void const*, std::uint32_t, bool) const override { return 0; }
    int CompareIndexValues(void const*, void const*, bool) const override { return 0; }

    String get_String(int inMaxChars = -1) const override;
    char* get_String(char* outBuffer, int inMaxChars = -1) const override;
    char16_t* get_String(char16_t* outBuffer, int inMaxChars = -1) const override;
    // "{a,b,...}" or "a,b,...": items in order, missing ones 0; a text that
    // is no list leaves the value as it is.
    void put_String(String const& inText) override;
    void put_String(char16_t const* inBegin, char16_t const* inEnd = nullptr) override;
    void put_String(char const* inBegin, char const* inEnd = nullptr) override;

    std::uint32_t get_BinaryRepresentationByteLength() const override { return get_Allocated(); }
    void FromBinaryRepresentation(char const* inBuffer) override;
    void ToBinaryRepresentation(char* outBuffer) const override;

    // ---- I_Serializable: the item type, the count, a NULL mark, the image ----
    void From(smart_ptr<I_IStream> inStream, bool inBlock = true) override;
    void From(I_PacketRcv*, bool = true) override {}
    void To(smart_ptr<I_OStream> inStream, bool inBlock = true) const override;
    void To(I_PacketSnd*, bool = true) const override {}

private:
    std::uint32_t Width() const { return ArrayItemWidth(mItemType); }
    smart_ptr<I_Value> Item(std::uint32_t i) const;

    std::uint32_t mItemType;
    std::uint32_t mCount;
    bool mNullable;
    bool mIsNull;
    bool mIsRemote = false;
    std::vector<char> mBytes;
};

}  // namespace orx
