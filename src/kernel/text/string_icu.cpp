/*
 * Implements a mutable UTF-16 string that owns one heap buffer, and the factory that makes such
 * strings from wide, narrow or repeated characters. The text ends with a zero at mLength, and
 * mCapacity counts the slot for that zero, so n units fit only while n is below mCapacity.
 * Splicing goes through doReplace, which grows the buffer when needed; conversions build a whole
 * new buffer and hand it to TakeBuffer. A separate narrow buffer serves callers that want 8-bit
 * text, and what they write there reaches the string only through ReleaseBufferA.
 */
#include "kernel/text/string_icu.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "zshared/strings/code_point_order.h"
#include "zshared/strings/i_converter.h"
#include "zshared/strings/number_text.h"
#include "zshared/strings/string.h"
#include "zshared/strings/text_conversion.h"
#include "zshared/strings/xml_encoding.h"

namespace orx {
namespace {

InterfaceEntry const kStringInterfaces[] = {{IID_I_String, 0}, {0, 0}};
InterfaceEntry const kFactoryInterfaces[] = {{IID_I_StringFactory, 0}, {0, 0}};

// Takes the place of a null text, so that code expecting a zero-terminated pointer gets an empty
// text.
char16_t const kNoText[1] = {0};

// Allocates n units; a count no int can hold fails like an allocation.
char16_t* NewUnits(long long n) {
    // The count includes the terminating zero, so 0 is no valid request. Callers that add to a
    // length do so in 64 bits, so that the sum cannot wrap before this test sees it.
    if (n <= 0 || n > INT_MAX) throw std::bad_alloc();
    return new char16_t[static_cast<std::size_t>(n)];
}

void CopyUnits(char16_t* dst, char16_t const* src, int n) noexcept {
    // The ranges may overlap, as when doReplace shifts a tail inside one buffer, so memcpy would
    // not do. A count of 0 skips the call, which lets src be null.
    if (n > 0) std::memmove(dst, src, static_cast<std::size_t>(n) * sizeof(char16_t));
}

// A null text has length 0 whatever n says, and a negative n asks for a search for the zero. A
// given n is taken as it is, so zeros inside the text count as text.
int TextLength(char16_t const* text, int n) noexcept {
    if (text == nullptr) return 0;
    return n < 0 ? u_strlen(text) : n;
}

// ICU leaves the no-break spaces out of u_isWhitespace, so U+00A0 at either end survives Trim
// while tabs and line feeds go.
bool IsTrimmed(UChar32 c) { return c == 0x20 || u_isWhitespace(c); }

}  // namespace

// ---- life ---------------------------------------------------------------

String_ICU::~String_ICU() {
    delete[] mText;
    delete[] mBufferA;
}

void* String_ICU::QueryInterface(unsigned int iid) const {
    return InterfaceTableQueryInterface(this, kStringInterfaces, iid);
}

// Ownership passes to the string, which frees the array with delete[]. The capacity must exceed
// the length, because the terminating zero is written at buffer[length].
void String_ICU::Adopt(char16_t* buffer, int capacity, int length) noexcept {
    TakeBuffer(buffer, capacity, length);
}

// Expects a measured length: a negative n leaves the string as it is and does not search for the
// zero, which is why CreateString calls TextLength first.
void String_ICU::InitCopy(char16_t const* text, int n) {
    if (text == nullptr || n <= 0) return;
    char16_t* buffer = NewUnits(static_cast<long long>(n) + 1);
    CopyUnits(buffer, text, n);
    buffer[n] = 0;
    TakeBuffer(buffer, n + 1, n);
}

void String_ICU::TakeBuffer(char16_t* buffer, int capacity, int length) noexcept {
    // The string's own buffer must not be freed when it is handed back. Only the numbers change
    // here, so the zero has to be in place already.
    if (buffer == mText) {
        mCapacity = capacity;
        mLength = length;
        return;
    }
    delete[] mText;
    mText = buffer;
    mCapacity = buffer ? capacity : 0;
    mLength = buffer ? length : 0;
    if (mText) mText[mLength] = 0;
}

smart_ptr<I_String> String_ICU::Clone() const {
    smart_ptr<I_String> result(new String_ICU);
    if (mText) {
        // The copy is cut to size: 5 units held in a buffer of 100 are cloned into a buffer of 6.
        // The narrow buffer is not cloned.
        char16_t* buffer = NewUnits(static_cast<long long>(mLength) + 1);
        CopyUnits(buffer, mText, mLength);
        static_cast<String_ICU*>(result.get())->TakeBuffer(buffer, mLength + 1, mLength);
    }
    return result;
}

// ---- assignment ----------------------------------------------------------

void String_ICU::SetTo(I_String const* other) {
    if (other == this) return;
    if (other == nullptr) {
        Remove();
        return;
    }
    SetTo(other->GetBufferU(), other->get_Length());
}

void String_ICU::SetTo(char16_t const* text, int n) {
    if (text == nullptr || n == 0) {
        Remove();
        return;
    }
    n = TextLength(text, n);
    if (n == 0) {
        Remove();
        return;
    }
    // With capacity 8 at most 7 units fit beside the zero. The test also rules out a null mText,
    // since a string without a buffer has capacity 0.
    if (n < mCapacity) {
        CopyUnits(mText, text, n);  // the text may lie in this buffer
        mLength = n;
        mText[n] = 0;
        return;
    }
    char16_t* buffer = NewUnits(static_cast<long long>(n) + 1);
    // The copy is made before TakeBuffer frees the old buffer, and a failed allocation above
    // leaves the old text untouched.
    CopyUnits(buffer, text, n);
    TakeBuffer(buffer, n + 1, n);
}

void String_ICU::SetTo(char const* text, int n) {
    if (text == nullptr || n == 0) {
        Remove();
        return;
    }
    StToUTF16 wide(text, n);
    SetTo(wide.c_str(), wide.length());
}

// ---- comparison ----------------------------------------------------------

int String_ICU::Compare(char16_t const* text, int n) const {
    if (text == nullptr) text = kNoText, n = 0;
    if (n < 0) n = u_strlen(text);
    return CompareCodePointOrder(mText, mLength, text, n);
}

int String_ICU::Compare(I_String const* other) const {
    // A null string compares as an empty one. The empty cases are settled first, so neither a null
    // mText nor a null other reaches the comparison below.
    int otherLength = other ? other->get_Length() : 0;
    if (mLength == 0) return otherLength != 0 ? -1 : 0;
    if (otherLength == 0) return 1;
    return CompareCodePointOrder(mText, mLength, other->GetBufferU(), otherLength);
}

int String_ICU::Compare(char const* text, int n) const {
    StToUTF16 wide(text, n);
    return Compare(wide.c_str(), wide.length());
}

int String_ICU::CaseCompare(char16_t const* text, int n, unsigned int options) const {
    // Measured first, so that an empty zero-terminated text equals an empty string.
    n = TextLength(text, n);
    // An empty side sorts first, and these two tests keep null pointers away from ICU.
    if (mLength == 0) return n != 0 ? -1 : 0;
    if (n == 0) return 1;
    UErrorCode err = U_ZERO_ERROR;
    return u_strCaseCompare(mText, mLength, text, n, options, &err);
}

int String_ICU::CaseCompare(I_String const* other, unsigned int options) const {
    if (other == nullptr) return CaseCompare(kNoText, 0, options);
    return CaseCompare(other->GetBufferU(), other->get_Length(), options);
}

int String_ICU::CaseCompare(char const* text, int n, unsigned int options) const {
    StToUTF16 wide(text, n);
    return CaseCompare(wide.c_str(), wide.length(), options);
}

bool String_ICU::StartsWith(I_String const* other) const {
    if (other == nullptr) return false;
    int n = other->get_Length();
    if (n >= mLength) return false;
    if (n == 0) return true;
    return CompareCodePointOrder(mText, n, other->GetBufferU(), n) == 0;
}

bool String_ICU::EndsWith(I_String const* other) const {
    if (other == nullptr) return false;
    int n = other->get_Length();
    if (n >= mLength) return false;
    if (n == 0) return true;
    return CompareCodePointOrder(mText + mLength - n, n, other->GetBufferU(), n) == 0;
}

// ---- buffers ---------------------------------------------------------------

char16_t* String_ICU::GetBufferU(int n) {
    if (n < 0) n = 0;
    // A buffer with enough room is returned with its text still in it; otherwise a new, empty one
    // takes its place and the old text is gone. With capacity 8, a request for 7 units keeps the
    // buffer and a request for 8 makes one of 9. The length does not follow what the caller writes
    // until ReleaseBufferU is called.
    if (mCapacity > n) return mText;
    char16_t* buffer = NewUnits(static_cast<long long>(n) + 1);
    buffer[0] = 0;
    TakeBuffer(buffer, n + 1, 0);
    return mText;
}

void String_ICU::ReleaseBufferU(int n) {
    if (mText == nullptr) return;
    // Never past the buffer, whatever the caller wrote or claims.
    int last = mCapacity - 1;
    // A negative n means that the caller's zero marks the end. The search stops at the last slot,
    // which is kept for the terminator: with capacity 8 and no zero in the first seven units, the
    // length becomes 7.
    if (n < 0) {
        n = 0;
        while (n < last && mText[n] != 0) ++n;
    }
    mLength = n > last ? last : n;
    mText[mLength] = 0;
}

// The caller must free the array with delete[]; it is null when the string had no buffer. The
// three fields are reset together, so the string is empty but usable and its destructor does not
// free the array again.
char16_t* String_ICU::GetBufferOwnershipU() {
    char16_t* buffer = mText;
    mText = nullptr;
    mCapacity = 0;
    mLength = 0;
    return buffer;
}

// Hands out an empty array for n characters and a zero; the string's own text is not copied into
// it.
char* String_ICU::GetBufferA(int n) {
    if (n < 0) n = 0;
    if (n >= INT_MAX) throw std::bad_alloc();
    delete[] mBufferA;
    // Cleared before the allocation, because if that throws, the destructor would free the old
    // array a second time.
    mBufferA = nullptr;
    mBufferA = new char[static_cast<std::size_t>(n) + 1];
    mCapacityA = n + 1;
    mBufferA[0] = 0;
    return mBufferA;
}

// Although const, this replaces the narrow buffer, so a pointer from an earlier call of either
// GetBufferA is no longer valid. The result is a snapshot that later edits of the string do not
// change.
char const* String_ICU::GetBufferA(char const* encoding) const {
    StFromUTF16 narrow(mText ? mText : kNoText, mLength, encoding);
    int n = narrow.length();
    char* buffer = narrow.release();
    // A conversion that hands over no array still gives the caller an empty text, not null.
    if (buffer == nullptr) {
        buffer = new char[1];
        buffer[0] = 0;
        n = 0;
    }
    delete[] mBufferA;
    mBufferA = buffer;
    mCapacityA = n + 1;
    return mBufferA;
}

void String_ICU::ReleaseBufferA(int n) {
    if (mBufferA == nullptr) return;
    int last = mCapacityA - 1;
    // The search is bounded by the array, so a caller that wrote no zero still gets a length
    // inside it.
    if (n < 0) n = static_cast<int>(strnlen(mBufferA, static_cast<std::size_t>(last)));
    if (n > last) n = last;
    mBufferA[n] = 0;
    // The narrow text replaces the wide one, and n of 0 empties the string. The narrow array stays
    // owned by the string for later use.
    SetTo(mBufferA, n);
}

char* String_ICU::GetBufferOwnershipA() {
    char* buffer = mBufferA;
    mBufferA = nullptr;
    mCapacityA = 0;
    return buffer;
}

// ---- numbers ---------------------------------------------------------------

template <class T, class Write>
void String_ICU::SetNumber(T v, Write write) {
    char16_t buf[kMaxNumberText];
    // The writer returns the position just after its last unit, so 42 gives end - buf = 2 and the
    // length needs no search for a zero.
    char16_t const* end = write(v, buf);
    SetTo(buf, static_cast<int>(end - buf));
}

template <class T, class Write>
void String_ICU::AppendNumber(T v, Write write) {
    char16_t buf[kMaxNumberText];
    char16_t const* end = write(v, buf);
    doReplace(mLength, 0, buf, 0, static_cast<int>(end - buf));
}

void String_ICU::ConvertInt_10(int v) { SetNumber(v, u_ltou); }
void String_ICU::ConvertUInt_10(unsigned int v) { SetNumber(v, u_ultous); }
void String_ICU::ConvertLLong_10(long long v) { SetNumber(v, u_lltou); }
void String_ICU::ConvertULLong_10(unsigned long long v) { SetNumber(v, u_ulltous); }
void String_ICU::ConvertDouble(double v) { SetNumber(v, u_ftos); }

void String_ICU::ConvertInt_16(int v) {
    char text[kMaxNumberText];
    // The cast prints the bits without a sign: 255 gives 0xFF and -1 gives 0xFFFFFFFF.
    int n = std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned int>(v));
    SetTo(text, n);
}

