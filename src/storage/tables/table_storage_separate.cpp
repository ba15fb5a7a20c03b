// TableStorage_Separate: record counts in the delete-map header, record
// slots allocated from holes first, deletes that cut the files back to the
// last existing record, and navigation over the map's bits.
#include "storage/tables/table_storage_separate.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"
#include "zshared/threads/diagnose_lock.h"

namespace orx {

namespace {

// Slots start right behind the header, one bit per slot and lowest bit first: slot id lies in byte
// kMapHeader + (id - 1) / 8 at bit (id - 1) % 8, so slot 10 is bit 1 of the second map byte. A set
// bit means the record exists. The header counts the records and the slots up to the last existing
// record; the two differ when there are holes.
constexpr std::uint64_t kMapHeader = TableHeader_Separate::kSize;
// Bytes of the map read at once while searching for a bit.
constexpr std::uint32_t kScanChunk = 256;

std::uint32_t ByteSwapped(std::uint32_t v) { return __builtin_bswap32(v); }
std::uint64_t ByteSwapped(std::uint64_t v) { return __builtin_bswap64(v); }

}  // namespace

// ---- header -----------------------------------------------------------------

// The header is read in one call and written back in one, only when a
// write lock changed it: every add, delete and count takes the lock, and
// three reads through the page cache were a tenth of an add.
void TableHeader_Separate::LockAndRead(EZAccessType access) {
    if (!mMap) return;
    // Locks nest: the outermost reads the header and inner ones work on the same fields. It also
    // fixes mAccess, so whoever changes a count must hold write access at the outermost level for
    // the change to reach the file.
    if (++mLockCount != 1) return;
    mAccess = access;
    char bytes[kSize] = {};  // a file cut short reads as zeros
    mMap->Read(bytes, 0, kSize);
    bool swap = mMap->get_NeedByteSwap();
    auto load = [&](auto& into, unsigned at) {
        std::memcpy(&into, bytes + at, sizeof into);
        if (swap) into = ByteSwapped(into);
    };
    load(RecordCount, 0);
    load(PhysicalRecordCount, 4);
    load(Reserved, 8);
    mRead[0] = RecordCount;
    mRead[1] = PhysicalRecordCount;
    mReadReserved = Reserved;
}

void TableHeader_Separate::WriteAndUnlock() {
    if (!mMap || mLockCount == 0) return;
    if (--mLockCount != 0) return;
    if (mAccess == kZAccessWrite &&
        (RecordCount != mRead[0] || PhysicalRecordCount != mRead[1] || Reserved != mReadReserved)) {
        bool swap = mMap->get_NeedByteSwap();
        char bytes[kSize];
        auto store = [&](auto value, unsigned at) {
            if (swap) value = ByteSwapped(value);
            std::memcpy(bytes + at, &value, sizeof value);
        };
        store(RecordCount, 0);
        store(PhysicalRecordCount, 4);
        store(Reserved, 8);
        mMap->Write(bytes, 0, kSize);
    }
    // The fields hold values under a lock alone; afterwards they read as 0, so take a locker
    // before looking at them.
    RecordCount = PhysicalRecordCount = 0;
    Reserved = 0;
}

// ---- life -------------------------------------------------------------------

TableStorage_Separate::TableStorage_Separate(I_TableEx* table, ETableKind kind, EStorageType type)
    : TableStorage_Imp(table, kind, type) {
    MakeNewDeleteMap();
}

TableStorage_Separate::~TableStorage_Separate() {
    mHeader.Attach(nullptr);
}

void TableStorage_Separate::MakeNewDeleteMap() const {
    ForgetScan_();
    if (mDeleteMap) return;
    smart_ptr<I_File> file =
        const_cast<TableStorage_Separate*>(this)->MakeNewFile(kEmbeded_Values, 0, mStorageType, false, false);
    if (!file) return;
    mDeleteMap = new FileOfBits(file, 1, static_cast<std::uint16_t>(kMapHeader));
    mHeader.Attach(mDeleteMap.get());
}

void TableStorage_Separate::DropDeleteMap() const {
    ForgetScan_();
    // The header was given a bare pointer to the map, so it is detached before the map is let go.
    mHeader.Attach(nullptr);
    mDeleteMap = nullptr;
}

void TableStorage_Separate::OnCreate() {
    ForgetScan_();
    MakeNewDeleteMap();
    if (!mDeleteMap) return;
    mDeleteMap->Create();
    mDeleteMap->put_Length(kMapHeader, true);
    StTableHeaderLocker lock(mHeader, kZAccessWrite);
    mHeader.RecordCount = 0;
    mHeader.PhysicalRecordCount = 0;
    mHeader.Reserved = 0;
    mCursor = 0;
}

void TableStorage_Separate::OnOpen() {
    mLockFile = nullptr;
    MakeNewDeleteMap();
    if (!mDeleteMap) return;
    mDeleteMap->Open();
    CheckHeader();
    mCursor = 0;
}

// The counts must fit the bits, or every allocation and walk would go wrong.
void TableStorage_Separate::CheckHeader() {
    std::uint64_t length = mDeleteMap->get_Length();
    StTableHeaderLocker lock(mHeader, kZAccessRead);
    std::uint32_t count = mHeader.RecordCount, physical = mHeader.PhysicalRecordCount;
    // The order matters: Bit does not check its argument, so the physical count is held against
    // the map first. With 3 records in 5 slots, the map needs at least 5 bits and slot 5 must be
    // set, since the last slot is by rule an existing record. No records must go with no slots.
    bool sound = length >= kMapHeader && count <= physical && physical <= MapBits() &&
                 (physical == 0 || Bit(physical)) && (count == 0) == (physical == 0);
    if (!sound)
        throw xInternalError(0x9952A, String("damaged delete map of a table: ") << count << " records, last "
                                                                                   << physical);
}

void TableStorage_Separate::OnClose() {
    if (mDeleteMap && mDeleteMap->get_IsOpen()) mDeleteMap->Close();
    DropDeleteMap();
}

void TableStorage_Separate::OnFlush() {
    if (mDeleteMap) mDeleteMap->Flush();
}

void TableStorage_Separate::OnThrowOut() {
    if (!mDeleteMap) return;
    if (mDeleteMap->get_IsOpen()) mDeleteMap->Close();
    mDeleteMap->ThrowOut();
    DropDeleteMap();
}

// ---- storage ----------------------------------------------------------------

bool TableStorage_Separate::get_Exists() const {
    // After a close the map is gone; a static table gets a new one here, so the question still
    // reaches the file.
    if (mTable && mTable->get_IsStatic()) MakeNewDeleteMap();
    return mDeleteMap && mDeleteMap->get_Exists();
}

bool TableStorage_Separate::get_IsOpen() const { return mDeleteMap && mDeleteMap->get_IsOpen(); }

bool TableStorage_Separate::get_IsReadOnly() const {
    if (!mDeleteMap) throw xFeatureError(0xA000, String("get_IsReadOnly() for not-inited table"));
    return mDeleteMap->get_IsReadOnly();
}

void TableStorage_Separate::put_IsReadOnly(bool) {
    throw xFeatureError(0xA000, String("Read-only access for particular table"));
}

std::uint64_t TableStorage_Separate::get_Size() const {
    StDiagnoseMTLock lock;
    std::uint64_t size = const_cast<TableStorage_Separate*>(this)->ForEachFieldStorage(EFieldWalk::kSize, 0);
    if (mDeleteMap) size += mDeleteMap->get_Size();
    ForEachCompoundIndex([&](I_Storage& index) { size += index.get_Size(); });
    ForEachKeyValue([&](I_Storage& kv) { size += kv.get_Size(); });
    return size;
}

smart_ptr<Lock_File> TableStorage_Separate::get_LockFile(bool create) {
    if (create && !mLockFile) {
        smart_ptr<I_File> file = MakeNewFile(kEmbeded_Lock, 0, kStorage_Default, false, false);
        if (file) mLockFile = new Lock_File(file);
    }
    return mLockFile;
}

// ---- counts -----------------------------------------------------------------

RecID TableStorage_Separate::get_RecordCount() const {
    StDiagnoseMTLock lock;
    StTableHeaderLocker header(mHeader, kZAccessRead);
    return mHeader.RecordCount;
}

RecID TableStorage_Separate::get_PhysicalRecordCount() const {
    StDiagnoseMTLock lock;
    StTableHeaderLocker header(mHeader, kZAccessRead);
    return mHeader.PhysicalRecordCount;
}

String TableStorage_Separate::CountsDamage() const {
    StDiagnoseMTLock lock;
    if (!mDeleteMap) return String();
    StTableHeaderLocker header(mHeader, kZAccessRead);
    RecID const count = mHeader.RecordCount, physical = mHeader.PhysicalRecordCount;
    String damage;
    // The open checked the counts against each other and the last slot's
    // mark (CheckHeader); what it does not read is every mark.
    if (physical > MapBits()) return damage;
    smart_ptr<BitSet> bits = mDeleteMap->GetBitSet(0);
    RecID const marked = bits ? bits->get_Count() : 0;
    // Finds a mark behind the last slot, which the number of marks alone could hide: 3 records
    // counted in 5 slots with marks at 1, 5 and 7 agree in number, yet slot 7 is out of range.
    RecID const past = bits ? bits->FindNext(physical) : 0;
    if (marked != count || past != 0) {
        damage << "(!) The table counts " << count << " records in " << physical << " slots, its map marks "
               << marked << " records";
        if (past != 0) damage << ", one of them in slot " << past;
        damage << ".\n";
    }
    return damage;
}

// The count is a number of slots to keep, not of records, so fewer records can remain. With marks
// at 1, 2, 5, 9 and 10, a count of 7 keeps three records, and the last slot falls back to 5.
void TableStorage_Separate::put_RecordCount(RecID count) {
    ForgetScan_();
    RecID last = 0;
    {
        StTableHeaderLocker header(mHeader, kZAccessWrite);
        RecID physical = mHeader.PhysicalRecordCount;
        // Records past the last slot do not exist: nothing to cut or lose.
        if (count > physical) count = physical;
        if (physical != 0 && mDeleteMap) {
            mDeleteMap->SetItemsCount(count, false);
            // The kept last byte may still mark records past the count.
            if (count != 0) {
                // For a count of 7 and 10 slots this is 8, so slot 8 is tested and unmarked; a bit
                // left set there would be counted as a record below.
                RecID endOfByte = std::min<RecID>(((count - 1) / 8 + 1) * 8, physical);
                for (RecID id = count + 1; id <= endOfByte; ++id)
                    if (Bit(id)) mDeleteMap->Set(id, false);
            }
            if (count == 0) {
                mHeader.RecordCount = mHeader.PhysicalRecordCount = 0;
            } else {
                last = PrevSet(count + 1);
                mHeader.PhysicalRecordCount = last;
                smart_ptr<BitSet> bits = mDeleteMap->GetBitSet(0);
                mHeader.RecordCount = bits ? bits->get_Count() : 0;
            }
        }
    }
    mCursor = 0;
    ForEachFieldStorage(EFieldWalk::kSetRecordCount, last);
}

bool TableStorage_Separate::get_RecordExists(RecID id) const {
    StDiagnoseMTLock lock;
    return mDeleteMap && id != 0 && id <= MapBits() && Bit(id);
}

// Answers how many ids from the front exist, so a result below count is also the index of the
// first that does not: for 4, 5, 9 with slot 9 empty it is 2.
std::size_t TableStorage_Separate::CountLeadingExisting(RecID const* ids, std::size_t count) const {
    StDiagnoseMTLock lock;
    if (!mDeleteMap) return 0;
    RecID const bits = MapBits();
    std::uint64_t const bytes = (static_cast<std::uint64_t>(bits) + 7) / 8;
    unsigned char window[kScanChunk];
    std::uint64_t from = 0, held = 0;
    for (std::size_t k = 0; k < count; ++k) {
        RecID const id = ids[k];
        if (id == 0 || id > bits) return k;
        std::uint64_t const index = (id - 1) / 8;
        // held starts at 0, so the first id loads the window. 256 bytes cover 2048 slots, which
        // spares a read per id when the ids rise in small steps; an id before the window loads it
        // anew.
        if (index < from || index >= from + held) {
            from = index;
            held = std::min<std::uint64_t>(sizeof window, bytes - index);
            mDeleteMap->Read(reinterpret_cast<char*>(window), kMapHeader + from, static_cast<std::uint32_t>(held));
        }
        if (!((window[index - from] >> ((id - 1) % 8)) & 1u)) return k;
    }
    return count;
}

smart_ptr<BitSet> TableStorage_Separate::SelectAllRecords() const {
    StDiagnoseMTLock lock;
    if (!mDeleteMap) return nullptr;
    StTableHeaderLocker header(mHeader, kZAccessRead);
    smart_ptr<BitSet> set = mDeleteMap->GetBitSet(mHeader.RecordCount);
    // The map comes in whole bytes, 8 bits for 5 slots, so the set's upper end is put at the last
    // slot.
    if (set) set->put_MaxValue(mHeader.PhysicalRecordCount);
    return set;
}

// ---- adding and deleting ----------------------------------------------------

RecID TableStorage_Separate::FindFree(bool allocate) {
    StTableHeaderLocker header(mHeader, kZAccessRead);
    if (mHeader.RecordCount != mHeader.PhysicalRecordCount && mDeleteMap)
        return allocate ? mDeleteMap->GetFree() : mDeleteMap->PredictFree();
    // With no hole the table grows at its end: 4 records in 4 slots give 5. The flag tells the
    // OnAddRecord that follows to raise the slot count too.
    mAppendFlag = true;
    return mHeader.RecordCount + 1;
}

RecID TableStorage_Separate::PredictFreeRecord() { return FindFree(false); }
RecID TableStorage_Separate::AllocateFreeRecord() { return FindFree(true); }

// Calls must come in pairs. Between them the header is read once and written back at most once,
// however many records are added or deleted.
void TableStorage_Separate::HoldCounts(bool hold) {
    StDiagnoseMTLock lock;
    // A write lock outside: the changes of the locks inside go back at its end.
    if (hold) mHeader.LockAndRead(kZAccessWrite);
    else mHeader.WriteAndUnlock();
}

void TableStorage_Separate::OnAddRecord(RecID id) {
    ForgetScan_();
    {
        StTableHeaderLocker header(mHeader, kZAccessWrite);
        ++mHeader.RecordCount;
        // Growth is decided by the flag from FindFree and not by id; a record put in a hole raises
        // the record count alone.
        if (mAppendFlag) {
            ++mHeader.PhysicalRecordCount;
            mAppendFlag = false;
        }
    }
    if (mDeleteMap) mDeleteMap->Set(id, true);
}

void TableStorage_Separate::ReviveRecord(RecID id) {
    if (id == 0 || get_RecordExists(id)) return;
    if (!mDeleteMap) I_TableStorage::ReviveRecord(id);
    ForgetScan_();
    RecID physical = 0;
    {
        StTableHeaderLocker header(mHeader, kZAccessWrite);
        physical = mHeader.PhysicalRecordCount;
        ++mHeader.RecordCount;
        // Reviving slot 9 of a table with 5 slots makes 9 slots, of which 6 to 8 are holes for
        // later adds to fill.
        if (id > physical) mHeader.PhysicalRecordCount = id;
    }
    // Past the last slot the fields' files grow to take the record (the
    // slots between stay deleted).
    if (id > physical) ForEachFieldStorage(EFieldWalk::kSetRecordCount, id);
    mDeleteMap->Set(id, true);
}

void TableStorage_Separate::AddRecords(RecID count) {
    bool holes;
    {
        StTableHeaderLocker header(mHeader, kZAccessRead);
        holes = mHeader.RecordCount != mHeader.PhysicalRecordCount;
    }
    // The way below adds one run at the end, which would leave holes unused, so a table with holes
    // goes through the base method. From 4 records in 4 slots, adding 3 marks slots 5 to 7 and
    // brings both counts to 7.
    if (holes || !mDeleteMap) {
        I_TableStorage::AddRecords(count);
        return;
    }
    ForgetScan_();
    RecID first;
    {
        StTableHeaderLocker header(mHeader, kZAccessWrite);
        first = mHeader.PhysicalRecordCount + 1;
        mHeader.RecordCount += count;
        mHeader.PhysicalRecordCount += count;
    }
    mDeleteMap->SetItems(first, count);
}

RecID TableStorage_Separate::OnDeleteRecord(RecID id) {
    // Just the kept map bytes are dropped. The run of deleted slots stays known, because
    // NextAfterDeleted_ uses it on the next delete.
    mScanValid = false;
    StTableHeaderLocker header(mHeader, kZAccessWrite);
    // A record that does not exist has nothing to delete; counting it would
    // put the header out of step with the bits.
    if (mHeader.RecordCount == 0 || !get_RecordExists(id)) return 0;
    ForEachFieldStorage(EFieldWalk::kDeleteRecord, id);
    mDeleteMap->Set(id, false);
    RecID oldCount = mHeader.RecordCount--;
    RecID result;
    // Deleting the last slot, or the sole record, cuts the files and steps back to the record
    // before; elsewhere the answer is the next record. With records 1, 3 and 6, deleting 6 leaves
    // 3 slots and gives 3, and deleting 1 instead gives 3 as well.
    if (oldCount == 1 || mHeader.PhysicalRecordCount == id) {
        DeleteLastPhysicalRecord(id);
        result = oldCount == 1 ? 0 : mHeader.PhysicalRecordCount;
    } else {
        result = NextAfterDeleted_(id);
    }
    mCursor = result;
    return result;
}

void TableStorage_Separate::KeepExisting(BitSet& records) const {
    StDiagnoseMTLock lock;
    if (!mDeleteMap) return records.Clear();
    mDeleteMap->KeepSetItems(records);
}

void TableStorage_Separate::OnDeleteRecords(BitSet const& records) {
    ForgetScan_();
    StTableHeaderLocker header(mHeader, kZAccessWrite);
    if (mHeader.RecordCount == 0 || !mDeleteMap || records.get_IsEmpty()) return;
    // Works on a copy, so the caller's set stays whole, and cuts it to existing records, so that
    // the record count is lowered by real deletions alone.
    BitSet going(records);
    mDeleteMap->KeepSetItems(going);
    RecID const count = going.get_Count();
    if (count == 0) return;
    std::uint16_t const fields = mTable ? mTable->get_FieldCount_Internal() : 0;
    for (std::uint16_t i = 1; i <= fields; ++i)
        if (I_FieldEx* field = mTable->get_FieldEx_Internal(i)) field->OnDeleteRecords(going);
    mDeleteMap->ClearItems(going);
    mHeader.RecordCount -= std::min(count, mHeader.RecordCount);
    // Comes after ClearItems: PrevSet must find the deleted bits cleared. Deleting 5 and 6 of six
    // records then leaves 4 slots, deleting 4 and 6 leaves 5.
    if (going.Contains(mHeader.PhysicalRecordCount)) DeleteLastPhysicalRecord(mHeader.PhysicalRecordCount);
    mCursor = 0;
}

// Saves a scan over the same growing gap when records are deleted from high to low: with 91
// existing, the deletes of 89 and 88 after 90 answer 91 again without a search.
RecID TableStorage_Separate::NextAfterDeleted_(RecID id) {
    // The slot just below a known run joins it; a deletion elsewhere (the
    // record after the run among them) makes a run of its own.
    if (!mGapValid || id + 1 != mGapStart) {
        mGapNext = NextSet(id);
        mGapValid = true;
    }
    mGapStart = id;
    return mGapNext;
}

void TableStorage_Separate::DeleteLastPhysicalRecord(RecID id) {
    ForgetScan_();
    StTableHeaderLocker header(mHeader, kZAccessWrite);
    // Looked up before the map is cut; 0 when no record is left, which empties the fields' files
    // and the map.
    RecID previous = PrevSet(id);
    ForEachFieldStorage(EFieldWalk::kSetRecordCount, previous);
    if (mDeleteMap) mDeleteMap->SetItemsCount(previous, false);
    mHeader.PhysicalRecordCount = previous;
}

// ---- navigation -------------------------------------------------------------

RecID TableStorage_Separate::MapBits() const {
    if (!mDeleteMap) return 0;
    std::uint64_t length = mDeleteMap->get_Length();
    if (length <= kMapHeader) return 0;
    // Counts whole bytes, so it can exceed the slot count: 5 slots give 8. It bounds reads of the
    // map and is no record count.
    std::uint64_t bits = (length - kMapHeader) * 8;
    return bits > kMaxRecID ? kMaxRecID : static_cast<RecID>(bits);
}

bool TableStorage_Separate::Bit(RecID id) const {
    std::uint8_t byte = mDeleteMap->Read_uchar(kMapHeader + (id - 1) / 8);
    return (byte >> ((id - 1) % 8)) & 1u;
}

// Finds the first existing record above after, or 0. For after = 10 the search starts in byte 1
// with skip 2, which masks out slots 9 and 10; a hit at bit 4 gives 8 + 4 + 1 = 13. Without a map
// mScanBits is 0, so nothing is read.
RecID TableStorage_Separate::NextSet(RecID after) const {
    // A walk asks for the next record at every step: the last bytes of the
    // map it looked at are kept, until the map changes.
    if (!mScanValid) {
        mScanBits = MapBits();
        mScanLength = 0;
        mScanValid = true;
    }
    RecID bits = mScanBits;
    if (after >= bits) return 0;
    std::uint64_t index = after / 8;  // byte of slot after + 1
    std::uint64_t bytes = (static_cast<std::uint64_t>(bits) + 7) / 8;
    unsigned skip = after % 8;
    for (; index < bytes; ++index) {
        if (index < mScanIndex || index >= mScanIndex + mScanLength) {
            std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(sizeof mScan, bytes - index));
            mDeleteMap->Read(reinterpret_cast<char*>(mScan), kMapHeader + index, n);
            mScanIndex = index;
            mScanLength = n;
        }
        unsigned value = mScan[index - mScanIndex] & (0xFFu << skip) & 0xFFu;
        skip = 0;
        if (value) return static_cast<RecID>(index * 8 + std::countr_zero(value) + 1);
    }
    return 0;
}

