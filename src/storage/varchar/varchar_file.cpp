#include "storage/varchar/varchar_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kernel/errors/exceptions.h"

namespace orx {

namespace {

constexpr std::uint32_t kVarCharPageSize = 4096;
constexpr std::uint32_t kErrInternalIn = 0x99503;
constexpr std::uint32_t kErrTooLong = 0x9952C;
constexpr std::uint32_t kErrDamaged = 0x9952E;

[[noreturn]] void ThrowDamagedPage() { throw xInternalError(kErrDamaged, "damaged VarChar page"); }

void Put(smart_ptr<I_OStream> const& out, char const* text) { out->put(text, -1); }
void Put(smart_ptr<I_OStream> const& out, std::uint32_t v) { out->put(static_cast<unsigned int>(v)); }

}  // namespace

VarCharFile::VarCharFile(smart_ptr<I_File> file, std::uint32_t) : PageFile(file, kVarCharPageSize) {}

VarCharFile::~VarCharFile() {
    if (mSwapper) {
        mSwapper->Detach(mInventoryPageCount);
        mSwapper->Release();
    }
}

smart_ptr<VarChar_ByteSwapper> VarCharFile::get_ByteSwapper() {
    if (!mSwapper) {
        mSwapper = new VarChar_ByteSwapper(this);
        mSwapper->AddRef();
    }
    return mSwapper;
}

void VarCharFile::MakeNewPages() {
    if (mInventory) return;
    mInventory = new InventoryPage(this);
    mVarCharPage = CreateVarCharPage(this, 2);
    mPage = mVarCharPage;
}

void VarCharFile::DestroyPages() {
    PageFile::DestroyPages();
    mVarCharPage = nullptr;
}

void VarCharFile::OnRollBack() {
    PageFile::OnRollBack();
    DropReferences();
    if (mVarCharPage) {
        mVarCharPage->ResetMorePointers();
        mVarCharPage->MakeUndefined();
    }
}

void VarCharFile::EnsureReady() {
    if (mInventoryPageCount == 0) {
        DropReferences();
        InitOnOpen();
    }
    MakeNewPages();
    if (!mRefFile) throw xInternalError(kErrDamaged, "VarChar file without reference file");
}

// ---- reference file ------------------------------------------------------------------------

std::uint32_t VarCharFile::get_StoredReferenceCount() const {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(mRefFile->get_Length() / 4, 0xFFFFFFFF));
}

void VarCharFile::LoadReferences() {
    if (mRefsLoaded) return;
    // One item a logical page (and one more while a page is being removed):
    // a longer file is damaged, and its surplus is not allocated for.
    std::uint32_t count = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(get_StoredReferenceCount(), std::uint64_t(get_LogicalPageCount()) + 1));
    std::vector<RecID> refs(count);
    if (count != 0) mRefFile->Read(reinterpret_cast<char*>(refs.data()), 0, 4 * count);
    if (mRefFile->get_NeedByteSwap())
        for (RecID& v : refs) v = __builtin_bswap32(v);
    mRefs.swap(refs);
    mRefsLoaded = true;
    if (mCheckReferences && !ReferencesAreSound()) {
        DropReferences();
        throw xInternalError(kErrDamaged, "damaged VarChar reference file");
    }
}

bool VarCharFile::ReferencesAreSound() const {
    // A page being added has no item yet; its first RecID then reads as 0.
    std::uint32_t items = std::min<std::uint32_t>(get_LogicalPageCount(), static_cast<std::uint32_t>(mRefs.size()));
    if (items != 0 && mRefs[0] != 1) return false;
    for (std::uint32_t L = 1; L < items; ++L)
        if (mRefs[L] <= mRefs[L - 1] || mRefs[L] - mRefs[L - 1] > VarCharPageLayout::kMaxOnPage) return false;
    return true;
}

RecID VarCharFile::ReadReference(std::uint32_t logical) {
    LoadReferences();
    if (logical == 0 || logical > mRefs.size()) return 0;
    return mRefs[logical - 1];
}

