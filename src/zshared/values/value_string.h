// Value_string: a text value of UTF-16 code units with a maximum length in
// characters, ordered by the collator of its language settings (code-unit
// order without them). Fields of text kinds hold one; string indexes keep
// its index form as keys.
//
// Index form: one byte L, then L bytes of code units in the file's byte
// order. Only the first kIndexKeyMaxUnits units are kept (L <= 254), so
// texts that share those units are one key in an index. A value given an
// index converter keeps instead the bytes of the converter's encoding, as
// many whole characters as fit 254 bytes.
#pragma once

#include <cstdint>
#include <string>

#include "zshared/values/i_value.h"

namespace orx {

class I_Converter;
class I_Localizable;

// The class's own id, apart from the public interface ids (2210 is the
// compound value's).
inline constexpr unsigned int IID_Value_string = 2299;

class Value_string : public I_Value {
    ORX_IMPLEMENT_REFCOUNT
public:
    static constexpr std::uint32_t kIndexKeyMaxUnits = 127;
    static constexpr std::uint32_t kIndexKeyMaxBytes = 254;
    // Units a decoded index form can hold, with or without a converter.
    static constexpr std::uint32_t kDecodedMaxUnits = kIndexKeyMaxBytes;

    // `localizable` is not held: its owner outlives the value.
    Value_string(std::uint32_t type, std::uint32_t maxChars, I_Localizable* localizable, bool nullable);

    void* QueryInterface(unsigned int iid) const override;
    smart_ptr<I_Value> Clone(bool inCopyData = true) const override;
    // CHAR and VARCHAR values bind (a Text has no length to pass).
    void put_Column(I_ValueColumn const* inColumn) override;

    // ---- sizes and type facts ----
    std::uint32_t get_Allocated() const override { return 2 * (mMaxChars + 1); }
    std::uint32_t put_Allocated(std::uint32_t inSize) override;
    std::uint32_t get_ByteLength() const override { return 2 * get_Length(); }
    void put_ByteLength(std::uint32_t inLength) override;
    std::uint32_t get_ByteLengthForIndex() const override;
    VALUE_CATEGORY get_Category() const override { return vcStringType; }
    bool get_IsNullable() const override { return mIsNullable; }
    bool get_IsNull() const override { return mIsNullable && mIsNull; }
    void put_IsNull(bool inIsNull) override;
    bool get_IsRemote() const override { return mIsRemote; }
    void put_IsRemote(bool inIsRemote) override { mIsRemote = inIsRemote; }
    std::uint32_t get_Length() const override { return static_cast<std::uint32_t>(mText.size()); }
    std::uint32_t get_MaxChars() const override { return mMaxChars; }
    // The bytes of one stored cell: as allocated, or one byte a character
    // and a zero when the owner keeps code-page bytes.
    std::uint32_t get_StorageSize() const override { return mByteCells ? mMaxChars + 1 : get_Allocated(); }
    std::uint32_t get_Type() const override { return mType; }
    String get_TypeString(char const* inLocale = "en_US") const override;
    COMPARE_TYPE get_CompareType() const override { return mCompareType; }
    void put_CompareType(COMPARE_TYPE inType) override { mCompareType = inType; }
    char* begin() const override { return reinterpret_cast<char*>(const_cast<char16_t*>(mText.data())); }
    char* end() const override { return begin() + get_ByteLength(); }

    // ---- copying and comparing ----
    void Assign(I_Value const& inSource) override;
    std::uint32_t CopyToIndex(void* outDest, bool inSwap) const override;
    void CopyFromIndex(void const* inSource, bool inSwap) override;
    // NULL sorts first; texts by this value's collator.
    int Compare(I_Value const& inOther, COMPARE_TYPE inType = kCompareDefault) const override;
    // A length other than 0 compares only that many leading characters.
    int CompareToIndexValue(I_Value const& inTestValue, void const* inStored, std::uint32_t inLength,
                            bool inSwap) const override;
    int CompareIndexValues(void const* inLeft, void const* inRight, bool inSwap) const override;

