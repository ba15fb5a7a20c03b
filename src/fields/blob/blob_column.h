// BlobColumn: the stored data of one BLOB-like column (BLOB, text, picture):
// per record a 4-byte cell holding the first segment of the record's chain
// in the column's segment file (0: NULL), each chain the record's bytes or,
// while the column has a compressor, their compressed form. It works on the
// files of the field that makes it and owns none of them.
#pragma once

#include <cstdint>
#include <functional>

#include "database/i_diagnose_reporter.h"
#include "fields/i_field_ex.h"
#include "storage/files/i_logical_file.h"
#include "storage/files/segment_file.h"
#include "zshared/containers/bit_set.h"
#include "zshared/codecs/compressor.h"
#include "zshared/strings/string.h"
#include "zshared/values/types.h"

namespace orx {

// The first segments the records refer to, checked against the segment file:
// each inside the file and used by one record only, then the chains and the
// free list. firstOf answers a record's first segment (0: none).
bool DiagnoseFirstSegments(SegmentFile& segments, smart_ptr<I_OStream> const& stream, EVerboseLevel level,
                           BitSet const& records, std::function<std::uint32_t(RecID)> const& firstOf);

class BlobColumn {
public:
    // The owner's "table.field" names the column in errors; any file may be
    // missing, and each operation that needs one says so with 0x99517.
    BlobColumn(I_LogicalFile* cells, SegmentFile* segments, I_Compressor* compressor, I_FieldEx const* owner)
        : mCells(cells), mSegments(segments), mCompressor(compressor), mOwner(owner) {}

    // ---- cells ----
    // The cell of a record; 0 for record 0 and past the end of the file.
    std::uint32_t ReadCell(RecID id) const;
    void WriteCell(RecID id, std::uint32_t first);
    // The records among `records` whose cell is 0 (not) : a null set for none.
    smart_ptr<BitSet> FindCells(BitSet const& records, bool nulls, RecID maxValue) const;

    // ---- chains ----
    // The bytes of a value: uncompressed unless ignoreCompression.
    std::uint32_t Size(std::uint32_t first, bool ignoreCompression) const;
    // The first min(length, size) bytes of the value into buffer.
    void Read(std::uint32_t first, char* buffer, std::uint32_t length, bool ignoreCompression) const;
    // A new chain of the bytes (compressed unless ignoreCompression or
    // empty); answers its first segment. The bytes stored are in *stored.
    std::uint32_t Write(char const* data, std::uint32_t length, bool ignoreCompression,
                        std::uint32_t* stored = nullptr);
    // A copy of a chain as it is stored; an empty chain copies as an empty one.
    std::uint32_t Clone(std::uint32_t first);
    void Delete(std::uint32_t first);

    // ---- whole-column work over records 1 .. count ----
    // Each record changes form by writing the new chain, pointing its cell
    // at it and only then freeing the old one; a failure puts every record
    // done back into its old form and passes the error on.
    void CompressAll(RecID count);
    void DecompressAll(RecID count);
    void CompressRecord(RecID id);
    void DeCompressRecord(RecID id);
    // At most `steps` compaction passes (0: one); the cell of a moved chain is
    // repointed and `moved` is told. True when no free segment is left.
    bool Compact(std::uint32_t steps, RecID count, std::function<void(std::uint32_t, std::uint32_t)> const& moved);
    // The cells of the records against the segment file: every first
    // segment inside it and used once, then the chains and the free list.
    bool DiagnoseChains(smart_ptr<I_OStream> const& stream, EVerboseLevel level, BitSet const* records);

    SegmentFile* get_SegmentFile() const { return mSegments; }
    I_Compressor* get_Compressor() const { return mCompressor; }

private:
    SegmentFile& Segments() const;
    I_LogicalFile& Cells() const;
    String Name() const;

    I_LogicalFile* mCells;
    SegmentFile* mSegments;
    I_Compressor* mCompressor;
    I_FieldEx const* mOwner;
};

}  // namespace orx
