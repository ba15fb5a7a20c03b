// TextFile_Stream: an output text stream on a disk file, as the logs use.
// Numbers are written in decimal, 8-bit text as its bytes and UTF-16 text
// as UTF-8. Writes are buffered and reach the file at Flush, Close, when the
// buffer fills, and when the stream goes.
#pragma once

#include <cstdint>
#include <string>

#include "zshared/containers/smart_ptr.h"
#include "zshared/streams/stream_imp.h"

namespace orx {

inline constexpr std::uint32_t kErrTextFileWrite = 0x59501;
inline constexpr std::uint32_t kErrTextFileOpen = 0x59504;

// Owns its file descriptor. Opening never truncates: a file that exists is
// appended to, so two processes that pick the same name both keep their
// lines. Failures throw xException (kErrTextFileOpen, kErrTextFileWrite)
// with the path. Not thread-safe; one owner writes at a time.
class TextFile_Stream : public Stream_Imp, public I_OStream {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit TextFile_Stream(std::string path);
    ~TextFile_Stream() override;

    void* QueryInterface(unsigned int iid) const override {
        return StreamQueryInterface(this, iid);
    }

    std::string const& get_Path() const { return mPath; }

    // I_Stream
    std::uint64_t get_ByteSize() const override { return mWritten + mBuffer.size(); }
    // A log only appends: Seek refuses every move.
    std::uint64_t Seek(std::uint64_t, ESeekMode) override { return kSeekFailed; }
    std::uint64_t Tell() const override { return get_ByteSize(); }
    void Flush() override;
    void Close() override;

    // I_OStream
    void put(std::uint8_t const* bytes, std::uint32_t n) override;
    void put(I_IStream& source) override;
    void put(bool v) override { PutText(v ? "1" : "0"); }
    void put(unsigned char v) override { PutText(std::to_string(v)); }
    void put(char v) override { mBuffer.push_back(v); FlushIfFull(); }
    void put(short v) override { PutText(std::to_string(v)); }
    void put(unsigned short v) override { PutText(std::to_string(v)); }
    void put(int v) override { PutText(std::to_string(v)); }
    void put(unsigned int v) override { PutText(std::to_string(v)); }
    void put(unsigned long v) override { PutText(std::to_string(v)); }
    void put(float v) override { put(static_cast<double>(v)); }
    void put(double v) override;
    void put(long long v) override { PutText(std::to_string(v)); }
    void put(unsigned long long v) override { PutText(std::to_string(v)); }
    void put(char16_t const* text, int n) override;
    void put(char const* text, int n) override;
    void IndentRight() override { ++mIndent; }
    void IndentLeft() override {
        if (mIndent > 0) --mIndent;
    }
    void WriteIndent() override;

protected:
    std::uint32_t DoPut(std::uint8_t const* bytes, std::uint32_t n) override;
    std::uint32_t DoGet(std::uint8_t*, std::uint32_t) override { return 0; }

private:
    void PutText(std::string const& text);
    void FlushIfFull();
    void WriteOut();

    std::string mPath;
    int mFd = -1;
    std::string mBuffer;
    std::uint64_t mWritten = 0;
    std::uint32_t mIndent = 0;
};

// Creates (or opens for appending) the text file at `path`.
smart_ptr<I_OStream> CreateTextStream(std::string const& path);

}  // namespace orx
