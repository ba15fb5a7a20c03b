/*
 * Keeps a run of bytes in one owned buffer and converts it to and from index keys, hexadecimal
 * text, binary images, streams and packets. Data, text and stored keys put into the value go
 * through SetBytes, while counted input goes through ReadCounted; both grow the buffer with
 * put_Allocated. The comparisons share CompareBytes, so values and their stored keys sort alike.
 * mLength never exceeds mAllocated, and bytes past mLength are no part of the value.
 */
#include "zshared/values/value_raw_imp.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "zshared/errors/exception.h"
#include "zshared/codecs/varint.h"

namespace orx {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Streams and packets are read in pieces of this size, so that a damaged
// length costs no more memory than the bytes that really follow it.
constexpr std::uint32_t kReadChunk = 64 * 1024;

// Answers exactly -1, 0 or 1. memcmp compares unsigned, so 7F sorts before 80, and a run that
// starts the other sorts first: 01 02 before 01 02 00. With nothing to compare memcmp is skipped,
// since an empty value's pointer may be null.
int CompareBytes(std::uint8_t const* a, std::uint32_t na, std::uint8_t const* b, std::uint32_t nb) {
    std::uint32_t n = std::min(na, nb);
    int c = (n == 0) ? 0 : std::memcmp(a, b, n);
    if (c != 0) return c < 0 ? -1 : 1;
    if (na == nb) return 0;
    return na < nb ? -1 : 1;
}

}  // namespace

Value_Raw_imp::Value_Raw_imp(std::uint32_t inAllocated, std::uint32_t inExtraStorage)
    : mExtraStorage(inExtraStorage) {
    // A virtual call made in a constructor runs this class's version, even when a derived class
    // overrides put_Allocated.
    put_Allocated(inAllocated);
}

Value_Raw_imp::Value_Raw_imp(Value_Raw_imp const& other)
    : Value_WithoutNumbers(), I_ValueBinary(), I_Serializable(),
      mIsNullable(other.mIsNullable),
      mIsNull(other.mIsNull),
      mIsRemote(other.mIsRemote),
      mExtraStorage(other.mExtraStorage) {
    // Room is made while mLength is still 0, so put_Allocated has no old bytes to keep; the length
    // is set once the bytes are in.
    put_Allocated(other.mAllocated);
    if (other.mLength != 0) std::memcpy(mBuffer.get(), other.mBuffer.get(), other.mLength);
    mLength = other.mLength;
}

// Makes the buffer exactly inSize bytes. Shrinking cuts the value: 10 bytes put into a size of 4
// leave length 4, and size 0 frees the buffer. A change of size makes earlier results of begin()
// and end() stale.
std::uint32_t Value_Raw_imp::put_Allocated(std::uint32_t inSize) {
    if (inSize == mAllocated) return mAllocated;
    std::unique_ptr<std::uint8_t[]> fresh;
    if (inSize != 0) {
        // The new buffer is made before the old one is touched, so a failed allocation leaves the
        // value as it was.
        fresh.reset(new std::uint8_t[inSize]());
        std::uint32_t keep = std::min(mLength, inSize);
        if (keep != 0) std::memcpy(fresh.get(), mBuffer.get(), keep);
    }
    mBuffer = std::move(fresh);
    mAllocated = inSize;
    mLength = std::min(mLength, inSize);
    return mAllocated;
}

// Null while nothing is allocated. No terminator follows the bytes, so readers must go by
// get_Length.
char* Value_Raw_imp::begin() const { return reinterpret_cast<char*>(mBuffer.get()); }

char* Value_Raw_imp::end() const { return begin() + mLength; }

// Has to agree with what CopyToIndex writes for the same length.
std::uint32_t Value_Raw_imp::get_ByteLengthForIndex() const {
    return static_cast<std::uint32_t>(VarIntLength(mLength)) + mLength;
}

// The buffer stays allocated for the next put; clearing the flag later does not bring the length
// back.
void Value_Raw_imp::put_IsNull(bool inIsNull) {
    mIsNull = inIsNull;
    if (inIsNull) mLength = 0;
}

void Value_Raw_imp::put_Length(std::uint32_t inLength) {
    if (inLength > mAllocated) put_Allocated(inLength);
    // Bytes past mLength may be left from a longer value: after 5 bytes and then 2, growing to 4
    // must clear bytes 2 and 3.
    if (inLength > mLength) std::memset(mBuffer.get() + mLength, 0, inLength - mLength);
    mLength = inLength;
    mIsNull = false;
}

// Replaces the value and clears the NULL flag; a null pointer gives an empty value whatever the
// size. When a value is assigned to itself the size already fits, so the buffer is not replaced
// under its own source, and memmove copes with the overlap.
void Value_Raw_imp::SetBytes(std::uint8_t const* inData, std::uint32_t inSize) {
    if (inData == nullptr) inSize = 0;
    if (inSize > mAllocated) put_Allocated(inSize);
    if (inSize != 0) std::memmove(mBuffer.get(), inData, inSize);
    mLength = inSize;
    mIsNull = false;
}