void String_ICU::ConvertLLong_16(long long v) {
    char text[kMaxNumberText];
    int n = std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    SetTo(text, n);
}

void String_ICU::ConvertAndAppendInt_10(int v) { AppendNumber(v, u_ltou); }
void String_ICU::ConvertAndAppendUInt_10(unsigned int v) { AppendNumber(v, u_ultous); }
void String_ICU::ConvertAndAppendLLong_10(long long v) { AppendNumber(v, u_lltou); }
void String_ICU::ConvertAndAppendULLong_10(unsigned long long v) { AppendNumber(v, u_ulltous); }
void String_ICU::ConvertAndAppendDouble(double v) { AppendNumber(v, u_ftos); }

int String_ICU::ParseInt() const { return static_cast<int>(u_utol(mText)); }
unsigned int String_ICU::ParseUInt() const { return static_cast<unsigned int>(u_ustoul(mText)); }
long long String_ICU::ParseLLong() const { return u_utoll(mText); }
unsigned long long String_ICU::ParseULLong() const { return u_ustoull(mText); }
double String_ICU::ParseDouble() const { return u_utof(mText); }

// ---- editing ---------------------------------------------------------------

int String_ICU::doReplace(int start, int count, char16_t const* source, int sourceStart,
                          int sourceLength) {
    // Cuts count units at start, puts n source units in their place and returns the new length. A
    // null source makes it a plain deletion, and a negative sourceLength is measured up to the
    // zero. On "hello", start 1, count 3 and source "i" give "hio", with length 5 - 3 + 1 = 3.
    int n = 0;
    if (source != nullptr) {
        source += sourceStart;
        n = sourceLength < 0 ? u_strlen(source) : sourceLength;
    }
    // Positions outside the text are moved into it, and callers such as Insert and Remove rely on
    // that. In a text of 5 units, start 9 appends, and count 10 at start 3 cuts only 2. Comparing
    // with mLength - start avoids a start + count that could overflow.
    if (start < 0) start = 0;
    if (start > mLength) start = mLength;
    count = count < 0 ? 0 : (count < mLength - start ? count : mLength - start);
    long long newLength = static_cast<long long>(mLength) - count + n;
    // INT_MAX itself is refused too, because the terminating zero needs one more slot.
    if (newLength >= INT_MAX) throw std::bad_alloc();
    int L = static_cast<int>(newLength);

    // A source inside this buffer is read as it was before the call.
    std::u16string own;
    if (n > 0 && mText && source >= mText && source < mText + mCapacity) {
        // Shifting the tail or freeing the old buffer would otherwise spoil the source before it
        // is read, as when a string is appended to itself.
        own.assign(source, static_cast<std::size_t>(n));
        source = own.data();
    }

    int tail = mLength - start - count;
    if (L >= mCapacity) {
        // Spare room keeps repeated appends from allocating each time: a new length of 10 gets 10
        // + 16 + 1 = 27 units, and one of 100 gets 100 + 25 + 1 = 126.
        long long extra = L < 16 ? 16 : L / 4;
        long long capacity = static_cast<long long>(L) + extra + 1;
        char16_t* buffer = NewUnits(capacity);
        if (mText) {
            CopyUnits(buffer, mText, start);
            CopyUnits(buffer + start + n, mText + start + count, tail);
        }
        delete[] mText;
        mText = buffer;
        mCapacity = static_cast<int>(capacity);
    } else if (count != n && tail > 0) {
        // The tail has to move before the source is written, or a longer source would overwrite
        // it.
        CopyUnits(mText + start + n, mText + start + count, tail);
    }
    CopyUnits(mText + start, source, n);
    mLength = L;
    mText[L] = 0;
    return L;
}

