/*
 * Stores and reads a string field's texts as items of a VarChar file. Reads go through
 * StoredText_, which fetches the item into a scratch buffer, swaps its bytes if needed and decodes
 * it; ReadStored_ puts that text into a value, while PeekText hands out a pointer to it. Writes go
 * through WriteStored_, which deleting one record and undoing an insert also use to empty an item.
 * The scratch buffer is shared by reads and writes, so a peeked text must be used before the next
 * call.
 */
#include "fields/text/varchar_field.h"

#include <vector>

#include "fields/explain_steps.h"
#include "fields/text/varchar_20_pages.h"
#include "kernel/errors/exceptions.h"
#include "storage/fields/fld_storage_varchar.h"
#include "storage/files/logical_file.h"
#include "storage/varchar/varchar_file.h"
#include "storage/volume/file_aspect_byte_swapped.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/bit_set.h"
#include "zshared/values/value_string.h"
#include "zshared/system/exact_cast.h"

namespace orx {

ZVarChar::ZVarChar(String name) : ZString(std::move(name), kDefaultMaxLength) { mMaxLength = kMaxVarCharLength; }

void ZVarChar::MakeNewStorage(std::uint16_t flags) {
    if (mpStorage) return;
    I_TableEx* table = get_TableEx();
    smart_ptr<I_TableStorage> ts = table ? table->get_Storage() : nullptr;
    mpStorage = new VarCharStorage(this, ts.get(), flags);
}

VarCharFile* ZVarChar::VarChar_() const {
    // Looked up on each use: closing or converting the storage replaces it.
    auto* s = ExactCast<VarCharStorage>(mpStorage.get());
    return s ? s->get_VarCharFile() : nullptr;
}

bool ZVarChar::put_MaxLength(std::uint32_t length) {
    mGone.Check();
    CheckSchemaNotReadOnly_();
    // An unchanged length returns here, before the limit check and the base class's work.
    if (length == mMaxLength) return true;
    if (length > kMaxVarCharLength) throw xFieldError(0x80511, mName);
    return ZString::put_MaxLength(length);
}

void ZVarChar::PrefetchCell(RecID id) const noexcept {
    if (get_IsMethod() || !PrefetchNullBit_(id)) return;
    // The files are open (PrefetchNullBit_ saw to it): none is opened here.
    if (VarCharFile* file = VarChar_()) file->PrefetchRecord(id);
}

std::u16string const& ZVarChar::StoredText_(RecID id, std::uint32_t& bytes) const {
    VarCharFile* file = VarChar_();
    if (!file) throw xInternalError(0x99000, String("no VarChar file of field '") << mName << "' for record " << id);
    std::uint32_t capacity = mStorageForm.ItemCapacity(mMaxLength);
    std::vector<char>& cell = mScratch;
    // The buffer is never shrunk here and may hold the rest of a longer text; `bytes` tells how
    // much belongs to this one.
    if (cell.size() < capacity) cell.resize(capacity);
    bytes = file->ReadRecord(id, cell.data(), capacity);
    // UTF-16 items are kept in the volume's byte order.
    if (!mStorageForm.get_IsEightBit() && file->get_NeedByteSwap()) SwapUnits(cell.data(), bytes);
    return mStorageForm.Decode(cell.data(), bytes);
}

std::uint32_t ZVarChar::ReadStored_(RecID id, I_Value* value) const {
    std::uint32_t n = 0;
    std::u16string const& text = StoredText_(id, n);
    value->put_String(text.data(), text.data() + text.size());
    return n;
}

bool ZVarChar::PeekText(RecID id, std::u16string const*& text, std::optional<BitSet const*> nulls) const {
    mGone.Check();
    if (get_IsMethod()) return false;
    mStatistics.Increment(Field_Statistics::kReads);
    text = nullptr;
    // No record reads as the empty text, as in ReadValue.
    static std::u16string const kEmpty;
    if (id == 0) {
        text = &kEmpty;
        return true;
    }
    // With `nulls` unset the null bit is read. A set `nulls` that holds a null pointer means that
    // no record is NULL, so neither a set nor the bit is looked at.
    if (get_Nullable() && (nulls ? *nulls && (*nulls)->Contains(id) : ReadNullBit_(id))) return true;
    std::uint32_t n = 0;
    text = &StoredText_(id, n);
    return true;
}

std::uint32_t ZVarChar::WriteStored_(RecID id, I_Value const* value) {
    VarCharFile* file = VarChar_();
    if (!file) throw xInternalError(0x99000, String("no VarChar file of field '") << mName << "' for record " << id);
    // A NULL is stored as an item of no bytes, just like an empty text; only the null bit tells
    // them apart.
    if (value->get_IsNull()) return file->WriteRecord(id, nullptr, 0);
    std::string const& bytes = ConvertToStorageEncoding(*value, StoredBytes_());
    // Passed on before any swap, so these bytes do not depend on the volume's byte order.
    KeepStoredText_(value, bytes.data(), bytes.size());
    if (!mStorageForm.get_IsEightBit() && file->get_NeedByteSwap()) {
        mScratch.assign(bytes.begin(), bytes.end());
        SwapUnits(mScratch.data(), mScratch.size());
        return file->WriteRecord(id, mScratch.data(), static_cast<std::uint32_t>(mScratch.size()));
    }
    return file->WriteRecord(id, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

void ZVarChar::OnDeleteRecord(RecID id) {
    mGone.Check();
    mpValue->put_IsNull(true);
    // The item keeps no text of a deleted record; its null bit stays.
    if (!get_IsMethod() && VarChar_()) WriteStored_(id, mpValue.get());
}

void ZVarChar::OnDeleteRecords(BitSet const& records) {
    mGone.Check();
    mpValue->put_IsNull(true);
    // Each page of the set's texts is changed once, not once a record.
    if (get_IsMethod()) return;
    if (VarCharFile* file = VarChar_()) file->EmptyRecords(records);
}

// With 10 physical records in the table, undoing record 7 empties item 7 and keeps its place;
// undoing record 11 cuts the storage back to 10 records.
void ZVarChar::UndoInsert(RecID id) {
    mGone.Check();
    if (get_IsMethod()) return;
    I_TableEx* table = get_TableEx();
    RecID count = table ? table->get_PhysicalRecordCount() : 0;
    if (id <= count) {
        // The NULL goes into a clone, so the field's current and previous values stay as they are.
        smart_ptr<I_Value> empty = mpPrevValue->Clone(false);
        empty->put_IsNull(true);
        if (VarChar_()) WriteStored_(id, empty.get());
    } else if (mpStorage) {
        mpStorage->SetRecordCount(count);
    }
    mValueMode = kValueAccessNew;
}

bool ZVarChar::DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) {
    mGone.Check();
    Node_Explain* child = StartExplainChild(node, "Field.VarChar", mName);
    String title("Field: ");
    title << mName << " , type " << get_TypeString("en_US");
    bool ok;
    {
        DiagnoseReporter frame(stream, level, kObject_Field, title);
        ok = DiagnoseCommon(stream, level, child);
        if (VarCharFile* file = VarChar_()) {
            Node_Explain* fileChild = StartExplainChild(child, "Field.VarChar.File", mName);
            // The longest item in bytes: 2044 UTF-16 characters make 4088, which fits the 16-bit
            // argument below.
            std::uint32_t units = get_IsSingleByte() ? get_MaxLength() : 2 * get_MaxLength();
            // The file check stands left of && so that it runs even when the common checks have
            // failed.
            ok = file->DiagnoseVarCharFile(stream, level, get_TableEx(), static_cast<std::uint16_t>(units)) && ok;
            EndExplainChild(fileChild, "Diagnose");
        }
        frame.put_Result(ok);
    }
    EndExplainChild(child, "Diagnose");
    return ok;
}

// Copies the old items straight into the new file through a callback. It needs a VarCharStorage, a
// table with storage and the old file; if one is missing it throws before anything is converted.
void ZVarChar::Convert_20_23() {
    auto* storage = dynamic_cast<VarCharStorage*>(mpStorage.get());
    I_TableEx* table = get_TableEx();
    smart_ptr<I_TableStorage> ts = table ? table->get_Storage() : nullptr;
    I_LogicalFile* old = storage ? storage->get_File() : nullptr;
    smart_ptr<I_File> oldFile = old ? old->get_FileStorage() : nullptr;
    if (!storage || !ts || !oldFile) throw xFieldError(0x80511, mName);

    ConvertIntoNewVarCharFile(*storage, *ts, mMaxLength, [&](VarCharFile& fresh) {
        // Items carry no record number; their order gives it, so the first item reported becomes
        // record 1 and the next one record 2.
        RecID next = 1;
        // Old items hold at most the field's maximum as UTF-16.
        ReadVarChar20Items(*oldFile, old->get_NeedByteSwap(), 2 * mMaxLength, mName,
                           [&](char const* bytes, std::uint32_t length) { fresh.WriteRecord(next++, bytes, length); });
    });
}

}  // namespace orx
