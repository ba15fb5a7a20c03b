// The byte index: the index of one-byte keys. Its data pages hold no keys:
// all record ids of one key byte form a group, a run of consecutive data
// pages of ascending record ids, and the groups lie in ascending key order.
// Logical page 1 is the groups page (for each byte: u32 first page of its
// group, 0 for none, and u32 record count), page 2 an empty catalog page,
// data pages from 3 on: u32 count, then the record ids, ascending.
//
// Not thread-safe: callers sharing an index hold LockMutex around calls.
#pragma once

#include <array>

#include "indexes/index_imp.h"

namespace orx {

class Index_Byte_Page;

// The groups page. It is reached afresh for every use: the physical page
// under logical page 1 moves when other pages are deleted.
class Index_Byte_Groups : public Page {
public:
    struct Entry {
        std::uint32_t start = 0;
        std::uint32_t count = 0;
    };
    using Table = std::array<Entry, 256>;

    explicit Index_Byte_Groups(Index_Imp* index) : Page(index, 0), mIndex(index) {}

    Table Read();
    void Write(Table const& table);

    // Last logical page of the group of b: the page before the next group,
    // else the last page of the file.
    std::uint32_t get_EndPageOf(Table const& t, unsigned b) const;
    // First page of the first group at or after b (its byte in `found`);
    // the page after the last when there is none.
    std::uint32_t CalcFirstLogicalIndexFor(Table const& t, unsigned b, unsigned* found = nullptr) const;
    // The byte whose group holds the page.
    static unsigned FindGroupOf(Table const& t, std::uint32_t page);
    // A page was inserted at `page` for b's group / deleted from it.
    static void OnLogicalPageAdd(Table& t, unsigned b, std::uint32_t page);
    static void OnLogicalPageDelete(Table& t, unsigned b, std::uint32_t page);

    bool DiagnoseSelf(smart_ptr<I_OStream> stream, EVerboseLevel level) override;

private:
    std::uint32_t LastPage() const { return mFile->get_LogicalPageCount(); }
    Index_Imp* mIndex;
};

class Index_Byte : public Index_Imp {
public:
    Index_Byte(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file, std::int32_t id, String name);

    smart_ptr<I_IndexIterator> MakeNewIndexIterator() override;
    void FindRange(I_Value const* left, bool leftIncluded, I_Value const* right, bool rightIncluded, Set& out,
                   std::uint32_t& limit) override;

    std::uint32_t get_MinPhysicalPageCount() const override { return 3; }
    bool DefinePageRange(TIndexContext& ctx) override;
    void DestroyPages() override;
    void OnDeleteLogicalPage(std::uint32_t logical, std::uint32_t physical) override;
    bool Diagnose_CatalogPages(smart_ptr<I_OStream> stream, EVerboseLevel level) override;
    bool Diagnose_Pages(smart_ptr<I_OStream> stream, EVerboseLevel level) override;

    Index_Byte_Page* get_TypedPage() const noexcept { return mTypedPage; }
    Index_Byte_Groups& Groups() const { return *mGroups; }
    // The key byte of the pair operation under way.
    unsigned get_KeyByte() const noexcept { return mKeyByte; }
    static unsigned ByteOf(I_Value const& value) { return static_cast<unsigned char>(*value.begin()); }

    // Adds the record ids of pages first..last to the set, at most limit.
    void LoadPagesIntoSet(Set& out, std::uint32_t first, std::uint32_t last, std::uint32_t& limit);

protected:
    smart_ptr<Index_Page_imp> MakeNewDataPage() override;
    void OnCreate_CreateCatalogPages() override;
    void BulkAppend(MapSet const& set) override;
    PageSwapFn get_PageSwapFn() const override;

private:
    bool DiagnoseGroupCounts(smart_ptr<I_OStream> const& stream, EVerboseLevel level);

    Index_Byte_Page* mTypedPage = nullptr;
    smart_ptr<Index_Byte_Groups> mGroups;
    unsigned mKeyByte = 0;
};

smart_ptr<I_Index> CreateIndex_Byte(smart_ptr<I_Value> value, smart_ptr<I_File> file, std::int32_t id,
                                    String name);

}  // namespace orx
