// I_FileIterator: a position in a file with sequential Read and Write from
// it. Every logical file works through one; the kinds differ in whether the
// bytes pass through a page cache, a private block buffer or RAM.
#pragma once

#include <cstddef>
#include <cstdint>

#include "storage/volume/page_cache.h"
#include "zshared/streams/i_file.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

// Access asked of a page: 1 reads, 0 writes.
enum EZAccessType : int { kZAccessWrite = 0, kZAccessRead = 1 };

class I_FileIterator : public I_Unknown {
public:
    // Where a new iterator starts: 0 at the beginning, any other value at the end.
    enum EPosition : int { kPosBegin = 0, kPosEnd = 1 };

    virtual smart_ptr<I_FileIterator> Clone() const = 0;
    virtual void OnFileClose() = 0;
    virtual smart_ptr<I_File> get_File() const = 0;
    virtual std::uint64_t get_Pos() const = 0;
    virtual void put_Pos(std::uint64_t pos) = 0;
    virtual bool get_EOF() const = 0;
    virtual void SeekToBegin() = 0;
    virtual void SeekToEnd() = 0;
    virtual void SeekBack(std::uint64_t n) = 0;
    virtual void SeekForward(std::uint64_t n) = 0;
    virtual void Flush() = 0;
    virtual std::uint32_t Read(char* buffer, std::uint32_t n) = 0;
    virtual std::uint32_t Write(char const* buffer, std::uint32_t n) = 0;
    // Writes count cells of `width` bytes each, cell k (from cells + k *
    // width) at offsets[k]; the position ends past the last cell.
    virtual void WriteCells(std::uint64_t const* offsets, std::size_t count, char const* cells,
                            std::uint32_t width) {
        for (std::size_t k = 0; k < count; ++k, cells += width) {
            put_Pos(offsets[k]);
            Write(cells, width);
        }
    }
    // Pins the page under the position and answers a window on it.
    virtual CachePtr<char> Lock(EZAccessType access, unsigned int count) = 0;
    virtual void Unlock(CachePtr<char>& ptr) = 0;
    virtual bool CanDoRead() const = 0;
    virtual bool CanDoWrite() const = 0;
    // Called before the file's length changes.
    virtual void OnChangeFileLength(std::uint64_t newLength) = 0;
    virtual bool IsEqual(I_FileIterator const& other) const { return get_Pos() == other.get_Pos(); }
    virtual bool IsLessThan(I_FileIterator const& other) const { return get_Pos() < other.get_Pos(); }
    virtual bool IsLessOrEqual(I_FileIterator const& other) const { return get_Pos() <= other.get_Pos(); }
};

// The plain iterator: every Read and Write goes to the file at the position.
class FileIterator_imp : public I_FileIterator {
    ORX_IMPLEMENT_REFCOUNT
public:
    FileIterator_imp(smart_ptr<I_File> file, EPosition where);

    void* QueryInterface(unsigned int) const override { return nullptr; }
    smart_ptr<I_FileIterator> Clone() const override;
    void OnFileClose() override {}
    smart_ptr<I_File> get_File() const override { return mFile; }
    std::uint64_t get_Pos() const override { return mPos; }
    void put_Pos(std::uint64_t pos) override { mPos = pos; }
    bool get_EOF() const override { return mPos == mFile->get_Length(); }
    void SeekToBegin() override { mPos = 0; }
    void SeekToEnd() override { mPos = mFile->get_Length(); }
    void SeekBack(std::uint64_t n) override { mPos = n > mPos ? 0 : mPos - n; }
    void SeekForward(std::uint64_t n) override { mPos += n; }
    void Flush() override { mFile->Flush(); }
    std::uint32_t Read(char* buffer, std::uint32_t n) override;
    std::uint32_t Write(char const* buffer, std::uint32_t n) override;
    CachePtr<char> Lock(EZAccessType, unsigned int) override { return CachePtr<char>(); }
    void Unlock(CachePtr<char>&) override {}
    bool CanDoRead() const override { return true; }
    bool CanDoWrite() const override { return true; }
    void OnChangeFileLength(std::uint64_t) override {}

protected:
    smart_ptr<I_File> mFile;
    std::uint64_t mPos = 0;
};

}  // namespace orx