void String_ICU::Append(I_String const* other) {
    if (other == nullptr) return;
    doReplace(mLength, 0, other->GetBufferU(), 0, other->get_Length());
}

void String_ICU::Append(char16_t const* text, int n) { doReplace(mLength, 0, text, 0, n); }

void String_ICU::Append(char const* text, int n) {
    if (text == nullptr) return;
    StToUTF16 wide(text, n);
    doReplace(mLength, 0, wide.c_str(), 0, wide.length());
}

void String_ICU::Append(char16_t unit) {
    // A single unit skips doReplace while it and the zero both fit. Without a buffer the capacity
    // is 0, so the test fails and doReplace allocates.
    if (mLength + 1 < mCapacity) {
        mText[mLength++] = unit;
        mText[mLength] = 0;
        return;
    }
    doReplace(mLength, 0, &unit, 0, 1);
}

// A negative count takes everything from start on. A negative start becomes 0 without shortening
// the count, so Mid(-2, 3) of "hello" is "hel".
smart_ptr<I_String> String_ICU::Mid(int start, int count) const {
    smart_ptr<I_String> result(new String_ICU);
    if (start < 0) start = 0;
    if (start >= mLength) return result;
    int rest = mLength - start;
    int n = count < 0 || count > rest ? rest : count;
    static_cast<String_ICU*>(result.get())->InitCopy(mText + start, n);
    return result;
}

