// Value_Compound: a value of several parts, the key of compound indexes and
// of key-value stores with a structured key. It owns an array of part
// values and orders, copies and writes itself part by part.
//
// Index form, every number in the file's byte order:
//   u16 L                 bytes that follow
//   per part: u16 header  bit 15 set for a NULL part, bits 0-14 the number
//                         n of bytes that follow
//             n bytes     the part's own index form
// A part of fixed width (numbers, dates, times) always takes its width, a
// NULL one as zeros, so a compound of such parts has one size
// (get_Allocated) and fits pages of fixed-size keys; a NULL part of text
// or bytes takes no bytes.
//
// Order: part by part, a NULL part before any value, NULL equal to NULL; a
// compound of fewer parts before a longer one that it starts. A prefix
// comparison of n parts looks at the first n parts only.
#pragma once

#include <cstdint>
#include <vector>

#include "values/array_forms.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"
#include "zshared/values/i_value_compound.h"
#include "zshared/containers/integer_key_order.h"

namespace orx {

using ValueParts = ArrayOfSmartPtrs<smart_ptr<I_Value>>;

class Value_Compound;

// A test value read once for the many comparisons of one search with
// stored keys (Value_Compound::Prepare): each compared part's NULL and,
// for integers and texts ordered unit by unit, where its bytes or units
// lie, so that a comparison makes no virtual call for them. Valid while
// the test value is not changed.
class CompoundProbe {
public:
    bool get_IsReady() const noexcept { return mOwner != nullptr; }

private:
    friend class Value_Compound;
    enum class Kind : std::uint8_t { kInteger, kUnits, kValue };
    struct Part {
        Kind kind = Kind::kValue;
        bool null = false;
        IntegerKeyOrder order = IntegerKeyOrder::kAny;
        std::uint32_t units = 0;
        void const* bytes = nullptr;
        I_Value const* value = nullptr;
    };
    Value_Compound const* mOwner = nullptr;
    std::vector<Part> mParts;  // the parts a comparison looks at
    std::uint32_t mLength = 0;
    std::uint32_t mTestCount = 0;
};

class Value_Compound : public I_Value, public I_ValueCompound {
    ORX_IMPLEMENT_REFCOUNT
public:
    // The largest index form: two pages' worth never fits a page's entry.
    static constexpr std::uint32_t kMaxIndexBytes = 4072;

    // Takes the parts over; an array without items gives a compound of no
    // parts. The array must not be changed by others afterwards.
    explicit Value_Compound(smart_ptr<ValueParts> parts);
    ~Value_Compound() override = default;

    void* QueryInterface(unsigned int iid) const override;

    // ---- I_ValueCompound ----
    bool get_IsVariableLength() const override { return mVariable; }
    std::uint32_t get_PartCount() const override { return mParts->get_Count(); }
    I_Value* get_Part(std::uint32_t i) const override;
    std::uint32_t get_ComparedParts() const override { return mComparedParts; }
    void put_ComparedParts(std::uint32_t n) override { mComparedParts = n; }

    // ---- I_Value: sizes and type facts ----
    smart_ptr<I_Value> Clone(bool inCopyData = true) const override;
    // The largest index form (the exact one for fixed-width parts).
    std::uint32_t get_Allocated() const override;
    std::uint32_t put_Allocated(std::uint32_t) override { return 0; }
    // No contiguous bytes of its own: begin and end are null.
    std::uint32_t get_ByteLength() const override { return 0; }
    void put_ByteLength(std::uint32_t) override {}
    std::uint32_t get_ByteLengthForIndex() const override;
    VALUE_CATEGORY get_Category() const override { return vcCompoundType; }
    bool get_IsNullable() const override;
    // NULL when it has parts and every one is NULL.
    bool get_IsNull() const override;
    // True makes every part NULL; false leaves the parts as they are.
    void put_IsNull(bool inIsNull) override;
    bool get_IsRemote() const override { return mIsRemote; }
    void put_IsRemote(bool inIsRemote) override { mIsRemote = inIsRemote; }
    std::uint32_t get_Length() const override { return get_PartCount(); }
    std::uint32_t get_MaxChars() const override;
    std::uint32_t get_StorageSize() const override { return get_Allocated(); }
    std::uint32_t get_Type() const override { return kTypeEmpty; }
    String get_TypeString(char const* inLocale = "en_US") const override;
    COMPARE_TYPE get_CompareType() const override { return kCompareDefault; }
    void put_CompareType(COMPARE_TYPE) override {}
    char* begin() const override { return nullptr; }
    char* end() const override { return nullptr; }

    // ---- copying and comparing ----
    // From a compound: part by part over the parts both have. From any
    // other value: into part 1.
    void Assign(I_Value const& inSource) override;
    std::uint32_t CopyToIndex(void* outDest, bool inSwap) const override;
    // A stored form that does not add up is a damaged key (0x83502).
    void CopyFromIndex(void const* inSource, bool inSwap) override;
    int Compare(I_Value const& inOther, COMPARE_TYPE inType = kCompareDefault) const override;
    // inTestValue is a compound of this structure; inLength above 0
    // compares only that many leading parts, and so does a test value
    // that stands for a prefix (get_ComparedParts) when inLength is 0.
    int CompareToIndexValue(I_Value const& inTestValue, void const* inStored, std::uint32_t inLength,
                            bool inSwap) const override;
    int CompareIndexValues(void const* inLeft, void const* inRight, bool inSwap) const override;
    // Reads inTestValue into the probe, so that CompareToProbe(probe, stored,
    // swap) answers CompareToIndexValue(inTestValue, stored, 0, swap).
    void Prepare(I_Value const& inTestValue, CompoundProbe& outProbe) const;
    int CompareToProbe(CompoundProbe const& inProbe, void const* inStored, bool inSwap) const;

