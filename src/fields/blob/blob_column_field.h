// BlobColumnField: what every field over a BLOB storage shares, whatever its
// value is (the BLOB and picture fields hold the chain's number, the text
// field its text): the segment size, compression of every record, the
// compaction of the segment file, NULL searches over the cells, the chain
// check of its diagnosis, the encryption of its segment file and the
// upgrade of its files from format 24. Base is the field class it extends.
#pragma once

#include <cstdint>
#include <utility>

#include "fields/blob/blob_column.h"
#include "fields/field_imp.h"
#include "fields/i_fld_blob.h"
#include "zshared/codecs/compressor.h"

namespace orx {

template <class Base>
class BlobColumnField : public Base, public I_FldBlobEx {
public:
    static constexpr std::uint32_t kMinSegmentSize = 128;
    static constexpr std::uint32_t kDefaultSegmentSize = 1024;

    template <class... Args>
    explicit BlobColumnField(std::uint32_t segmentSize, Args&&... args)
        : Base(std::forward<Args>(args)...), mSegmentSize(segmentSize < kMinSegmentSize ? kMinSegmentSize : segmentSize) {}

    // ---- I_FldBlob ----
    std::uint32_t get_SegmentSize() const override { return mSegmentSize; }
    // Only while no segment file exists; afterwards the call only warns.
    void put_SegmentSize(std::uint32_t size) override;
    bool get_Compressed() const override { return this->CheckFlags(kFieldCompressed); }
    // Rewrites every record in the new form; a failure leaves the field as
    // it was, records, flag and schema alike.
    void put_Compressed(bool on) override;

    // ---- I_FldBlobEx ----
    using Base::Compact;
    bool Compact(std::uint32_t steps) override;
    void put_WriteDataAsBlob(bool on) override { mWriteDataAsBlob = on; }
    bool get_WriteDataAsBlob() const override { return mWriteDataAsBlob; }

    // The field's checks and its chains against the segment file.
    bool DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) override;
    using Base::DiagnoseWithExplain;

    smart_ptr<BitSet> FindNulls_WithExplain(smart_ptr<BitSet> selection, ESearch kind,
                                            Node_Explain* node) const override;
    smart_ptr<BitSet> FindNotNulls_WithExplain(smart_ptr<BitSet> selection, ESearch kind,
                                               Node_Explain* node) const override;

    // The cells stay in the clear; the segment file is encrypted.
    void ApplyEncryptionAttributes() override;
    void PropagateEncryptionAttributes() override;
    // Format 24 kept the cells encrypted and the segments in the clear,
    // format 25 the other way round. The segment file is checked first: a
    // damaged one stops the upgrade before anything is rewritten.
    void Convert_24_25();
    // Reads the files as format 24 keeps them, without changing them (a
    // file of that format opened read-only).
    void KeepFormat24Layout();

    SegmentFile* get_SegmentFile() const;
    I_Compressor* get_Compressor() const { return mpCompressor.get(); }

protected:
    BlobColumn Column() const;
    void MakeNewStorage(std::uint16_t flags) override;
    // The creation property "segmentSize".
    void ProcessSegmentSize_(I_PropertyContainer const* props);
    // After creation: a field made compressed gets its compressor, and
    // compresses what an open database already holds.
    void SetUpCompression_(I_TableEx* table, bool compressExisting);
    // Segment size and compression from the schema, before the files open.
    void ReadBlobProperties_();
    void WriteBlobProperties_();
    void CopyBlobSettings_(I_FieldEx* source);
    // The chains of every record against the segment file.
    bool DiagnoseChains_(smart_ptr<I_OStream> const& stream, EVerboseLevel level, Node_Explain* node);
    RecID PhysicalCount_() const;

    void MakeCompressor();
    void CompressAllRecords();
    void DecompressAllRecords();
    void WriteCompressedProperty(bool on);
    // The records whose cell is (not) 0.
    smart_ptr<BitSet> FindCells_(smart_ptr<BitSet> const& selection, bool nulls, Node_Explain* node) const;

    std::uint32_t mSegmentSize;
    smart_ptr<I_Compressor> mpCompressor;
    bool mWriteDataAsBlob = false;
};

// Compiled once in blob_column_field.cpp (the text field's form with it).
extern template class BlobColumnField<Field_Imp>;

}  // namespace orx
