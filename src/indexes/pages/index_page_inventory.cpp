#include "indexes/pages/index_page_inventory.h"

#include <vector>

#include "database/i_diagnose_reporter.h"
#include "kernel/errors/exceptions.h"

namespace orx {

namespace {
constexpr std::uint32_t kErrBadPageNumber = 0x83501;
}

std::uint32_t Index_Page_Inventory::get_LogicalToPhysical(std::uint32_t logical) {
    std::uint32_t n = mFile->get_LogicalPageCount();
    std::uint32_t physical = logical == 0 || logical > n ? 0 : DecodePhysicalNumber(ReadItem(logical));
    // A damaged item must not send a page onto the header, the inventory or
    // past the end of the file.
    if (physical <= mFile->get_InventoryPageCount() || physical > mFile->get_PhysicalPageCount())
        throw xIndexError(kErrBadPageNumber, "wrong physical page number in the index inventory");
    return physical;
}

std::uint32_t Index_Page_Inventory::get_PhysicalToLogical(std::uint32_t physical) {
    std::uint32_t n = mFile->get_LogicalPageCount();
    for (std::uint32_t L = 1; L <= n; ++L)
        if (DecodePhysicalNumber(ReadItem(L)) == physical) return L;
    return 0;
}

void Index_Page_Inventory::Update(std::uint32_t logical, std::uint32_t physical) {
    WriteItem(logical, (ReadItem(logical) & ~kPhysicalMask) | (physical & kPhysicalMask));
}

std::uint32_t Index_Page_Inventory::FindFirstBigPage(std::uint32_t logical) {
    for (std::uint32_t L = logical; L >= 1; --L) {
        std::uint32_t item = Item(L);
        if (item & kFirstBigBit) return L;
        if (!(item & kBigBit)) return 0;
    }
    return 0;
}

std::uint32_t Index_Page_Inventory::FindLastBigPage(std::uint32_t logical) {
    std::uint32_t n = LogicalCount();
    std::uint32_t L = logical;
    while (L < n) {
        std::uint32_t next = Item(L + 1);
        if (!(next & kBigBit) || (next & kFirstBigBit)) break;
        ++L;
    }
    return L;
}

void Index_Page_Inventory::OnDelete(std::uint32_t logical) {
    mDeleting = 1;
    struct Reset {
        std::uint32_t& flag;
        ~Reset() { flag = 0; }
    } reset{mDeleting};
    std::uint32_t item = Item(logical);
    if (!(item & kBigBit)) return;
    if (item & kFirstBigBit) {
        // The next page takes over the group, or ends it when it was the last.
        std::uint32_t next = logical + 1;
        if (!get_IsPageBig(next) || get_IsPageFirstBig(next)) return;
        if (FindLastBigPage(next) == next)
            ClearBigMarks(next);
        else
            put_PageIsFirstBig(next);
        return;
    }
    std::uint32_t first = FindFirstBigPage(logical);
    if (first != 0 && first == logical - 1 && FindLastBigPage(logical) == logical) ClearBigMarks(first);
}

bool Index_Page_Inventory::DiagnoseSelf(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    bool ok = InventoryPage::DiagnoseSelf(stream, level);
    bool notFirst = false, firstIsLast = false, notBigAfterFirst = false, firstAfterFirst = false;
    std::uint32_t n = mFile->get_LogicalPageCount();
    // Each physical page holds one logical page: a sum of page numbers
    // that comes out right can still name one page twice.
    bool twice = false;
    {
        std::uint32_t ipc = mFile->get_InventoryPageCount(), ppc = mFile->get_PhysicalPageCount();
        std::vector<bool> used(ppc > ipc ? ppc - ipc : 0, false);
        for (std::uint32_t L = 1; L <= n && !twice; ++L) {
            std::uint32_t p = DecodePhysicalNumber(Item(L));
            if (p <= ipc || p > ppc) continue;  // the base check reports it
            twice = used[p - ipc - 1];
            used[p - ipc - 1] = true;
        }
    }
    bool inGroup = false;
    for (std::uint32_t L = 1; L <= n; ++L) {
        std::uint32_t item = Item(L);
        if (item & kFirstBigBit) {
            if (L == n) {
                firstIsLast = true;
                break;
            }
            std::uint32_t next = Item(L + 1);
            if (!(next & kBigBit)) notBigAfterFirst = true;
            if (next & kFirstBigBit) firstAfterFirst = true;
            inGroup = (next & kBigBit) != 0;
            ++L;
            continue;
        }
        if (item & kBigBit) {
            if (!inGroup) notFirst = true;
        } else {
            inGroup = false;
        }
    }
    bool groupsOk = !(notFirst || firstIsLast || notBigAfterFirst || firstAfterFirst || twice);
    if (stream && level >= kVerbose_High) {
        if (groupsOk) {
            stream->put("Index Inventory pages OK.\n", -1);
        } else {
            stream->put("Index Inventory pages CORRUPTED. ", -1);
            if (notFirst) stream->put("Some big page is not marked as first. \n", -1);
            if (firstIsLast) stream->put("First Big page is the last. But should be at least one more Big Page.\n", -1);
            if (notBigAfterFirst) stream->put("Page after a First Big page should be Big, but is not.\n", -1);
            if (firstAfterFirst) stream->put("Page after a First Big page also is a First Big page.\n", -1);
            if (twice) stream->put("Some physical page holds two logical pages.\n", -1);
        }
    }
    return ok && groupsOk;
}

}  // namespace orx