    // ---- text: the parts' texts joined by commas ----
    String get_String(int inMaxChars = -1) const override;
    char* get_String(char* outBuffer, int inMaxChars = -1) const override;
    char16_t* get_String(char16_t* outBuffer, int inMaxChars = -1) const override;
    // Into part 1.
    void put_String(String const& inText) override;
    void put_String(char16_t const* inBegin, char16_t const* inEnd = nullptr) override;
    void put_String(char const* inBegin, char const* inEnd = nullptr) override;

    // ---- numbers: those of part 1 ----
    void put_Boolean(bool v) override { if (I_Value* p = First()) p->put_Boolean(v); }
    bool get_Boolean() const override { return First() ? First()->get_Boolean() : false; }
    void put_Byte(unsigned char v) override { if (I_Value* p = First()) p->put_Byte(v); }
    unsigned char get_Byte() const override { return First() ? First()->get_Byte() : 0; }
    void put_Short(short v) override { if (I_Value* p = First()) p->put_Short(v); }
    short get_Short() const override { return First() ? First()->get_Short() : 0; }
    void put_UShort(unsigned short v) override { if (I_Value* p = First()) p->put_UShort(v); }
    unsigned short get_UShort() const override { return First() ? First()->get_UShort() : 0; }
    void put_Medium(int v) override { if (I_Value* p = First()) p->put_Medium(v); }
    int get_Medium() const override { return First() ? First()->get_Medium() : 0; }
    void put_Long(int v) override { if (I_Value* p = First()) p->put_Long(v); }
    int get_Long() const override { return First() ? First()->get_Long() : 0; }
    void put_ULong(unsigned int v) override { if (I_Value* p = First()) p->put_ULong(v); }
    unsigned int get_ULong() const override { return First() ? First()->get_ULong() : 0; }
    void put_LLong(long long v) override { if (I_Value* p = First()) p->put_LLong(v); }
    long long get_LLong() const override { return First() ? First()->get_LLong() : 0; }
    void put_ULLong(unsigned long long v) override { if (I_Value* p = First()) p->put_ULLong(v); }
    unsigned long long get_ULLong() const override { return First() ? First()->get_ULLong() : 0; }
    void put_Float(float v) override { if (I_Value* p = First()) p->put_Float(v); }
    float get_Float() const override { return First() ? First()->get_Float() : 0; }
    void put_Double(double v) override { if (I_Value* p = First()) p->put_Double(v); }
    double get_Double() const override { return First() ? First()->get_Double() : 0; }

    // ---- byte order ----
    void SwapBytes() override;
    // Reverses a stored index form in place, or from one address to another.
    void SwapBytes(void* ioValue) const override;
    void SwapBytes(void const* inSource, void* outDest) const override;

    // The binary image is the index form in the machine's order.
    std::uint32_t get_BinaryRepresentationByteLength() const override { return get_ByteLengthForIndex(); }
    void FromBinaryRepresentation(char const* inBuffer) override { CopyFromIndex(inBuffer, false); }
    void ToBinaryRepresentation(char* outBuffer) const override { CopyToIndex(outBuffer, false); }

    void Init() override {}
    void Increment() override {}

    // The key length stored at the start of an index form: 2 + L bytes in all.
    static std::uint32_t StoredBytes(void const* inStored, bool inSwap);

    // Leading words, when part 1 is an integer of fixed width: a number
    // that orders as part 1 does, NULL first. A stored key below another
    // never has the greater word, and a test value's word orders against
    // a stored key's as the comparison does whenever the two differ.
    bool get_HasLeadingWord() const { return mLeadingOrder != IntegerKeyOrder::kAny; }
    // False when the stored form's first part is not sound.
    bool LeadingWordOfStored(void const* inStored, bool inSwap, std::uint64_t& outWord) const;
    // False when the comparison would not read part 1 as this key's integer.
    bool LeadingWordOfTest(I_Value const& inTestValue, std::uint64_t& outWord) const;

private:
    I_Value* First() const { return get_PartCount() ? get_Part(1) : nullptr; }
    bool IsFixed(std::uint32_t i) const { return mFixedWidth[i] != 0; }
    std::uint32_t PartIndexBytes(std::uint32_t i) const;
    // Compares part i of the test value with the stored part bytes.
    int ComparePart(std::uint32_t i, I_Value const& test, char const* bytes, std::uint32_t n, bool null,
                    bool swap) const;
    int CompareStoredParts(std::uint32_t i, char const* a, std::uint32_t na, bool nullA, char const* b,
                           std::uint32_t nb, bool nullB, bool swap) const;

    smart_ptr<ValueParts> mParts;
    // Per part its fixed index width, or 0 for a part of variable length.
    std::vector<std::uint32_t> mFixedWidth;
    bool mVariable = false;
    bool mIsRemote = false;
    IntegerKeyOrder mLeadingOrder = IntegerKeyOrder::kAny;
    std::uint32_t mComparedParts = 0;
};

// A compound over the parts (the array is taken over, not copied).
smart_ptr<I_Value> CreateValueCompound(smart_ptr<ValueParts> parts);

}  // namespace orx
