// KeyValue_OnIndex_imp: compression of the long values. A compressed store
// writes every value that goes to the segment file through its compressor,
// pictures excepted; switching compression on or off rewrites the records
// already there, and a failure part way undoes what was done.
#include <vector>

#include "kernel/errors/exceptions.h"
#include "schema/key_values/key_value_on_index_imp.h"
#include "storage/fields/compressed_record.h"
#include "zshared/values/field_types.h"

namespace orx {

namespace {

// The slots of the store in key order.
std::vector<std::uint32_t> SlotsInKeyOrder(I_Index& index) {
    std::vector<std::uint32_t> slots;
    smart_ptr<I_IndexIterator> it = index.MakeNewIndexIterator();
    if (!it) return slots;
    for (RecID slot = it->FirstPair(); slot != 0; slot = it->NextPair()) slots.push_back(slot);
    return slots;
}

// Runs `step` over the slots in order. When one fails, `undo` runs over the
// slots done, last first, then `onFailure`, and the first failure goes on.
template <class Step, class Undo, class OnFailure>
void RewriteEachOrUndo(std::vector<std::uint32_t> const& slots, Step step, Undo undo, OnFailure onFailure) {
    std::size_t done = 0;
    try {
        for (; done < slots.size(); ++done) step(slots[done]);
    } catch (...) {
        try {
            while (done-- > 0) undo(slots[done]);
        } catch (...) {
            // The first failure is the one to report.
        }
        onFailure();
        throw;
    }
}

}  // namespace

void KeyValue_OnIndex_imp::put_Compressed(bool on) {
    auto serial = Serial();
    bool readOnly = false;
    if (IsLiveInSchema(&readOnly) && readOnly) throw xDBError(0x51503);
    if (on == get_Compressed()) return;
    if (on) {
        mCompressor = new ZipCompressor(kCompressionLevel, kCompressionChunk);
        CompressAllRecords();
    } else {
        DecompressAllRecords();
        mCompressor = nullptr;
    }
    SetCompressedProperty(on);
}

void KeyValue_OnIndex_imp::CompressAllRecords() {
    if (!mIndex || !get_IsOpen()) return;
    std::vector<std::uint32_t> slots = SlotsInKeyOrder(*mIndex);
    smart_ptr<I_Value> scratchValue = mWorkValue->Clone(false);
    auto& scratch = static_cast<Value_Variant&>(*scratchValue);
    RewriteEachOrUndo(
        slots, [&](std::uint32_t slot) { CompressRecord(slot, scratch); },
        [&](std::uint32_t slot) { DeCompressRecord(slot); },
        [&] {
            mCompressor = nullptr;
            if (mDatabase && mDatabase->get_IsOpen() && !get_DbOpening()) SetCompressedProperty(false);
        });
}

void KeyValue_OnIndex_imp::DecompressAllRecords() {
    if (!mIndex || !get_IsOpen()) return;
    std::vector<std::uint32_t> slots = SlotsInKeyOrder(*mIndex);
    smart_ptr<I_Value> scratchValue = mWorkValue->Clone(false);
    auto& scratch = static_cast<Value_Variant&>(*scratchValue);
    RewriteEachOrUndo(
        slots, [&](std::uint32_t slot) { DeCompressRecord(slot); },
        [&](std::uint32_t slot) { CompressRecord(slot, scratch); },
        [&] {
            if (mDatabase && mDatabase->get_IsOpen() && !get_DbOpening()) SetCompressedProperty(true);
        });
}

void KeyValue_OnIndex_imp::CompressRecord(std::uint32_t slot, Value_Variant& scratch) {
    std::uint32_t old = ReadFirstSegmentNumber(slot);
    if (old == 0 || mSegmentFile->get_IsCompressed(old)) return;
    std::uint32_t size = CheckedRecordSize(*mSegmentFile, old);
    std::vector<char> bytes(size);
    if (size) mSegmentFile->ReadRecord(bytes.data(), size, old);
    scratch.put_Data(bytes.data(), size);
    if (scratch.get_HeldType() == kTypePicture) return;
    // The new record is whole before the slot points at it and the old one goes.
    std::uint32_t fresh = 0;
    WriteCompressedData(*mSegmentFile, *mCompressor, bytes.data(), size, fresh);
    try {
        mSegmentFile->put_IsCompressed(fresh, true);
        WriteFirstSegmentNumber(slot, fresh);
    } catch (...) {
        mSegmentFile->DeleteRecord(fresh);
        throw;
    }
    mSegmentFile->DeleteRecord(old);
}

void KeyValue_OnIndex_imp::DeCompressRecord(std::uint32_t slot) {
    std::uint32_t old = ReadFirstSegmentNumber(slot);
    if (old == 0 || !mSegmentFile->get_IsCompressed(old)) return;
    std::uint32_t size = CheckedUncompressedSize(*mSegmentFile, old);
    std::vector<char> bytes(size);
    ReadCompressedData(*mSegmentFile, *mCompressor, old, bytes.data(), size);
    std::uint32_t fresh = mSegmentFile->WriteRecord(bytes.data(), size, 0);
    try {
        mSegmentFile->put_UncompressedSize(fresh, 0);
        mSegmentFile->put_IsCompressed(fresh, false);
        WriteFirstSegmentNumber(slot, fresh);
    } catch (...) {
        mSegmentFile->DeleteRecord(fresh);
        throw;
    }
    mSegmentFile->DeleteRecord(old);
}

}  // namespace orx