std::uint32_t Value_Raw_imp::get_Data(std::uint8_t* outBuffer, std::uint32_t inSize) const {
    if (outBuffer == nullptr) return 0;
    std::uint32_t n = std::min(inSize, mLength);
    if (n != 0) std::memcpy(outBuffer, mBuffer.get(), n);
    return n;
}

void Value_Raw_imp::put_Data(std::uint8_t const* inData, std::uint32_t inSize) {
    SetBytes(inData, inSize);
}

// ---- copying and comparing -------------------------------------------------------

void Value_Raw_imp::Assign(I_Value const& inSource) {
    try {
        if (inSource.get_IsNull()) {
            put_IsNull(true);
        } else if (inSource.get_Category() == vcBinaryType) {
            SetBytes(reinterpret_cast<std::uint8_t const*>(inSource.begin()), inSource.get_Length());
        } else {
            // Values of other categories are kept as the UTF-8 bytes of their text: the text "12"
            // becomes 31 32.
            put_String(inSource.get_String());
        }
    } catch (...) {
        // Like every Assign: never throws, keeps what was set before the failure.
    }
}

// Index form: the length as a variable-length integer, then the bytes. The
// byte order of the volume does not apply to bytes.
std::uint32_t Value_Raw_imp::CopyToIndex(void* outDest, bool) const {
    // The caller provides at least get_ByteLengthForIndex() bytes.
    auto* dest = static_cast<std::uint8_t*>(outDest);
    int prefix = PutVarInt64(dest, mLength);
    if (mLength != 0) std::memcpy(dest + prefix, mBuffer.get(), mLength);
    return static_cast<std::uint32_t>(prefix) + mLength;
}

// A key carries no NULL mark, so the value reads as not NULL afterwards, even when the length is
// 0.
void Value_Raw_imp::CopyFromIndex(void const* inSource, bool) {
    auto const* src = static_cast<std::uint8_t const*>(inSource);
    std::uint32_t length = 0;
    int prefix = GetVarInt32_(src, length);
    SetBytes(src + prefix, length);
}

int Value_Raw_imp::Compare(I_Value const& inOther, COMPARE_TYPE) const {
    bool thisNull = get_IsNull();
    bool otherNull = inOther.get_IsNull();
    if (thisNull) return otherNull ? 0 : -1;
    if (otherNull) return 1;
    // The other value's bytes are compared as they lie, whatever its category; there is no detour
    // through text as in Assign.
    return CompareBytes(mBuffer.get(), mLength,
                        reinterpret_cast<std::uint8_t const*>(inOther.begin()), inOther.get_Length());
}

namespace {

// The bytes of a key in index form; a non-zero limit compares only a prefix.
struct IndexKey {
    std::uint8_t const* bytes;
    std::uint32_t length;
};

// The result points into the key itself and is good only as long as the key's memory is.
IndexKey ReadIndexKey(void const* inKey) {
    auto const* p = static_cast<std::uint8_t const*>(inKey);
    std::uint32_t length = 0;
    int prefix = GetVarInt32_(p, length);
    return {p + prefix, length};
}

}  // namespace

int Value_Raw_imp::CompareToIndexValue(I_Value const& inTestValue, void const* inStored,
                                       std::uint32_t inLength, bool) const {
    IndexKey stored = ReadIndexKey(inStored);
    std::uint32_t given = inTestValue.get_Length();
    // The limit cuts both sides alike: with 2, AB CD 01 and AB CD 02 are equal. A run shorter than
    // the limit keeps its own length and still sorts first.
    if (inLength != 0) {
        given = std::min(given, inLength);
        stored.length = std::min(stored.length, inLength);
    }
    return CompareBytes(reinterpret_cast<std::uint8_t const*>(inTestValue.begin()), given,
                        stored.bytes, stored.length);
}

int Value_Raw_imp::CompareIndexValues(void const* inLeft, void const* inRight, bool) const {
    IndexKey a = ReadIndexKey(inLeft);
    IndexKey b = ReadIndexKey(inRight);
    return CompareBytes(a.bytes, a.length, b.bytes, b.length);
}

// ---- text forms ----------------------------------------------------------------------

template <class Ch>
Ch* Value_Raw_imp::WriteHex(Ch* outBuffer, int inMaxChars) const {
    if (outBuffer == nullptr || inMaxChars == 0) return nullptr;
    // Counted in 64 bits, since two digits a byte can exceed 32 bits.
    std::uint64_t chars = std::uint64_t{mLength} * 2;
    if (inMaxChars > 0 && chars > static_cast<std::uint64_t>(inMaxChars)) chars = inMaxChars;
    for (std::uint64_t i = 0; i < chars; ++i) {
        // The limit counts digits and may split a byte: AB CD with a limit of 3 gives "ABC".
        std::uint8_t b = mBuffer[i / 2];
        outBuffer[i] = static_cast<Ch>(kHexDigits[(i % 2 == 0) ? (b >> 4) : (b & 0x0F)]);
    }
    // The terminator comes on top of the limit, so the buffer needs room for one character more;
    // the result points at it.
    outBuffer[chars] = 0;
    return outBuffer + chars;
}

