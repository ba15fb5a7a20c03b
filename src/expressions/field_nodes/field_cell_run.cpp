/*
 * Answers a field's values from a copy of 1024 records in memory, so that neighbouring records
 * share one file read. Make chooses between plain cells and stored texts, or gives no run; after
 * that Read and ReadText go through Reach, which calls Load when the record lies outside the held
 * chunk or the write epoch has moved. CellsAlone instead uses the held chunk where it can and
 * reads other cells singly, without replacing the chunk. StFieldRuns switches the field nodes of a
 * tree to such runs for its lifetime, and a hook installed at start-up offers the same to result
 * tables.
 */
#include "expressions/field_nodes/field_cell_run.h"

#include <algorithm>
#include <cstring>

#include "expressions/field_nodes/enode_field.h"
#include "expressions/functions/enode_func_case.h"
#include "fields/field_imp.h"
#include "fields/i_field_ex.h"
#include "fields/text/stored_text_run.h"
#include "fields/text/string_field.h"
#include "kernel/objects/database_serial.h"
#include "storage/files/file_of_bits.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/files/i_logical_file.h"
#include "tables/table_hooks.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"

namespace orx {
namespace {

// The fixed-width types whose cells are the value's bytes.
bool HasPlainCells(std::uint32_t type) {
    // The list is wider than that of VisitNumberCell: dates, times and the medium integers have
    // plain cells but no number type there.
    switch (type) {
        case kTypeByte: case kTypeShort: case kTypeUShort: case kTypeMedium: case kTypeUMedium: case kTypeLong:
        case kTypeULong: case kTypeLLong: case kTypeULLong: case kTypeFloat: case kTypeDouble: case kTypeDouble2:
        case kTypeDate: case kTypeTime: case kTypeDateTime:
            return true;
        default:
            return false;
    }
}

// The field's file of NULL bits, if it has one; false when the bits are
// not in the machine's order.
bool NullFileOf(I_FieldEx* field, I_FldStorage* storage, FileOfBits*& nulls) {
    // A field without NULL bits leaves nulls null and still succeeds; Load then keeps each bit
    // clear and no record reads as NULL.
    nulls = field->get_Nullable() && storage ? storage->get_NullFile() : nullptr;
    return !(nulls && nulls->get_NeedByteSwap());
}

}  // namespace

std::unique_ptr<FieldCellRun> FieldCellRun::Make(I_FieldEx* field) {
    std::unique_ptr<FieldCellRun> run = MakeFor(field);
    // Only a Field_Imp has a counter; for other fields mReads stays null and reads go uncounted.
    // The pointer is bare, so the field must outlive the run.
    if (auto* counted = dynamic_cast<Field_Imp*>(field); run && counted) run->mReads = &counted->ReadCounter_();
    return run;
}

std::unique_ptr<FieldCellRun> FieldCellRun::MakeFor(I_FieldEx* field) {
    if (!field || field->get_IsMethod() || field->get_JoinColumnIndex() != 0) return nullptr;
    std::uint32_t type = field->get_Type();
    // This reference ends with the call while the run keeps bare pointers to the files, so
    // something else must keep the storage alive as long as the run.
    smart_ptr<I_FldStorage> storage = field->get_Storage();
    FileOfBits* nulls = nullptr;
    if (type == kTypeString || type == kTypeVarChar) {
        auto const* strings = dynamic_cast<ZString const*>(field);
        std::unique_ptr<StoredTextRun> texts = strings ? strings->OpenStoredTextRun() : nullptr;
        if (!texts || !NullFileOf(field, storage.get(), nulls)) return nullptr;
        return std::unique_ptr<FieldCellRun>(new FieldCellRun(std::move(texts), nulls));
    }
    if (!HasPlainCells(type)) return nullptr;
    if (!storage || (storage->get_Flags() & kFieldCompressed)) return nullptr;
    I_LogicalFile* file = storage->get_File();
    smart_ptr<I_Value> value = field->get_Value();
    // A width of 0 must not get through: FieldColumnCopy takes it as the mark of a text run.
    if (!file || file->get_NeedByteSwap() || !value || value->get_StorageSize() == 0) return nullptr;
    if (!NullFileOf(field, storage.get(), nulls)) return nullptr;
    return std::unique_ptr<FieldCellRun>(new FieldCellRun(file, nulls, value->get_StorageSize()));
}

FieldCellRun::FieldCellRun(I_LogicalFile* file, FileOfBits* nulls, std::uint32_t width)
    : mFile(file), mNulls(nulls), mWidth(width), mCells(std::size_t(kChunk) * width), mNullBits(kChunk / 8) {}

FieldCellRun::FieldCellRun(std::unique_ptr<StoredTextRun> texts, FileOfBits* nulls)
    : mTexts(std::move(texts)), mFile(nullptr), mNulls(nulls), mWidth(0), mNullBits(kChunk / 8) {}

// Defined here, where StoredTextRun is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
FieldCellRun::~FieldCellRun() = default;

// Ids 1 to 1024 give mFirst 1, and id 1025 gives 1025. Id 0 must not come here, as id - 1 would
// wrap.
void FieldCellRun::Load(RecID id) {
    // Chunks start at a multiple of kChunk (+1), so their NULL bits start
    // on a byte (and the texts' runs on a word of records).
    mFirst = (id - 1) / kChunk * kChunk + 1;
    StEntrySerial serial;
    // Taken before the bytes are read, so that a write counted after this point makes the next
    // Reach load the chunk again.
    mEpoch = cell_copies::Epoch();
    if (mTexts) {
        mTexts->Load(mFirst, mFirst + kChunk - 1);
    } else {
        // With 8-byte cells, a file of 10000 bytes and mFirst 1025, offset and want are both 8192;
        // have is 1808 and the last 6384 bytes are zeroed.
        std::uint64_t offset = std::uint64_t(mFirst - 1) * mWidth, want = std::uint64_t(kChunk) * mWidth;
        std::uint64_t length = mFile->get_Length();
        std::uint64_t have = offset < length ? std::min(want, length - offset) : 0;
        // Cells past the file's end read as zero bytes, as new cells are.
        if (have < want) std::memset(mCells.data() + have, 0, want - have);
        if (have) mFile->Read(mCells.data(), offset, static_cast<std::uint32_t>(have));
    }
    // Cleared first because the read below may fill only part or nothing, and bits left from the
    // previous chunk would mark wrong records as NULL.
    std::fill(mNullBits.begin(), mNullBits.end(), 0);
    if (mNulls) {
        std::uint64_t header = mNulls->get_HeaderSize(), bytes = mNulls->get_Length();
        std::uint64_t at = header + (mFirst - 1) / 8;
        std::uint64_t n = at < bytes ? std::min<std::uint64_t>(mNullBits.size(), bytes - at) : 0;
        if (n) mNulls->Read(reinterpret_cast<char*>(mNullBits.data()), at, static_cast<std::uint32_t>(n));
    }
}

void FieldCellRun::CellsAlone(RecID const* ids, std::size_t n, char* cells, unsigned char* nulls) {
    StEntrySerial serial;
    // Decided once for all ids, which holds because nothing below loads another chunk.
    bool const held = mFirst != 0 && mEpoch == cell_copies::Epoch();
    std::uint64_t const length = mFile->get_Length();
    std::uint64_t const bitsHeader = mNulls ? mNulls->get_HeaderSize() : 0;
    std::uint64_t const bitsLength = mNulls ? mNulls->get_Length() : 0;
    for (std::size_t i = 0; i < n; ++i) {
        RecID const id = ids[i];
        char* const to = cells + i * mWidth;
        nulls[i] = 0;
        if (id == 0) {
            std::memset(to, 0, mWidth);
            continue;
        }
        if (mReads) ++*mReads;
        if (held && id >= mFirst && id - mFirst < kChunk) {
            nulls[i] = IsNull(id);
            std::memcpy(to, mCells.data() + std::size_t(id - mFirst) * mWidth, mWidth);
            continue;
        }
        if (mNulls) {
            // As Load reads the bits: those past the file's end are clear.
            std::uint64_t const at = bitsHeader + (id - 1) / 8;
            char bits = 0;
            if (at < bitsLength) mNulls->Read(&bits, at, 1);
            // Id 1030 has its bit in byte 128 after the header, at bit 5, since 1029 is 128 * 8 +
            // 5.
            nulls[i] = (static_cast<unsigned char>(bits) >> ((id - 1) % 8)) & 1;
        }
        // A cell past the file's end reads as zero bytes, as new cells are.
        std::uint64_t const offset = std::uint64_t(id - 1) * mWidth;
        std::uint32_t const got = offset < length ? mFile->Read(to, offset, mWidth) : 0;
        // A short read counts as the file's end: if 4 of 8 bytes arrive, the other 4 become zero.
        if (got < mWidth) std::memset(to + got, 0, mWidth - got);
    }
}

bool FieldCellRun::ReadText(RecID id, std::u16string_view& text) {
    Reach(id);
    // Tested only after Reach, since the bit's place is relative to mFirst, which Reach may
    // change.
    if (IsNull(id)) {
        text = {};
        return true;
    }
    text = mTexts->Text(id);
    return false;
}

bool FieldCellRun::Read(RecID id, I_Value& value) {
    if (mTexts) {
        std::u16string_view text;
        bool isNull = ReadText(id, text);
        value.put_IsNull(isNull);
        if (!isNull) value.put_String(text.data(), text.data() + text.size());
        return isNull;
    }
    Reach(id);
    bool isNull = IsNull(id);
    value.put_IsNull(isNull);
    if (isNull) return true;
    RecID i = id - mFirst;
    char const* cell = mCells.data() + std::size_t(i) * mWidth;
    // The bytes go straight into the value's own storage, so the value must be of the field's
    // type, with room for mWidth bytes.
    char* to = value.begin();
    // The common widths as fixed-size copies.
    switch (mWidth) {
        case 1: std::memcpy(to, cell, 1); break;
        case 2: std::memcpy(to, cell, 2); break;
        case 4: std::memcpy(to, cell, 4); break;
        case 8: std::memcpy(to, cell, 8); break;
        default: std::memcpy(to, cell, mWidth);
    }
    return false;
}

StFieldRuns::StFieldRuns(I_ENode* root) {
    std::vector<I_ENode*> todo;
    if (root) todo.push_back(root);
    while (!todo.empty()) {
        I_ENode* n = todo.back();
        todo.pop_back();
        if (auto* f = dynamic_cast<ENode_Field*>(n)) {
            // Only nodes that did begin a run are kept, so the destructor ends just those.
            if (f->BeginCellRun()) mFields.push_back(f);
            continue;
        }
        ForEachOperand(n, [&todo](I_ENode* p) { todo.push_back(p); });
    }
}

StFieldRuns::~StFieldRuns() {
    // The nodes are held by bare pointers, so the tree must outlive this scope.
    for (ENode_Field* f : mFields) f->EndCellRun();
}

namespace {

// The runs a result table holds over the trees of its calculated columns.
class HeldFieldRuns final : public CellRunsScope {
public:
    explicit HeldFieldRuns(I_ENode* tree) : mRuns(tree) {}

private:
    StFieldRuns mRuns;
};

std::unique_ptr<CellRunsScope> HoldFieldRuns(I_ENode* tree) { return std::make_unique<HeldFieldRuns>(tree); }

struct CellRunsHookInstaller {
    // Runs during static initialisation, whose order between source files is not fixed;
    // initialisers elsewhere cannot count on the hook being set.
    CellRunsHookInstaller() { pHoldCellRuns = HoldFieldRuns; }
} const gCellRunsHookInstaller;

}  // namespace

}  // namespace orx