smart_ptr<I_String> String_ICU::Left(int n) const {
    // Clamped here because Mid reads a negative count as "the rest", which would turn Left(-1)
    // into the whole string.
    if (n < 0) n = 0;
    return Mid(0, n < mLength ? n : mLength);
}

smart_ptr<I_String> String_ICU::Right(int n) const {
    if (n < 0) n = 0;
    int take = n < mLength ? n : mLength;
    smart_ptr<I_String> result(new String_ICU);
    if (take > 0) static_cast<String_ICU*>(result.get())->InitCopy(mText + mLength - take, take);
    return result;
}

void String_ICU::Insert(int pos, I_String const* other) {
    if (other == nullptr) return;
    doReplace(pos, 0, other->GetBufferU(), 0, other->get_Length());
}

void String_ICU::Replace(int start, int count, I_String const* other) {
    if (other == nullptr) {
        doReplace(start, count, nullptr, 0, 0);
        return;
    }
    doReplace(start, count, other->GetBufferU(), 0, other->get_Length());
}

void String_ICU::Remove() { Remove(0, -1); }

// A count of -1 means up to the end: Remove(2, -1) on 5 units cuts 3, after doReplace clamps the
// count. Other negative counts cut nothing. Emptying the whole string keeps its buffer for the
// next text.
void String_ICU::Remove(int start, int count) {
    if (start < 1 && count == -1) {
        mLength = 0;
        if (mText) mText[0] = 0;
        return;
    }
    if (count == -1) count = mLength;
    doReplace(start, count, nullptr, 0, 0);
}

