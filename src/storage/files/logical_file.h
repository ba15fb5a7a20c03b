// LogicalFile_Imp: the logical file over one I_File and the iterator the
// file-iterator factory picks for it. It owns the iterator and holds the
// file; page files, segment files and bit files build on it.
#pragma once

#include "storage/files/i_logical_file.h"

namespace orx {

class File;
class File_RAM;

class LogicalFile_Imp : public I_LogicalFile {
    ORX_IMPLEMENT_REFCOUNT
public:
    LogicalFile_Imp(smart_ptr<I_File> file, std::uint32_t mode);
    ~LogicalFile_Imp() override = default;

    void* QueryInterface(unsigned int iid) const override;

    bool get_Exists() const override { return mFile->get_Exists(); }
    bool get_IsOpen() const override { return mFile->get_IsOpen(); }
    bool get_IsReadOnly() const override { return mFile->get_IsReadOnly(); }
    void put_IsReadOnly(bool readOnly) override { mFile->put_IsReadOnly(readOnly); }
    std::uint64_t get_Size() const override { return mFile->get_Size(); }
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override { mIterator->Flush(); }
    void ThrowOut() override { mFile->ThrowOut(); }

    std::uint64_t get_Length() const override { return mFile->get_Length(); }
    void put_Length(std::uint64_t length, bool apply) override;
    bool get_IsEmpty() const override { return mFile->get_IsEmpty(); }
    smart_ptr<I_File> get_FileStorage() const override { return mFile; }
    smart_ptr<I_FileIterator> get_FileIterator() const override { return mIterator; }
    bool get_NeedByteSwap() const override { return mNeedByteSwap; }
    virtual void put_FileIterator(smart_ptr<I_FileIterator> iterator) { mIterator = std::move(iterator); }

    std::uint32_t Read(char* buffer, std::uint64_t offset, std::uint32_t length) override;
    void Prefetch(std::uint64_t offset) const noexcept override;
    std::uint32_t Write(char const* buffer, std::uint64_t offset, std::uint32_t length) override;
    void WriteCells(std::uint64_t const* offsets, std::size_t count, char const* cells, std::uint32_t width) override;
    void FillBy(std::uint64_t offset, std::uint64_t length, std::uint8_t value) override;

    std::int8_t Read_char(std::uint64_t offset) override { return static_cast<std::int8_t>(Read_uchar(offset)); }
    std::uint8_t Read_uchar(std::uint64_t offset) override;
    std::int16_t Read_short(std::uint64_t offset) override { return static_cast<std::int16_t>(Read_ushort(offset)); }
    std::uint16_t Read_ushort(std::uint64_t offset) override { return ReadNumber<std::uint16_t>(offset); }
    std::int32_t Read_long(std::uint64_t offset) override { return static_cast<std::int32_t>(Read_ulong(offset)); }
    std::uint32_t Read_ulong(std::uint64_t offset) override { return ReadNumber<std::uint32_t>(offset); }
    std::int64_t Read_llong(std::uint64_t offset) override { return static_cast<std::int64_t>(Read_ullong(offset)); }
    std::uint64_t Read_ullong(std::uint64_t offset) override { return ReadNumber<std::uint64_t>(offset); }
    float Read_float(std::uint64_t offset) override;
    double Read_double(std::uint64_t offset) override;

    void Write_char(std::uint64_t offset, std::int8_t value) override { Write_uchar(offset, static_cast<std::uint8_t>(value)); }
    void Write_uchar(std::uint64_t offset, std::uint8_t value) override;
    void Write_short(std::uint64_t offset, std::int16_t value) override { Write_ushort(offset, static_cast<std::uint16_t>(value)); }
    void Write_ushort(std::uint64_t offset, std::uint16_t value) override { WriteNumber(offset, value); }
    void Write_long(std::uint64_t offset, std::int32_t value) override { Write_ulong(offset, static_cast<std::uint32_t>(value)); }
    void Write_ulong(std::uint64_t offset, std::uint32_t value) override { WriteNumber(offset, value); }
    void Write_llong(std::uint64_t offset, std::int64_t value) override { Write_ullong(offset, static_cast<std::uint64_t>(value)); }
    void Write_ullong(std::uint64_t offset, std::uint64_t value) override { WriteNumber(offset, value); }
    void Write_float(std::uint64_t offset, float value) override;
    void Write_double(std::uint64_t offset, double value) override;

protected:
    // Every change made through the file: copies of its cells and its
    // owner's tally learn of it.
    void NoteChange() noexcept;
    // Runs a write of bytes through the iterator, noted as NoteChange notes
    // it, but its owner's tallies moved after it, and only where the write
    // did not move them itself (one that lengthens the file does, as the
    // file counts its new length): once a write, not twice.
    template <class Change>
    auto WriteNoted(Change write) -> decltype(write());
    static std::uint16_t SwapBytes(std::uint16_t v) { return __builtin_bswap16(v); }
    static std::uint32_t SwapBytes(std::uint32_t v) { return __builtin_bswap32(v); }
    static std::uint64_t SwapBytes(std::uint64_t v) { return __builtin_bswap64(v); }

    template <class U>
    U ReadNumber(std::uint64_t offset) {
        U v = 0;
        Read(reinterpret_cast<char*>(&v), offset, sizeof(U));
        return mNeedByteSwap ? SwapBytes(v) : v;
    }
    template <class U>
    void WriteNumber(std::uint64_t offset, U value) {
        if (mNeedByteSwap) value = SwapBytes(value);
        Write(reinterpret_cast<char const*>(&value), offset, sizeof(U));
    }

    smart_ptr<I_File> mFile;
    // mFile itself where it is a memory file: its bytes can be prefetched.
    File_RAM* mRam = nullptr;
    // mFile where it keeps a tally of its owner's changes (File::put_Tally).
    File* mTallied = nullptr;
    bool mNeedByteSwap = false;
    smart_ptr<I_FileIterator> mIterator;
};

// A new logical file over the file, or null for a null file.
smart_ptr<I_LogicalFile> CreateLogicalFile(smart_ptr<I_File> file, std::uint32_t mode);

}  // namespace orx
