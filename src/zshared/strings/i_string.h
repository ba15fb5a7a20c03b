// The body interface behind orx::String and the factory that makes bodies.
// The kernel supplies the implementation (an ICU-backed body).
#pragma once

#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_Converter;

// Ids for QueryInterface; an id shared with another interface would make a request for either one
// ambiguous.
inline constexpr unsigned int IID_I_String = 1903;
inline constexpr unsigned int IID_I_StringFactory = 1904;

// Text is UTF-16 in machine byte order; lengths, positions and capacities
// count code units. With a buffer, the unit at index length is always 0.
class I_String : public I_Unknown {
public:
    // Identity and assignment.
    virtual smart_ptr<I_String> Clone() const = 0;
    virtual void SetTo(I_String const* other) = 0;
    // The pointer type picks the overload, so a literal nullptr with a length does not compile:
    // char16_t and char match equally well.
    virtual void SetTo(char16_t const* text, int n) = 0;
    virtual void SetTo(char const* text, int n) = 0;

    // Comparison: negative, zero or positive.
    virtual int Compare(I_String const* other) const = 0;
    virtual int Compare(char16_t const* text, int n) const = 0;
    virtual int Compare(char const* text, int n) const = 0;
    virtual int CaseCompare(I_String const* other, unsigned int options) const = 0;
    virtual int CaseCompare(char16_t const* text, int n, unsigned int options) const = 0;
    virtual int CaseCompare(char const* text, int n, unsigned int options) const = 0;
    virtual bool StartsWith(I_String const* other) const = 0;
    virtual bool EndsWith(I_String const* other) const = 0;

    // Buffers.
    virtual int get_Capacity() const = 0;
    // A supplementary character counts as two: 'a' followed by U+1F600 has length 3, and position
    // 2 falls inside the surrogate pair.
    virtual int get_Length() const = 0;
    virtual bool get_IsEmpty() const = 0;
    // Writing through the returned pointer runs no code of the body, so mLength and the closing 0
    // cannot follow such writes by themselves; a later call on the body has to bring them up to
    // date.
    virtual char16_t* GetBufferU(int n) = 0;
    // Const, yet the pointer is writable: holding a const I_String does not keep the text from
    // changing. PeekText gives the same address read-only.
    virtual char16_t* GetBufferU() const = 0;
    virtual void ReleaseBufferU(int n) = 0;
    virtual char16_t* GetBufferOwnershipU() = 0;
    virtual char* GetBufferA(int n) = 0;
    virtual char const* GetBufferA(char const* encoding) const = 0;
    virtual void ReleaseBufferA(int n) = 0;
    virtual char* GetBufferOwnershipA() = 0;

    // Numbers.
    virtual void ConvertInt_10(int v) = 0;
    // Width and sign are part of the name, so the compiler does not choose them: an unsigned
    // 4294967295 passed to ConvertInt_10 arrives as -1.
    virtual void ConvertUInt_10(unsigned int v) = 0;
    virtual void ConvertLLong_10(long long v) = 0;
    virtual void ConvertULLong_10(unsigned long long v) = 0;
    virtual void ConvertInt_16(int v) = 0;
    virtual void ConvertLLong_16(long long v) = 0;
    virtual void ConvertDouble(double v) = 0;
    virtual void ConvertAndAppendInt_10(int v) = 0;
    virtual void ConvertAndAppendUInt_10(unsigned int v) = 0;
    virtual void ConvertAndAppendLLong_10(long long v) = 0;
    virtual void ConvertAndAppendULLong_10(unsigned long long v) = 0;
    virtual void ConvertAndAppendDouble(double v) = 0;
    virtual int ParseInt() const = 0;
    virtual unsigned int ParseUInt() const = 0;
    virtual long long ParseLLong() const = 0;
    virtual unsigned long long ParseULLong() const = 0;
    virtual double ParseDouble() const = 0;

    // Editing.
    virtual void Append(I_String const* other) = 0;
    virtual void Append(char16_t const* text, int n) = 0;
    virtual void Append(char const* text, int n) = 0;
    // A plain char converts to char16_t here, and where char is signed '\xE9' arrives as 0xFFE9,
    // not 0x00E9. Cast through unsigned char first, as String_Stream::put(char) does.
    virtual void Append(char16_t unit) = 0;
    // Mid, Left and Right are const and hand their result back as a body, whereas the void editing
    // calls around them work on this one.
    virtual smart_ptr<I_String> Mid(int start, int count) const = 0;
    virtual smart_ptr<I_String> Left(int n) const = 0;
    virtual smart_ptr<I_String> Right(int n) const = 0;
    virtual void Insert(int pos, I_String const* other) = 0;
    virtual void Remove() = 0;
    virtual void Remove(int start, int count) = 0;
    virtual void Reverse() = 0;
    virtual bool Truncate(int n) = 0;
    virtual void Trim() = 0;
    virtual void Replace(int start, int count, I_String const* other) = 0;
    virtual void ToUpper() = 0;
    virtual void ToLower() = 0;

    // Searching: unit positions, or -1.
    virtual int Find(char16_t unit, int start) const = 0;
    virtual int ReverseFind(char16_t unit) const = 0;
    virtual int FindOneOf(char16_t const* set, int start) const = 0;
    virtual int FindOneOf(char const* set, int start) const = 0;
    virtual int Find(char16_t const* text, int start) const = 0;
    // A result of 0 is a match at the first unit, so compare with -1 instead of testing for
    // non-zero.
    virtual int IndexOf(I_String const* other) const = 0;
    virtual char16_t get_CharAt(int i) const = 0;
    virtual void put_CharAt(int i, char16_t unit) = 0;
    // 'x' selects this overload and u'x' the one above; a plain int is ambiguous between them and
    // needs a cast.
    virtual void put_CharAt(int i, char c) = 0;

    // Escaping.
    virtual void AddXmlEncoding() = 0;
    virtual void RemoveXmlEncoding() = 0;
    virtual void AddJsonEncoding() = 0;
    virtual void Escape(char16_t c) = 0;
    virtual bool get_IsSingleByte() const = 0;

    // The text and its length without a virtual call, for the hot paths of
    // orx::String; the same as GetBufferU() and get_Length().
    char16_t const* PeekText() const noexcept { return mText; }
    // Inline and not virtual, so the places of mText and mLength are compiled into the callers;
    // moving either field means rebuilding all of them.
    int PeekLength() const noexcept { return mLength; }

protected:
    // Every body keeps these current: its text buffer (or null) and length.
    char16_t* mText = nullptr;
    // Must change together with mText: the Peek calls read the fields as they stand, so a body
    // that moves its buffer without updating mText leaves readers on the old memory. Until a
    // buffer is set, the text is null and the length 0.
    int mLength = 0;
};

class I_StringFactory : public I_Unknown {
public:
    // With no length given, only a 0 unit can mark the end; a text that contains a 0 needs an
    // overload with an explicit end or length.
    virtual I_String* CreateString(char16_t const* text) = 0;
    virtual I_String* CreateString(char16_t const* begin, char16_t const* end) = 0;
    virtual I_String* CreateString(char16_t const* text, int n) = 0;
    virtual I_String* CreateString(char const* text, int n, char const* encoding) = 0;
    // A literal nullptr as third argument is ambiguous with the encoding name above; cast it to
    // the pointer type that is meant.
    virtual I_String* CreateString(char const* text, int n, I_Converter* converter) = 0;
    virtual I_String* CreateString(int capacity, char16_t fill, int count) = 0;
    virtual I_String* CreateString(int capacity, char fill, int count) = 0;
};

}  // namespace orx
