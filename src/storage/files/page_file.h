// PageFile: the page file over a logical file. Header (4096 bytes): the page
// size (u32 at 0) and the inventory page count (u32 at 4), in the volume's
// byte order; then physical pages of 4096 bytes, the inventory first.
// Derived files (VarChar files, index files) keep their own header fields
// from offset 8 on and bring their own page kinds.
//
// Not thread-safe: the owner of the file serialises its use.
#pragma once

#include <cstdint>

#include "storage/files/i_page_file.h"
#include "storage/files/inventory_page.h"
#include "storage/files/logical_file.h"
#include "storage/files/page.h"

namespace orx {

class PageFile : public I_PageFile, public LogicalFile_Imp {
public:
    static constexpr std::uint32_t kHeaderSize = 4096;
    // The end of the last page must stay at or below 2^32 bytes.
    static constexpr std::uint32_t kMaxPhysicalPageCount = 1048575;
    static constexpr std::uint32_t sZerosSize = 8192;

    PageFile(smart_ptr<I_File> file, std::uint32_t pageSize);
    ~PageFile() override;

    std::uint32_t AddRef() const override { return LogicalFile_Imp::AddRef(); }
    std::uint32_t Release() const override { return LogicalFile_Imp::Release(); }
    void* QueryInterface(unsigned int iid) const override;

    // I_PageFile
    std::uint32_t get_HeaderSize() const override { return kHeaderSize; }
    std::uint32_t get_PageSize() const override { return mPageSize; }
    std::uint32_t get_MinPhysicalPageCount() const override { return 1; }
    std::uint32_t get_PhysicalPageCount() const override { return mPhysicalPageCount; }
    std::uint32_t get_LogicalPageCount() const override;
    std::uint8_t get_Fragmentation() override;
    smart_ptr<Page> get_Page() const override { return mPage; }
    std::uint32_t ReadHeader() override;
    std::uint32_t WriteHeader() override;
    std::uint64_t get_PageOffset(std::uint32_t physical) const override;
    std::uint32_t AppendPage() override;
    void DeleteLastPhysicalPage() override;
    void MakeNewPages() override;
    void MovePhysicalPage(std::uint32_t source, std::uint32_t target, bool zeroSource) override;
    std::uint32_t MakeNewLogicalPage(std::uint32_t logical) override;
    void DeleteLogicalPage(std::uint32_t logical) override;
    // As DeleteLogicalPage of `first` count times, with the file cut once
    // at the end, not a page at a time (each cut of a volume's last segment
    // is a journalled truncation of its own).
    virtual void DeleteLogicalPages(std::uint32_t first, std::uint32_t count);
    void OnMakeNewLogicalPage(std::uint32_t logical, std::uint32_t physical) override;
    void OnDeleteLogicalPage(std::uint32_t logical, std::uint32_t physical) override;
    std::uint32_t get_InventoryPageCount() const override { return mInventoryPageCount; }
    void put_InventoryPageCount(std::uint32_t count) override { mInventoryPageCount = count; }
    smart_ptr<InventoryPage> get_InventoryPage() const override { return mInventory; }
    void ReleasePlaceForInvPage() override;
    bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) override;

    // I_LogicalFile operations the page file extends.
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;

    // Reads and checks the header once the file is open.
    virtual void InitOnOpen();
    virtual void OnCommit();
    virtual void OnRollBack();
    virtual void DestroyPages();
    virtual bool Diagnose_CatalogPages(smart_ptr<I_OStream> stream, EVerboseLevel level);
    virtual bool Diagnose_Pages(smart_ptr<I_OStream> stream, EVerboseLevel level);

    void put_HeaderChanged(bool changed) {
        mHeaderChanged = changed;
        if (changed) ListToFlush();
    }
    bool get_HeaderChanged() const noexcept { return mHeaderChanged; }
    void OnPageLocked() override { ListToFlush(); }
    // In the list a commit flushes (page_files_to_flush.h) while the header
    // waits for its write or the page is locked.
    void ListToFlush();
    void LeaveFlushList() noexcept;

    // 8192 zero bytes shared by all page files for filling new pages.
    static char const* BufferOfZeros();

protected:
    // The steps of DeleteLogicalPages: the run checked, one page dropped
    // with the file left as long, the file cut to the pages counted.
    void CheckLogicalRun_(std::uint32_t first, std::uint32_t count);
    void DropLogicalPage_(std::uint32_t logical);
    void CutToPhysicalPages_();
    // Reads the header when the file was opened but not yet initialised.
    void EnsureHeader();
    void CheckStructure() const;
    [[noreturn]] void ThrowDamaged(char const* what) const;

    std::uint32_t mPageSize;
    std::uint32_t mPhysicalPageCount = 0;
    smart_ptr<Page> mPage;
    std::uint32_t mInventoryPageCount = 0;
    smart_ptr<InventoryPage> mInventory;
    bool mHeaderChanged = false;

private:
    bool mListedToFlush = false;
};

}  // namespace orx
