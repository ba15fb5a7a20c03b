// FileOfBits: one bit per item after a fixed header — null bits of fields,
// the delete map of tables, values of boolean fields. Item i (from 1) is bit
// (i - 1) mod 8, least significant first, of the byte at header + (i - 1) / 8.
// The file keeps a copy of the byte it looked at last; every change of the
// length forgets it, so a stale copy is never written back. It also keeps
// where the search for a clear bit starts: every byte before it is full, so
// filling the holes of a table one by one costs each hole, not a scan from
// the start each time.
#pragma once

#include <vector>

#include "storage/files/logical_file.h"
#include "zshared/containers/bit_set.h"

namespace orx {

class FileOfBits : public LogicalFile_Imp {
public:
    // Items few enough (a change by key) to go one by one, a byte each, not
    // through sets and runs the size of the file.
    static constexpr RecID kFewItems = 64;
    static constexpr std::uint32_t kNoByte = 0xFFFFFFFF;
    static unsigned char const sMasks[8];

    FileOfBits(smart_ptr<I_File> file, std::uint32_t mode, std::uint16_t headerSize);

    void put_Length(std::uint64_t length, bool apply) override;
    void Close() override;

    void Set(std::uint32_t item, bool value);
    // Sets the bits of items 1 to values.size() to the values, a run of
    // bytes at a time (a bit a call costs a locked write each); the bits
    // past them keep theirs.
    void SetFirstItems(std::vector<bool> const& values);
    // Sets the bits of items [first, first + count), whole bytes written
    // at once; the file grows to reach them, the other bits keep theirs.
    void SetItems(std::uint32_t first, std::uint32_t count);
    // Clears the bits of the items, a run of bytes at a time (bits past the
    // file's are clear already).
    void ClearItems(BitSet const& items);
    // Takes out of the items those whose bit is clear.
    void KeepSetItems(BitSet& items);
    // Whether the item's bit is set, a byte read (bits past the file's are
    // clear).
    bool IsSet(std::uint32_t item);
    void LocByte(std::uint32_t index);
    std::uint32_t First();
    std::uint32_t Next();
    std::uint32_t Last();
    std::uint32_t Prev();
    std::uint32_t GetFree();
    std::uint32_t PredictFree() { return GetFree(); }
    smart_ptr<BitSet> GetBitSet(std::uint32_t count);
    void SetItemsCount(std::uint32_t count, bool value);
    void Truncate(std::uint32_t count);

    std::uint16_t get_HeaderSize() const { return mHeaderSize; }

private:
    // Bytes of bits the file holds.
    std::uint64_t BitBytes_() const;
    bool CurrentBitSet_() const { return (mCurrentByte & sMasks[mCurrentBit]) != 0; }
    std::uint32_t CurrentItem_() const { return mCurrentIndex * 8 + mCurrentBit + 1; }
    void ForgetByte_() { mCurrentIndex = kNoByte; mCurrentByte = 0; }
    // Scans for the first clear bit from byte `from` on; 0 when none.
    std::uint32_t FindClearFrom_(std::uint32_t from);
    std::uint64_t LengthFor_(std::uint32_t count) const;
    // Calls step(bits, itemBits, n) over the file's bytes of bits that hold
    // the lowest to the highest of the items, in runs of at most a page:
    // `bits` the file's, `itemBits` the items' same bytes (the layout is
    // one); a step that answers true has its run written back.
    template <class F>
    void ForEachRunOf_(BitSet const& items, F&& step);

    std::uint16_t mHeaderSize;
    std::uint8_t mCurrentByte = 0;
    std::uint32_t mCurrentIndex = kNoByte;
    std::uint8_t mCurrentBit = 0;
    // Bytes at the start known to have every bit set (a hint: a search that
    // finds nothing past it looks again from the start).
    std::uint32_t mFullBytes = 0;
};

}  // namespace orx