bool String_ICU::Truncate(int n) {
    // This can only shorten, and false means that nothing was cut. An empty string stops here too,
    // so a null mText is never written to.
    if (n < 0 || n >= mLength) return false;
    mLength = n;
    mText[n] = 0;
    return true;
}

void String_ICU::Reverse() {
    bool sawLead = false;
    for (int i = 0, j = mLength - 1; i < j; ++i, --j) {
        char16_t a = mText[i];
        mText[i] = mText[j];
        mText[j] = a;
    }
    for (int i = 0; i < mLength; ++i)
        if (U16_IS_LEAD(mText[i])) sawLead = true;
    if (!sawLead) return;
    // Each pair now reads trail, lead: put it back in order.
    for (int i = 0; i + 1 < mLength; ++i) {
        if (U16_IS_TRAIL(mText[i]) && U16_IS_LEAD(mText[i + 1])) {
            char16_t t = mText[i];
            mText[i] = mText[i + 1];
            mText[i + 1] = t;
            // Steps over the mended pair; otherwise its trail could be swapped with a lone lead
            // that follows it.
            ++i;
        }
    }
}

void String_ICU::Trim() {
    if (mLength == 0) return;
    int end = mLength;
    while (end > 0) {
        UChar32 c = mText[end - 1];
        int width = 1;
        // A surrogate pair is judged as one code point and removed whole or not at all; an
        // unpaired surrogate is tested by itself.
        if (U16_IS_TRAIL(c) && end >= 2 && U16_IS_LEAD(mText[end - 2])) {
            c = U16_GET_SUPPLEMENTARY(mText[end - 2], c);
            width = 2;
        }
        if (!IsTrimmed(c)) break;
        end -= width;
    }
    // The end is cut first, which leaves a shorter tail to shift when the front is removed. A text
    // of nothing but whitespace has length 0 here, so the loop below does not run.
    mLength = end;
    mText[end] = 0;

    int lead = 0;
    while (lead < mLength) {
        UChar32 c = mText[lead];
        int width = 1;
        if (U16_IS_LEAD(c) && lead + 1 < mLength && U16_IS_TRAIL(mText[lead + 1])) {
            c = U16_GET_SUPPLEMENTARY(c, mText[lead + 1]);
            width = 2;
        }
        if (!IsTrimmed(c)) break;
        lead += width;
    }
    if (lead > 0) doReplace(0, lead, nullptr, 0, 0);
}

