// I_Value: a typed value (number, text, date, time, bytes) that fields,
// expressions, indexes and the schema hand around. Every value class of the
// system implements it; the slot order below is the one value classes build on.
//
// Conventions: lengths count bytes unless named MaxChars; text written into a
// caller's buffer with a maximum of m characters takes m characters and a
// terminating zero. A value is changed by one thread at a time; AddRef and
// Release are atomic.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"
#include "zshared/containers/integer_key_order.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"
#include "zshared/values/i_value_column.h"
#include "zshared/values/value_category.h"

namespace orx {

inline constexpr unsigned int IID_I_Value = 2201;

class I_Value : public I_Unknown {
public:
    // A new value of the same class; without data it is empty (and NULL when
    // the class can be NULL). The copy holds the only reference.
    virtual smart_ptr<I_Value> Clone(bool inCopyData = true) const = 0;

    // Sizes and type facts.
    virtual std::uint32_t get_Allocated() const = 0;
    virtual std::uint32_t put_Allocated(std::uint32_t inSize) = 0;
    virtual std::uint32_t get_ByteLength() const = 0;
    virtual void put_ByteLength(std::uint32_t inLength) = 0;
    virtual std::uint32_t get_ByteLengthForIndex() const = 0;
    virtual VALUE_CATEGORY get_Category() const = 0;
    virtual bool get_IsNullable() const = 0;
    virtual bool get_IsNull() const = 0;
    virtual void put_IsNull(bool inIsNull) = 0;
    virtual bool get_IsRemote() const = 0;
    virtual void put_IsRemote(bool inIsRemote) = 0;
    virtual std::uint32_t get_Length() const = 0;
    virtual std::uint32_t get_MaxChars() const = 0;
    virtual std::uint32_t get_StorageSize() const = 0;
    virtual std::uint32_t get_Type() const = 0;
    virtual String get_TypeString(char const* inLocale = "en_US") const = 0;
    virtual COMPARE_TYPE get_CompareType() const = 0;
    virtual void put_CompareType(COMPARE_TYPE inType) = 0;
    // The value's bytes: [begin, end).
    virtual char* begin() const = 0;
    virtual char* end() const = 0;

    // Copying and comparing. Compare answers -1, 0 or 1; the index forms work
    // on keys as an index stores them, reversed when swap is true.
    virtual void Assign(I_Value const& inSource) = 0;
    virtual std::uint32_t CopyToIndex(void* outDest, bool inSwap) const = 0;
    virtual void CopyFromIndex(void const* inSource, bool inSwap) = 0;
    virtual int Compare(I_Value const& inOther, COMPARE_TYPE inType = kCompareDefault) const = 0;
    virtual int CompareToIndexValue(I_Value const& inTestValue, void const* inStored,
                                    std::uint32_t inLength, bool inSwap) const = 0;
    virtual int CompareIndexValues(void const* inLeft, void const* inRight,
                                   bool inSwap) const = 0;
    // The plain integer form of this class's index keys, when its two index
    // compares above are exactly that integer order of the keys (the test
    // value's bytes read at begin()); kAny otherwise.
    virtual IntegerKeyOrder get_IntegerKeyOrder() const { return IntegerKeyOrder::kAny; }

    // Text forms. The buffer forms answer the address of the terminator they
    // wrote, or null when they wrote nothing. put_String reads [begin, end)
    // and a null end means "up to the zero"; text readers also stop at a zero
    // before end, while binary values take an 8-bit range byte for byte.
    virtual String get_String(int inMaxChars = -1) const = 0;
    virtual char* get_String(char* outBuffer, int inMaxChars = -1) const = 0;
    virtual char16_t* get_String(char16_t* outBuffer, int inMaxChars = -1) const = 0;
    virtual void put_String(String const& inText) = 0;
    virtual void put_String(char16_t const* inBegin, char16_t const* inEnd = nullptr) = 0;
    virtual void put_String(char const* inBegin, char const* inEnd = nullptr) = 0;

    // Typed access.
    virtual void put_Boolean(bool v) = 0;
    virtual bool get_Boolean() const = 0;
    virtual void put_Byte(unsigned char v) = 0;
    virtual unsigned char get_Byte() const = 0;
    virtual void put_Short(short v) = 0;
    virtual short get_Short() const = 0;
    virtual void put_UShort(unsigned short v) = 0;
    virtual unsigned short get_UShort() const = 0;
    virtual void put_Medium(int v) = 0;
    virtual int get_Medium() const = 0;
    virtual void put_Long(int v) = 0;
    virtual int get_Long() const = 0;
    virtual void put_ULong(unsigned int v) = 0;
    virtual unsigned int get_ULong() const = 0;
    virtual void put_LLong(long long v) = 0;
    virtual long long get_LLong() const = 0;
    virtual void put_ULLong(unsigned long long v) = 0;
    virtual unsigned long long get_ULLong() const = 0;
    virtual void put_Float(float v) = 0;
    virtual float get_Float() const = 0;
    virtual void put_Double(double v) = 0;
    virtual double get_Double() const = 0;

    // Byte order: in place, at an address, or from one address to another.
    virtual void SwapBytes() = 0;
    virtual void SwapBytes(void* ioValue) const = 0;
    virtual void SwapBytes(void const* inSource, void* outDest) const = 0;

    // The value's bytes as stored in a binary image (no NULL marker).
    virtual std::uint32_t get_BinaryRepresentationByteLength() const = 0;
    virtual void FromBinaryRepresentation(char const* inBuffer) = 0;
    virtual void ToBinaryRepresentation(char* outBuffer) const = 0;

    // Counting values: Init sets the first count, Increment the next.
    virtual void Init() = 0;
    virtual void Increment() = 0;

    // Binds the value to the column whose record buffer it is (null: none).
    // A bound value refuses what it would wrap or cut (i_value_column.h);
    // classes that never wrap or cut ignore it. Copies and clones are not
    // bound.
    virtual void put_Column(I_ValueColumn const* /*column*/) {}
};

}  // namespace orx