void VarCharFile::WriteReferences(std::uint32_t first) {
    std::uint32_t count = static_cast<std::uint32_t>(mRefs.size()) - (first - 1);
    if (count == 0) return;
    std::vector<RecID> items(mRefs.begin() + (first - 1), mRefs.end());
    if (mRefFile->get_NeedByteSwap())
        for (RecID& v : items) v = __builtin_bswap32(v);
    mRefFile->Write(reinterpret_cast<char const*>(items.data()), 4 * std::uint64_t(first - 1), 4 * count);
}

void VarCharFile::AppendReference(std::uint32_t logical, RecID first) {
    LoadReferences();
    if (logical == 0 || logical > mRefs.size() + 1) throw xInternalError(kErrDamaged, "reference item out of range");
    if (logical == mRefs.size() + 1)
        mRefs.push_back(first);
    else
        mRefs[logical - 1] = first;
    mRefFile->Write_ulong(4 * std::uint64_t(logical - 1), first);
}

void VarCharFile::InsertReferenceAt(std::uint32_t logical, RecID first) {
    LoadReferences();
    if (logical == 0 || logical > mRefs.size() + 1) throw xInternalError(kErrDamaged, "reference item out of range");
    mRefs.insert(mRefs.begin() + (logical - 1), first);
    WriteReferences(logical);
}

void VarCharFile::DeleteReferenceAt(std::uint32_t logical) {
    LoadReferences();
    if (logical == 0 || logical > mRefs.size()) return;
    mRefs.erase(mRefs.begin() + (logical - 1));
    WriteReferences(logical);
    mRefFile->put_Length(4 * std::uint64_t(mRefs.size()), true);
}

// ---- moving the page ------------------------------------------------------------------------

bool VarCharFile::GoToLogicalPage(std::uint32_t logical) {
    if (!mVarCharPage->GoToLogicalPage(logical, false)) return false;
    mVarCharPage->put_FirstRecID(ReadReference(logical));
    return true;
}

void VarCharFile::MoveTo(std::uint32_t logical) {
    if (!GoToLogicalPage(logical)) throw xInternalError(kErrDamaged, "VarChar page missing");
    // Counts and offsets read back from the file are checked before use.
    if (!mVarCharPage->CheckSound()) {
        mVarCharPage->MakeUndefined();
        ThrowDamagedPage();
    }
}

std::uint32_t VarCharFile::BinarySearch(std::uint32_t lo, std::uint32_t hi, RecID recID) {
    // The references read in place, as ReadReference answers them.
    LoadReferences();
    if (std::uint32_t logical = FindPageOf(lo, hi, recID)) return logical;
    throw xInternalError(kErrInternalIn, "BinarySearch");
}

int VarCharFile::CompareToPage(std::uint32_t logical, RecID recID, std::uint32_t last) const noexcept {
    auto reference = [this](std::uint32_t l) -> RecID { return l == 0 || l > mRefs.size() ? 0 : mRefs[l - 1]; };
    RecID const first = reference(logical);
    RecID const next = logical >= last ? 0xFFFFFFFF : reference(logical + 1);
    if (first == recID || (first < recID && recID < next)) return 0;
    return first > recID ? -1 : 1;
}

