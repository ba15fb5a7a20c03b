// FileIterator_NotCached: an iterator for files without a page cache
// (import and export files, other disk files). It answers reads inside its
// 4096-byte block from memory and gathers small writes inside one block
// before writing them; optional ciphers work along the file's 4096-byte
// blocks.
#pragma once

#include <memory>

#include "kernel/encryption/i_encryptor.h"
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
    // The block that holds the position, as a cached iterator gives its
    // page; what the holder changes in it goes to the file at the last Unlock.
    CachePtr<char> Lock(EZAccessType access, unsigned int count) override;
    void Unlock(CachePtr<char>& ptr) override;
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
    // The block as it was when first locked, to see what the holder changed.
    std::unique_ptr<char[]> mLockedCopy;
    std::uint32_t mLockCount = 0;
};

}  // namespace orx
