#include "storage/volume/file_iterator_not_cached.h"

#include <algorithm>
#include <cstring>

#include "kernel/errors/exceptions.h"
#include "zshared/threads/diagnose_lock.h"

namespace orx {

namespace {
constexpr std::uint64_t kBlockMask = ~std::uint64_t(kPageSize - 1);
}

FileIterator_NotCached::FileIterator_NotCached(smart_ptr<I_File> file, EPosition where,
                                               smart_ptr<I_Encryptor> encryptor,
                                               smart_ptr<I_Encryptor> decryptor)
    : FileIterator_imp(std::move(file), where),
      mEncryptor(std::move(encryptor)),
      mDecryptor(std::move(decryptor)) {}

FileIterator_NotCached::~FileIterator_NotCached() {
    try {
        WriteOut_();
    } catch (...) {
        // Nobody to tell; a caller that cares flushes first.
    }
}

smart_ptr<I_FileIterator> FileIterator_NotCached::Clone() const {
    auto* self = const_cast<FileIterator_NotCached*>(this);
    if (mDirty) self->WriteOut_();
    auto* copy = new FileIterator_NotCached(mFile, kPosBegin, mEncryptor, mDecryptor);
    copy->mPos = mPos;
    std::memcpy(copy->mBuffer, mBuffer, mBufLen);
    copy->mBufLen = mBufLen;
    copy->mBufStart = mBufStart;
    copy->mBufEnd = mBufEnd;
    return smart_ptr<I_FileIterator>(copy);
}

std::uint32_t FileIterator_NotCached::ReadFromFile_(char* buffer, std::uint64_t pos, std::uint32_t n) {
    if (!mDecryptor) return mFile->Read(buffer, pos, n);
    // Ciphertext is decrypted whole blocks at a time.
    alignas(64) char block[kPageSize];
    std::uint32_t done = 0;
    while (done < n) {
        std::uint64_t at = pos + done;
        std::uint64_t start = at & kBlockMask;
        std::uint32_t got = mFile->Read(block, start, kPageSize);
        mDecryptor->ProcessBlock(reinterpret_cast<unsigned char*>(block), got);
        auto skip = static_cast<std::uint32_t>(at - start);
        if (got <= skip) break;
        std::uint32_t k = std::min(got - skip, n - done);
        std::memcpy(buffer + done, block + skip, k);
        done += k;
        if (got < kPageSize) break;
    }
    return done;
}

std::uint32_t FileIterator_NotCached::WriteToFile_(char const* buffer, std::uint64_t pos, std::uint32_t n) {
    if (!mEncryptor) return mFile->Write(buffer, pos, n);
    if (n > kPageSize || (pos % kPageSize) % 8 != 0)
        throw xFeatureError(0xA000, String("Encrypted write outside one block"));
    alignas(64) char block[kPageSize] = {};
    std::memcpy(block, buffer, n);
    std::uint32_t padded = PaddedEncryptedLength(n);
    if (padded > kPageSize - pos % kPageSize) padded = static_cast<std::uint32_t>(kPageSize - pos % kPageSize);
    mEncryptor->ProcessBlock(reinterpret_cast<unsigned char*>(block), padded);
    mFile->Write(block, pos, padded);
    return n;
}

void FileIterator_NotCached::LoadBlock_(std::uint64_t pos) {
    mBufStart = pos & kBlockMask;
    std::uint64_t length = mFile->get_Length();
    mBufLen = 0;
    if (length > mBufStart) {
        auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(length - mBufStart, kPageSize));
        mBufLen = ReadFromFile_(mBuffer, mBufStart, want);
    }
    mBufEnd = mBufStart + mBufLen;
    mDirty = false;
}

void FileIterator_NotCached::WriteOut_() {
    if (mBufLen > 0) {
        std::uint64_t length = mFile->get_Length();
        if (length < mBufStart) {
            mBufLen = 0;
            mBufStart = mBufEnd = 0;
            mDirty = false;
        } else if (length < mBufEnd) {
            mBufEnd = length;
            mBufLen = static_cast<std::uint32_t>(length - mBufStart);
        }
    }
    if (mDirty) {
        mDirty = false;
        if (mBufLen > 0) WriteToFile_(mBuffer, mBufStart, mBufLen);
    }
}