// Mirror of NextSet, strictly below before and without the kept bytes. For before = 13 the last
// slot to look at is 12, so keep is 4 and byte 1 shows slots 9 to 12. A start beyond the map is
// moved to its last bit.
RecID TableStorage_Separate::PrevSet(RecID before) const {
    if (before <= 1 || !mDeleteMap) return 0;
    RecID bits = MapBits();
    RecID from = std::min<RecID>(before - 1, bits);  // last slot to look at
    if (from == 0) return 0;
    unsigned char chunk[kScanChunk];
    std::int64_t index = (from - 1) / 8;
    unsigned keep = (from - 1) % 8 + 1;  // low bits of the first byte to look at
    while (index >= 0) {
        std::uint32_t n = static_cast<std::uint32_t>(std::min<std::int64_t>(kScanChunk, index + 1));
        // The chunk ends at index, so that it can be walked downwards: index 300 reads bytes 45 to
        // 300, and index 44 is next.
        std::int64_t start = index - n + 1;
        mDeleteMap->Read(reinterpret_cast<char*>(chunk), kMapHeader + start, n);
        for (std::int64_t i = n - 1; i >= 0; --i, --index) {
            unsigned value = chunk[i] & ((1u << keep) - 1u);
            keep = 8;
            if (value) return static_cast<RecID>(index * 8 + (31 - std::countl_zero(value)) + 1);
        }
    }
    return 0;
}

RecID TableStorage_Separate::First() {
    RecID found = NextSet(0);
    mCursor = found != 0 ? found : MapBits();
    return found;
}

RecID TableStorage_Separate::Last() {
    RecID bits = MapBits();
    mCursor = bits;
    // Prev looks strictly below the cursor, so the last bit needs its own test. For 5 slots the
    // map ends at 8, which is unset, and Prev goes on to 5.
    if (bits != 0 && Bit(bits)) return bits;
    return Prev();
}

RecID TableStorage_Separate::Next() {
    RecID found = NextSet(mCursor);
    if (found != 0) {
        mCursor = found;
    } else if (MapBits() != 0) {
        // Running off the end parks the cursor on the last bit of the map; while it is left there,
        // further calls answer 0 until the map grows.
        mCursor = MapBits();
    }
    return found;
}

RecID TableStorage_Separate::Prev() {
    RecID found = PrevSet(mCursor);
    if (found != 0) mCursor = found;
    return found;
}

RecID TableStorage_Separate::GoTo(RecID id) {
    // A slot that is free or out of range is refused and the cursor keeps its place.
    if (id == 0 || id > MapBits() || !Bit(id)) return 0;
    mCursor = id;
    return id;
}

}  // namespace orx
