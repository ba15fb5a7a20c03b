/*
 * Moves table records as whole columns of raw cell bytes instead of record by record. Two checks
 * decide whether that is possible, and the two writers rely on the matching check having returned
 * true, since they dereference storages and files without testing them again. Each writer turns
 * index changes off, adds all the records at once, confirms their numbering, fills one field after
 * another and turns index changes back on, also when something throws. Cells are addressed purely
 * by position, RecID r at (r - 1) x width, so the new records must be exactly 1 to count.
 */
#include "database/cloning/clone_columns.h"

#include <algorithm>
#include <cstring>

#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/encryption/i_encryptable.h"
#include "storage/files/file_of_bits.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/files/i_logical_file.h"
#include "storage/tables/i_table_storage.h"
#include "zshared/values/field_types.h"

namespace orx {

namespace {

// Records per run of cells read or written at once.
constexpr RecID kRun = 16384;

// Types whose cell is the value itself, in the value's own bytes.
bool HasPlainCells(std::uint32_t type) {
    switch (type) {
        case kTypeByte:
        case kTypeShort:
        case kTypeUShort:
        case kTypeMedium:
        case kTypeUMedium:
        case kTypeLong:
        case kTypeULong:
        case kTypeLLong:
        case kTypeULLong:
        case kTypeFloat:
        case kTypeDouble:
        case kTypeDouble2:
        case kTypeDate:
        case kTypeTime:
        case kTypeDateTime:
        case kTypeObjectPtr:
        case kTypeEnum8:
        case kTypeEnum16: return true;
        default: return false;
    }
}

// A null object, or one without the encryption interface, counts as not encrypted.
bool IsEncrypted(I_Unknown const* object) {
    auto* e = object ? static_cast<I_EncryptableEx*>(object->QueryInterface(I_EncryptableEx::kIID)) : nullptr;
    return e && e->get_IsEncrypted();
}

// Answers the field's file only if its bytes can be moved unchanged, and null otherwise. A
// calculated, unique, joined, encrypted, compressed or byte-swapped field is refused, because its
// cells need more than a plain copy.
I_LogicalFile* PlainFileOf(I_FieldEx& field) {
    if (!HasPlainCells(field.get_Type()) || field.get_IsMethod() || field.get_Unique() ||
        field.get_JoinColumnIndex() != 0 || IsEncrypted(&field))
        return nullptr;
    smart_ptr<I_FldStorage> storage = field.get_Storage();
    if (!storage || (storage->get_Flags() & kFieldCompressed)) return nullptr;
    I_LogicalFile* file = storage->get_File();
    return file && !file->get_NeedByteSwap() ? file : nullptr;
}

// A field without a value gives 0, which both checks treat as a reason to refuse the table.
std::uint32_t WidthOf(I_FieldEx& field) {
    smart_ptr<I_Value> value = field.get_Value();
    return value ? value->get_StorageSize() : 0;
}

// The cells of one field, source record r at (r - 1) x width, read a run
// at a time; cells past the file's end read as zero bytes, as new cells are.
class CellReader {
public:
    CellReader(I_LogicalFile& file, std::uint32_t width)
        : mFile(file), mWidth(width), mLength(file.get_Length()), mCells(std::size_t(kRun) * width) {}

    // The pointer holds only until the next call, which may refill the buffer. The window starts
    // at the record asked for: with records 1 to 16384 loaded, asking for 20000 loads 20000 to
    // 36383. Ascending requests therefore read each stretch once, while a step back before the
    // window reads again.
    char const* Cell(RecID r) {
        if (mFirst == 0 || r < mFirst || r >= mFirst + kRun) Load(r);
        return mCells.data() + std::size_t(r - mFirst) * mWidth;
    }

private:
    void Load(RecID r) {
        mFirst = r;
        std::uint64_t offset = std::uint64_t(r - 1) * mWidth;
        std::uint64_t want = std::uint64_t(kRun) * mWidth;
        // Testing the offset first keeps the unsigned subtraction from wrapping when the run
        // starts past the end. With width 4 and a file of 40000 bytes, the run at record 1 wants
        // 65536 bytes, reads 40000 and zeroes the other 25536.
        std::uint64_t have = offset < mLength ? std::min(want, mLength - offset) : 0;
        if (have < want) std::memset(mCells.data() + have, 0, want - have);
        if (have) mFile.Read(mCells.data(), offset, static_cast<std::uint32_t>(have));
    }

