// I_PageFile: a logical file cut into a 4096-byte header and fixed-size
// physical pages, whose users address numbered logical pages. An inventory
// in the first physical pages maps each logical page to its physical page,
// so pages can be inserted or removed anywhere with at most one page copied.
#pragma once

#include <cstdint>

#include "database/i_diagnose_reporter.h"
#include "zshared/streams/i_stream.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class Page;
class InventoryPage;

class I_PageFile : public I_Unknown {
public:
    virtual std::uint32_t get_HeaderSize() const = 0;
    virtual std::uint32_t get_PageSize() const = 0;
    virtual std::uint32_t get_MinPhysicalPageCount() const = 0;
    virtual std::uint32_t get_PhysicalPageCount() const = 0;
    virtual std::uint32_t get_LogicalPageCount() const = 0;
    // Logical pages stored before their predecessor, divided by the page
    // count less one in integer division.
    virtual std::uint8_t get_Fragmentation() = 0;
    virtual smart_ptr<Page> get_Page() const = 0;
    // Read and write the header fields; answer the offset where a derived
    // file's own fields start.
    virtual std::uint32_t ReadHeader() = 0;
    virtual std::uint32_t WriteHeader() = 0;
    // 0 for page 0 and pages past the end.
    virtual std::uint64_t get_PageOffset(std::uint32_t physical) const = 0;
    virtual std::uint32_t AppendPage() = 0;
    virtual void DeleteLastPhysicalPage() = 0;
    virtual void MakeNewPages() = 0;
    virtual void MovePhysicalPage(std::uint32_t source, std::uint32_t target, bool zeroSource) = 0;
    // Inserts logical page L (the later ones shift up); answers its physical page.
    virtual std::uint32_t MakeNewLogicalPage(std::uint32_t logical) = 0;
    virtual void DeleteLogicalPage(std::uint32_t logical) = 0;
    virtual void OnMakeNewLogicalPage(std::uint32_t logical, std::uint32_t physical) = 0;
    virtual void OnDeleteLogicalPage(std::uint32_t logical, std::uint32_t physical) = 0;
    virtual std::uint32_t get_InventoryPageCount() const = 0;
    // Changes the field only; the caller writes the header.
    virtual void put_InventoryPageCount(std::uint32_t count) = 0;
    virtual smart_ptr<InventoryPage> get_InventoryPage() const = 0;
    virtual void ReleasePlaceForInvPage() = 0;
    virtual bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) = 0;
    // A page of the file took its first lock: the next commit lets it go.
    virtual void OnPageLocked() {}
};

}  // namespace orx