// Maps into a buffer of the current capacity; when the result does not
// fit with its terminating zero, maps again into one of mapped length + 1.
template <class MapFn>
void String_ICU::MapCase(MapFn map) {
    if (mLength == 0) return;
    char16_t* buffer = NewUnits(mCapacity);
    UErrorCode err = U_ZERO_ERROR;
    int32_t mapped = map(buffer, mCapacity, mText, mLength, &err);
    int capacity = mCapacity;
    // Mapping can lengthen a text: "straße" in a buffer of 7 becomes the 7 units of "STRASSE",
    // which leaves no slot for the zero, so the second pass uses 8.
    if (mapped >= mCapacity) {
        delete[] buffer;
        capacity = mapped + 1;
        buffer = NewUnits(static_cast<long long>(mapped) + 1);
        // The first pass may leave an overflow error, and ICU functions do nothing when they are
        // entered with a failure code.
        err = U_ZERO_ERROR;
        mapped = map(buffer, capacity, mText, mLength, &err);
    }
    if (U_FAILURE(err) || mapped < 0 || mapped >= capacity) {
        delete[] buffer;  // ICU rejected the text: keep it as it was
        return;
    }
    delete[] mText;
    mText = buffer;
    mCapacity = capacity;
    mLength = mapped;
    mText[mLength] = 0;
}

void String_ICU::ToUpper() {
    MapCase([](char16_t* dst, int32_t cap, char16_t const* src, int32_t n, UErrorCode* err) {
        // A null locale means ICU's default one, so the result can depend on the host's settings:
        // under a Turkish locale "i" becomes a dotted capital I.
        return u_strToUpper(dst, cap, src, n, nullptr, err);
    });
}

void String_ICU::ToLower() {
    MapCase([](char16_t* dst, int32_t cap, char16_t const* src, int32_t n, UErrorCode* err) {
        return u_strToLower(dst, cap, src, n, nullptr, err);
    });
}

// ---- searching -------------------------------------------------------------

int String_ICU::Find(char16_t unit, int start) const {
    if (mText == nullptr) return -1;
    if (start < 0) start = 0;
    // A start at or past the end searches zero units and gives -1. The loop in Escape needs this
    // after a hit on the last unit.
    if (start > mLength) start = mLength;
    char16_t const* hit = u_memchr(mText + start, unit, mLength - start);
    return hit ? static_cast<int>(hit - mText) : -1;
}

int String_ICU::ReverseFind(char16_t unit) const {
    if (mText == nullptr) return -1;
    char16_t const* hit = u_memrchr(mText, unit, mLength);
    return hit ? static_cast<int>(hit - mText) : -1;
}

int String_ICU::FindOneOf(char16_t const* set, int start) const {
    if (set == nullptr || mText == nullptr || start > mLength) return -1;
    if (start < 0) start = 0;
    // The search runs to the first zero and not to mLength, so units behind a zero inside the text
    // are not looked at.
    char16_t const* hit = u_strpbrk(mText + start, set);
    return hit ? static_cast<int>(hit - mText) : -1;
}

int String_ICU::FindOneOf(char const* set, int start) const {
    if (set == nullptr) return -1;
    StToUTF16 wide(set, -1);
    return FindOneOf(wide.c_str(), start);
}

