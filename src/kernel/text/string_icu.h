// The kernel's string body: UTF-16 text in a growable buffer, compared,
// case-mapped and searched with ICU, and the factory that makes such bodies.
// GetStringFactoryICU() is what orx::String uses unless another is installed.
#pragma once

#include "zshared/strings/i_string.h"

namespace orx {

// Owns its text buffer (capacity units, the unit at length always 0 when
// there is a buffer) and the last 8-bit rendering. Not locked: one thread
// at a time uses a string; only the reference count is atomic.
class String_ICU final : public I_String {
    ORX_IMPLEMENT_REFCOUNT
public:
    String_ICU() noexcept = default;
    ~String_ICU() override;
    String_ICU(String_ICU const&) = delete;
    String_ICU& operator=(String_ICU const&) = delete;

    void* QueryInterface(unsigned int iid) const override;

    // Factory helpers: take over a new[] buffer, or copy n units.
    void Adopt(char16_t* buffer, int capacity, int length) noexcept;
    void InitCopy(char16_t const* text, int n);

    smart_ptr<I_String> Clone() const override;
    void SetTo(I_String const* other) override;
    void SetTo(char16_t const* text, int n) override;
    void SetTo(char const* text, int n) override;

    int Compare(I_String const* other) const override;
    int Compare(char16_t const* text, int n) const override;
    int Compare(char const* text, int n) const override;
    int CaseCompare(I_String const* other, unsigned int options) const override;
    int CaseCompare(char16_t const* text, int n, unsigned int options) const override;
    int CaseCompare(char const* text, int n, unsigned int options) const override;
    bool StartsWith(I_String const* other) const override;
    bool EndsWith(I_String const* other) const override;

    int get_Capacity() const override { return mCapacity; }
    int get_Length() const override { return mLength; }
    bool get_IsEmpty() const override { return mLength == 0; }
    char16_t* GetBufferU(int n) override;
    char16_t* GetBufferU() const override { return mText; }
    void ReleaseBufferU(int n) override;
    char16_t* GetBufferOwnershipU() override;
    char* GetBufferA(int n) override;
    char const* GetBufferA(char const* encoding) const override;
    void ReleaseBufferA(int n) override;
    char* GetBufferOwnershipA() override;

    void ConvertInt_10(int v) override;
    void ConvertUInt_10(unsigned int v) override;
    void ConvertLLong_10(long long v) override;
    void ConvertULLong_10(unsigned long long v) override;
    void ConvertInt_16(int v) override;
    void ConvertLLong_16(long long v) override;
    void ConvertDouble(double v) override;
    void ConvertAndAppendInt_10(int v) override;
    void ConvertAndAppendUInt_10(unsigned int v) override;
    void ConvertAndAppendLLong_10(long long v) override;
    void ConvertAndAppendULLong_10(unsigned long long v) override;
    void ConvertAndAppendDouble(double v) override;
    int ParseInt() const override;
    unsigned int ParseUInt() const override;
    long long ParseLLong() const override;
    unsigned long long ParseULLong() const override;
    double ParseDouble() const override;

    void Append(I_String const* other) override;
    void Append(char16_t const* text, int n) override;
    void Append(char const* text, int n) override;
    void Append(char16_t unit) override;
    smart_ptr<I_String> Mid(int start, int count) const override;
    smart_ptr<I_String> Left(int n) const override;
    smart_ptr<I_String> Right(int n) const override;
    void Insert(int pos, I_String const* other) override;
    void Remove() override;
    void Remove(int start, int count) override;
    void Reverse() override;
    bool Truncate(int n) override;
    void Trim() override;
    void Replace(int start, int count, I_String const* other) override;
    void ToUpper() override;
    void ToLower() override;

    int Find(char16_t unit, int start) const override;
    int ReverseFind(char16_t unit) const override;
    int FindOneOf(char16_t const* set, int start) const override;
    int FindOneOf(char const* set, int start) const override;
    int Find(char16_t const* text, int start) const override;
    int IndexOf(I_String const* other) const override;
    char16_t get_CharAt(int i) const override;
    void put_CharAt(int i, char16_t unit) override;
    void put_CharAt(int i, char c) override;

    void AddXmlEncoding() override;
    void RemoveXmlEncoding() override;
    void AddJsonEncoding() override;
    void Escape(char16_t c) override;
    bool get_IsSingleByte() const override { return false; }

private:
    // The one way text grows or shrinks: units [start, start + count) become
    // n units of source + sourceStart. Returns the new length.
    int doReplace(int start, int count, char16_t const* source, int sourceStart, int sourceLength);
    // Takes `buffer` (capacity units, text of `length`) as the new text.
    void TakeBuffer(char16_t* buffer, int capacity, int length) noexcept;
    // Set or append the decimal text that `write` (a number_text writer)
    // gives for v.
    template <class T, class Write>
    void SetNumber(T v, Write write);
    template <class T, class Write>
    void AppendNumber(T v, Write write);
    template <class MapFn>
    void MapCase(MapFn map);

    // The text buffer and length are the interface's mText and mLength.
    int mCapacity = 0;
    mutable char* mBufferA = nullptr;
    mutable int mCapacityA = 0;
};

// Makes String_ICU bodies. The process has one (GetStringFactoryICU), which
// lives until exit: releasing its last reference does not destroy it.
class StringFactory final : public I_StringFactory {
public:
    std::uint32_t AddRef() const override { return mRefCount.Increment(); }
    std::uint32_t Release() const override { return mRefCount.Decrement(); }
    void* QueryInterface(unsigned int iid) const override;

    I_String* CreateString(char16_t const* text) override;
    I_String* CreateString(char16_t const* begin, char16_t const* end) override;
    I_String* CreateString(char16_t const* text, int n) override;
    I_String* CreateString(char const* text, int n, char const* encoding) override;
    I_String* CreateString(char const* text, int n, I_Converter* converter) override;
    I_String* CreateString(int capacity, char16_t fill, int count) override;
    I_String* CreateString(int capacity, char fill, int count) override;

private:
    RefCount mRefCount;
};

// The process's one factory, made on first use (thread-safe).
I_StringFactory* GetStringFactoryICU();

}  // namespace orx
