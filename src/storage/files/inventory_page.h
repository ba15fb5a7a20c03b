// InventoryPage: the inventory of a page file, the array of u32 items from
// offset 4096 on that maps logical page L to its physical page. It is read
// into memory once and then served from there; every write updates memory
// and file together. Derived inventories change how items are kept.
#pragma once

#include <cstdint>
#include <vector>

#include "storage/files/page.h"

namespace orx {

class InventoryPage : public Page {
public:
    explicit InventoryPage(I_PageFile* file);

    virtual std::uint8_t get_Fragmentation();
    virtual std::uint32_t get_LogicalToPhysical(std::uint32_t logical);
    // The first logical page held by the physical page, or 0.
    virtual std::uint32_t get_PhysicalToLogical(std::uint32_t physical);
    // Removes item L after its physical page is gone.
    virtual void Delete(std::uint32_t logical);
    // Inserts item L after its physical page was appended.
    virtual void Insert(std::uint32_t logical, std::uint32_t physical);
    virtual void Update(std::uint32_t logical, std::uint32_t physical) { WriteItem(logical, physical); }
    virtual void DeleteEmptyPage();
    virtual std::uint32_t DecodePhysicalNumber(std::uint32_t item) const { return item; }
    virtual void OnDelete(std::uint32_t) {}

    bool DiagnoseSelf(smart_ptr<I_OStream> stream, EVerboseLevel level) override;

    std::uint32_t ReadItem(std::uint32_t logical);
    void WriteItem(std::uint32_t logical, std::uint32_t physical);
    // Forgets the memory copy; the next read builds it again from the file.
    void DropRamItems() noexcept { mItems.clear(); mItems.shrink_to_fit(); }
    bool get_HasRamItems() const noexcept { return !mItems.empty(); }
    std::uint32_t get_ReadCount() const noexcept { return mReadCount; }
    std::uint32_t get_WriteCount() const noexcept { return mWriteCount; }

protected:
    void MakeRamItems();
    // Writes items first .. last (1-based, inclusive) from memory in one write.
    void WriteRamItems(std::uint32_t first, std::uint32_t last);
    [[noreturn]] void ThrowDamaged(char const* what) const;

    std::uint32_t mPageSize;
    std::uint32_t mItemsPerPage;
    std::vector<std::uint32_t> mItems;
    std::uint32_t mReadCount = 0;
    std::uint32_t mWriteCount = 0;
};

}  // namespace orx
