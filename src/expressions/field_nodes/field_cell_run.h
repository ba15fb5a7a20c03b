// Reading an expression's fields a run of cells at a time.
//
// A field node reads one value per record through the field (its
// serialisation, the storage master, the page cache), about as dear as the
// rest of a small expression together. When an expression is evaluated
// over many records in a row, StFieldRuns has each of its field nodes whose
// cells are plain fixed-width values read them ahead, kChunk records a read
// (and their NULL bits with them), and answer the records that follow from
// that copy. String and VarChar fields copy a chunk's cells or pages
// through the field's own run reader (ZString::OpenStoredTextRun); where it
// cannot, the node reads value by value.
//
// A run may be held across writes (a cursor its host walks and writes
// through): any write of stored bytes moves the cell-copy epoch, and a run
// that sees it moved reads its chunk again before answering.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "expressions/i_enode.h"
#include "storage/files/cell_copy_epoch.h"
#include "zshared/values/field_types.h"
#include "zshared/values/types.h"

namespace orx {

class I_FieldEx;
class I_LogicalFile;
class I_Value;
class FileOfBits;
class StoredTextRun;

class FieldCellRun {
public:
    static constexpr RecID kChunk = 1024;

    // Null when the field's values are neither plain cells of its value's
    // width in the machine's byte order nor stored texts (calculated,
    // compressed or joined fields, swapped files, other types).
    static std::unique_ptr<FieldCellRun> Make(I_FieldEx* field);
    ~FieldCellRun();

    // Puts record id's cell (id >= 1) into the value, bytes and NULL flag,
    // as the field's own read does; answers whether it is NULL.
    bool Read(RecID id, I_Value& value);
    // A text field's run only: record id's text where the run holds it
    // (empty for a NULL), valid until the run's next read; answers whether
    // it is NULL. Comparing there spares copying the text into a value.
    bool ReadText(RecID id, std::u16string_view& text);
    bool get_HoldsTexts() const { return mTexts != nullptr; }
    // A run of plain cells only: record id's cell (id >= 1) in the run's
    // copy, of get_Width bytes, or null for a NULL; valid until the run's
    // next read. Spares the value between the cell and a caller that takes
    // the numbers of many records.
    char const* Cell(RecID id) {
        Reach(id);
        return IsNull(id) ? nullptr : mCells.data() + std::size_t(id - mFirst) * mWidth;
    }
    // A run of plain cells only: the cells of records ids[i] (i < n) into
    // cells + i * get_Width, each read alone (or from the held chunk, which
    // stays), and whether each is NULL into nulls[i]; id 0 (no record)
    // gets zero bytes and no NULL. For records met in scattered order (the
    // rows of a join), where reading a chunk for each would copy kChunk
    // cells to answer one. Counts a read a record.
    void CellsAlone(RecID const* ids, std::size_t n, char* cells, unsigned char* nulls);
    // A run of plain cells only, for a caller that takes many records of
    // one chunk: makes the copy hold id's chunk and answers its first
    // record; ChunkCell then answers the cells of records [first, first +
    // kChunk) without a check each, until the run's next read. Counts no
    // read: the caller adds its own (CountReads).
    RecID ReachChunk(RecID id) {
        if (mFirst == 0 || id < mFirst || id - mFirst >= kChunk || mEpoch != cell_copies::Epoch()) Load(id);
        return mFirst;
    }
    char const* ChunkCell(RecID id) const {
        return IsNull(id) ? nullptr : mCells.data() + std::size_t(id - mFirst) * mWidth;
    }
    // After ReachChunk: the held chunk's cells (kChunk of get_Width bytes,
    // its first record's first) and NULL bits, as ChunkAt gives them, for
    // a caller that takes a stretch of records whole. Counts no read.
    char const* HeldChunk(unsigned char const*& nullBits) const {
        nullBits = mNullBits.data();
        return mCells.data();
    }
    void CountReads(std::uint64_t reads) {
        if (mReads) *mReads += reads;
    }
    std::uint32_t get_Width() const { return mWidth; }
    // A run of plain cells only: the file of its cells and that of its NULL
    // bits (null for a field that has none), for a caller that reads their
    // pages in place.
    I_LogicalFile* get_File() const { return mFile; }
    FileOfBits* get_Nulls() const { return mNulls; }
    // A run of plain cells only: the chunk of records [first, first +
    // kChunk), first the start of a chunk ((first - 1) % kChunk == 0): its
    // cells, kChunk of get_Width bytes, and its NULL bits (record first + i
    // at bit i % 8 of byte i / 8); valid until the run's next read. Counts
    // one read: a caller that takes many records counts them itself.
    char const* ChunkAt(RecID first, unsigned char const*& nullBits) {
        Reach(first);
        nullBits = mNullBits.data();
        return mCells.data();
    }
    // The run no longer adds the reads it serves to the field's count (a
    // caller that counts its own).
    void StopCounting() { mReads = nullptr; }

private:
    static std::unique_ptr<FieldCellRun> MakeFor(I_FieldEx* field);
    FieldCellRun(I_LogicalFile* file, FileOfBits* nulls, std::uint32_t width);
    FieldCellRun(std::unique_ptr<StoredTextRun> texts, FileOfBits* nulls);
    // Makes the copy hold id's chunk, unless it does; counts the read.
    void Reach(RecID id) {
        if (mFirst == 0 || id < mFirst || id - mFirst >= kChunk || mEpoch != cell_copies::Epoch()) Load(id);
        if (mReads) ++*mReads;
    }
    void Load(RecID id);
    bool IsNull(RecID id) const {
        RecID i = id - mFirst;
        return (mNullBits[i / 8] >> (i % 8)) & 1;
    }

    cell_copies::StHeld mHeld;
    std::uint64_t mEpoch = 0;  // the cell-copy epoch when the chunk was read
    std::uint64_t* mReads = nullptr;  // the field's count of reads, each served read added
    std::unique_ptr<StoredTextRun> mTexts;  // a text field's copy of its stored texts
    I_LogicalFile* mFile;
    FileOfBits* mNulls;
    std::uint32_t mWidth;
    RecID mFirst = 0;  // the copy holds records [mFirst, mFirst + kChunk)
    std::vector<char> mCells;
    std::vector<unsigned char> mNullBits;
};

// Calls visit with a zero of the C++ number a field type's plain cell
// holds (unsigned char for kTypeByte, ..., double for kTypeDouble) and
// answers what it answers; false for a type whose cell is no such number.
template <class Visit>
bool VisitNumberCell(std::uint32_t type, Visit&& visit) {
    switch (type) {
        case kTypeByte: return visit(static_cast<unsigned char>(0));
        case kTypeShort: return visit(static_cast<short>(0));
        case kTypeUShort: return visit(static_cast<unsigned short>(0));
        case kTypeLong: return visit(0);
        case kTypeULong: return visit(0u);
        case kTypeLLong: return visit(0LL);
        case kTypeFloat: return visit(0.0f);
        case kTypeDouble: return visit(0.0);
        default: return false;
    }
}

// For its scope the field nodes of the tree read in runs (those whose
// fields allow it); each goes back to value-by-value reads after.
class StFieldRuns {
public:
    explicit StFieldRuns(I_ENode* root);
    ~StFieldRuns();
    StFieldRuns(StFieldRuns const&) = delete;
    StFieldRuns& operator=(StFieldRuns const&) = delete;

private:
    std::vector<class ENode_Field*> mFields;
};

}  // namespace orx
