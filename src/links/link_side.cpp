/*
 * Keeps one side's pairs of a binary link in whichever storage it was given, a column or an index,
 * behind one set of calls. Lookups and changes test the column first and otherwise go to the
 * index, while the file operations reach either through the common storage pointer. Record 0 means
 * no record: an empty cell holds it, and as a key it finds nothing. Lookups answer empty while the
 * storage is closed, so it has to be opened before links are read.
 */
#include "links/link_side.h"

#include <cstring>

#include "zshared/containers/range.h"

namespace orx {

namespace {

constexpr std::uint32_t kCell = 4;

// Mirrors the four bytes: 0x01020304 becomes 0x04030201.
RecID Swapped(RecID v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

}  // namespace

void LinkSide::SetColumn(smart_ptr<I_LogicalFile> column) {
    // Taking a column drops the index, and SetIndex drops the column, so at most one of the two is
    // held; get_Storage and the pair methods rely on this. The replaced storage is not closed
    // here.
    mColumn = std::move(column);
    mIndex = nullptr;
}

void LinkSide::SetIndex(smart_ptr<I_Index> index, bool ordered) {
    mIndex = std::move(index);
    mOrdered = ordered;
    mColumn = nullptr;
}

void LinkSide::Forget() {
    mColumn = nullptr;
    mIndex = nullptr;
}

// The pointer is borrowed: this object holds its reference only until Forget or a new SetColumn or
// SetIndex.
I_Storage* LinkSide::get_Storage() const {
    if (mColumn) return mColumn.get();
    return mIndex.get();
}

bool LinkSide::get_Exists() const {
    I_Storage* s = get_Storage();
    return s && s->get_Exists();
}

bool LinkSide::get_IsOpen() const {
    I_Storage* s = get_Storage();
    return s && s->get_IsOpen();
}

std::uint64_t LinkSide::get_Size() const {
    I_Storage* s = get_Storage();
    return s ? s->get_Size() : 0;
}

void LinkSide::Create() {
    if (I_Storage* s = get_Storage()) s->Create();
}

void LinkSide::OpenOrCreate() {
    I_Storage* s = get_Storage();
    if (!s || s->get_IsOpen()) return;
    if (s->get_Exists())
        s->Open();
    else
        s->Create();
}

void LinkSide::Close() {
    I_Storage* s = get_Storage();
    if (s && s->get_IsOpen()) s->Close();
}

void LinkSide::Flush() {
    I_Storage* s = get_Storage();
    if (s && s->get_IsOpen()) s->Flush();
}

void LinkSide::ThrowOut() {
    I_Storage* s = get_Storage();
    if (!s) return;
    if (s->get_IsOpen()) s->Close();
    if (s->get_Exists()) s->ThrowOut();
}

// The result refers to the one mKey, so the next call changes what an earlier reference shows. Use
// it before asking for another key.
I_Value const& LinkSide::Key(RecID id) const {
    mKey.put_ULong(id);
    return mKey;
}

// ---- cells ----------------------------------------------------------------------------

RecID LinkSide::get_CellCount() const {
    if (!mColumn || !mColumn->get_IsOpen()) return 0;
    return static_cast<RecID>(mColumn->get_Length() / kCell);
}

RecID LinkSide::ReadCell(RecID id) const {
    if (id == 0 || !mColumn || !mColumn->get_IsOpen()) return 0;
    // Cells count from 1, so record 3 lies at byte 8 and needs a column of at least 12 bytes.
    // Widening before the multiplication keeps large RecIDs from wrapping at 32 bits.
    std::uint64_t at = static_cast<std::uint64_t>(id - 1) * kCell;
    if (at + kCell > mColumn->get_Length()) return 0;
    return mColumn->Read_ulong(at);
}

void LinkSide::WriteCell(RecID id, RecID value) {
    if (id == 0 || !mColumn) return;
    std::uint64_t at = static_cast<std::uint64_t>(id - 1) * kCell;
    std::uint64_t length = mColumn->get_Length();
    if (length < at + kCell) {
        // Clearing a cell past the end needs no write, since it reads as 0 already, and the file
        // does not grow.
        if (value == 0 && length <= at) return;
        // With 4 bytes present, writing record 4 (byte 12) zeroes bytes 4 to 11 first.
        if (length < at) mColumn->FillBy(length, at - length, 0);
    }
    mColumn->Write_ulong(at, value);
}

std::vector<RecID> LinkSide::ReadAllCells() const {
    std::vector<RecID> cells(get_CellCount());
    if (cells.empty()) return cells;
    constexpr std::uint32_t kChunk = 64 * 1024;
    std::uint64_t total = static_cast<std::uint64_t>(cells.size()) * kCell;
    auto* bytes = reinterpret_cast<char*>(cells.data());
    // 20000 cells are 80000 bytes, read as 65536 and then 14464. Whatever a short read leaves out
    // becomes 0.
    for (std::uint64_t at = 0; at < total; at += kChunk) {
        auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunk, total - at));
        std::uint32_t got = mColumn->Read(bytes + at, at, n);
        if (got < n) std::memset(bytes + at + got, 0, n - got);
    }
    // Read fills the buffer with the bytes as stored, so the cells are brought into the machine's
    // order here.
    if (mColumn->get_NeedByteSwap())
        for (RecID& c : cells) c = Swapped(c);
    return cells;
}

