// SegmentFile: a logical file of variable-length records, each a chain of
// fixed-size segments known by the number of its first segment. Freed
// segments go to a free list and are reused before the file grows; free
// segments at the end are cut off; Compact moves end segments into holes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "database/i_diagnose_reporter.h"
#include "storage/files/logical_file.h"
#include "zshared/containers/bit_set.h"
#include "zshared/streams/i_stream.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

// The 36-byte header in front of every segment's data.
struct SegmentHeader {
    std::uint32_t mNextSegment = 0;
    std::uint32_t mPrevSegment = 0;
    std::uint32_t mFirstSegment = 0;
    std::uint32_t mIndex = 0;  // 0 marks a free segment
    std::uint32_t mBytesInSegment = 0;
    std::uint32_t mRecordSize = 0;
    std::uint32_t mUncompressedSize = 0;
    std::uint32_t mFlags = 0;  // high 16 bits: mIsCompressed
    std::uint32_t mReserved = 0;

    static constexpr std::uint32_t kSize = 36;

    bool get_IsCompressed() const noexcept { return (mFlags >> 16) != 0; }
    void put_IsCompressed(bool on) noexcept {
        mFlags = (mFlags & 0xFFFFu) | (on ? 0x10000u : 0u);
    }
};

// Owns nothing beyond its logical file; one owner serialises every call
// (all operations share the one current-header buffer).
class SegmentFile : public LogicalFile_Imp {
public:
    static constexpr std::uint32_t kFileHeaderSize = 32;
    static constexpr std::uint64_t kDataStart = 1024;
    // The smallest segment that holds a header and one data byte.
    static constexpr std::uint32_t kMinSegmentSize = SegmentHeader::kSize + 1;
    // The largest segment accepted: a damaged header must not make one
    // append write gigabytes.
    static constexpr std::uint32_t kMaxSegmentSize = 16u << 20;

    SegmentFile(smart_ptr<I_File> file, std::uint32_t segmentSize, String name);
    ~SegmentFile() override;

    void Create() override;
    void Open() override;
    void Close() override;
    bool get_IsEmpty() const override;
    // Every change of the file's bytes or length comes through these three,
    // which forget the first-segment header kept from the last read.
    std::uint32_t Write(char const* buffer, std::uint64_t offset, std::uint32_t length) override;
    void FillBy(std::uint64_t offset, std::uint64_t length, std::uint8_t value) override;
    void put_Length(std::uint64_t length, bool apply) override;

    // Stores a whole record; first 0 makes a new one. Answers its first segment.
    std::uint32_t WriteRecord(char const* data, std::uint32_t size, std::uint32_t first);
    // Writes length bytes from a byte offset, growing the record when needed.
    std::uint32_t WriteRecord(char const* data, std::uint32_t length, std::uint32_t first,
                              std::uint32_t offset);
    void ReadRecord(char* buffer, std::uint32_t length, std::uint32_t first);
    // Reads the first min(capacity, record size) bytes (none for a null
    // buffer); answers the record size, checked against the file.
    std::uint32_t ReadRecordUpTo(char* buffer, std::uint32_t capacity, std::uint32_t first);
    void ReadRecord(char* buffer, std::uint32_t length, std::uint32_t first, std::uint32_t offset);
    void DeleteRecord(std::uint32_t first);
    void DeleteAllRecords();

    std::uint32_t get_RecordSize(std::uint32_t first);
    void put_RecordSize(std::uint32_t first, std::uint32_t size);
    std::uint32_t get_UncompressedSize(std::uint32_t first);
    void put_UncompressedSize(std::uint32_t first, std::uint32_t size);
    bool get_IsCompressed(std::uint32_t first);
    void put_IsCompressed(std::uint32_t first, bool compressed);

    // One bounded compaction run; a non-zero answer is the new number of the
    // record whose first segment was oldFirst, which its owner must repoint.
    std::uint32_t Compact(std::uint32_t steps, std::uint32_t& oldFirst);
    bool get_IsCompact();

    bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level, smart_ptr<BitSet> firstSegments);

    // The header values in memory (read on demand).
    std::uint32_t get_SegmentSize();
    std::uint32_t get_FirstFreeSegment();
    std::uint32_t get_SegmentCount();

    // The shared buffer of zero bytes, at least n long. A larger request
    // replaces it; the holder of the old one keeps it alive while it reads.
    static std::shared_ptr<char const> GetZeroBufferFor(std::size_t n);
    static std::size_t get_ZerosSize();

private:
    // File header.
    void EnsureHeader();
    void ReadFileHeader();
    void WriteFileHeader();
    std::uint32_t DataBytes() const noexcept { return mSegmentSize - SegmentHeader::kSize; }
    std::uint32_t SegmentsFor(std::uint32_t size) const noexcept;
    std::uint64_t OffsetOf(std::uint32_t segment) const noexcept;
    std::uint64_t CheckedOffset(std::uint32_t segment);

    // Segment headers through the current buffer.
    void ReadSegment(std::uint32_t segment);
    void WriteSegment();
    void DecodeHeader(char const* bytes, SegmentHeader& header) const;
    void EncodeHeader(SegmentHeader const& header, char* bytes) const;
    SegmentHeader ReadHeaderAt(std::uint32_t segment);
    void WriteHeaderAt(std::uint32_t segment, SegmentHeader const& header);

    // Chains.
    void ReadFirst(std::uint32_t first, char const* function);
    // Reads on from the first segment the current header holds.
    void ReadLoaded(char* buffer, std::uint32_t length, std::uint32_t first);
    std::vector<std::uint32_t> CollectChain(std::uint32_t first, std::uint32_t limit, char const* function,
                                            std::vector<SegmentHeader>* headers = nullptr);
    std::uint32_t FindStartSegment(std::uint32_t first, std::uint32_t& position, char const* function);
    [[noreturn]] void ThrowDamaged(char const* function) const;

    // Segments taken and freed.
    std::uint32_t TakeSegment(std::uint32_t& appendNext);
    void FreeSegments(std::uint32_t first, std::uint32_t count);
    void FreeList(std::vector<std::uint32_t> const& segments);
    void ReleaseQuietly(std::vector<std::uint32_t> const& segments) noexcept;
    void TryTruncateFile();

    // Data.
    void WriteData(std::uint32_t segment, std::uint32_t local, char const* data, std::uint32_t n);
    void ZeroData(std::uint32_t segment, std::uint32_t local, std::uint32_t n);

    std::uint32_t WriteNewRecord(char const* data, std::uint32_t size);
    std::uint32_t OverwriteRecord(char const* data, std::uint32_t size, std::uint32_t first);
    void WriteInPlace(char const* data, std::uint32_t length, std::uint32_t first, std::uint32_t offset);
    std::uint32_t WritePart(char const* data, std::uint32_t length, std::uint32_t first,
                            std::uint32_t offset);
    void GrowRecord(std::uint32_t first, std::uint32_t oldSize, std::uint32_t size);
    void ShrinkRecord(std::uint32_t first, std::uint32_t oldSize, std::uint32_t size);
    void MoveLastInto(std::uint32_t last, std::uint32_t head, SegmentHeader const& moved,
                      SegmentHeader const& freeHeader);

    bool DiagnoseChains(BitSet const& firstSegments, BitSet& used, I_OStream* out);
    bool DiagnoseFreeList(BitSet& used, I_OStream* out);

    bool mHeaderRead = false;
    std::uint32_t mSegmentSize = 0;  // from the header once read
    std::uint32_t mFirstFreeSegment = 0;
    char mReserved[24] = {};
    std::uint32_t mCreateSegmentSize;
    SegmentHeader mCur;
    std::uint32_t mCurSegment = 0;
    // The checked header of the first segment read last (0: none), kept
    // until anything is written: a value's size and then its bytes, or its
    // two sizes, cost one header read. The owner writes only through here.
    SegmentHeader mFirstHeader;
    std::uint32_t mFirstKnown = 0;
    String mName;
};

}  // namespace orx
