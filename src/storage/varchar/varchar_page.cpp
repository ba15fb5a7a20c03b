/*
 * Page objects that serve the strings of a run of records from one locked page. A RecID becomes an
 * index by subtracting mFirstRecID, and VarCharPageLayout then does the byte work on mData.
 * Changes need the page upgraded to write first, which also drops the mark that spares a sound
 * page from being walked again. Truncate and Split go further and change the file's list of
 * logical pages, so they leave the object undefined or standing on another page.
 */
#include "storage/varchar/varchar_page.h"

#include <cassert>
#include <cstring>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "storage/tables/i_table_storage.h"
#include "storage/files/inventory_page.h"

namespace orx {

// With first = 101 and 50 items, records 101 to 150 are on the page and end is 151. RecID 151 or
// any later one is accepted only on the last logical page. The sums are 64-bit so that a first
// RecID near the top of the range cannot wrap.
bool VarCharPage::CanContain(RecID recID) {
    if (!get_IsLocked()) return false;
    std::uint64_t first = mFirstRecID;
    std::uint64_t end = first + get_ItemCount();  // one past the last record
    if (recID >= first && recID < end) return true;
    return recID >= end && get_LogicalIndex() == mFile->get_LogicalPageCount();
}

namespace {

// Marks for pages up to this physical index; pages past it are walked at
// each move, so the marks stay a small fraction of a large file.
constexpr std::uint32_t kMaxSoundMarks = 1u << 16;

}  // namespace

bool VarCharPage::CheckSound() {
    if (!mData || mPhysicalIndex == 0) return false;
    std::uint16_t const count = get_ItemCount();
    if (mPhysicalIndex <= mSound.size()) {
        SoundMark const& mark = mSound[mPhysicalIndex - 1];
        // A mark counts only for the same address and the same count on a page not marked dirty;
        // otherwise the offsets are walked again.
        if (mark.data == mData && mark.count == count && !get_IsMarkedDirty()) return true;
    }
    if (!IsSound()) return false;
    // A dirty page gets no mark, since its bytes may still change after this walk.
    if (mPhysicalIndex <= kMaxSoundMarks && !get_IsMarkedDirty()) {
        if (mPhysicalIndex > mSound.size()) mSound.resize(mPhysicalIndex);
        mSound[mPhysicalIndex - 1] = SoundMark{mData, count};
    }
    return true;
}

void VarCharPage::DropSound(std::uint32_t physical) noexcept {
    // The cleared mark has a null data pointer, which never matches, because CheckSound answers
    // false for a null mData before it looks at marks.
    if (physical != 0 && physical <= mSound.size()) mSound[physical - 1] = SoundMark{};
}

void VarCharPage::Lock(EZAccessType access) {
    // The mark must go before the bytes can change: an update of a string can leave address and
    // count as they were, so the comparison in CheckSound would not notice it.
    if (access == kZAccessWrite) DropSound(mPhysicalIndex);
    Page::Lock(access);
}

void VarCharPage::UpgradeLockToWrite() {
    DropSound(mPhysicalIndex);
    Page::UpgradeLockToWrite();
}

void VarCharPage::ForgetPhysicalPage(std::uint32_t physical) {
    Page::ForgetPhysicalPage(physical);
    DropSound(physical);
}

void VarCharPage::ForgetAllPages() {
    Page::ForgetAllPages();
    mSound.clear();
}

std::uint32_t VarCharPage::Truncate(std::uint32_t count) {
    std::uint32_t n = get_ItemCount();
    if (n > count) {
        UpgradeLockToWrite();
        assert(get_IsMarkedDirty());
        // Lowering the count is enough, as the next append starts at the offset that ends the last
        // kept string.
        put_ItemCount(static_cast<std::uint16_t>(n - count));
        return 0;
    }
    // Reached also when n equals count, so a page is deleted rather than left without records.
    // With 50 items and count 120 the page goes and 70 remain for the caller to take from earlier
    // pages.
    mFile->DeleteLogicalPage(get_LogicalIndex());
    MakeUndefined();
    return count - n;
}

// Also false when no page data is there, so ReadString and the room check for updates can rely on
// it alone.
template <class TCount, class TOffset>
bool VarCharPage_T<TCount, TOffset>::RecordExists(RecID recID) const {
    std::uint64_t first = mFirstRecID;
    return mData && recID >= first && recID < first + get_ItemCount();
}

template <class TCount, class TOffset>
std::uint32_t VarCharPage_T<TCount, TOffset>::AppendEmptyStringsToPage(std::uint32_t count) {
    assert(get_IsMarkedDirty() && "pages are marked dirty before they change");
    return Layout().AppendEmptyStrings(count);
}

template <class TCount, class TOffset>
bool VarCharPage_T<TCount, TOffset>::HasEnoughFreeSpaceForNewString(std::uint32_t length) {
    return Layout().HasRoomForNewString(length);
}

// Room is not checked here or in the layout; the caller asks HasEnoughFreeSpaceForNewString first.
template <class TCount, class TOffset>
void VarCharPage_T<TCount, TOffset>::AppendString(char const* data, std::uint32_t length) {
    assert(get_IsMarkedDirty() && "pages are marked dirty before they change");
    Layout().AppendString(data, length);
}

// A record that is not on this page answers 0, just as an empty string does.
template <class TCount, class TOffset>
std::uint32_t VarCharPage_T<TCount, TOffset>::ReadString(RecID recID, char* buffer, std::uint32_t max) {
    if (!RecordExists(recID)) return 0;
    return Layout().ReadString(recID - mFirstRecID, buffer, max);
}

template <class TCount, class TOffset>
bool VarCharPage_T<TCount, TOffset>::HasEnoughFreeSpaceToStoreUpdatedString(RecID recID,
                                                                            std::uint32_t newLength) {
    return RecordExists(recID) && Layout().HasRoomForUpdate(recID - mFirstRecID, newLength);
}

// The record must be on the page and the new length must fit: neither is checked, and a RecID
// below mFirstRecID would wrap to a huge index.
template <class TCount, class TOffset>
void VarCharPage_T<TCount, TOffset>::UpdateString(RecID recID, char const* data, std::uint32_t newLength) {
    assert(get_IsMarkedDirty() && "pages are marked dirty before they change");
    Layout().UpdateString(recID - mFirstRecID, data, newLength);
}

template <class TCount, class TOffset>
void VarCharPage_T<TCount, TOffset>::EmptyStrings(bool const* empty) {
    assert(get_IsMarkedDirty() && "pages are marked dirty before they change");
    Layout().EmptyStrings(empty);
}

namespace {

[[noreturn]] void ThrowLost() { throw xInternalError(0x9952E, "VarChar page missing"); }

}  // namespace

// Makes room only; storing the new string is left to the caller, whose record may now be on either
// page. With first RecID 101, 50 records and s = 30, records 101 to 130 stay and the new page
// starts at 131 with 20.
template <class TCount, class TOffset>
void VarCharPage_T<TCount, TOffset>::Split(RecID recID, std::uint32_t newLength) {
    std::uint32_t s = Layout().FindBestSplit(recID - mFirstRecID, newLength);
    // A whole zeroed page, so that copying it over the new page also clears the free room between
    // strings and offsets.
    std::vector<char> moved(VarCharPageLayout::kPageSize, 0);
    Layout().CopyTailInto(s, moved.data());
    RecID first = mFirstRecID + s;
    std::uint32_t logical = get_LogicalIndex();
    // The new page is made before anything is cut, so a failure to grow the
    // file loses no record. Making it may move pages and this page object.
    Unlock();
    mFile->MakeNewLogicalPage(logical + 1);
    if (get_IsLocked()) Unlock();
    if (!Page::GoToLogicalPage(logical, false)) ThrowLost();
    UpgradeLockToWrite();
    assert(get_IsMarkedDirty());
    Layout().CutTail(s);
    Unlock();
    if (!Page::GoToLogicalPage(logical + 1, false)) ThrowLost();
    UpgradeLockToWrite();
    std::memcpy(mData, moved.data(), moved.size());
    // The page bytes hold no RecID, so the object has to be told which record the new page starts
    // with.
    mFirstRecID = first;
}

// Uses the same split point as Split, so both agree for the same arguments. Equal offsets at s and
// n mean that no bytes lie behind s: with 50 records, s = 30 and both offsets 900, the answer is
// 20.
template <class TCount, class TOffset>
std::uint32_t VarCharPage_T<TCount, TOffset>::EmptyTailOfSplit(RecID recID, std::uint32_t newLength) const {
    VarCharPageLayout page = Layout();
    std::uint32_t n = page.get_ItemCount();
    std::uint32_t s = page.FindBestSplit(recID - mFirstRecID, newLength);
    if (s >= n || page.Off(s) != page.Off(n)) return 0;
    return n - s;
}

// The existing records move up by count indexes, so until the caller lowers mFirstRecID to match,
// RecIDs lead to the wrong strings. Each new record takes two bytes of table, which
// HasRoomForEmptyStrings must have confirmed.
template <class TCount, class TOffset>
void VarCharPage_T<TCount, TOffset>::PrependEmptyStrings(std::uint32_t count) {
    assert(get_IsMarkedDirty() && "pages are marked dirty before they change");
    Layout().PrependEmptyStrings(count);
}

// The count must not exceed the records on the page, or the subtraction wraps.
template <class TCount, class TOffset>
void VarCharPage_T<TCount, TOffset>::DropEmptyTail(std::uint32_t count) {
    assert(get_IsMarkedDirty() && "pages are marked dirty before they change");
    VarCharPageLayout page = Layout();
    page.CutTail(page.get_ItemCount() - count);
}

namespace {

void Put(I_OStream& out, char const* text) { out.put(text, -1); }
void Put(I_OStream& out, std::uint32_t v) { out.put(static_cast<unsigned int>(v)); }

}  // namespace

// Checks go on after a finding so that one pass reports them all; the result is the same whether
// or not the level lets text be written.
template <class TCount, class TOffset>
bool VarCharPage_T<TCount, TOffset>::Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level,
                                              I_TableEx const* table,
                                              std::uint16_t maxLength) {
    DiagnoseReporter reporter(stream, level, kObject_File, String());
    bool write = reporter.IsWriteAllowed();
    if (!mData) return false;
    VarCharPageLayout page = Layout();
    bool ok = true;
    std::uint32_t n = page.get_ItemCount();
    if (n > VarCharPageLayout::kMaxOnPage) {
        if (write) {
            Put(*stream, "(!) ItemCount =");
            Put(*stream, n);
            Put(*stream, " is bigger than max possible value =");
            Put(*stream, VarCharPageLayout::kMaxOnPage);
        }
        ok = false;
        // Only the table entries that lie inside the page can be read.
        n = VarCharPageLayout::kMaxOnPage;
    }
    // Strings must end below the table: the page less the count, off[0] and n more offsets of two
    // bytes. For 100 records that is 4096 - 4 - 200 = 3892.
    std::uint32_t limit = VarCharPageLayout::kPageSize - 4 - 2 * n;
    smart_ptr<I_TableStorage> storage = table ? table->get_Storage() : nullptr;
    // Runs to n inclusive because n records have n + 1 offsets, the last being the end of the last
    // string.
    for (std::uint32_t k = 0; k <= n; ++k) {
        RecID recID = mFirstRecID + k;
        std::uint32_t start = page.Off(k);
        if (start > limit) {
            if (write) {
                Put(*stream, "(!) Offset of record ");
                Put(*stream, recID);
                Put(*stream, " is wrong. It is = ");
                Put(*stream, start);
                Put(*stream, " but can be maximum = ");
                Put(*stream, limit);
            }
            ok = false;
        }
        if (k == n) break;
        std::uint32_t end = page.Off(k + 1);
        if (end < start) {
            if (write) {
                Put(*stream, "Next offset must be >=, but it is less. For RecID = ");
                Put(*stream, recID);
            }
            ok = false;
            // The length would wrap below zero, so the checks that use it are skipped for this
            // record.
            continue;
        }
        std::uint32_t length = end - start;
        if (length > maxLength) {
            if (write) {
                Put(*stream, "Length of varchar value at record ");
                Put(*stream, recID);
                Put(*stream, " is = ");
                Put(*stream, length);
                Put(*stream, " but maximal length of this VarChar is = ");
                Put(*stream, maxLength);
            }
            ok = false;
        }
        // A deleted record is expected to hold an empty string; without a table or its storage
        // this cannot be checked.
        if (length != 0 && storage && !storage->get_RecordExists(recID)) {
            if (write) {
                Put(*stream, "(!) Length of deleted ");
                Put(*stream, recID);
                Put(*stream, " record is NOT zero\n");
            }
            ok = false;
        }
    }
    return ok;
}

// The template's members are defined in this source file, so the one combination in use is
// instantiated here for other files to link to.
template class VarCharPage_T<unsigned short, unsigned short>;

// Works on the cached page passed in, not on mData, so the object need not stand on it. The layout
// swaps the count first here and last in the other direction, since it needs a native count to
// find the table's length.
void VarCharPage_2::SwapToNative(CachePtr<char> page) { VarCharPageLayout(page.begin()).SwapToNative(); }

void VarCharPage_2::SwapFromNative(CachePtr<char> page) { VarCharPageLayout(page.begin()).SwapFromNative(); }

smart_ptr<VarCharPage> CreateVarCharPage(I_PageFile* file, std::uint16_t kind) {
    if (kind != 2) return nullptr;
    return new VarCharPage_2(file);
}

}  // namespace orx
