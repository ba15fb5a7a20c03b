// String_Stream: a text stream over a String. Dumps, diagnose reports and the
// in-process connection write into it and read the text back. Numbers are
// written and read in decimal; texts are appended as they are.
#pragma once

#include <cstdint>
#include <string>

#include "zshared/streams/stream_imp.h"
#include "zshared/strings/string.h"

namespace orx {

// Owns its String. Writes always append; reads start at the position, which
// only reads and Seek move. Positions and sizes count UTF-16 code units.
// Raw bytes are 8-bit text in UTF-8 both ways: a character split between two
// raw writes is joined again. Not thread-safe.
class String_Stream : public Stream_Imp, public I_IStream, public I_OStream {
    ORX_IMPLEMENT_REFCOUNT
public:
    String_Stream() = default;
    // Reads start at the beginning of `text`.
    explicit String_Stream(String text) : mText(static_cast<String&&>(text)) {}

    void* QueryInterface(unsigned int iid) const override {
        return StreamQueryInterface(this, iid);
    }

    // The text written so far.
    String const& get_String() const { return mText; }
    // Empties the text, rewinds and clears the last error.
    void Clear();

    // I_Stream
    std::uint64_t get_ByteSize() const override { return static_cast<std::uint64_t>(mText.length()); }
    std::uint64_t Seek(std::uint64_t offset, ESeekMode mode) override;
    std::uint64_t Tell() const override { return static_cast<std::uint64_t>(mPosition); }
    // Writes out a UTF-8 character left incomplete by the last raw write.
    void Flush() override;
    void Close() override { Flush(); }

    // I_OStream
    void put(std::uint8_t const* bytes, std::uint32_t n) override;
    void put(I_IStream& source) override;
    void put(bool v) override { mText.addInt(v ? 1 : 0); }
    void put(unsigned char v) override { mText.addInt(v); }
    void put(char v) override { mText << static_cast<char16_t>(static_cast<unsigned char>(v)); }
    void put(short v) override { mText.addInt(v); }
    void put(unsigned short v) override { mText.addInt(v); }
    void put(int v) override { mText.addInt(v); }
    void put(unsigned int v) override { mText.addInt(v); }
    void put(unsigned long v) override { mText << static_cast<unsigned long long>(v); }
    void put(float v) override { mText << static_cast<double>(v); }
    void put(double v) override { mText << v; }
    void put(long long v) override { mText.addInt(v); }
    void put(unsigned long long v) override { mText << v; }
    void put(char16_t const* text, int n) override;
    void put(char const* text, int n) override;
    void IndentRight() override { ++mIndent; }
    void IndentLeft() override {
        if (mIndent > 0) --mIndent;
    }
    void WriteIndent() override;

    // I_IStream
    std::uint32_t get(std::uint8_t* bytes, std::uint32_t n) override;
    void get(I_OStream& target) override;
    void get(bool& v) override { v = ReadSigned() != 0; }
    void get(unsigned char& v) override { v = static_cast<unsigned char>(ReadUnsigned()); }
    void get(char& v) override;
    void get(short& v) override { v = static_cast<short>(ReadSigned()); }
    void get(unsigned short& v) override { v = static_cast<unsigned short>(ReadUnsigned()); }
    void get(int& v) override { v = static_cast<int>(ReadSigned()); }
    void get(unsigned int& v) override { v = static_cast<unsigned int>(ReadUnsigned()); }
    void get(unsigned long& v) override { v = static_cast<unsigned long>(ReadUnsigned()); }
    void get(float& v) override { v = static_cast<float>(ReadDouble()); }
    void get(double& v) override { v = ReadDouble(); }
    void get(long long& v) override { v = ReadSigned(); }
    void get(unsigned long long& v) override { v = ReadUnsigned(); }
    void get(char16_t* text, int n) override;
    bool get_Eof() const override { return mLastError == kStreamErrorEndOfInput; }
    bool CanRead() const override { return mLastError != kStreamErrorEndOfInput; }

protected:
    std::uint32_t DoPut(std::uint8_t const* bytes, std::uint32_t n) override;
    std::uint32_t DoGet(std::uint8_t* bytes, std::uint32_t n) override;

private:
    // The characters of the next number after any white space; sets the
    // end-of-input error when the text has run out.
    std::string TakeNumber(bool allowFraction);
    long long ReadSigned();
    unsigned long long ReadUnsigned();
    double ReadDouble();

    String mText;
    int mPosition = 0;
    std::uint32_t mIndent = 0;
    // The start of a UTF-8 character whose remaining bytes have not come yet.
    std::string mPendingUtf8;
};

}  // namespace orx