std::uint32_t VarCharFile::FindPageOf(std::uint32_t lo, std::uint32_t hi, RecID recID) const noexcept {
    std::uint32_t const last = get_LogicalPageCount();
    // The page a hint found for this record, while it still takes it in.
    if (recID == mHintRecord && mHintPage >= lo && mHintPage <= hi && CompareToPage(mHintPage, recID, last) == 0)
        return mHintPage;
    while (lo <= hi) {
        std::uint32_t mid = lo + (hi - lo) / 2;
        int const order = CompareToPage(mid, recID, last);
        if (order == 0) return mid;
        if (order < 0) {
            if (mid == 0) break;
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return 0;
}

void VarCharFile::PrefetchRecord(RecID recID) noexcept {
    // A page of a cache is found by its read: only memory is fetched ahead.
    if (!mRam || recID == 0 || !mRefsLoaded || mInventoryPageCount == 0 || !mVarCharPage) return;
    try {
        VarCharPage& page = *mVarCharPage;
        if (page.get_IsLocked() && page.get_LogicalIndex() != 0 && page.CanContain(recID)) return;
        std::uint32_t const count = get_LogicalPageCount();
        std::uint32_t const logical = count <= 1 ? count : FindPageOf(1, count, recID);
        if (logical == 0 || logical > mRefs.size()) return;
        mHintRecord = recID;
        mHintPage = logical;
        std::uint32_t const physical = get_InventoryPage()->get_LogicalToPhysical(logical);
        if (physical == 0) return;
        std::uint64_t const at = get_PageOffset(physical);
        RecID const first = mRefs[logical - 1];
        std::uint32_t const k = recID >= first ? recID - first : 0;
        constexpr std::uint32_t kPage = VarCharPageLayout::kPageSize;
        Prefetch(at + kPage - 2);
        if (k < VarCharPageLayout::kMaxOnPage) Prefetch(at + kPage - 6 - 2 * std::uint64_t(k));
        page.PrefetchSoundMark(physical);
    } catch (...) {
        // A hint that cannot find its page leaves the read to find out why.
    }
}

void VarCharFile::FindAndLoadPage(RecID recID) {
    VarCharPage& page = *mVarCharPage;
    bool placed = page.get_IsLocked() && page.get_LogicalIndex() != 0;
    if (placed && page.CanContain(recID)) return;
    bool nextOne = placed && page.CanContain(recID - 1);
    std::uint32_t logical = page.get_LogicalIndex();
    page.Flush();
    if (nextOne) {
        MoveTo(logical + 1);
        return;
    }
    std::uint32_t count = get_LogicalPageCount();
    MoveTo(count == 1 ? 1 : BinarySearch(1, count, recID));
}

// ---- records --------------------------------------------------------------------------------

std::uint32_t VarCharFile::ReadRecord(RecID recID, char* buffer, std::uint32_t maxLength) {
    EnsureReady();
    if (recID == 0) return 0;
    FindAndLoadPage(recID);
    return mVarCharPage->ReadString(recID, buffer, maxLength);
}

void VarCharFile::CopyStringsOf(RecID first, RecID last, BitSet const* wanted, StringsCopy& copy) {
    copy.bytes.clear();
    copy.starts.clear();
    copy.pages.clear();
    EnsureReady();
    if (get_LogicalPageCount() == 0 || first == 0) return;
    std::uint32_t copied = 0;  // the logical page copied last
    auto next = [wanted](RecID after) { return wanted ? wanted->FindNext(after) : after + 1; };
    for (RecID id = next(first - 1); id != 0 && id <= last;) {
        FindAndLoadPage(id);
        VarCharPage& page = *mVarCharPage;
        VarCharPageLayout layout(page.get_Data());
        std::uint32_t count = page.get_ItemCount();
        if (page.get_LogicalIndex() != copied) {
            copied = page.get_LogicalIndex();
            // The page was checked as it was loaded; the starts are still
            // kept inside the bytes copied.
            std::size_t base = copy.bytes.size() + copy.bytes.size() % 2;
            std::uint32_t used = std::min<std::uint32_t>(layout.Off(count), VarCharPageLayout::kPageSize);
            // Room for the pages to come once, from the first page's share
            // of the records, rather than a copy again each time it doubles;
            // a few records wanted of many pages take no more than kReserved.
            if (copy.pages.empty() && count != 0) {
                constexpr std::uint64_t kReserved = std::uint64_t{4} << 20;
                std::uint64_t const records = std::uint64_t(last) - id + 1;
                std::uint64_t const pages = std::min<std::uint64_t>(
                    {records / count + 2, get_LogicalPageCount(), kReserved / VarCharPageLayout::kPageSize});
                copy.bytes.reserve(pages * VarCharPageLayout::kPageSize);
                copy.starts.reserve(pages * (count + 1));
                copy.pages.reserve(pages);
            }
            copy.bytes.resize(base + used);
            // An empty page of an empty copy has no bytes to copy into.
            if (used) std::memcpy(copy.bytes.data() + base, layout.get_Data(), used);
            copy.pages.push_back({page.get_FirstRecID(), count, copy.starts.size()});
            for (std::uint32_t j = 0; j <= count; ++j)
                copy.starts.push_back(base + std::min<std::uint32_t>(layout.Off(j), used));
        }
        std::uint64_t end = std::uint64_t(page.get_FirstRecID()) + count;
        // Past the last page no page holds a record.
        if (id >= end && copied == get_LogicalPageCount()) break;
        if (end > last) break;
        id = next(static_cast<RecID>(std::max<std::uint64_t>(end, std::uint64_t(id) + 1) - 1));
    }
}

void VarCharFile::EmptyRecords(BitSet const& records) {
    EnsureReady();
    // The pages change in place, past the logical file's writes: copies of
    // the cells and the table's tally learn of it here.
    NoteChange();
    bool empty[VarCharPageLayout::kMaxOnPage];
    for (RecID id = records.FindFirst(); id != 0;) {
        if (get_LogicalPageCount() == 0) {
            WriteRecord(id, nullptr, 0);
            id = records.FindNext(id);
            continue;
        }
        FindAndLoadPage(id);
        VarCharPage& page = *mVarCharPage;
        RecID const first = page.get_FirstRecID();
        std::uint32_t const count = page.get_ItemCount();
        // A record past the last page's is appended, as WriteRecord does.
        if (!page.RecordExists(id)) {
            WriteRecord(id, nullptr, 0);
            id = records.FindNext(id);
            continue;
        }
        std::uint64_t const end = std::uint64_t(first) + count;
        VarCharPageLayout layout(page.get_Data());
        bool any = false;
        RecID r = id;
        for (; r != 0 && r < end; r = records.FindNext(r)) {
            std::uint32_t const k = r - first;
            bool const has = layout.StringLength(k) != 0;
            // Only the records in the set are marked: the rest stay false.
            if (!any && has) std::fill(empty, empty + count, false);
            any = any || has;
            if (any) empty[k] = has;
        }
        if (any) {
            page.Lock(kZAccessWrite);
            StPageLocker locker(&page);
            page.UpgradeLockToWrite();
            page.EmptyStrings(empty);
        }
        id = r;
    }
}

void VarCharFile::AppendPageWithLogicalIndex(std::uint32_t logical, RecID first) {
    mVarCharPage->Flush();
    MakeNewLogicalPage(logical);
    if (mVarCharPage->get_IsLocked()) mVarCharPage->Flush();
    MoveTo(logical);
    mVarCharPage->put_FirstRecID(first);
    AppendReference(logical, first);
}

std::uint32_t VarCharFile::WriteRecord(RecID recID, char const* data, std::uint32_t length) {
    EnsureReady();
    if (recID == 0) return 0;
    // A text rewritten in its page moves no length and writes through no
    // logical file: copies of the cells and the table's tally learn of the
    // change here, before a byte of it.
    NoteChange();
    // A longer string could never fit a page, however often it is split.
    if (length > VarCharPageLayout::kMaxStringLength)
        throw xInternalError(kErrTooLong, get_FileStorage()->get_Name(), String::fromUtf8(std::to_string(length)),
                             String::fromUtf8(std::to_string(VarCharPageLayout::kMaxStringLength)));
    if (get_LogicalPageCount() == 0)
        AppendPageWithLogicalIndex(1, 1);
    else
        FindAndLoadPage(recID);
    VarCharPage& page = *mVarCharPage;
    if (page.RecordExists(recID)) {
        DoUpdateRecord(recID, data, length);
        return length;
    }
    // A new record belongs at the end of the last page; anywhere else the
    // reference file does not match the pages.
    if (page.get_LogicalIndex() != get_LogicalPageCount() || recID < page.get_FirstRecID())
        throw xInternalError(kErrDamaged, "damaged VarChar reference file");
    // A RecID past the next one: the records between are empty strings.
    std::uint64_t next = std::uint64_t(page.get_FirstRecID()) + page.get_ItemCount();
    if (recID > next) AppendEmptyStrings(static_cast<std::uint32_t>(recID - next));
    if (!page.HasEnoughFreeSpaceForNewString(length)) AppendPageWithLogicalIndex(get_LogicalPageCount() + 1, recID);
    page.UpgradeLockToWrite();
    page.AppendString(data, length);
    return length;
}

void VarCharFile::DoUpdateRecord(RecID recID, char const* data, std::uint32_t length) {
    if (!mVarCharPage->HasEnoughFreeSpaceToStoreUpdatedString(recID, length)) SplitPage(recID, length);
    VarCharPage& page = *mVarCharPage;
    page.Lock(kZAccessWrite);
    StPageLocker locker(&page);
    page.UpgradeLockToWrite();
    page.UpdateString(recID, data, length);
}

void VarCharFile::SplitPage(RecID recID, std::uint32_t newLength) {
    VarCharPage& page = *mVarCharPage;
    while (!page.HasEnoughFreeSpaceToStoreUpdatedString(recID, newLength)) {
        // A single record always fits its page once the length is checked;
        // anything else would split for ever.
        if (page.get_ItemCount() < 2) ThrowDamagedPage();
        std::uint32_t before = page.get_LogicalIndex();
        if (HandEmptyTailToNextPage(recID, newLength)) {
            if (!page.RecordExists(recID)) {
                page.Flush();
                MoveTo(before + 1);
            }
            continue;
        }
        page.Split(recID, newLength);
        InsertReferenceAt(page.get_LogicalIndex(), page.get_FirstRecID());
        if (!page.RecordExists(recID)) {
            page.Flush();
            MoveTo(before);
        }
    }
}

// Empty records that a split would move go to the front of the next page
// when it has room for them: values written in record order into records
// that exist already then fill page after page, as if appended, instead of
// leaving a page for the few records a split cut off.
bool VarCharFile::HandEmptyTailToNextPage(RecID recID, std::uint32_t newLength) {
    VarCharPage& page = *mVarCharPage;
    std::uint32_t logical = page.get_LogicalIndex();
    if (logical >= get_LogicalPageCount()) return false;
    std::uint32_t count = page.EmptyTailOfSplit(recID, newLength);
    if (count == 0) return false;
    page.Flush();
    MoveTo(logical + 1);
    bool fits = page.HasRoomForEmptyStrings(count);
    if (fits) {
        // The next page takes them first, so a failure on the way can only
        // leave empty records twice, never lose one.
        page.UpgradeLockToWrite();
        page.PrependEmptyStrings(count);
        RecID first = page.get_FirstRecID() - count;
        page.put_FirstRecID(first);
        AppendReference(logical + 1, first);
    }
    page.Flush();
    MoveTo(logical);
    if (fits) {
        page.UpgradeLockToWrite();
        page.DropEmptyTail(count);
    }
    return fits;
}

std::uint32_t VarCharFile::get_RecordCount() {
    EnsureReady();
    std::uint32_t count = get_LogicalPageCount();
    if (count == 0) return 0;
    if (mVarCharPage->get_LogicalIndex() != count || !mVarCharPage->get_IsLocked()) {
        mVarCharPage->Flush();
        MoveTo(count);
    }
    return mVarCharPage->get_LastRecID();
}

std::uint32_t VarCharFile::AppendEmptyStrings(std::uint32_t count) {
    std::uint32_t added = 0;
    VarCharPage& page = *mVarCharPage;
    std::uint32_t pages = get_LogicalPageCount();
    if (pages != 0) {
        if (page.get_LogicalIndex() != pages || !page.get_IsLocked()) {
            page.Flush();
            MoveTo(pages);
        }
        page.UpgradeLockToWrite();
        count = page.AppendEmptyStringsToPage(count);
    }
    while (count != 0) {
        RecID first = get_LogicalPageCount() == 0 ? 1 : page.get_LastRecID() + 1;
        AppendPageWithLogicalIndex(get_LogicalPageCount() + 1, first);
        page.UpgradeLockToWrite();
        count = page.AppendEmptyStringsToPage(count);
        ++added;
    }
    return added;
}

void VarCharFile::SetRecordCount(std::uint32_t count) {
    EnsureReady();
    if (get_LogicalPageCount() == 0 && count == 0) return;
    NoteChange();
    std::uint32_t current = get_RecordCount();
    if (count > current) {
        AppendEmptyStrings(count - current);
        return;
    }
    std::uint32_t remaining = current - count;
    while (remaining != 0) {
        std::uint32_t logical = get_LogicalPageCount();
        if (logical == 0) break;
        if (mVarCharPage->get_LogicalIndex() != logical || !mVarCharPage->get_IsLocked()) {
            mVarCharPage->Flush();
            MoveTo(logical);
        }
        remaining = mVarCharPage->Truncate(remaining);
        if (get_LogicalPageCount() < logical) {
            DeleteReferenceAt(logical);
            if (logical > 1) MoveTo(logical - 1);
        }
    }
}

// ---- byte order -----------------------------------------------------------------------------

bool VarCharFile::IsDataPage(CachePtr<char> const& page, std::uint32_t inventoryPageCount) {
    PageHeader const* header = page.get_CurrentPageHeader();
    if (!header) {
        // A copy without its page header (a write-back or journal copy of a
        // page that stays cached) does not tell its position. Data pages are
        // then in the machine's order and sound; the header and inventory
        // pages hold numbers in the volume's order, which read as a sound
        // page only by a rare coincidence of their last items.
        return VarCharPageLayout(page.begin()).IsSound();
    }
    // Before the header is read, the header and the first inventory page are
    // known to be there.
    std::uint64_t ipc = inventoryPageCount == 0 ? 1 : inventoryPageCount;
    return header->mPosition >= kHeaderSize * (ipc + 1);
}

void VarCharFile::SwapPageBytesToNative(CachePtr<char> page) {
    if (!IsDataPage(page, mInventoryPageCount)) return;
    if (mVarCharPage)
        mVarCharPage->SwapToNative(page);
    else
        VarCharPageLayout(page.begin()).SwapToNative();
}

void VarCharFile::SwapPageBytesFromNative(CachePtr<char> page) {
    if (!IsDataPage(page, mInventoryPageCount)) return;
    if (mVarCharPage)
        mVarCharPage->SwapFromNative(page);
    else
        VarCharPageLayout(page.begin()).SwapFromNative();
}

// ---- diagnosis ------------------------------------------------------------------------------

bool VarCharFile::DiagnoseVarCharFile(smart_ptr<I_OStream> stream, EVerboseLevel level,
                                      I_TableEx const* table, std::uint16_t maxLength) {
    DiagnoseReporter reporter(stream, level, kObject_File, String(u"VarCharFile"));
    bool write = reporter.IsWriteAllowed();
    try {
        EnsureReady();
    } catch (xException const&) {
        if (write) Put(stream, "(!) Page file is not open (corrupted).\n");
        reporter.put_Result(false);
        return false;
    }
    bool ok = true;
    // The items are read as stored, to be compared with the pages.
    DropReferences();
    mCheckReferences = false;
    struct CheckAgain {
        VarCharFile& file;
        ~CheckAgain() {
            file.DropReferences();
            file.mCheckReferences = true;
        }
    } checkAgain{*this};
    bool refWrong = get_StoredReferenceCount() != get_LogicalPageCount();
    std::uint64_t total = 0;
    std::uint32_t pages = get_LogicalPageCount();
    VarCharPage& page = *mVarCharPage;
    for (std::uint32_t L = 1; L <= pages; ++L) {
        try {
            if (page.get_IsLocked()) page.Flush();
            if (!GoToLogicalPage(L)) continue;
            std::uint64_t expected = total + 1;
            if (page.get_FirstRecID() != expected) {
                if (write) {
                    Put(stream, "(!) FirstRecID is not correct");
                    Put(stream, " Must be ");
                    stream->put(static_cast<unsigned long long>(expected));
                    Put(stream, " but it is ");
                    Put(stream, page.get_FirstRecID());
                    Put(stream, "\n");
                }
            }
            std::uint32_t viaInventory =
                mInventory->get_PhysicalToLogical(mInventory->get_LogicalToPhysical(L));
            if (ReadReference(viaInventory) != expected) {
                refWrong = true;
                ok = false;
            }
            if (!page.Diagnose(stream, level, table, maxLength)) {
                if (write) {
                    Put(stream, "...........Page ");
                    Put(stream, L);
                    Put(stream, "\n");
                }
                ok = false;
            }
            total += page.get_ItemCount();
        } catch (xException const&) {
            ok = false;
        }
    }
    if (refWrong) {
        if (write) Put(stream, "(!) RefFile is not correct. Must be rebuilt.\n");
        ok = false;
    }
    if (table && total != table->get_PhysicalRecordCount()) {
        if (write) {
            Put(stream, total > table->get_PhysicalRecordCount()
                            ? "(!) Total number of records on VarChar pages is more then table's record count.\n"
                            : "(!) Total number of records on VarChar pages is less then table's record count.\n");
        }
        ok = false;
    }
    page.Flush();
    reporter.put_Result(ok);
    return ok;
}

}  // namespace orx