// ---- pairs ------------------------------------------------------------------------------

std::uint32_t LinkSide::CountOf(RecID key) const {
    if (mColumn) return ReadCell(key) != 0 ? 1 : 0;
    if (!mIndex || !mIndex->get_IsOpen() || key == 0) return 0;
    std::uint32_t count = 0;
    return mIndex->ValueExists(Key(key), &count) ? count : 0;
}

smart_ptr<ArraySet> LinkSide::Find(RecID key) const {
    if (mColumn) {
        RecID v = ReadCell(key);
        if (v == 0) return nullptr;
        smart_ptr<ArraySet> one(new ArraySet(1));
        one->Append(v);
        return one;
    }
    if (!mIndex || !mIndex->get_IsOpen() || key == 0) return nullptr;
    smart_ptr<ArraySet> found = mIndex->FindAsArraySet(Key(key), 0xFFFFFFFFu);
    return found && !found->get_IsEmpty() ? found : nullptr;
}

smart_ptr<BitSet> LinkSide::FindAsBitSet(RecID key, RecID size) const {
    if (mColumn) {
        RecID v = ReadCell(key);
        if (v == 0) return nullptr;
        // The set grows when the value exceeds size: size 10 with value 12 makes a set of 12.
        // FindAll instead leaves out a column's values beyond its size.
        smart_ptr<BitSet> one(new BitSet(std::max(size, v)));
        one->Include(v);
        return one;
    }
    if (!mIndex || !mIndex->get_IsOpen() || key == 0) return nullptr;
    smart_ptr<BitSet> found = mIndex->FindAsBitSet(Key(key), size);
    return found && !found->get_IsEmpty() ? found : nullptr;
}

smart_ptr<BitSet> LinkSide::FindAll(RecID size) const {
    if (mColumn) {
        std::vector<RecID> cells = ReadAllCells();
        smart_ptr<BitSet> all(new BitSet(size));
        for (RecID v : cells)
            if (v != 0 && v <= size) all->Include(v);
        return all->get_IsEmpty() ? nullptr : all;
    }
    if (!mIndex || !mIndex->get_IsOpen()) return nullptr;
    Range unbounded(false, nullptr, nullptr, false);
    smart_ptr<BitSet> found = mIndex->FindAsBitSet(unbounded, size);
    return found && !found->get_IsEmpty() ? found : nullptr;
}

void LinkSide::AppendTo(RecID key, std::vector<RecID>& out) const {
    if (mColumn) {
        if (RecID v = ReadCell(key)) out.push_back(v);
        return;
    }
    if (!mIndex || !mIndex->get_IsOpen() || key == 0) return;
    // mScratch is shared with Has, so it is emptied first and its contents are copied out before
    // returning.
    mScratch.Clear();
    std::uint32_t limit = 0xFFFFFFFFu;
    mIndex->FindValue(Key(key), mScratch, limit);
    for (RecID i = 1, n = mScratch.get_Count(); i <= n; ++i) out.push_back(mScratch.get_ItemAt(i));
}

bool LinkSide::Has(RecID key, RecID value) const {
    if (mColumn) return value != 0 && ReadCell(key) == value;
    if (!mIndex || !mIndex->get_IsOpen() || key == 0) return false;
    mScratch.Clear();
    std::uint32_t limit = 0xFFFFFFFFu;
    mIndex->FindValue(Key(key), mScratch, limit);
    return mScratch.Contains(value);
}

void LinkSide::Add(RecID key, RecID value) {
    if (mColumn) {
        WriteCell(key, value);
        return;
    }
    if (!mIndex) return;
    if (!mOrdered) {
        mIndex->AddPair(&Key(key), value);
        return;
    }
    // A new record goes to the end of the key's list.
    smart_ptr<ArraySet> list = Find(key);
    if (!list) list = new ArraySet(1);
    list->Append(value);
    mIndex->SaveParentAndChildList(Key(key), list.get());
}

// On a column, true can also mean a replaced link: with 5 in the cell, adding 7 finds no such pair
// and overwrites the 5.
bool LinkSide::AddUnlessHeld(RecID key, RecID value) {
    if (!mColumn && mIndex && !mOrdered) return mIndex->AddPairUnlessPairHeld(&Key(key), value);
    if (Has(key, value)) return false;
    Add(key, value);
    return true;
}

void LinkSide::Remove(RecID key, RecID value) {
    if (mColumn) {
        // The comparison protects a cell that has since taken another record: removing 5 leaves a
        // 7 in place.
        if (ReadCell(key) == value) WriteCell(key, 0);
        return;
    }
    if (mIndex) mIndex->DeletePair(&Key(key), value);
}

void LinkSide::SaveList(RecID key, ArraySet const* list) {
    if (mIndex) mIndex->SaveParentAndChildList(Key(key), list);
}

std::uint32_t LinkSide::get_PairCount() const {
    if (mIndex) return mIndex->get_IsOpen() ? mIndex->get_RecordCount() : 0;
    std::uint32_t n = 0;
    for (RecID v : ReadAllCells())
        if (v != 0) ++n;
    return n;
}

}  // namespace orx