std::uint32_t FileIterator_NotCached::Read(char* buffer, std::uint32_t n) {
    if (n == 0) return 0;
    mPrimed = true;
    if (mBufLen >= n && mPos >= mBufStart && mPos + n <= mBufEnd) {
        std::memcpy(buffer, mBuffer + (mPos - mBufStart), n);
        mPos += n;
        return n;
    }
    StDiagnoseMTLock lock;
    WriteOut_();
    std::uint32_t got = ReadFromFile_(buffer, mPos, n);
    // Past the end of the file the bytes read as zeros, as through the cache.
    if (got < n) std::memset(buffer + got, 0, n - got);
    mPos += got;
    LoadBlock_(mPos);
    return n;
}

std::uint32_t FileIterator_NotCached::Write(char const* buffer, std::uint32_t n) {
    // An emptied buffer no longer holds the block's bytes: load them again,
    // so nothing older than a direct write is ever written back.
    if (!mPrimed || mBufLen == 0) LoadBlock_(mPos);
    mPrimed = true;
    if (n <= kPageSize && mPos >= mBufStart && mPos + n <= mBufStart + kPageSize) {
        mDirty = true;
        // A gap between the buffered bytes and the write reads as zeros.
        if (mPos > mBufEnd) std::memset(mBuffer + (mBufEnd - mBufStart), 0, mPos - mBufEnd);
        std::memcpy(mBuffer + (mPos - mBufStart), buffer, n);
        if (mPos + n > mBufEnd) {
            mBufEnd = mPos + n;
            mBufLen = static_cast<std::uint32_t>(mBufEnd - mBufStart);
        }
        if (mBufEnd > mFile->get_Length()) mFile->put_Length(mBufEnd, false);
        mPos += n;
        return n;
    }
    WriteOut_();
    mBufLen = 0;
    std::uint32_t done = WriteToFile_(buffer, mPos, n);
    mPos += done;
    return done;
}

CachePtr<char> FileIterator_NotCached::Lock(EZAccessType, unsigned int) {
    if (mLockCount++ == 0) {
        if (!mPrimed || mBufLen == 0 || mBufStart != (mPos & kBlockMask)) {
            WriteOut_();
            LoadBlock_(mPos);
        }
        mPrimed = true;
        // Past the file's end the block reads as zeros.
        std::memset(mBuffer + mBufLen, 0, kPageSize - mBufLen);
        if (!mLockedCopy) mLockedCopy.reset(new char[kPageSize]);
        std::memcpy(mLockedCopy.get(), mBuffer, kPageSize);
    }
    return CachePtr<char>(mBuffer, kPageSize, nullptr);
}

void FileIterator_NotCached::Unlock(CachePtr<char>&) {
    if (mLockCount == 0 || --mLockCount != 0) return;
    // Only the bytes up to the last one changed are new to the file.
    std::uint32_t last = kPageSize;
    while (last > 0 && mBuffer[last - 1] == mLockedCopy[last - 1]) --last;
    if (last == 0) return;
    if (last > mBufLen) {
        mBufLen = last;
        mBufEnd = mBufStart + last;
    }
    if (mBufEnd > mFile->get_Length()) mFile->put_Length(mBufEnd, false);
    mDirty = true;
    WriteOut_();
}

void FileIterator_NotCached::Flush() {
    WriteOut_();
    mFile->Flush();
}

void FileIterator_NotCached::OnChangeFileLength(std::uint64_t newLength) {
    if (newLength < mBufStart) {
        mBufLen = 0;
        mBufEnd = mBufStart;
        mDirty = false;
    } else if (newLength < mBufEnd) {
        mBufEnd = newLength;
        mBufLen = static_cast<std::uint32_t>(newLength - mBufStart);
    }
}

}  // namespace orx
