/*
 * Keeps a file of fixed-size pages behind a 4096-byte header and maps logical page numbers to
 * physical ones through an inventory stored in the first pages. New pages are appended and entered
 * in the inventory; a deleted page's place is filled by the last physical page, so the file stays
 * without holes and can be cut at its end. The header counts and one shared page object are state
 * held in memory, which Flush, OnCommit and OnRollBack bring into line with the file. Operations
 * on logical pages call EnsureHeader first, since opening the file does not read the header.
 */
#include "storage/files/page_file.h"

#include <vector>

#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "storage/files/file_cipher_pair.h"
#include "storage/files/page_files_to_flush.h"

namespace orx {

namespace {

constexpr std::uint32_t kErrFileNotOpen = 0x59505;
constexpr std::uint32_t kErrNotOpen = 0x99517;
constexpr std::uint32_t kErrDamagedPageFile = 0x9952E;
constexpr std::uint32_t kStandardPageSize = 4096;

void Put(smart_ptr<I_OStream> const& stream, EVerboseLevel level, char const* text) {
    if (stream && level >= kVerbose_Low) stream->put(text, -1);
}

}  // namespace

PageFile::PageFile(smart_ptr<I_File> file, std::uint32_t pageSize)
    : LogicalFile_Imp(file, 1), mPageSize(pageSize) {}

// The list of files to flush holds plain pointers, so the file leaves it even when DestroyPages
// throws; otherwise a later commit would reach a destroyed object.
PageFile::~PageFile() {
    try {
        DestroyPages();
    } catch (...) {
    }
    LeaveFlushList();
}

void PageFile::ListToFlush() {
    // The flag spares the shared list and its mutex on each further page lock. It is set after the
    // listing, so a listing that throws is tried again next time.
    if (mListedToFlush) return;
    ListPageFileToFlush(this, get_FileStorage().get());
    mListedToFlush = true;
}

void PageFile::LeaveFlushList() noexcept {
    if (!mListedToFlush) return;
    UnlistPageFileToFlush(this);
    mListedToFlush = false;
}

void* PageFile::QueryInterface(unsigned int iid) const {
    // The pointer is converted to the I_LogicalFile base before it turns into void*, because the
    // bases of this class can lie at different addresses and the page object casts the void
    // pointer straight back to I_LogicalFile.
    if (iid == I_LogicalFile::kIID)
        return const_cast<I_LogicalFile*>(static_cast<I_LogicalFile const*>(this));
    return LogicalFile_Imp::QueryInterface(iid);
}

char const* PageFile::BufferOfZeros() {
    static std::vector<char> const zeros(sZerosSize, 0);
    return zeros.data();
}

void PageFile::ThrowDamaged(char const* what) const { throw xInternalError(kErrDamagedPageFile, what); }

// Physical pages that are not inventory pages are the logical ones: 10 physical with 1 inventory
// page give 9. The comparison keeps the unsigned subtraction from wrapping when the counts
// disagree.
std::uint32_t PageFile::get_LogicalPageCount() const {
    if (mPhysicalPageCount <= mInventoryPageCount) return 0;
    return mPhysicalPageCount - mInventoryPageCount;
}

std::uint8_t PageFile::get_Fragmentation() { return mInventory ? mInventory->get_Fragmentation() : 0; }

std::uint64_t PageFile::get_PageOffset(std::uint32_t physical) const {
    // Physical numbers start at 1, so page 1 lies at 4096 and page 3 at 12288. An offset of 0
    // means out of range, which is unambiguous because the header lies there.
    if (physical == 0 || physical > mPhysicalPageCount) return 0;
    return kHeaderSize + std::uint64_t(mPageSize) * (physical - 1);
}

// The result 8 is the offset just after these two fields, where a derived file's own header fields
// begin.
std::uint32_t PageFile::ReadHeader() {
    mPageSize = Read_ulong(0);
    mInventoryPageCount = Read_ulong(4);
    mHeaderChanged = false;
    return 8;
}

std::uint32_t PageFile::WriteHeader() {
    Write_ulong(0, mPageSize);
    Write_ulong(4, mInventoryPageCount);
    mHeaderChanged = false;
    return 8;
}

// Makes just the objects that are absent, so it can be called again at any time without losing the
// page in use.
void PageFile::MakeNewPages() {
    if (!mInventory) mInventory = new InventoryPage(this);
    if (!mPage) mPage = new Page(this, 0);
}

void PageFile::DestroyPages() {
    mPage = nullptr;
    mInventory = nullptr;
}

void PageFile::Create() {
    MakeNewPages();
    if (mPage) mPage->ForgetAllPages();
    LogicalFile_Imp::Create();
    mPhysicalPageCount = 1;
    mInventoryPageCount = 1;
    // Header and first inventory page are written in one go. With the standard page size that is
    // 8192 bytes, exactly what BufferOfZeros holds.
    Write(BufferOfZeros(), 0, kHeaderSize + mPageSize);
    WriteHeader();
    // The new pages stay in the cache until the commit writes them back:
    // written now, the journal would sync mid-statement for pages it has
    // nothing to save of.
    if (mPage) mPage->Unlock();
}

void PageFile::Open() {
    MakeNewPages();
    LogicalFile_Imp::Open();
}

void PageFile::InitOnOpen() {
    // Refused like every read of the file's pages, also while the file
    // waits to be made under that key (an index to rebuild).
    if (LacksRequiredKey(get_FileStorage().get()))
        throw xEncryptionError(kErrWrongEncryptionKey, String("the file requires an encryption key"));
    if (!get_IsOpen()) throw xOSFileError(kErrFileNotOpen, u"");
    ReadHeader();
    try {
        if (mPageSize == 0) ThrowDamaged("zero page size");
        if (mPageSize != kStandardPageSize) ThrowDamaged("wrong page size");
        std::uint64_t length = get_Length();
        // The division rounds down, so a partly written page at the end is not counted: lengths
        // 20480 and 22000 both give 4 pages.
        std::uint64_t pages = length > kHeaderSize ? (length - kHeaderSize) / mPageSize : 0;
        if (pages > kMaxPhysicalPageCount) ThrowDamaged("page file too long");
        mPhysicalPageCount = static_cast<std::uint32_t>(pages);
        if (mPhysicalPageCount != 0) CheckStructure();
    } catch (...) {
        // Both counts go back to 0, so the refused file shows no pages and the next EnsureHeader
        // reads the header again and repeats the checks.
        mPhysicalPageCount = 0;
        mInventoryPageCount = 0;
        throw;
    }
    if (mInventory) mInventory->DropRamItems();
    if (mPage) mPage->ForgetAllPages();
}

// With 4096-byte pages one inventory page allows 0 to 1024 logical pages, and two allow 1024 to
// 2048. The 64-bit arithmetic keeps a damaged, huge count from wrapping into an accepted value.
void PageFile::CheckStructure() const {
    // The inventory holds 1024 items a page, and a page is removed as soon
    // as the items fit in one page less: anything else is a damaged header.
    std::uint64_t ipc = mInventoryPageCount;
    std::uint64_t perPage = mPageSize / 4;
    if (ipc == 0 || ipc > mPhysicalPageCount) ThrowDamaged("wrong inventory page count");
    std::uint64_t logical = mPhysicalPageCount - ipc;
    if (logical > ipc * perPage || (ipc - 1) * perPage > logical)
        ThrowDamaged("wrong inventory page count");
}

void PageFile::EnsureHeader() {
    // An inventory page count of 0 stands for a header not yet read, since a created file starts
    // with 1 and a failed check sets 0.
    if (mInventoryPageCount == 0) InitOnOpen();
    if (mPhysicalPageCount < mInventoryPageCount || mInventoryPageCount == 0)
        ThrowDamaged("wrong inventory page count");
    MakeNewPages();
}

void PageFile::Flush() {
    if (mHeaderChanged) WriteHeader();
    if (mPage) mPage->Unlock();
    LogicalFile_Imp::Flush();
    // The file stays listed while its header waits or its page is still locked, as after one
    // Unlock of a nested lock. A throw above also leaves it listed for another flush.
    if (!mHeaderChanged && !(mPage && mPage->get_IsLocked())) LeaveFlushList();
}

void PageFile::OnCommit() {
    if (mHeaderChanged) WriteHeader();
    if (mPage) mPage->Unlock();
}

void PageFile::OnRollBack() {
    // The changed values in memory belong to the work being undone, so they are replaced by what
    // the file holds. An unchanged header is not read again.
    if (mHeaderChanged) ReadHeader();
    if (mPage) mPage->Unlock();
    // The bytes under the memory inventory and the page count may have gone
    // back too.
    if (mInventory) mInventory->DropRamItems();
    if (mPage) mPage->ForgetAllPages();
    if (get_IsOpen() && mPageSize != 0) {
        std::uint64_t length = get_Length();
        std::uint64_t pages = length > kHeaderSize ? (length - kHeaderSize) / mPageSize : 0;
        // A length beyond the limit is clamped here, where InitOnOpen would throw, so that a
        // rollback can finish.
        mPhysicalPageCount = static_cast<std::uint32_t>(
            pages > kMaxPhysicalPageCount ? kMaxPhysicalPageCount : pages);
    }
}

void PageFile::Close() {
    if (!get_IsOpen()) {
        smart_ptr<I_File> file = get_FileStorage();
        throw xInternalError(kErrNotOpen, file ? file->get_Path() : String());
    }
    // Flush needs the page object and the open file, so it runs before the pages are destroyed and
    // before the base class closes.
    Flush();
    DestroyPages();
    LogicalFile_Imp::Close();
}

std::uint32_t PageFile::AppendPage() {
    if (mPhysicalPageCount >= kMaxPhysicalPageCount) ThrowDamaged("page file is full");
    // Counted only once written, so a file that cannot grow keeps its count.
    Write(BufferOfZeros(), kHeaderSize + std::uint64_t(mPageSize) * mPhysicalPageCount, mPageSize);
    if (mPage) mPage->ForgetPhysicalPage(mPhysicalPageCount + 1);
    return ++mPhysicalPageCount;
}

void PageFile::DeleteLastPhysicalPage() {
    if (mPage) mPage->Unlock();
    if (mPhysicalPageCount <= get_MinPhysicalPageCount()) return;
    // The offset is taken while the page still counts, because get_PageOffset answers 0 for a
    // number past the count.
    std::uint64_t offset = get_PageOffset(mPhysicalPageCount);
    if (mPage) mPage->ForgetPhysicalPage(mPhysicalPageCount);
    // The cut drops the page from the cache unwritten; the other pages of
    // the file need not reach the disk first, since the journal guards the
    // cut as it guards every other change, and the cut page's bytes read as
    // zeros if the file grows again.
    put_Length(offset, true);
    --mPhysicalPageCount;
    if (mPage) mPage->MakeUndefined();
}

// Copies the page at source over the one at target and points the inventory entry of the moved
// logical page at its new place. The page that was at target must be given up already or lie past
// the end.
void PageFile::MovePhysicalPage(std::uint32_t source, std::uint32_t target, bool zeroSource) {
    std::uint32_t logical = mInventory->get_PhysicalToLogical(source);
    if (logical == 0) ThrowDamaged("physical page missing from the inventory");
    // Read first, because the object is locked on a page again at the end and the number it stood
    // on would be lost.
    std::uint32_t remembered = mPage->get_PhysicalIndex();
    std::uint64_t from = get_PageOffset(source);
    std::uint64_t to = get_PageOffset(target);
    if (from == 0 || to == 0) ThrowDamaged("physical page out of range");
    std::vector<char> buffer(mPageSize);
    Read(buffer.data(), from, mPageSize);
    if (zeroSource) FillBy(from, mPageSize, 0);
    // The target can lie past the end of the file, as when ReleasePlaceForInvPage has raised the
    // page count without growing the file.
    if (to + mPageSize > get_Length()) {
        put_Length(to + mPageSize, true);
        FillBy(to, mPageSize, 0);
    }
    Write(buffer.data(), to, mPageSize);
    if (mPage) {
        mPage->ForgetPhysicalPage(source);
        mPage->ForgetPhysicalPage(target);
    }
    mInventory->Update(logical, target);
    // The page object follows the moved bytes unless it stood elsewhere.
    mPage->GoToPhysicalPage(remembered != 0 && remembered != source ? remembered : target);
}

void PageFile::ReleasePlaceForInvPage() {
    // The count goes up first so that get_PageOffset accepts the target. With 1 inventory page and
    // 1025 physical pages, page 2 moves to 1026 and its old place, filled with zeros, can become
    // the second inventory page.
    ++mPhysicalPageCount;
    MovePhysicalPage(mInventoryPageCount + 1, mPhysicalPageCount, true);
}

std::uint32_t PageFile::MakeNewLogicalPage(std::uint32_t logical) {
    EnsureHeader();
    // One past the last logical page is allowed and adds at the end; a smaller number inserts
    // before an existing page.
    if (logical == 0 || logical > get_LogicalPageCount() + 1) ThrowDamaged("logical page out of range");
    std::uint32_t physical = AppendPage();
    OnMakeNewLogicalPage(logical, physical);
    return physical;
}

void PageFile::DeleteLogicalPage(std::uint32_t logical) {
    EnsureHeader();
    std::uint32_t physical = mInventory->get_LogicalToPhysical(logical);
    std::uint32_t last = mPhysicalPageCount;
    // The last page fills the hole before the cut. Its inventory entry must still be there, since
    // the move looks up its logical number; the deleted page's own entry goes last.
    if (physical != last) MovePhysicalPage(last, physical, false);
    DeleteLastPhysicalPage();
    OnDeleteLogicalPage(logical, physical);
}

void PageFile::DeleteLogicalPages(std::uint32_t first, std::uint32_t count) {
    CheckLogicalRun_(first, count);
    // The same number is dropped each time, as the pages after it move down by one.
    for (std::uint32_t k = 0; k < count; ++k) DropLogicalPage_(first);
    CutToPhysicalPages_();
}

void PageFile::CheckLogicalRun_(std::uint32_t first, std::uint32_t count) {
    EnsureHeader();
    // The sum is made in 64 bits, so a large first or count cannot wrap into the valid range. A
    // count of 0 passes with whatever first is given.
    if (count != 0 && (first == 0 || std::uint64_t(first) + count - 1 > get_LogicalPageCount()))
        ThrowDamaged("logical page out of range");
}

void PageFile::DropLogicalPage_(std::uint32_t logical) {
    std::uint32_t physical = mInventory->get_LogicalToPhysical(logical);
    std::uint32_t last = mPhysicalPageCount;
    if (physical != last) MovePhysicalPage(last, physical, false);
    // The last page leaves the count; the file keeps its bytes until the
    // cut (or a cut the inventory makes on the way).
    if (mPage) mPage->Unlock();
    if (mPhysicalPageCount > get_MinPhysicalPageCount()) {
        if (mPage) mPage->ForgetPhysicalPage(mPhysicalPageCount);
        --mPhysicalPageCount;
        if (mPage) mPage->MakeUndefined();
    }
    OnDeleteLogicalPage(logical, physical);
}

void PageFile::CutToPhysicalPages_() {
    std::uint64_t const end = kHeaderSize + std::uint64_t(mPageSize) * mPhysicalPageCount;
    if (get_Length() > end) put_Length(end, true);
}

void PageFile::OnMakeNewLogicalPage(std::uint32_t logical, std::uint32_t physical) {
    mInventory->Insert(logical, physical);
}

void PageFile::OnDeleteLogicalPage(std::uint32_t logical, std::uint32_t) { mInventory->Delete(logical); }

bool PageFile::Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    try {
        if (!get_IsOpen()) return false;
        // The stored header is checked as it stands, so a file whose header
        // was refused at open is still reported.
        std::uint32_t pageSize = Read_ulong(0);
        std::uint32_t ipc = Read_ulong(4);
        if (pageSize != kStandardPageSize) {
            Put(stream, level, "Wrong page size.\n");
            return false;
        }
        std::uint64_t length = get_Length();
        std::uint64_t pages = length > kHeaderSize ? (length - kHeaderSize) / pageSize : 0;
        if (ipc > pages) {
            Put(stream, level, "Wrong inventory page count.\n");
            return false;
        }
        // Memory is brought up to the stored header when nothing was read yet or the counts
        // differ; its exceptions become a failed diagnosis below.
        if (mInventoryPageCount == 0 || mInventoryPageCount != ipc) InitOnOpen();
        MakeNewPages();
    } catch (xException const&) {
        Put(stream, level, "Wrong inventory page count.\n");
        return false;
    }
    if (!Diagnose_CatalogPages(stream, level)) return false;
    return Diagnose_Pages(stream, level);
}

bool PageFile::Diagnose_CatalogPages(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    return mInventory->Diagnose(stream, level);
}

bool PageFile::Diagnose_Pages(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    bool ok = true;
    std::uint32_t n = get_LogicalPageCount();
    for (std::uint32_t L = 1; L <= n; ++L) {
        try {
            // The call stands left of && so that it still runs after an earlier failure, and each
            // logical page is visited. Moving on releases the previous page, and the Unlock after
            // the loop releases the last one.
            ok = mPage->GoToLogicalPage(L, false) && ok;
            ok = mPage->Diagnose(stream, level) && ok;
        } catch (xException const&) {
            ok = false;
        }
    }
    mPage->Unlock();
    return ok;
}

}  // namespace orx