    I_LogicalFile& mFile;
    std::uint32_t mWidth;
    std::uint64_t mLength;
    std::vector<char> mCells;
    RecID mFirst = 0;  // 0: nothing read yet
};

// Target record k receives the cell of source record records[k - 1], so gaps in the source close
// up.
void CopyColumn(I_FieldEx& from, I_FieldEx& to, BitSet const& selection, std::vector<RecID> const& records,
                RecIDMap const* pointers) {
    smart_ptr<I_FldStorage> storage = to.get_Storage();
    auto count = static_cast<RecID>(records.size());
    // Room for every cell, all of them NULL until written.
    storage->SetRecordCount(count);
    std::uint32_t width = WidthOf(from);
    CellReader in(*PlainFileOf(from), width);
    I_LogicalFile& out = *storage->get_File();
    std::vector<char> cells(std::size_t(kRun) * width);
    // Here `first` counts from 0: 40000 records go out as runs of 16384, 16384 and 7232.
    for (RecID first = 0; first < count; first += kRun) {
        RecID m = std::min<RecID>(kRun, count - first);
        for (RecID i = 0; i < m; ++i) {
            char* cell = cells.data() + std::size_t(i) * width;
            std::memcpy(cell, in.Cell(records[first + i]), width);
            // Only a cell exactly as wide as a RecID can be translated. A pointer to a record
            // without a copy becomes 0.
            if (pointers && width == sizeof(RecID)) {
                RecID value;
                std::memcpy(&value, cell, sizeof value);
                value = (*pointers)(value);
                std::memcpy(cell, &value, sizeof value);
            }
        }
        out.Write(cells.data(), std::uint64_t(first) * width, m * width);
    }
    FileOfBits* nulls = storage->get_NullFile();
    if (!nulls) return;
    smart_ptr<BitSet> sourceNulls;
    if (from.get_Nullable()) {
        sourceNulls = from.FindNulls(smart_ptr<BitSet>(new BitSet(selection)), kSearchScan);
    }
    // Every flag is written, since the new cells start out as NULL. A null set means that no NULLs
    // were found or that the source field allows none, so all flags become false. The flag is set
    // by target RecID but looked up by source RecID.
    for (RecID k = 1; k <= count; ++k) nulls->Set(k, sourceNulls && sourceNulls->Contains(records[k - 1]));
}

}  // namespace

bool CanWriteByColumns(I_TableEx& target) {
    // The physical count must be 0 too: a table whose records were all deleted could still hold
    // places that shift the new RecIDs.
    if (target.get_RecordCount() != 0 || target.get_PhysicalRecordCount() != 0) return false;
    if (!target.get_Storage() || target.get_CompoundIndexCount() != 0 || IsEncrypted(&target)) return false;
    std::uint16_t n = target.get_FieldCount();
    for (std::uint16_t f = 1; f <= n; ++f) {
        I_FieldEx* to = target.get_FieldEx(f);
        if (!to || !PlainFileOf(*to) || WidthOf(*to) == 0) return false;
    }
    return n > 0;
}

// Both vectors need one entry for each field of the target; their sizes are not checked here.
void WriteByColumns(I_TableEx& target, RecID count, std::vector<std::vector<char>> const& cells,
                    std::vector<std::vector<bool>> const& nulls) {
    smart_ptr<I_TableStorage> storage = target.get_Storage();
    target.put_IndexChanges(false);
    try {
        storage->AddRecords(count);
        // Equal counts mean the records fill 1 to count without holes, which the cell offsets
        // below depend on.
        if (target.get_RecordCount() != count || target.get_PhysicalRecordCount() != count)
            throw xInternalError(0x99000, target.get_Name(), String("the records took other RecIDs"));
        for (std::uint16_t f = 1, n = target.get_FieldCount(); f <= n; ++f) {
            smart_ptr<I_FldStorage> column = target.get_FieldEx(f)->get_Storage();
            std::vector<char> const& bytes = cells[f - 1u];
            constexpr std::size_t kPiece = std::size_t(1) << 24;
            // Write takes a 32-bit length, so a long column goes in pieces of 16 MiB: 40 MiB
            // becomes 16, 16 and 8.
            for (std::size_t at = 0; at < bytes.size(); at += kPiece)
                column->get_File()->Write(bytes.data() + at, at,
                                          static_cast<std::uint32_t>(std::min(kPiece, bytes.size() - at)));
            // After the cells: the file is as long as they make it, and no
            // zeros are written first under them.
            column->SetRecordCount(count);
            if (FileOfBits* flags = column->get_NullFile())
                flags->SetFirstItems(nulls[f - 1u]);
        }
    } catch (...) {
        target.put_IndexChanges(true);
        throw;
    }
    target.put_IndexChanges(true);
}

// Only the target has to be empty; the source may have holes, because its records are picked by
// RecID. Fields are paired by position, not by name.
bool CanCopyByColumns(I_TableEx& source, I_TableEx& target) {
    if (!CanWriteByColumns(target) || !source.get_Storage() || IsEncrypted(&source)) return false;
    std::uint16_t n = source.get_FieldCount();
    if (n == 0 || target.get_FieldCount() != n) return false;
    for (std::uint16_t f = 1; f <= n; ++f) {
        I_FieldEx* from = source.get_FieldEx(f);
        I_FieldEx* to = target.get_FieldEx(f);
        if (!from || !to || from->get_Type() != to->get_Type()) return false;
        if (!PlainFileOf(*from) || !PlainFileOf(*to) || WidthOf(*from) != WidthOf(*to) || WidthOf(*from) == 0)
            return false;
        // NULLs would be lost.
        if (from->get_Nullable() && !to->get_Nullable()) return false;
    }
    return true;
}

void CopyByColumns(I_TableEx& source, I_TableEx& target, BitSet const& records,
                   std::vector<RecIDMap const*> const& pointerMaps) {
    std::vector<RecID> from;
    from.reserve(records.get_Count());
    // The list fixes the new numbering: source records 2, 5 and 9 become 1, 2 and 3.
    records.ForEach([&](RecID r) { from.push_back(r); });
    smart_ptr<I_TableStorage> storage = target.get_Storage();
    // The indexes are built once the cells are in.
    target.put_IndexChanges(false);
    try {
        auto count = static_cast<RecID>(from.size());
        storage->AddRecords(count);
        if (target.get_RecordCount() != count || target.get_PhysicalRecordCount() != count)
            throw xInternalError(0x99000, target.get_Name(), String("the copy took other RecIDs"));
        // The maps are indexed by field position itself, so entry 0 is unused, and a vector that
        // is too short means no translation for the remaining fields.
        for (std::uint16_t f = 1, n = source.get_FieldCount(); f <= n; ++f)
            CopyColumn(*source.get_FieldEx(f), *target.get_FieldEx(f), records, from,
                       f < pointerMaps.size() ? pointerMaps[f] : nullptr);
    } catch (...) {
        target.put_IndexChanges(true);
        throw;
    }
    target.put_IndexChanges(true);
}

}  // namespace orx