String Value_Raw_imp::get_String(int inMaxChars) const {
    if (inMaxChars == 0 || mLength == 0) return String();
    std::uint64_t chars = std::uint64_t{mLength} * 2;
    if (inMaxChars > 0 && chars > static_cast<std::uint64_t>(inMaxChars)) chars = inMaxChars;
    std::u16string text(static_cast<std::size_t>(chars) + 1, u'\0');
    WriteHex(text.data(), static_cast<int>(std::min<std::uint64_t>(chars, 0x7FFFFFFF)));
    return String(text.data(), static_cast<int>(chars));
}

char* Value_Raw_imp::get_String(char* outBuffer, int inMaxChars) const {
    return WriteHex(outBuffer, inMaxChars);
}

char16_t* Value_Raw_imp::get_String(char16_t* outBuffer, int inMaxChars) const {
    return WriteHex(outBuffer, inMaxChars);
}

void Value_Raw_imp::put_String(String const& inText) {
    std::string bytes = inText.toUtf8();
    SetBytes(reinterpret_cast<std::uint8_t const*>(bytes.data()),
             static_cast<std::uint32_t>(bytes.size()));
}

void Value_Raw_imp::put_String(char16_t const* inBegin, char16_t const* inEnd) {
    if (inBegin == nullptr) {
        SetBytes(nullptr, 0);
        return;
    }
    // A zero unit ends the text even when inEnd lies further on, unlike the 8-bit form.
    char16_t const* stop = inBegin;
    while ((inEnd == nullptr || stop < inEnd) && *stop != 0) ++stop;
    put_String(String(inBegin, static_cast<int>(stop - inBegin)));
}

void Value_Raw_imp::put_String(char const* inBegin, char const* inEnd) {
    if (inBegin == nullptr) {
        SetBytes(nullptr, 0);
        return;
    }
    // An end that lies before the start counts as an empty run.
    std::size_t n = (inEnd == nullptr) ? std::strlen(inBegin)
                                       : static_cast<std::size_t>(std::max(inEnd - inBegin, std::ptrdiff_t{0}));
    if (n > 0xFFFFFFFFu) throw xException(0x62507, "binary value too long");
    SetBytes(reinterpret_cast<std::uint8_t const*>(inBegin), static_cast<std::uint32_t>(n));
}

// ---- binary image ---------------------------------------------------------------------

void Value_Raw_imp::FromBinaryRepresentation(char const* inBuffer) {
    // Writes into the existing buffer and never grows it, which is why the length has to be right
    // beforehand.
    if (mLength != 0) std::memcpy(mBuffer.get(), inBuffer, mLength);
    mIsNull = false;
}

void Value_Raw_imp::ToBinaryRepresentation(char* outBuffer) const {
    if (mLength != 0) std::memcpy(outBuffer, mBuffer.get(), mLength);
}

// ---- streams and packets ----------------------------------------------------------------

template <class Reader>
void Value_Raw_imp::ReadCounted(Reader&& read, std::uint32_t inCount) {
    // Reads up to inCount bytes piece by piece; a count of 150000 asks for 65536, 65536 and 18928.
    // mLength advances with each piece, so a short read ends the loop and keeps the bytes that did
    // arrive.
    mLength = 0;
    mIsNull = false;
    while (mLength < inCount) {
        std::uint32_t want = std::min(inCount - mLength, kReadChunk);
        if (mLength + want > mAllocated) put_Allocated(mLength + want);
        std::uint32_t got = read(mBuffer.get() + mLength, want);
        mLength += std::min(got, want);
        if (got < want) break;
    }
}

void Value_Raw_imp::From(smart_ptr<I_IStream> inStream, bool) {
    if (!inStream) return;
    unsigned int count = 0;
    inStream->get(count);
    // A count that could not be read is not used: the value becomes empty and not NULL.
    if (inStream->get_LastError() != 0) count = 0;
    ReadCounted([&](std::uint8_t* p, std::uint32_t n) { return inStream->get(p, n); }, count);
}

void Value_Raw_imp::From(I_PacketRcv* inPacket, bool) {
    if (inPacket == nullptr) return;
    unsigned int count = 0;
    inPacket->get(count);
    ReadCounted([&](std::uint8_t* p, std::uint32_t n) { return inPacket->get(p, n); }, count);
}

void Value_Raw_imp::To(smart_ptr<I_OStream> inStream, bool) const {
    if (!inStream) return;
    inStream->put(static_cast<unsigned int>(mLength));
    if (mLength != 0) inStream->put(mBuffer.get(), mLength);
}

void Value_Raw_imp::To(I_PacketSnd* inPacket, bool) const {
    if (inPacket == nullptr) return;
    inPacket->put(static_cast<unsigned int>(mLength));
    if (mLength != 0) inPacket->put(mBuffer.get(), mLength);
}

}  // namespace orx