int String_ICU::Find(char16_t const* text, int start) const {
    // An empty text is never found, not even at position 0, and IndexOf gives -1 for an empty
    // string for the same reason.
    if (text == nullptr || *text == 0 || mText == nullptr) return -1;
    if (start < 0) start = 0;
    if (start > mLength) start = mLength;
    char16_t const* hit = u_strFindFirst(mText + start, mLength - start, text, -1);
    return hit ? static_cast<int>(hit - mText) : -1;
}

int String_ICU::IndexOf(I_String const* other) const {
    if (other == nullptr) return -1;
    return Find(other->GetBufferU(), 0);
}

char16_t String_ICU::get_CharAt(int i) const {
    // U+FFFF is a Unicode noncharacter, so ordinary text does not contain it and it can mark an
    // index outside the string.
    if (i < 0 || i >= mLength) return 0xFFFF;
    return mText[i];
}

void String_ICU::put_CharAt(int i, char16_t unit) {
    if (mLength == 0) return;
    // An index outside the text is moved to the nearest unit: position 9 in "abc" changes the "c".
    // The length never changes.
    if (i < 0) i = 0;
    if (i >= mLength) i = mLength - 1;
    mText[i] = unit;
}

void String_ICU::put_CharAt(int, char) {}

// ---- escaping --------------------------------------------------------------

void String_ICU::AddXmlEncoding() {
    if (mLength == 0) return;
    // Adds up the extra units to reserve; 0 means that nothing needs escaping and the buffer is
    // kept. For "a<b" the room is 4 and the requested capacity is 3 + 4 + 1 = 8.
    long long room = 0;
    for (int i = 0; i < mLength; ++i) {
        char16_t c = mText[i];
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == u'"') room += 6;
        else if (c == u'&') room += 5;
        else if (c == u'<' || c == u'>') room += 4;
    }
    if (room == 0) return;
    if (mLength + room + 1 >= INT_MAX) throw std::bad_alloc();
    String escaped(static_cast<int>(mLength + room + 1), u' ', 0);
    AddXmlEncoding_(mText, mText + mLength, escaped);
    // Capacity and length are read before the buffer is given up, because GetBufferOwnershipU
    // resets both to 0.
    int capacity = escaped.peekBody()->get_Capacity();
    int length = escaped.length();
    TakeBuffer(escaped.getBufferOwnership(), capacity, length);
}

void String_ICU::RemoveXmlEncoding() {
    if (mLength == 0 || FindOneOf(u"&", 0) < 0) return;
    String decoded(mLength, u' ', 0);
    RemoveXmlEncoding_(mText, mText + mLength, decoded);
    if (decoded.isEmpty()) {
        Remove();
        return;
    }
    int capacity = decoded.peekBody()->get_Capacity();
    int length = decoded.length();
    TakeBuffer(decoded.getBufferOwnership(), capacity, length);
}

void String_ICU::AddJsonEncoding() {
    if (mLength == 0) return;
    // The growth is exact: a control character takes 6 units in place of 1, and a quote, backslash
    // or slash gains a backslash. A quote followed by a line feed grows from 2 units to 2 + 1 + 5
    // = 8, plus the zero.
    long long growth = 0;
    for (int i = 0; i < mLength; ++i) {
        char16_t c = mText[i];
        if (c < 0x20) growth += 5;
        else if (c == u'"' || c == u'\\' || c == u'/') growth += 1;
    }
    if (growth == 0) return;
    char16_t* buffer = NewUnits(mLength + growth + 1);
    static char16_t const kHex[] = u"0123456789abcdef";
    int out = 0;
    for (int i = 0; i < mLength; ++i) {
        char16_t c = mText[i];
        if (c < 0x20) {
            buffer[out++] = u'\\';
            buffer[out++] = u'u';
            buffer[out++] = u'0';
            buffer[out++] = u'0';
            buffer[out++] = kHex[c >> 4];
            buffer[out++] = kHex[c & 0xF];
        } else {
            if (c == u'"' || c == u'\\' || c == u'/') buffer[out++] = u'\\';
            buffer[out++] = c;
        }
    }
    TakeBuffer(buffer, static_cast<int>(mLength + growth + 1), out);
}

