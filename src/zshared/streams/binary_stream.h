// Binary_Stream: both stream faces over the raw DoPut/DoGet of a concrete
// class. Numbers travel as the machine holds them, in their natural width;
// texts travel as their bare code units. Indentation writes tab characters.
#pragma once

#include <cstdint>

#include "zshared/streams/stream_imp.h"

namespace orx {

// Abstract: a concrete class adds the storage (DoPut, DoGet, Seek, Tell,
// get_ByteSize, Flush, Close) and the reference count. Not thread-safe.
class Binary_Stream : public Stream_Imp, public I_IStream, public I_OStream {
public:
    // Output face.
    void put(std::uint8_t const* bytes, std::uint32_t n) override;
    void put(I_IStream& source) override;
    void put(bool v) override;
    void put(unsigned char v) override { PutNumber(v); }
    void put(char v) override { PutNumber(v); }
    void put(short v) override { PutNumber(v); }
    void put(unsigned short v) override { PutNumber(v); }
    void put(int v) override { PutNumber(v); }
    void put(unsigned int v) override { PutNumber(v); }
    void put(unsigned long v) override { PutNumber(v); }
    void put(float v) override { PutNumber(v); }
    void put(double v) override { PutNumber(v); }
    void put(long long v) override { PutNumber(v); }
    void put(unsigned long long v) override { PutNumber(v); }
    void put(char16_t const* text, int n) override;
    void put(char const* text, int n) override;

    void IndentRight() override { ++mIndent; }
    void IndentLeft() override {
        if (mIndent > 0) --mIndent;
    }
    void WriteIndent() override;
    std::uint32_t get_IndentLevel() const { return mIndent; }

    // Input face.
    std::uint32_t get(std::uint8_t* bytes, std::uint32_t n) override;
    void get(I_OStream& target) override;
    void get(bool& v) override;
    void get(unsigned char& v) override { GetNumber(v); }
    void get(char& v) override { GetNumber(v); }
    void get(short& v) override { GetNumber(v); }
    void get(unsigned short& v) override { GetNumber(v); }
    void get(int& v) override { GetNumber(v); }
    void get(unsigned int& v) override { GetNumber(v); }
    void get(unsigned long& v) override { GetNumber(v); }
    void get(float& v) override { GetNumber(v); }
    void get(double& v) override { GetNumber(v); }
    void get(long long& v) override { GetNumber(v); }
    void get(unsigned long long& v) override { GetNumber(v); }
    void get(char16_t* text, int n) override;

    bool get_Eof() const override { return mLastError == kStreamErrorEndOfInput; }
    bool CanRead() const override { return mLastError != kStreamErrorEndOfInput; }

protected:
    template <class T>
    void PutNumber(T v) {
        put(reinterpret_cast<std::uint8_t const*>(&v), sizeof v);
    }

    // A short read leaves the number 0 rather than half-filled.
    template <class T>
    void GetNumber(T& v) {
        T read{};
        if (get(reinterpret_cast<std::uint8_t*>(&read), sizeof read) != sizeof read) read = T{};
        v = read;
    }

private:
    std::uint32_t mIndent = 0;
};

}  // namespace orx