    // ---- text forms ----
    String get_String(int inMaxChars = -1) const override;
    char* get_String(char* outBuffer, int inMaxChars = -1) const override;
    char16_t* get_String(char16_t* outBuffer, int inMaxChars = -1) const override;
    void put_String(String const& inText) override;
    void put_String(char16_t const* inBegin, char16_t const* inEnd = nullptr) override;
    // UTF-8 text.
    void put_String(char const* inBegin, char const* inEnd = nullptr) override;
    // Bytes of `converter`'s encoding (UTF-8 without one).
    void put_String(char const* inBegin, char const* inEnd, I_Converter* converter);

    // ---- numbers as text ----
    void put_Boolean(bool v) override { put_LLong(v ? 1 : 0); }
    bool get_Boolean() const override { return get_LLong() != 0; }
    void put_Byte(unsigned char v) override { put_LLong(v); }
    unsigned char get_Byte() const override { return static_cast<unsigned char>(get_LLong()); }
    void put_Short(short v) override { put_LLong(v); }
    short get_Short() const override { return static_cast<short>(get_LLong()); }
    void put_UShort(unsigned short v) override { put_LLong(v); }
    unsigned short get_UShort() const override { return static_cast<unsigned short>(get_LLong()); }
    void put_Medium(int v) override { put_LLong(v); }
    int get_Medium() const override { return static_cast<int>(get_LLong()); }
    void put_Long(int v) override { put_LLong(v); }
    int get_Long() const override { return static_cast<int>(get_LLong()); }
    void put_ULong(unsigned int v) override { put_LLong(v); }
    unsigned int get_ULong() const override { return static_cast<unsigned int>(get_LLong()); }
    void put_LLong(long long v) override;
    long long get_LLong() const override;
    void put_ULLong(unsigned long long v) override;
    unsigned long long get_ULLong() const override;
    void put_Float(float v) override { put_Double(v); }
    float get_Float() const override { return static_cast<float>(get_Double()); }
    void put_Double(double v) override;
    double get_Double() const override;

    // Text is kept in the machine's order.
    void SwapBytes() override {}
    void SwapBytes(void*) const override {}
    void SwapBytes(void const*, void*) const override {}

    std::uint32_t get_BinaryRepresentationByteLength() const override { return get_ByteLength(); }
    // Reads get_ByteLength bytes: the caller sets the length first.
    void FromBinaryRepresentation(char const* inBuffer) override;
    void ToBinaryRepresentation(char* outBuffer) const override;

    void Init() override {}
    void Increment() override {}

    // ---- text access ----
    char16_t const* get_Text() const noexcept { return mText.data(); }
    I_Localizable* get_Localizable() const noexcept { return mLocalizable; }
    void put_Localizable(I_Localizable* localizable) noexcept { mLocalizable = localizable; }
    // Whether the owner stores the text as code-page bytes, one cell byte a
    // character; decides get_StorageSize only.
    void put_ByteCells(bool byteCells) noexcept { mByteCells = byteCells; }
    bool get_ByteCells() const noexcept { return mByteCells; }
    // Changes the maximum length; a longer text is cut.
    void Resize(std::uint32_t maxChars);
    // Collation order of two texts under this value's collator.
    int CompareTexts(char16_t const* a, std::uint32_t na, char16_t const* b, std::uint32_t nb) const;
    // A test value's units in place when it is a text value, else through holder.
    static char16_t const* TestUnits(I_Value const& inTestValue, String& holder, std::uint32_t& outCount);

    // Keys in the encoding of `converter` (not owned; null: UTF-16 units).
    void put_IndexConverter(I_Converter* converter) noexcept { mIndexConverter = converter; }
    I_Converter* get_IndexConverter() const noexcept { return mIndexConverter; }
    // How many of the n units of text this value's index form keeps.
    std::uint32_t KeyUnits(char16_t const* text, std::uint32_t n) const;
    // Whether the index form of a text (a test value's, or one stored) is
    // full, so that a longer text of this value's maximum length that
    // starts with it has the same key: such a key cannot tell its texts
    // apart, so a unique index takes several records under it and an
    // order among them comes from the texts themselves.
    bool KeyStandsForLongerTexts(I_Value const& inTestValue) const;
    bool StoredKeyStandsForLongerTexts(void const* inStored, bool inSwap) const;

