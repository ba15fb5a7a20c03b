// Index_Page_Inventory: the inventory of an index file. Besides the
// physical page of each logical page (bits 0-29), an item marks the pages
// of big groups: bit 31 on every page of a group, bit 30 on its first page.
#pragma once

#include <cstdint>

#include "storage/files/inventory_page.h"

namespace orx {

class Index_Page_Inventory : public InventoryPage {
public:
    static constexpr std::uint32_t kBigBit = 0x80000000u;
    static constexpr std::uint32_t kFirstBigBit = 0x40000000u;
    static constexpr std::uint32_t kPhysicalMask = 0x3FFFFFFFu;

    explicit Index_Page_Inventory(I_PageFile* file) : InventoryPage(file) {}

    std::uint32_t get_LogicalToPhysical(std::uint32_t logical) override;
    std::uint32_t get_PhysicalToLogical(std::uint32_t physical) override;
    std::uint32_t DecodePhysicalNumber(std::uint32_t item) const override { return item & kPhysicalMask; }
    void Update(std::uint32_t logical, std::uint32_t physical) override;
    void OnDelete(std::uint32_t logical) override;
    bool DiagnoseSelf(smart_ptr<I_OStream> stream, EVerboseLevel level) override;

    bool get_IsPageBig(std::uint32_t logical) { return (Item(logical) & kBigBit) != 0; }
    bool get_IsPageFirstBig(std::uint32_t logical) { return (Item(logical) & kFirstBigBit) != 0; }
    void put_PageIsBig(std::uint32_t logical) { WriteItem(logical, Item(logical) | kBigBit); }
    void put_PageIsFirstBig(std::uint32_t logical) { WriteItem(logical, Item(logical) | kBigBit | kFirstBigBit); }
    void ClearBigMarks(std::uint32_t logical) {
        WriteItem(logical, Item(logical) & kPhysicalMask);
    }
    // Walking back from L, the first page of its group; 0 if none.
    std::uint32_t FindFirstBigPage(std::uint32_t logical);
    // Walking forward from L while the next page continues the group.
    std::uint32_t FindLastBigPage(std::uint32_t logical);

private:
    // Item of a logical page inside the file's logical pages; 0 outside.
    std::uint32_t Item(std::uint32_t logical) {
        if (logical == 0 || logical > LogicalCount()) return 0;
        return ReadItem(logical);
    }
    // While a page is being deleted the file already counts one page less
    // but the items are still in place.
    std::uint32_t LogicalCount() const { return mFile->get_LogicalPageCount() + mDeleting; }
    std::uint32_t mDeleting = 0;
};

}  // namespace orx
