// Value_Raw_imp: the byte store under the raw (binary) value classes. It owns
// one buffer of `allocated` bytes of which the first `length` are the value;
// it implements the value, binary and serialisation faces, and leaves the
// reference count, the interface table, the type code and cloning to the
// concrete classes.
//
// Numbers do not apply to bytes (Value_WithoutNumbers answers them). Text
// forms are hexadecimal (two upper-case digits a byte); an 8-bit text put
// takes its bytes as they are. One thread changes a value at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "zshared/streams/i_serializable.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/values/value_without_numbers.h"

namespace orx {

class Value_Raw_imp : public Value_WithoutNumbers, public I_ValueBinary, public I_Serializable {
public:
    Value_Raw_imp() = default;
    Value_Raw_imp(std::uint32_t inAllocated, std::uint32_t inExtraStorage);
    // Copies the bytes, their length, the allocated size and the flags.
    Value_Raw_imp(Value_Raw_imp const& other);
    Value_Raw_imp& operator=(Value_Raw_imp const&) = delete;
    ~Value_Raw_imp() override = default;

    // ---- sizes and type facts ----------------------------------------------
    std::uint32_t get_Allocated() const override { return mAllocated; }
    // Resizes the buffer, keeping the bytes that still fit.
    std::uint32_t put_Allocated(std::uint32_t inSize) override;
    std::uint32_t get_ByteLength() const override { return get_Length(); }
    void put_ByteLength(std::uint32_t inLength) override { put_Length(inLength); }
    // The size of the index form: a variable-length length prefix and the bytes.
    std::uint32_t get_ByteLengthForIndex() const override;
    VALUE_CATEGORY get_Category() const override { return vcBinaryType; }
    bool get_IsNullable() const override { return mIsNullable; }
    bool get_IsNull() const override { return mIsNullable && mIsNull; }
    // True empties the value; only a nullable value then reads as NULL.
    void put_IsNull(bool inIsNull) override;
    bool get_IsRemote() const override { return mIsRemote; }
    void put_IsRemote(bool inIsRemote) override { mIsRemote = inIsRemote; }
    std::uint32_t get_Length() const override { return mLength; }
    std::uint32_t get_MaxChars() const override { return 0xFFFFFFFFu; }
    std::uint32_t get_StorageSize() const override { return get_Allocated() + mExtraStorage; }
    char* begin() const override;
    char* end() const override;

    // ---- copying and comparing -------------------------------------------------
    void Assign(I_Value const& inSource) override;
    // Index keys carry their own length (PutVarInt64) before the bytes; a
    // compare length other than 0 compares that many leading bytes.
    std::uint32_t CopyToIndex(void* outDest, bool inSwap) const override;
    void CopyFromIndex(void const* inSource, bool inSwap) override;
    // NULL sorts first; bytes compare unsigned, a prefix before the longer run.
    int Compare(I_Value const& inOther, COMPARE_TYPE inType = kCompareDefault) const override;
    int CompareToIndexValue(I_Value const& inTestValue, void const* inStored,
                            std::uint32_t inLength, bool inSwap) const override;
    int CompareIndexValues(void const* inLeft, void const* inRight, bool inSwap) const override;

    // ---- text forms --------------------------------------------------------------
    String get_String(int inMaxChars = -1) const override;
    char* get_String(char* outBuffer, int inMaxChars = -1) const override;
    char16_t* get_String(char16_t* outBuffer, int inMaxChars = -1) const override;
    // UTF-16 text is stored as its UTF-8 bytes.
    void put_String(String const& inText) override;
    void put_String(char16_t const* inBegin, char16_t const* inEnd = nullptr) override;
    // The bytes [begin, end), zeros included; a null end: up to the first zero.
    void put_String(char const* inBegin, char const* inEnd = nullptr) override;

    std::uint32_t get_BinaryRepresentationByteLength() const override { return get_ByteLength(); }
    // Reads get_Length bytes: the caller sets the length first.
    void FromBinaryRepresentation(char const* inBuffer) override;
    void ToBinaryRepresentation(char* outBuffer) const override;

    // ---- the base's own slots ---------------------------------------------------------
    // Sets the data length, growing the buffer when needed; new bytes are 0.
    virtual void put_Length(std::uint32_t inLength);

    // Streams and packets carry the length (unsigned 32-bit) and the bytes. A
    // read never allocates more than the input actually holds.
    void From(smart_ptr<I_IStream> inStream, bool inBlock = true) override;
    void From(I_PacketRcv* inPacket, bool inBlock = true) override;
    void To(smart_ptr<I_OStream> inStream, bool inBlock = true) const override;
    void To(I_PacketSnd* inPacket, bool inBlock = true) const override;

    std::uint32_t get_Data(std::uint8_t* outBuffer, std::uint32_t inSize) const override;
    void put_Data(std::uint8_t const* inData, std::uint32_t inSize) override;

protected:
    void put_IsNullable(bool inIsNullable) { mIsNullable = inIsNullable; }
    std::uint32_t get_ExtraStorage() const { return mExtraStorage; }

private:
    template <class Reader>
    void ReadCounted(Reader&& read, std::uint32_t inCount);
    void SetBytes(std::uint8_t const* inData, std::uint32_t inSize);
    template <class Ch>
    Ch* WriteHex(Ch* outBuffer, int inMaxChars) const;

    bool mIsNullable = false;
    bool mIsNull = false;
    bool mIsRemote = false;
    std::unique_ptr<std::uint8_t[]> mBuffer;
    std::uint32_t mAllocated = 0;
    std::uint32_t mLength = 0;
    std::uint32_t mExtraStorage = 0;
};

}  // namespace orx
