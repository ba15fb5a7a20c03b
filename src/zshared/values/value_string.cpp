/*
 * Holds a text as UTF-16 units cut to mMaxChars and gives its index key, comparisons, numbers and
 * binary image. Text put from outside passes TakeText, which consults the column, while keys and
 * binary images read back go straight to SetText. An index key is one byte with the count of
 * bytes, then either the units or, with mIndexConverter, the converted bytes. KeyUnits decides how
 * much text a key keeps, and probes are cut the same way before they meet stored keys. Order comes
 * from the collator if there is one, otherwise from the unit values.
 */
#include "zshared/values/value_string.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unicode/utf16.h>

#include "zshared/strings/i_collator.h"
#include "zshared/strings/i_converter.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/strings/type_names.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace orx {

namespace {

// Units in a key follow a single length byte and so may lie at odd addresses; memcpy reads them
// without needing alignment.
char16_t LoadUnit(unsigned char const* p, bool swap) {
    char16_t u;
    std::memcpy(&u, p, 2);
    return swap ? static_cast<char16_t>(__builtin_bswap16(u)) : u;
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Orders by unit value, not by code point: a surrogate pair such as D800 DC00 sorts before the
// single unit FF01. A text that starts the other sorts first.
int CompareUnitRuns(char16_t const* a, std::uint32_t na, char16_t const* b, std::uint32_t nb) {
    std::uint32_t n = std::min(na, nb);
    for (std::uint32_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

}  // namespace

// A nullable value starts as NULL, any other as an empty text.
Value_string::Value_string(std::uint32_t type, std::uint32_t maxChars, I_Localizable* localizable, bool nullable)
    : mType(type), mMaxChars(maxChars), mLocalizable(localizable), mIsNullable(nullable), mIsNull(nullable) {}

// Hands out the plain object pointer without adding a reference. Callers cast the void pointer
// back to Value_string, so it must be exactly this type.
void* Value_string::QueryInterface(unsigned int iid) const {
    if (iid == IID_I_Value || iid == IID_Value_string) return const_cast<Value_string*>(this);
    return nullptr;
}

// Without inCopyData the clone keeps the settings but starts NULL or empty, as the constructor
// leaves it. The column given to put_Column is not handed on.
smart_ptr<I_Value> Value_string::Clone(bool inCopyData) const {
    auto* copy = new Value_string(mType, mMaxChars, mLocalizable, mIsNullable);
    smart_ptr<I_Value> result(copy);
    copy->mIsRemote = mIsRemote;
    copy->mCompareType = mCompareType;
    copy->mIndexConverter = mIndexConverter;
    copy->mKeyTies = mKeyTies;
    copy->mByteCells = mByteCells;
    if (inCopyData) {
        copy->mText = mText;
        copy->mIsNull = mIsNull;
    }
    return result;
}

// The size is in bytes and includes a terminating unit: 20 bytes allow 9 characters, and fewer
// than 4 bytes allow none.
std::uint32_t Value_string::put_Allocated(std::uint32_t inSize) {
    Resize(inSize >= 2 ? inSize / 2 - 1 : 0);
    return get_Allocated();
}

// Sets the length for a following FromBinaryRepresentation, which reads as many units as the text
// has: 10 bytes make 5 units. Added units are 0, an odd byte is dropped, and mMaxChars still caps
// the result.
void Value_string::put_ByteLength(std::uint32_t inLength) {
    mText.resize(std::min(inLength / 2, mMaxChars), u'\0');
    mIsNull = false;
}

void Value_string::put_IsNull(bool inIsNull) {
    if (inIsNull) mText.clear();
    mIsNull = inIsNull;
}

String Value_string::get_TypeString(char const* inLocale) const { return TypeCode2String(mType, inLocale); }

// A lower limit cuts the text at once; a higher one only allows longer texts from then on.
void Value_string::Resize(std::uint32_t maxChars) {
    mMaxChars = maxChars;
    if (mText.size() > maxChars) mText.resize(maxChars);
}

void Value_string::SetText(char16_t const* p, std::size_t n) {
    mText.assign(p, std::min<std::size_t>(n, mMaxChars));
    mIsNull = false;
}

// Consults the column only if the part beyond the limit holds something other than spaces. With a
// limit of 3, "abc  " is simply cut to "abc", but "abcd" calls RefuseLongText first; should that
// return, SetText cuts the text.
void Value_string::TakeText(char16_t const* p, std::size_t n) {
    if (mColumn && n > mMaxChars && std::any_of(p + mMaxChars, p + n, [](char16_t c) { return c != u' '; }))
        mColumn->RefuseLongText(String(p, static_cast<int>(n)), mMaxChars);
    SetText(p, n);
}

// For the other type codes the call does nothing, so their long texts are cut without a word to a
// column.
void Value_string::put_Column(I_ValueColumn const* inColumn) {
    if (mType == kTypeString || mType == kTypeVarChar) mColumn = inColumn;
}

void Value_string::Assign(I_Value const& inSource) {
    if (&inSource == this) return;
    if (inSource.get_IsNull()) {
        put_IsNull(true);
        return;
    }
    // Another text value hands over its units directly; everything else goes through its text
    // form. Both ways end in TakeText, so the length rule is the same.
    if (auto* s = static_cast<Value_string const*>(inSource.QueryInterface(IID_Value_string))) {
        TakeText(s->mText.data(), s->mText.size());
        return;
    }
    put_String(inSource.get_String());
}

// ---- index form ------------------------------------------------------------------------

std::uint32_t Value_string::KeyUnits(char16_t const* text, std::uint32_t n) const {
    // Returns how many leading units fit in a key. Without a converter that is a plain limit on
    // units; with one, the limit is on converted bytes, which can only be known by converting.
    if (!mIndexConverter) return std::min(n, kIndexKeyMaxUnits);
    n = std::min(n, kIndexKeyMaxBytes);
    int most = std::max(1, mIndexConverter->getMaxCharSize());
    // If the text fits even with every unit at its widest, the trial conversions are spared.
    if (n * static_cast<std::uint32_t>(most) <= kIndexKeyMaxBytes) return n;
    char bytes[kIndexKeyMaxBytes + 1];
    // Fewer units until their bytes fit, never cutting a surrogate pair.
    while (n > 0) {
        int err = 0;
        int got = mIndexConverter->fromUChars(bytes, sizeof bytes, text, static_cast<int>(n), &err);
        if (err <= 0 && got >= 0 && static_cast<std::uint32_t>(got) <= kIndexKeyMaxBytes) break;
        // A unit yields at most `most` bytes, so dropping over / most units cannot drop too many:
        // 12 bytes over at 4 bytes a unit drops 3. The loop then measures again, and drops at
        // least one unit each round so that it ends.
        std::uint32_t over = got > static_cast<int>(kIndexKeyMaxBytes) ? got - kIndexKeyMaxBytes : 1;
        n -= std::min(n, std::max<std::uint32_t>(1, over / static_cast<std::uint32_t>(most)));
        // If the cut fell between the two halves of a surrogate pair, the lead half goes too.
        if (n > 0 && U16_IS_LEAD(text[n - 1])) --n;
    }
    return n;
}

// Tells whether longer texts may share this text's key, in which case an equal key does not prove
// an equal text. That holds if the key already had to be cut, or if one more character might not
// fit.
bool Value_string::KeyStandsForLongerTexts(I_Value const& inTestValue) const {
    String holder;
    std::uint32_t n;
    char16_t const* text = TestUnits(inTestValue, holder, n);
    std::uint32_t kept = KeyUnits(text, n);
    if (kept < n) return true;
    // A text that already has the full permitted length has no longer ones beside it.
    if (n >= mMaxChars) return false;
    if (!mIndexConverter) return n >= kIndexKeyMaxUnits;
    char bytes[kIndexKeyMaxBytes + 1];
    int err = 0;
    int got = mIndexConverter->fromUChars(bytes, sizeof bytes, text, static_cast<int>(n), &err);
    int most = std::max(1, mIndexConverter->getMaxCharSize());
    // A failed conversion answers true, the cautious side. Otherwise the key is full once one more
    // character of the widest size would pass the limit.
    return err > 0 || got < 0 || static_cast<std::uint32_t>(got + most) > kIndexKeyMaxBytes;
}

// The same question for a key already stored. Its length byte tells how full it is, and decoding
// is needed only to count characters against mMaxChars.
bool Value_string::StoredKeyStandsForLongerTexts(void const* inStored, bool inSwap) const {
    auto const* p = static_cast<unsigned char const*>(inStored);
    char16_t units[kDecodedMaxUnits];
    if (DecodeIndexForm(inStored, inSwap, units) >= mMaxChars) return false;
    if (!mIndexConverter) return p[0] / 2u >= kIndexKeyMaxUnits;
    int most = std::max(1, mIndexConverter->getMaxCharSize());
    return p[0] + static_cast<std::uint32_t>(most) > kIndexKeyMaxBytes;
}

// Needs mIndexConverter and a buffer of kIndexKeyMaxBytes + 1. A failed conversion gives 0 bytes,
// the same key as an empty text.
std::uint32_t Value_string::Encode(char* out) const {
    std::uint32_t n = KeyUnits(mText.data(), get_Length());
    if (n == 0) return 0;
    int err = 0;
    int got = mIndexConverter->fromUChars(out, kIndexKeyMaxBytes + 1, mText.data(), static_cast<int>(n), &err);
    if (err > 0 || got < 0) return 0;
    return std::min<std::uint32_t>(static_cast<std::uint32_t>(got), kIndexKeyMaxBytes);
}

std::uint32_t Value_string::get_ByteLengthForIndex() const {
    if (!mIndexConverter) return 1 + 2 * KeyUnits(mText.data(), get_Length());
    char bytes[kIndexKeyMaxBytes + 1];
    return 1 + Encode(bytes);
}

// Writes the key and returns its size. The first byte counts bytes, not units: "ab" without a
// converter gives 4, then two units, 5 bytes in all. A NULL value has no units, so its key equals
// that of the empty text.
std::uint32_t Value_string::CopyToIndex(void* outDest, bool inSwap) const {
    auto* p = static_cast<unsigned char*>(outDest);
    if (mIndexConverter) {
        // Converted bytes have no byte order to swap, so inSwap matters only to the unit form
        // below.
        char bytes[kIndexKeyMaxBytes + 1];
        std::uint32_t n = Encode(bytes);
        p[0] = static_cast<unsigned char>(n);
        std::memcpy(p + 1, bytes, n);
        return 1 + n;
    }
    std::uint32_t n = KeyUnits(mText.data(), get_Length());
    p[0] = static_cast<unsigned char>(2 * n);
    for (std::uint32_t i = 0; i < n; ++i) {
        char16_t u = inSwap ? static_cast<char16_t>(__builtin_bswap16(mText[i])) : mText[i];
        std::memcpy(p + 1 + 2 * i, &u, 2);
    }
    return 1 + 2 * n;
}

// Turns a key back into units and returns their count; `out` must have room for kDecodedMaxUnits.
// Keys that cannot be converted decode as empty.
std::uint32_t Value_string::DecodeIndexForm(void const* inStored, bool inSwap, char16_t* out) const {
    auto const* p = static_cast<unsigned char const*>(inStored);
    if (mIndexConverter) {
        // A damaged length never reads past the bytes a key can hold.
        std::uint32_t bytes = std::min<std::uint32_t>(p[0], kIndexKeyMaxBytes);
        if (bytes == 0) return 0;
        int err = 0;
        int got = mIndexConverter->toUChars(out, static_cast<int>(kDecodedMaxUnits), reinterpret_cast<char const*>(p + 1),
                                            static_cast<int>(bytes), &err);
        if (got < 0) return 0;
        // A converter may report the length it would have needed, which can be more than was
        // written.
        return std::min<std::uint32_t>(static_cast<std::uint32_t>(got), kDecodedMaxUnits);
    }
    // An odd byte count is rounded down: 5 bytes hold 2 units.
    std::uint32_t n = std::min<std::uint32_t>(p[0] / 2, kIndexKeyMaxUnits);
    if (!inSwap) {
        std::memcpy(out, p + 1, 2 * std::size_t(n));
        return n;
    }
    for (std::uint32_t i = 0; i < n; ++i) out[i] = LoadUnit(p + 1 + 2 * i, true);
    return n;
}

// Goes to SetText, so a stored key is never held against the column. The value is not NULL
// afterwards, even from an empty key.
void Value_string::CopyFromIndex(void const* inSource, bool inSwap) {
    char16_t units[kDecodedMaxUnits];
    std::uint32_t n = DecodeIndexForm(inSource, inSwap, units);
    SetText(units, n);
}

// True when stored keys can be compared unit by unit: a converter makes them bytes of another
// form, and a collator sets another order.
bool Value_string::get_OrdersStoredUnits() const {
    return !mIndexConverter && !(mLocalizable && mLocalizable->get_Collator());
}

// Copies a key from one byte order to another without decoding it. It takes the key as two-byte
// units, so it fits only keys written without a converter. Source and destination must not
// overlap.
std::uint32_t Value_string::RecodeIndexForm(void const* inSource, bool inSwap, void* outDest, bool outSwap) const {
    auto const* p = static_cast<unsigned char const*>(inSource);
    auto* q = static_cast<unsigned char*>(outDest);
    // The units decoding keeps, cut as the text would be and then its key.
    std::uint32_t n = std::min({std::uint32_t(p[0]) / 2, kIndexKeyMaxUnits, mMaxChars});
    q[0] = static_cast<unsigned char>(2 * n);
    if (inSwap == outSwap) {
        std::memcpy(q + 1, p + 1, 2 * n);
    } else {
        for (std::uint32_t i = 0; i < n; ++i) {
            q[1 + 2 * i] = p[2 + 2 * i];
            q[2 + 2 * i] = p[1 + 2 * i];
        }
    }
    return 1 + 2 * n;
}

namespace {
// Nine codes of 7 bits take 63 bits, so they fit a 64-bit word.
constexpr std::uint32_t kWordUnits = 9;
}  // namespace

// Packs the start of a text into a number that sorts like the texts: different words settle the
// order, equal words leave it open. Without a collator "ab" becomes the codes 62 63 and seven
// zeros in hexadecimal; "abc" has 64 in third place and so is greater. With a collator its own
// prefix and answer are passed on.
bool Value_string::LeadingWordOfUnits(char16_t const* units, std::uint32_t n, std::uint64_t& outWord) const {
    if (I_Collator* collator = mLocalizable ? mLocalizable->get_Collator() : nullptr)
        return collator->SortKeyPrefix(units, static_cast<int>(n), outWord);
    // Unit order: a shorter text orders before one it starts, so the end
    // is code 0 and a unit u below 0x7E is u + 1. Any greater unit is code
    // 0x7F and ends the word (the rest stays 0): such texts tie, which the
    // word allows, while plain text keeps nine units apart, not four.
    outWord = 0;
    bool ended = false;
    for (std::uint32_t i = 0; i < kWordUnits; ++i) {
        std::uint64_t code = 0;
        if (!ended && i < n) {
            code = units[i] < 0x7E ? units[i] + 1u : 0x7Fu;
            ended = code == 0x7F;
        }
        outWord = outWord << 7 | code;
    }
    return true;
}

bool Value_string::LeadingWordOfStored(void const* inStored, bool inSwap, std::uint64_t& outWord) const {
    char16_t stored[kDecodedMaxUnits];
    std::uint32_t m = DecodeIndexForm(inStored, inSwap, stored);
    return LeadingWordOfUnits(stored, m, outWord);
}

// Gives the units of any value without copying when it is a text value; otherwise `holder` keeps
// the converted text. The pointer is good only while both the value and `holder` live unchanged.
char16_t const* Value_string::TestUnits(I_Value const& inTestValue, String& holder, std::uint32_t& outCount) {
    if (auto* s = static_cast<Value_string const*>(inTestValue.QueryInterface(IID_Value_string))) {
        outCount = s->get_Length();
        return s->mText.data();
    }
    holder = inTestValue.get_String();
    outCount = static_cast<std::uint32_t>(holder.length());
    return holder.c_str();
}

bool Value_string::LeadingWordOfTest(I_Value const& inTestValue, std::uint64_t& outWord) const {
    // The test as CompareToIndexValue sees it.
    String holder;
    std::uint32_t n;
    // The probe is cut as its key would be; otherwise its word could differ from that of the very
    // key it would be stored under.
    char16_t const* test = TestUnits(inTestValue, holder, n);
    return LeadingWordOfUnits(test, KeyUnits(test, n), outWord);
}

int Value_string::CompareTexts(char16_t const* a, std::uint32_t na, char16_t const* b, std::uint32_t nb) const {
    I_Collator* collator = mLocalizable ? mLocalizable->get_Collator() : nullptr;
    if (collator) {
        int err = 0;
        // The collator's result is reduced to -1, 0 or 1, the same answers the unit comparison
        // gives.
        return Sign(collator->compare(a, static_cast<int>(na), b, static_cast<int>(nb), err));
    }
    return CompareUnitRuns(a, na, b, nb);
}

// NULL sorts before every text and equals NULL. Texts the collator finds equal stay equal here;
// mKeyTies concerns only keys.
int Value_string::Compare(I_Value const& inOther, COMPARE_TYPE) const {
    bool n1 = get_IsNull(), n2 = inOther.get_IsNull();
    if (n1 || n2) return n1 == n2 ? 0 : (n1 ? -1 : 1);
    if (auto* s = static_cast<Value_string const*>(inOther.QueryInterface(IID_Value_string)))
        return CompareTexts(mText.data(), get_Length(), s->mText.data(), s->get_Length());
    String other = inOther.get_String();
    return CompareTexts(mText.data(), get_Length(), other.c_str(), static_cast<std::uint32_t>(other.length()));
}

int Value_string::CompareToIndexValue(I_Value const& inTestValue, void const* inStored, std::uint32_t inLength,
                                      bool inSwap) const {
    String holder;
    std::uint32_t n;
    char16_t const* test = TestUnits(inTestValue, holder, n);
    // The test text is seen as the index sees it: cut as its key would be.
    n = KeyUnits(test, n);
    // Reads the stored key where it lies, sparing the decoding. A compare length cuts both sides
    // first and so takes the longer way.
    if (inLength == 0 && get_OrdersStoredUnits()) return CompareUnitsToStored(test, n, inStored, inSwap);
    char16_t stored[kDecodedMaxUnits];
    std::uint32_t m = DecodeIndexForm(inStored, inSwap, stored);
    // The limit counts units, and a tie on the prefix is the final answer: "abc" and "abd" are
    // equal at 2.
    if (inLength != 0) {
        n = std::min(n, inLength);
        m = std::min(m, inLength);
        return CompareTexts(test, n, stored, m);
    }
    int c = CompareTexts(test, n, stored, m);
    return c != 0 ? c : SettleKeyTie(test, n, stored, m);
}

// Decides between a probe and a key that compare equal, as a collator may find "a" and "A".
// kProbeBelow puts the probe before all keys it ties with, so a search ends at the first of them;
// kProbeAbove puts it after the last. kUnits falls back to unit order.
int Value_string::SettleKeyTie(char16_t const* a, std::uint32_t na, char16_t const* b, std::uint32_t nb) const {
    switch (mKeyTies) {
        case KeyTies::kEqual: return 0;
        case KeyTies::kProbeBelow: return -1;
        case KeyTies::kProbeAbove: return 1;
        case KeyTies::kUnits: break;
    }
    return CompareUnitRuns(a, na, b, nb);
}

namespace {

// Code-unit order of two stored keys, read where they lie.
int CompareStoredUnits(unsigned char const* a, unsigned char const* b, bool swap) {
    std::uint32_t na = std::min<std::uint32_t>(a[0] / 2, Value_string::kIndexKeyMaxUnits);
    std::uint32_t nb = std::min<std::uint32_t>(b[0] / 2, Value_string::kIndexKeyMaxUnits);
    std::uint32_t n = std::min(na, nb);
    for (std::uint32_t i = 0; i < n; ++i) {
        char16_t x = LoadUnit(a + 1 + 2 * i, swap), y = LoadUnit(b + 1 + 2 * i, swap);
        if (x != y) return x < y ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

}  // namespace

// Only the stored side is swapped; the probe's units are already in the machine's byte order.
int Value_string::CompareUnitsToStored(char16_t const* units, std::uint32_t n, void const* inStored, bool inSwap) {
    auto const* p = static_cast<unsigned char const*>(inStored);
    std::uint32_t m = std::min<std::uint32_t>(p[0] / 2, kIndexKeyMaxUnits);
    std::uint32_t k = std::min(n, m);
    for (std::uint32_t i = 0; i < k; ++i) {
        char16_t s = LoadUnit(p + 1 + 2 * i, inSwap);
        if (units[i] != s) return units[i] < s ? -1 : 1;
    }
    return n == m ? 0 : (n < m ? -1 : 1);
}

int Value_string::CompareIndexValues(void const* inLeft, void const* inRight, bool inSwap) const {
    // Without a collator or a converter the keys compare unit by unit where
    // they are stored; sorts of many keys spend most of their time here.
    if (get_OrdersStoredUnits())
        return CompareStoredUnits(static_cast<unsigned char const*>(inLeft),
                                  static_cast<unsigned char const*>(inRight), inSwap);
    char16_t a[kDecodedMaxUnits], b[kDecodedMaxUnits];
    std::uint32_t na = DecodeIndexForm(inLeft, inSwap, a);
    std::uint32_t nb = DecodeIndexForm(inRight, inSwap, b);
    // Keys the collator finds equal still get a fixed order from their units, unless mKeyTies is
    // kEqual.
    int c = CompareTexts(a, na, b, nb);
    // Two stored keys are never a probe: only the units can part them.
    return c != 0 || mKeyTies == KeyTies::kEqual ? c : CompareUnitRuns(a, na, b, nb);
}

// ---- text forms --------------------------------------------------------------------------

String Value_string::get_String(int inMaxChars) const {
    std::size_t n = mText.size();
    if (inMaxChars >= 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(inMaxChars));
    return String(mText.data(), static_cast<int>(n));
}

// The limit counts UTF-8 bytes, not characters: "é" takes two. The buffer needs one byte more for
// the terminator, which the result points at.
char* Value_string::get_String(char* outBuffer, int inMaxChars) const {
    if (!outBuffer) return nullptr;
    std::string utf8 = get_String().toUtf8();
    std::size_t n = utf8.size();
    if (inMaxChars >= 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(inMaxChars));
    std::memcpy(outBuffer, utf8.data(), n);
    outBuffer[n] = '\0';
    return outBuffer + n;
}

char16_t* Value_string::get_String(char16_t* outBuffer, int inMaxChars) const {
    if (!outBuffer) return nullptr;
    std::size_t n = mText.size();
    if (inMaxChars >= 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(inMaxChars));
    std::memcpy(outBuffer, mText.data(), 2 * n);
    outBuffer[n] = u'\0';
    return outBuffer + n;
}

void Value_string::put_String(String const& inText) {
    TakeText(inText.c_str(), static_cast<std::size_t>(inText.length()));
}

// A null start gives an empty text that is not NULL. Otherwise the text ends at inEnd or at the
// first zero unit, whichever comes first.
void Value_string::put_String(char16_t const* inBegin, char16_t const* inEnd) {
    if (!inBegin) {
        SetText(u"", 0);
        return;
    }
    char16_t const* p = inBegin;
    while ((inEnd == nullptr || p < inEnd) && *p != u'\0') ++p;
    TakeText(inBegin, static_cast<std::size_t>(p - inBegin));
}

void Value_string::put_String(char const* inBegin, char const* inEnd) { put_String(inBegin, inEnd, nullptr); }

// Without a converter the bytes are read as UTF-8. In both cases the first zero byte ends the
// text, even before inEnd.
void Value_string::put_String(char const* inBegin, char const* inEnd, I_Converter* converter) {
    if (!inBegin) {
        SetText(u"", 0);
        return;
    }
    char const* p = inBegin;
    while ((inEnd == nullptr || p < inEnd) && *p != '\0') ++p;
    int n = static_cast<int>(p - inBegin);
    if (!converter) {
        put_String(String::fromUtf8(std::string_view(inBegin, static_cast<std::size_t>(n))));
        return;
    }
    // Room for one unit a byte and a terminator.
    std::u16string units(static_cast<std::size_t>(n) + 1, u'\0');
    int err = 0;
    int got = converter->toUChars(units.data(), n + 1, inBegin, n, &err);
    // A failed conversion stores an empty text, not the part converted so far.
    if (got < 0 || err > 0) got = 0;
    TakeText(units.data(), static_cast<std::size_t>(std::min(got, n)));
}

// ---- numbers -------------------------------------------------------------------------------

void Value_string::put_LLong(long long v) { put_String(std::to_string(v).c_str()); }
void Value_string::put_ULLong(unsigned long long v) { put_String(std::to_string(v).c_str()); }
// 17 significant digits bring back the same double when read again, at the price of longer texts:
// 0.1 becomes 0.10000000000000001. Like every number it is put as text, so mMaxChars applies to
// it.
void Value_string::put_Double(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    put_String(buf);
}
// Reads the leading number and ignores what follows: "12abc" gives 12, a text without digits 0. A
// number out of range gives the nearest limit of the type.
long long Value_string::get_LLong() const { return std::strtoll(get_String().toUtf8().c_str(), nullptr, 10); }
// strtoull accepts a minus sign and wraps, so "-1" gives the greatest value.
unsigned long long Value_string::get_ULLong() const {
    return std::strtoull(get_String().toUtf8().c_str(), nullptr, 10);
}
// strtod takes its decimal point from the current C locale.
double Value_string::get_Double() const { return std::strtod(get_String().toUtf8().c_str(), nullptr); }

// Reads as many units as the text has now, so put_ByteLength comes first. The units are gathered
// in a separate string because SetText replaces mText.
void Value_string::FromBinaryRepresentation(char const* inBuffer) {
    std::u16string units(get_Length(), u'\0');
    // An empty text's bytes may be kept nowhere: no pointer to read from.
    if (!units.empty()) std::memcpy(units.data(), inBuffer, 2 * units.size());
    SetText(units.data(), units.size());
}

// The units are written in the machine's own byte order; there is no swapping as with keys.
void Value_string::ToBinaryRepresentation(char* outBuffer) const {
    if (std::size_t const n = get_ByteLength()) std::memcpy(outBuffer, mText.data(), n);
}

namespace internal {
// Only the kValueNullable bit of the flags is looked at.
smart_ptr<I_Value> CreateValue_String(std::uint32_t flags, std::uint32_t maxLength, I_Localizable* localizable,
                                      bool remote) {
    smart_ptr<I_Value> v(new Value_string(19, maxLength, localizable, (flags & kValueNullable) != 0));
    v->put_IsRemote(remote);
    return v;
}
smart_ptr<I_Value> CreateValue_Text(std::uint32_t flags, I_Localizable* localizable, bool remote) {
    smart_ptr<I_Value> v(new Value_string(24, kTextMaxChars, localizable, (flags & kValueNullable) != 0));
    v->put_IsRemote(remote);
    return v;
}
}  // namespace internal

// Makes a text value that is not nullable and has no collator. With maxChars 0 the limit is the
// text's own length, but at least 1: "abc" gets 3 and an empty text 1. A smaller maxChars cuts the
// text, so "abc" with 2 is kept as "ab".
smart_ptr<I_Value> CreateValueString(String const& text, std::uint32_t maxChars) {
    std::uint32_t length = static_cast<std::uint32_t>(text.length());
    smart_ptr<I_Value> v = internal::CreateValue_String(0, maxChars ? maxChars : std::max(length, 1u), nullptr, false);
    v->put_String(text);
    return v;
}

}  // namespace orx