    // The units of an index form, decoded into out (room for
    // kDecodedMaxUnits); answers their count.
    std::uint32_t DecodeIndexForm(void const* inStored, bool inSwap, char16_t* out) const;
    // Whether stored keys order unit by unit where they lie: no converter
    // and no collator.
    bool get_OrdersStoredUnits() const;
    // Code-unit order of a test's units (cut as its key would be, see
    // KeyUnits) against a stored key read where it lies: what
    // CompareToIndexValue (no length) answers when stored units order.
    static int CompareUnitsToStored(char16_t const* units, std::uint32_t n, void const* inStored, bool inSwap);
    // Writes at outDest the index form that CopyFromIndex(inSource, inSwap)
    // and then CopyToIndex(outDest, outSwap) would, without the text in
    // between, and answers its bytes; for keys without a converter only.
    std::uint32_t RecodeIndexForm(void const* inSource, bool inSwap, void* outDest, bool outSwap) const;
    // Leading words of keys (for searches that halve over many stored
    // keys): the first nine units packed seven bits each (a unit past
    // 0x7D ends the word), or under a collator the first bytes of
    // the sort key, as a number. Where a test's word and a stored key's
    // differ they order as CompareToIndexValue (no length) does; false
    // when there is none.
    bool LeadingWordOfStored(void const* inStored, bool inSwap, std::uint64_t& outWord) const;
    bool LeadingWordOfTest(I_Value const& inTestValue, std::uint64_t& outWord) const;

    // What a key comparison answers when the collation takes two texts as
    // equal: equal (one key for all of them), their units' order (one key
    // a text), or, for a search's probe, below or above every such key.
    enum class KeyTies : std::uint8_t { kEqual, kUnits, kProbeBelow, kProbeAbove };
    void put_KeyTies(KeyTies ties) noexcept { mKeyTies = ties; }
    KeyTies get_KeyTies() const noexcept { return mKeyTies; }

private:
    // The converted bytes of the kept units into out (room for
    // kIndexKeyMaxBytes + 1); answers their count.
    std::uint32_t Encode(char* out) const;
    bool LeadingWordOfUnits(char16_t const* units, std::uint32_t n, std::uint64_t& outWord) const;
    // A collation tie of a test (left) and a key, settled as mKeyTies says.
    int SettleKeyTie(char16_t const* a, std::uint32_t na, char16_t const* b, std::uint32_t nb) const;
    void SetText(char16_t const* p, std::size_t n);
    // SetText of a text given to the value: bound to a column, a text
    // longer than the value by more than spaces is refused, not cut.
    void TakeText(char16_t const* p, std::size_t n);

    std::uint32_t mType;
    std::uint32_t mMaxChars;
    I_Localizable* mLocalizable;
    bool mIsNullable;
    bool mIsNull;
    bool mIsRemote = false;
    COMPARE_TYPE mCompareType = kCompareDefault;
    I_Converter* mIndexConverter = nullptr;
    KeyTies mKeyTies = KeyTies::kEqual;
    bool mByteCells = false;
    // The column whose record buffer this value is; clones are not bound.
    I_ValueColumn const* mColumn = nullptr;
    std::u16string mText;
};

namespace internal {
// A new string value (type 19) of at most maxLength characters; flags as
// for CreateValue (kValueNullable).
smart_ptr<I_Value> CreateValue_String(std::uint32_t flags, std::uint32_t maxLength, I_Localizable* localizable,
                                      bool remote);
// The longest text of a text value (type 24): as many units as 32 bits of
// bytes can count.
inline constexpr std::uint32_t kTextMaxChars = 0x7FFFFFFE;
// A new text value (type 24) without a length limit.
smart_ptr<I_Value> CreateValue_Text(std::uint32_t flags, I_Localizable* localizable, bool remote);
}  // namespace internal

// A host's text value (VarChar) holding `text`, ordered by code units; it
// takes texts of up to maxChars characters (0: as long as `text`, and at
// least one), a longer text being cut there.
smart_ptr<I_Value> CreateValueString(String const& text, std::uint32_t maxChars = 0);

}  // namespace orx
