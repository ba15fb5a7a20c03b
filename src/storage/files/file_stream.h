// File_Stream_T: a stream of bytes over an I_File with a position of its
// own: raw bytes and the typed puts and gets of its base (Binary_Stream:
// numbers as the machine holds them) are read and written there. The file is
// held for the stream's life and not closed by it. Not thread-safe.
#pragma once

#include <cstdint>

#include "zshared/streams/binary_stream.h"
#include "zshared/streams/i_file.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

template <class Base>
class File_Stream_T : public Base {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit File_Stream_T(smart_ptr<I_File> file) : mFile(std::move(file)) {}

    void* QueryInterface(unsigned int iid) const override { return Base::StreamQueryInterface(this, iid); }

    std::uint64_t get_ByteSize() const override { return mFile ? mFile->get_Length() : 0; }
    void* get_Handle() const { return nullptr; }

    // Mode 0 from the start, 1 forward, 2 back, 3 from the end. A move back
    // past the start, from the end past the start, or of another mode is
    // refused with kSeekFailed and leaves the position.
    std::uint64_t Seek(std::uint64_t offset, ESeekMode mode) override {
        std::uint64_t target;
        switch (mode) {
            case kSeekFromStart: target = offset; break;
            case kSeekForward: target = mPosition + offset; break;
            case kSeekBackward:
                if (offset > mPosition) return kSeekFailed;
                target = mPosition - offset;
                break;
            case kSeekFromEnd: {
                std::uint64_t length = get_ByteSize();
                if (offset > length) return kSeekFailed;
                target = length - offset;
                break;
            }
            default: return kSeekFailed;
        }
        mPosition = target;
        return mPosition;
    }
    std::uint64_t Tell() const override { return mPosition; }
    void Flush() override {
        if (mFile) mFile->Flush();
    }
    void Close() override {
        if (mFile) mFile->Close();
    }

    // The end of input reads as the stream's last error.
    bool get_Eof() const override { return this->mLastError == kStreamErrorEndOfInput; }
    bool CanRead() const override { return this->mLastError != kStreamErrorEndOfInput; }
    std::uint32_t PopZombiPacket() { return 0; }
    void PushZombiPacket() {}
    void Invalidate() {}

protected:
    std::uint32_t DoPut(std::uint8_t const* bytes, std::uint32_t n) override {
        if (!mFile || n == 0) return 0;
        std::uint32_t done = mFile->Write(reinterpret_cast<char const*>(bytes), mPosition, n);
        mPosition += done;
        return done;
    }
    std::uint32_t DoGet(std::uint8_t* bytes, std::uint32_t n) override {
        if (!mFile || n == 0) return 0;
        std::uint32_t done = mFile->Read(reinterpret_cast<char*>(bytes), mPosition, n);
        mPosition += done;
        return done;
    }

private:
    smart_ptr<I_File> mFile;
    std::uint64_t mPosition = 0;
};

using File_Stream = File_Stream_T<Binary_Stream>;

}  // namespace orx
