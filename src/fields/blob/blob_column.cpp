/*
 * Gets from a record number to stored bytes in two steps: the cell file gives the first segment of
 * a chain, and the segment file gives the chain. The cell methods and the chain methods do not
 * call each other, so a caller that writes a chain must store its number and free the old chain
 * itself. The compression and compaction methods join both steps and keep cells and chains in
 * line. Unless a call ignores compression, the compressor pointer alone decides how a chain is
 * read, so a column must not mix plain and compressed chains.
 */
#include "fields/blob/blob_column.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "storage/fields/compressed_record.h"
#include "storage/fields/fld_storage_blob.h"

namespace orx {

namespace {

constexpr std::uint32_t kCellWidth = 4;

}  // namespace

String BlobColumn::Name() const { return TableDotFieldName(mOwner); }

SegmentFile& BlobColumn::Segments() const {
    if (!mSegments) throw xInternalError(0x99517, Name());
    return *mSegments;
}

I_LogicalFile& BlobColumn::Cells() const {
    if (!mCells) throw xInternalError(0x99517, Name());
    return *mCells;
}

// ---- cells ----------------------------------------------------------------------

std::uint32_t BlobColumn::ReadCell(RecID id) const {
    // Reading tolerates a missing cell file and answers NULL, while WriteCell throws through
    // Cells().
    if (id == 0 || !mCells) return 0;
    std::uint64_t at = std::uint64_t(id - 1) * kCellWidth;
    // A cell counts only when all 4 bytes are there: record 3 lies at offset 8 and needs a file of
    // at least 12 bytes.
    if (at + kCellWidth > mCells->get_Length()) return 0;
    return mCells->Read_ulong(at);
}

void BlobColumn::WriteCell(RecID id, std::uint32_t first) {
    if (id == 0) throw xInternalError(0x99000, String("no cell for record 0 in field '") << Name() << "'");
    I_LogicalFile& cells = Cells();
    std::uint64_t at = std::uint64_t(id - 1) * kCellWidth;
    std::uint64_t length = cells.get_Length();
    // The gap up to the new cell is zeroed so that skipped records read as NULL. Writing record 5
    // into a file of 8 bytes gives at = 16; bytes 8 to 15, the cells of records 3 and 4, become 0
    // first.
    if (length < at) cells.FillBy(length, at - length, 0);
    cells.Write_ulong(at, first);
}

smart_ptr<BitSet> BlobColumn::FindCells(BitSet const& records, bool nulls, RecID maxValue) const {
    smart_ptr<BitSet> result(new BitSet(maxValue));
    // The cells are read a block at a time, not one call each: a cell says
    // "no value" by being 0, which it is in either byte order. Records past
    // the cell file have no value, as ReadCell answers.
    constexpr std::uint32_t kBlockCells = 4096;
    std::uint64_t stored = mCells ? mCells->get_Length() / kCellWidth : 0;
    std::vector<unsigned char> block;
    std::uint64_t blockFirst = 0, blockEnd = 0;
    for (RecID r = records.FindFirst(); r != 0 && r <= maxValue; r = records.FindNext(r)) {
        bool empty = true;
        if (r <= stored) {
            // A block starts at the record asked for, not at a fixed boundary, so gaps in the set
            // are not read; blockEnd is exclusive. With 10000 stored cells and r = 5000 the block
            // covers records 5000 to 9095, read from byte 19996.
            if (r < blockFirst || r >= blockEnd) {
                blockFirst = r;
                blockEnd = std::min<std::uint64_t>(stored + 1, std::uint64_t(r) + kBlockCells);
                auto bytes = static_cast<std::uint32_t>((blockEnd - blockFirst) * kCellWidth);
                block.resize(bytes);
                std::uint32_t got = mCells->Read(reinterpret_cast<char*>(block.data()), (blockFirst - 1) * kCellWidth, bytes);
                // Bytes a read could not give count as 0, as in a cell's own read.
                std::fill(block.begin() + std::min(got, bytes), block.end(), 0);
            }
            unsigned char const* cell = block.data() + (r - blockFirst) * kCellWidth;
            empty = (cell[0] | cell[1] | cell[2] | cell[3]) == 0;
        }
        // One test serves both searches: an empty cell is taken when nulls are wanted, a filled
        // one when they are not.
        if (empty == nulls) result->Include(r);
    }
    if (result->get_IsEmpty()) return nullptr;
    return result;
}

// ---- chains ---------------------------------------------------------------------

std::uint32_t BlobColumn::Size(std::uint32_t first, bool ignoreCompression) const {
    if (first == 0) return 0;
    if (mCompressor && !ignoreCompression) return CheckedUncompressedSize(Segments(), first);
    return CheckedRecordSize(Segments(), first);
}

void BlobColumn::Read(std::uint32_t first, char* buffer, std::uint32_t length, bool ignoreCompression) const {
    if (first == 0 || !buffer || length == 0) return;
    SegmentFile& segments = Segments();
    if (mCompressor && !ignoreCompression) {
        // The buffer must hold min(length, size) bytes; when length is larger, the bytes past the
        // value's size are not written here.
        std::uint32_t size = CheckedUncompressedSize(segments, first);
        if (length >= size) {
            ReadCompressedData(segments, *mCompressor, first, buffer, size);
        } else {
            // The whole stream decompresses; the caller takes its head.
            std::vector<char> whole(size);
            ReadCompressedData(segments, *mCompressor, first, whole.data(), size);
            std::memcpy(buffer, whole.data(), length);
        }
        return;
    }
    segments.ReadRecordUpTo(buffer, length, first);
}

std::uint32_t BlobColumn::Write(char const* data, std::uint32_t length, bool ignoreCompression,
                                std::uint32_t* stored) {
    SegmentFile& segments = Segments();
    std::uint32_t first = 0;
    std::uint32_t n = length;
    // An empty value skips the compressor but still gets a chain from WriteRecord, which keeps it
    // apart from NULL, whose cell is 0.
    if (length != 0 && mCompressor && !ignoreCompression)
        n = WriteCompressedData(segments, *mCompressor, data, length, first);
    else
        first = segments.WriteRecord(data, length, 0);
    if (stored) *stored = n;
    return first;
}

std::uint32_t BlobColumn::Clone(std::uint32_t first) {
    SegmentFile& segments = Segments();
    std::uint32_t size = CheckedRecordSize(segments, first);
    if (size == 0) return segments.WriteRecord(nullptr, 0, 0);
    std::uint32_t piece = std::max<std::uint32_t>(segments.get_SegmentSize(), 64 * 1024);
    std::vector<char> buffer(std::min(size, piece));
    std::uint32_t fresh = 0;
    try {
        // The chain is copied in pieces so that a large value never sits in memory whole. With
        // segments below 64 KB, a chain of 150000 bytes goes as 65536, 65536 and 18928. The first
        // write passes fresh = 0 and starts a chain; the later ones extend it at their offset.
        for (std::uint32_t offset = 0; offset < size;) {
            std::uint32_t n = std::min<std::uint32_t>(size - offset, static_cast<std::uint32_t>(buffer.size()));
            segments.ReadRecord(buffer.data(), n, first, offset);
            fresh = segments.WriteRecord(buffer.data(), n, fresh, offset);
            offset += n;
        }
        // The bytes were copied as stored, without passing the compressor, so the uncompressed
        // size has to be carried over separately; reading a compressed copy depends on it.
        segments.put_UncompressedSize(fresh, segments.get_UncompressedSize(first));
    } catch (...) {
        if (fresh != 0) segments.DeleteRecord(fresh);
        throw;
    }
    return fresh;
}

void BlobColumn::Delete(std::uint32_t first) {
    if (first != 0) Segments().DeleteRecord(first);
}

// ---- compression ------------------------------------------------------------------

void BlobColumn::CompressRecord(RecID id) {
    std::uint32_t first = ReadCell(id);
    if (first == 0) return;
    SegmentFile& segments = Segments();
    std::uint32_t size = CheckedRecordSize(segments, first);
    // An empty value is the same in either form.
    if (size == 0 || !mCompressor) return;
    std::vector<char> buffer(size);
    segments.ReadRecord(buffer.data(), size, first);
    std::uint32_t fresh = 0;
    try {
        WriteCompressedData(segments, *mCompressor, buffer.data(), size, fresh);
        WriteCell(id, fresh);
    } catch (...) {
        // The new chain is freed only if the cell does not refer to it. Should WriteCell throw
        // after the number was stored, freeing the chain would leave the cell pointing at freed
        // segments.
        if (fresh != 0 && ReadCell(id) != fresh) segments.DeleteRecord(fresh);
        throw;
    }
    segments.DeleteRecord(first);
}

void BlobColumn::DeCompressRecord(RecID id) {
    std::uint32_t first = ReadCell(id);
    if (first == 0 || !mCompressor) return;
    SegmentFile& segments = Segments();
    std::uint32_t size = CheckedUncompressedSize(segments, first);
    std::vector<char> buffer(size);
    if (size != 0) ReadCompressedData(segments, *mCompressor, first, buffer.data(), size);
    std::uint32_t fresh = 0;
    try {
        fresh = segments.WriteRecord(buffer.data(), size, 0);
        // A plain chain carries 0 as its uncompressed size.
        segments.put_UncompressedSize(fresh, 0);
        WriteCell(id, fresh);
    } catch (...) {
        if (fresh != 0 && ReadCell(id) != fresh) segments.DeleteRecord(fresh);
        throw;
    }
    segments.DeleteRecord(first);
}

void BlobColumn::CompressAll(RecID count) {
    RecID r = 1;
    try {
        for (; r <= count; ++r) CompressRecord(r);
    } catch (...) {
        // The failing record kept its plain chain; the ones done go back.
        for (RecID k = r; k-- > 1;) {
            try {
                DeCompressRecord(k);
            } catch (...) {
                // The rest are still put back.
            }
        }
        // Rethrows the error that stopped the compression, not one swallowed while putting records
        // back.
        throw;
    }
}

void BlobColumn::DecompressAll(RecID count) {
    RecID r = 1;
    try {
        for (; r <= count; ++r) DeCompressRecord(r);
    } catch (...) {
        // Undoes the finished records from the last to the first and leaves out the failing one:
        // after a failure at r = 4, k takes 3, 2 and 1.
        for (RecID k = r; k-- > 1;) {
            try {
                CompressRecord(k);
            } catch (...) {
                // The rest are still put back.
            }
        }
        throw;
    }
}

// ---- compaction and diagnosis ---------------------------------------------------------

bool BlobColumn::Compact(std::uint32_t steps, RecID count,
                         std::function<void(std::uint32_t, std::uint32_t)> const& moved) {
    SegmentFile& segments = Segments();
    std::uint32_t passes = steps == 0 ? 1 : steps;
    do {
        std::uint32_t oldFirst = 0;
        std::uint32_t newFirst = segments.Compact(passes, oldFirst);
        if (newFirst != oldFirst && oldFirst != 0) {
            // A chain is found by its number alone, so the cells are searched for the old one. The
            // search stops at the first match because a chain belongs to one record.
            for (RecID r = 1; r <= count; ++r) {
                if (ReadCell(r) != oldFirst) continue;
                WriteCell(r, newFirst);
                break;
            }
            if (moved) moved(oldFirst, newFirst);
        }
        --passes;
    } while (passes != 0 && !segments.get_IsCompact());
    return segments.get_IsCompact();
}

bool DiagnoseFirstSegments(SegmentFile& segments, smart_ptr<I_OStream> const& stream, EVerboseLevel level,
                           BitSet const& records, std::function<std::uint32_t(RecID)> const& firstOf) {
    std::uint64_t length = segments.get_Length();
    std::uint32_t size = segments.get_SegmentSize();
    // Segments are numbered from 1, and a partial one at the end does not count: room for 10 and a
    // half segments after kDataStart gives last = 10.
    std::uint32_t last =
        length > SegmentFile::kDataStart ? static_cast<std::uint32_t>((length - SegmentFile::kDataStart) / size) : 0;
    smart_ptr<BitSet> used(new BitSet(last));
    bool unique = true;
    auto line = [&](String const& text) {
        if (stream && level >= kVerbose_VeryHigh) stream->put(text.c_str(), static_cast<int>(text.length()));
    };
    for (RecID r = records.FindFirst(); r != 0; r = records.FindNext(r)) {
        std::uint32_t first = firstOf(r);
        if (first == 0) continue;
        // This test must come before the set is touched, since the set only spans segments up to
        // last. A number out of range ends the diagnosis at once, whereas a duplicate is noted and
        // the search goes on.
        if (first > last) {
            line(String("First Segment ") << first << " of record with RecID = " << r
                                          << " is bigger of the last segment " << last << "\n");
            return false;
        }
        if (used->Contains(first)) {
            line(String("\t.RecID: ") << r << ". Segment: " << first << ". already in use.\n");
            unique = false;
            continue;
        }
        used->Include(first);
    }
    // The set of first segments is handed on, so the walk over the chains starts from what the
    // records refer to.
    bool chains = segments.Diagnose(stream, level, used);
    return chains && unique;
}

bool BlobColumn::DiagnoseChains(smart_ptr<I_OStream> const& stream, EVerboseLevel level, BitSet const* records) {
    if (!mSegments || !records || records->get_IsEmpty()) return true;
    return DiagnoseFirstSegments(*mSegments, stream, level, *records, [&](RecID r) { return ReadCell(r); });
}

}  // namespace orx
