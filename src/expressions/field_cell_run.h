// Reading an expression's fields a run of cells at a time.
//
// A field node reads one value per record through the field (its
// serialisation, the storage master, the page cache), about as dear as the
// rest of a small expression together. When an expression is evaluated
// over many records in a row, StFieldRuns has each of its field nodes whose
// cells are plain fixed-width values read them ahead, kChunk records a read
// (and their NULL bits with them), and answer the records that follow from
// that copy. String and VarChar fields copy a chunk's texts through the
// field's own run reader (ZString::ReadStoredTexts); where it cannot, the
// node reads value by value.
//
// The copy is not told of writes: while a run lasts, the records it reads
// must not change (evaluating a query's expressions over its records; not
// an update that reads what it writes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expressions/i_enode.h"
#include "zshared/types.h"

namespace orx {

class I_FieldEx;
class I_LogicalFile;
class I_Value;
class FileOfBits;
class ZString;

class FieldCellRun {
public:
    static constexpr RecID kChunk = 1024;

    // Null when the field's values are neither plain cells of its value's
    // width in the machine's byte order nor stored texts (calculated,
    // compressed or joined fields, swapped files, other types).
    static std::unique_ptr<FieldCellRun> Make(I_FieldEx* field);

    // Puts record id's cell (id >= 1) into the value, bytes and NULL flag,
    // as the field's own read does; answers whether it is NULL.
    bool Read(RecID id, I_Value& value);

private:
    FieldCellRun(I_LogicalFile* file, FileOfBits* nulls, std::uint32_t width);
    explicit FieldCellRun(class ZString const* texts);
    void Load(RecID id);
    void LoadTexts();

    I_FieldEx* mField = nullptr;
    ZString const* mTexts = nullptr;  // a text field's run reader
    bool mTextsRefused = false;       // it could not: read value by value
    std::u16string mUnits;            // the chunk's texts one after another
    std::vector<std::uint32_t> mStarts;  // record i's text: mStarts[i] .. mStarts[i + 1]
    I_LogicalFile* mFile;
    FileOfBits* mNulls;
    std::uint32_t mWidth;
    RecID mFirst = 0;  // the copy holds records [mFirst, mFirst + kChunk)
    std::vector<char> mCells;
    std::vector<unsigned char> mNullBits;
};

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
