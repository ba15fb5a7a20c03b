// FileIterator_NotCached: an iterator for files without a page cache
// (import and export files, other disk files). It answers reads inside its
// 4096-byte block from memory and gathers small writes inside one block
// before writing them; optional ciphers work along the file's 4096-byte
// blocks.
#pragma once

#include "kernel/i_encryptor.h"
#include "storage/volume/i_file_iterator.h"

namespace orx {

class FileIterator_NotCached : public FileIterator_imp {
public:
    FileIterator_NotCached(smart_ptr<I_File> file, EPosition where, smart_ptr<I_Encryptor> encryptor,
                           smart_ptr<I_Encryptor> decryptor);
    ~FileIterator_NotCached() override;

    smart_ptr<I_FileIterator> Clone() const override;
    void Flush() override;
    std::uint32_t Read(char* buffer, std::uint32_t n) override;
    std::uint32_t Write(char const* buffer, std::uint32_t n) override;
    CachePtr<char> Lock(EZAccessType, unsigned int) override {
        return CachePtr<char>(mBuffer, kPageSize, nullptr);
    }
    void OnChangeFileLength(std::uint64_t newLength) override;

    // For tests: the block the buffer holds.
    std::uint64_t get_BufferStart() const { return mBufStart; }
    std::uint32_t get_BufferLength() const { return mBufLen; }
    bool get_IsDirty() const { return mDirty; }

private:
    void LoadBlock_(std::uint64_t pos);
    void WriteOut_();
    std::uint32_t ReadFromFile_(char* buffer, std::uint64_t pos, std::uint32_t n);
    std::uint32_t WriteToFile_(char const* buffer, std::uint64_t pos, std::uint32_t n);

    smart_ptr<I_Encryptor> mEncryptor;
    smart_ptr<I_Encryptor> mDecryptor;
    alignas(64) char mBuffer[kPageSize] = {};
    std::uint32_t mBufLen = 0;
    std::uint64_t mBufStart = 0;
    std::uint64_t mBufEnd = 0;
    bool mDirty = false;
    bool mPrimed = false;
};

}  // namespace orx