void String_ICU::Escape(char16_t c) {
    // A first pass counts the hits to size the buffer. For a'b' with c as the quote, k is 2 and
    // the capacity is 4 + 2 + 1 = 7. Backslashes already in the text are not doubled unless c is
    // the backslash.
    int k = 0;
    for (int at = Find(c, 0); at >= 0; at = Find(c, at + 1)) ++k;
    if (k == 0) return;
    long long capacity = static_cast<long long>(mLength) + k + 1;
    char16_t* buffer = NewUnits(capacity);
    int out = 0;
    for (int i = 0; i < mLength; ++i) {
        if (mText[i] == c) buffer[out++] = u'\\';
        buffer[out++] = mText[i];
    }
    TakeBuffer(buffer, static_cast<int>(capacity), out);
}

// ---- the factory -----------------------------------------------------------

void* StringFactory::QueryInterface(unsigned int iid) const {
    return InterfaceTableQueryInterface(this, kFactoryInterfaces, iid);
}

I_String* StringFactory::CreateString(char16_t const* text) { return CreateString(text, -1); }

I_String* StringFactory::CreateString(char16_t const* begin, char16_t const* end) {
    // A null begin, or an end that is not after it, gives an empty string.
    int n = begin && end > begin ? static_cast<int>(end - begin) : 0;
    return CreateString(begin, n);
}

I_String* StringFactory::CreateString(char16_t const* text, int n) {
    String_ICU* s = new String_ICU;
    try {
        if (text) s->InitCopy(text, TextLength(text, n));
    } catch (...) {
        // Nothing else owns the new string yet, so it has to be freed here before the error goes
        // on.
        delete s;
        throw;
    }
    return s;
}

I_String* StringFactory::CreateString(char const* text, int n, char const* encoding) {
    String_ICU* s = new String_ICU;
    if (text == nullptr) return s;
    try {
        StToUTF16 wide(text, n, encoding);
        int length = wide.length();
        // The converted array is handed over without another copy; an empty result leaves the
        // string without a buffer.
        if (length > 0) s->Adopt(wide.release(), length + 1, length);
    } catch (...) {
        delete s;
        throw;
    }
    return s;
}

I_String* StringFactory::CreateString(char const* text, int n, I_Converter* converter) {
    if (converter == nullptr) return CreateString(text, n, static_cast<char const*>(nullptr));
    String_ICU* s = new String_ICU;
    if (text == nullptr) return s;
    try {
        int reserved = n;
        if (n < 0) {
            int err = U_ZERO_ERROR;
            // With a null target the converter only reports the length it needs. When n is given
            // this step is skipped and one unit per input byte is reserved.
            reserved = converter->toUChars(nullptr, 0, text, -1, &err);
        }
        if (reserved > 0) {
            char16_t* buffer = NewUnits(static_cast<long long>(reserved) + 1);
            int err = U_ZERO_ERROR;
            int length = converter->toUChars(buffer, reserved + 1, text, n, &err);
            // The converter's count may exceed what it could write.
            if (length < 0) length = 0;
            if (length > reserved) length = reserved;
            s->Adopt(buffer, reserved + 1, length);
        }
    } catch (...) {
        delete s;
        throw;
    }
    return s;
}

I_String* StringFactory::CreateString(int capacity, char16_t fill, int count) {
    if (capacity < 0) capacity = 0;
    // A count out of range means the full capacity: with capacity 8, count -1 gives eight fill
    // characters, while count 0 gives an empty string with room for 8.
    if (count < 0 || count > capacity) count = capacity;
    char16_t* buffer = NewUnits(static_cast<long long>(capacity) + 1);
    zu_memset(buffer, fill, static_cast<std::size_t>(count));
    // The non-throwing form lets the buffer allocated above be freed before the failure is
    // reported.
    String_ICU* s = new (std::nothrow) String_ICU;
    if (s == nullptr) {
        delete[] buffer;
        throw std::bad_alloc();
    }
    s->Adopt(buffer, capacity + 1, count);
    return s;
}

I_String* StringFactory::CreateString(int capacity, char fill, int count) {
    // Without the step through unsigned char, a signed char holding 0xE9 would widen to 0xFFE9
    // where 0x00E9 is meant.
    return CreateString(capacity, static_cast<char16_t>(static_cast<unsigned char>(fill)), count);
}

I_StringFactory* GetStringFactoryICU() {
    // Never destroyed, so strings made during static destruction still work.
    static StringFactory* const factory = new StringFactory;
    return factory;
}

I_StringFactory* DefaultStringFactory() { return GetStringFactoryICU(); }

}  // namespace orx
