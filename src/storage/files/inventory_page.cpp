/*
 * Keeps the page map as 1-based items in mItems, loaded whole on first need and written back by
 * range. An empty mItems means "not loaded", so a change in the number of inventory pages must be
 * followed by DropRamItems. Insert and Delete run after the page file has changed its page count:
 * Insert finds the new page already counted, Delete finds the old one already gone. Both shift the
 * items in memory, then write the changed range in one go.
 */
#include "storage/files/inventory_page.h"

#include <cstring>

#include "kernel/errors/exceptions.h"

namespace orx {

namespace {

constexpr std::uint64_t kInventoryStart = 4096;
constexpr std::uint32_t kErrDamagedPageFile = 0x9952E;

std::uint32_t Swap32(std::uint32_t v) noexcept { return __builtin_bswap32(v); }

}  // namespace

// An item takes 4 bytes, so a page of 4096 bytes holds 1024 of them. mPageSize is declared before
// mItemsPerPage and must stay so, as the second is computed from the first.
InventoryPage::InventoryPage(I_PageFile* file)
    : Page(file, 0), mPageSize(file->get_PageSize()), mItemsPerPage(mPageSize / 4) {}

void InventoryPage::ThrowDamaged(char const* what) const {
    throw xInternalError(kErrDamagedPageFile, what);
}

void InventoryPage::MakeRamItems() {
    // The product is taken in 64 bits so that it cannot wrap before the check. A count of 0 is
    // refused because an empty mItems would look as if it had never been loaded.
    std::uint64_t count = std::uint64_t(mFile->get_InventoryPageCount()) * mItemsPerPage;
    // The header check on open bounds the inventory by the file's pages.
    if (count == 0 || count > (std::uint64_t(1) << 30)) ThrowDamaged("wrong inventory page count");
    // Filled aside and swapped in last: if the read throws, mItems stays empty and the next call
    // loads again.
    std::vector<std::uint32_t> items(static_cast<std::size_t>(count), 0);
    mLogicalFile->Read(reinterpret_cast<char*>(items.data()), kInventoryStart,
                       static_cast<std::uint32_t>(count * 4));
    // The block read brings raw bytes, without the swap that Read_ulong does, so the items are
    // turned here.
    if (mLogicalFile->get_NeedByteSwap())
        for (std::uint32_t& v : items) v = Swap32(v);
    mItems.swap(items);
}

std::uint32_t InventoryPage::ReadItem(std::uint32_t logical) {
    ++mReadCount;
    if (mItems.empty()) MakeRamItems();
    if (logical == 0 || logical > mItems.size()) ThrowDamaged("inventory item out of range");
    return mItems[logical - 1];
}

// Writes one item, item 3 going to byte 4096 + 8 = 4104. The range is checked against the header's
// page count, not mItems, since the item may be written before the inventory is loaded; memory is
// then left alone and the later load picks the item up.
void InventoryPage::WriteItem(std::uint32_t logical, std::uint32_t physical) {
    ++mWriteCount;
    std::uint64_t capacity = std::uint64_t(mFile->get_InventoryPageCount()) * mItemsPerPage;
    if (logical == 0 || logical > capacity) ThrowDamaged("inventory item out of range");
    mLogicalFile->Write_ulong(kInventoryStart + 4 * std::uint64_t(logical - 1), physical);
    if (logical <= mItems.size()) mItems[logical - 1] = physical;
}

// Needs the items loaded and first <= last. Items 3 to 5 make 12 bytes at offset 4104.
void InventoryPage::WriteRamItems(std::uint32_t first, std::uint32_t last) {
    std::uint32_t count = last - first + 1;
    char const* bytes = reinterpret_cast<char const*>(mItems.data() + (first - 1));
    std::vector<std::uint32_t> swapped;
    if (mLogicalFile->get_NeedByteSwap()) {
        // Swapped in a copy, because mItems must stay in the machine's byte order.
        swapped.assign(mItems.begin() + (first - 1), mItems.begin() + last);
        for (std::uint32_t& v : swapped) v = Swap32(v);
        bytes = reinterpret_cast<char const*>(swapped.data());
    }
    mLogicalFile->Write(bytes, kInventoryStart + 4 * std::uint64_t(first - 1), count * 4);
}

std::uint32_t InventoryPage::get_LogicalToPhysical(std::uint32_t logical) {
    if (logical == 0 || logical > mFile->get_LogicalPageCount())
        ThrowDamaged("logical page out of range");
    std::uint32_t physical = DecodePhysicalNumber(ReadItem(logical));
    // A damaged item must not send a page onto the header, an inventory
    // page or past the end of the file.
    if (physical <= mFile->get_InventoryPageCount() || physical > mFile->get_PhysicalPageCount())
        ThrowDamaged("wrong physical page number in the inventory");
    return physical;
}

// A linear search over the items as stored, without DecodePhysicalNumber. The count is cut to the
// loaded items so that the loop cannot run past them.
std::uint32_t InventoryPage::get_PhysicalToLogical(std::uint32_t physical) {
    if (mItems.empty()) MakeRamItems();
    std::uint64_t n = mFile->get_LogicalPageCount();
    if (n > mItems.size()) n = mItems.size();
    for (std::uint32_t i = 0; i < n; ++i)
        if (mItems[i] == physical) return i + 1;
    return 0;
}

void InventoryPage::Insert(std::uint32_t logical, std::uint32_t physical) {
    std::uint32_t n = mFile->get_LogicalPageCount();
    if (logical == 0 || logical > n) ThrowDamaged("logical page out of range");
    // n already counts the new page, so n - 1 items are stored now. With 1024 items a page and one
    // inventory page, n = 1025 finds all 1024 places taken and a second page is added. The memory
    // copy is dropped afterwards because it has the old size.
    if (std::uint64_t(n) - 1 >= std::uint64_t(mFile->get_InventoryPageCount()) * mItemsPerPage) {
        mFile->ReleasePlaceForInvPage();
        mFile->put_InventoryPageCount(mFile->get_InventoryPageCount() + 1);
        mFile->WriteHeader();
        DropRamItems();
    }
    if (mItems.empty()) MakeRamItems();
    if (n > mItems.size()) ThrowDamaged("inventory too small");
    std::uint32_t* items = mItems.data();
    // With n = 5 and logical = 3, the old items 3 and 4 move to 4 and 5, and the new one takes
    // place 3. Item n is included in the write because the shift filled it.
    std::memmove(items + logical, items + logical - 1, sizeof(std::uint32_t) * (n - logical));
    items[logical - 1] = physical;
    WriteRamItems(logical, n);
}

void InventoryPage::Delete(std::uint32_t logical) {
    // The page has left the count already, so one is added to get the number of items still
    // stored. An item outside them is ignored without an error.
    std::uint32_t total = mFile->get_LogicalPageCount() + 1;
    if (total < logical || logical == 0) return;
    OnDelete(logical);
    if (mItems.empty()) MakeRamItems();
    if (total > mItems.size()) ThrowDamaged("inventory too small");
    std::uint32_t* items = mItems.data();
    // With total = 5 and logical = 2, items 3 to 5 move to 2 to 4 and item 5 becomes 0. The
    // cleared item is written too, so no stale number stays in the file.
    std::memmove(items + logical - 1, items + logical, sizeof(std::uint32_t) * (total - logical));
    items[total - 1] = 0;
    WriteRamItems(logical, total);
    std::uint64_t ipc = mFile->get_InventoryPageCount();
    // total is the count before this removal. With 1024 items a page and two inventory pages,
    // going from 1025 to 1024 items keeps the second page and the next removal gives it up, so
    // inserts and deletes around the limit do not add and drop it each time.
    if (ipc >= 2 && total <= (ipc - 1) * mItemsPerPage) {
        DeleteEmptyPage();
        DropRamItems();
    }
}

// Gives up the last inventory page, k: the last physical page is moved into its place, the lowered
// count makes k a data page, and the file then loses its last page. The first inventory page is
// never given up.
void InventoryPage::DeleteEmptyPage() {
    std::uint32_t k = mFile->get_InventoryPageCount();
    if (k < 2) return;
    mFile->MovePhysicalPage(mFile->get_PhysicalPageCount(), k, false);
    mFile->put_InventoryPageCount(k - 1);
    mFile->WriteHeader();
    mFile->DeleteLastPhysicalPage();
    DropRamItems();
}

std::uint8_t InventoryPage::get_Fragmentation() {
    std::uint32_t n = mFile->get_LogicalPageCount();
    // Also keeps the division by n - 1 below away from zero.
    if (n < 2) return 0;
    std::uint32_t count = 0;
    std::uint32_t previous = DecodePhysicalNumber(ReadItem(1));
    for (std::uint32_t L = 2; L <= n; ++L) {
        std::uint32_t current = DecodePhysicalNumber(ReadItem(L));
        if (current < previous) ++count;
        previous = current;
    }
    return static_cast<std::uint8_t>(count / (n - 1));
}

// Compares the sum of the mapped physical pages with the sum of all data page numbers. With one
// inventory page and four physical pages, 2 + 3 + 4 = 9 is expected; items 2, 2, 4 give 8 and
// fail. An exception while reading counts as a wrong number, and the answer does not depend on
// what may be reported.
bool InventoryPage::DiagnoseSelf(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    DiagnoseReporter reporter(stream, level, kObject_File, String());
    std::uint32_t ipc = mFile->get_InventoryPageCount();
    std::uint32_t ppc = mFile->get_PhysicalPageCount();
    std::uint64_t expected = 0;
    for (std::uint64_t p = std::uint64_t(ipc) + 1; p <= ppc; ++p) expected += p;
    std::uint64_t sum = 0;
    bool wrongNumber = false;
    try {
        std::uint32_t n = mFile->get_LogicalPageCount();
        for (std::uint32_t L = 1; L <= n; ++L) {
            std::uint32_t p = DecodePhysicalNumber(ReadItem(L));
            // Items must name data pages: not 0, not an inventory page, not
            // past the end.
            if (p <= ipc || p > ppc) {
                wrongNumber = true;
                break;
            }
            sum += p;
        }
    } catch (xException const&) {
        wrongNumber = true;
    }
    bool ok = !wrongNumber && sum == expected;
    if (reporter.IsWriteAllowed()) {
        if (ok) stream->put("Inventory pages OK.\n", -1);
        if (wrongNumber) stream->put("Inventory pages have wrong physical page number.", -1);
        if (sum != expected) stream->put("Inventory pages have wrong sum of physical page numbers.", -1);
    }
    return ok;
}

}  // namespace orx
