// Index_Page_imp: the one page object of an index, moved from logical page
// to logical page. It carries the page-level flow every kind shares: add
// with split when full, delete with join when nearly empty, appending a
// page to a group. The kinds lay out keys and record ids in their pages.
#pragma once

#include <cstdint>
#include <vector>

#include "indexes/index_context.h"
#include "storage/files/page.h"
#include "zshared/containers/set.h"

namespace orx {

class Index_Imp;

// What a data page shows of itself to the check of the whole index: its
// counts, its first and last key as stored, and, on a page of a big group,
// its record ids in list order.
struct IndexPageFacts {
    std::uint32_t keys = 0;
    std::uint32_t pairs = 0;
    std::vector<char> firstKey, lastKey;
    std::vector<RecID> groupRecIDs;
    // The kind keeps big groups, and keeps record ids ascending in a list.
    bool mayBeBig = true;
    bool sortedLists = true;
};

class Index_Page_imp : public Page {
public:
    static constexpr std::uint32_t kPageSize = 4096;

    Index_Page_imp(Index_Imp* index, std::uint16_t headerSize);

    Index_Imp* get_Index() const noexcept { return mIndex; }

    // Counts the visit; a visit of the page already current is answered
    // without a reload unless page numbers have moved.
    bool GoToLogicalPage(std::uint32_t logical, bool withKeyPoint) override;
    // Keeps the page number right when a page is inserted before it.
    void OnNewLogicalPage(std::uint32_t logical);

    virtual std::uint16_t get_EmptySpace() const = 0;
    virtual std::uint16_t get_ValuesCount() const = 0;
    virtual std::uint32_t get_RecIDsCount() const = 0;
    virtual void Compare(TIndexContext& ctx) = 0;
    virtual std::uint16_t CalcRequiredSpace(TIndexContext& ctx) = 0;
    virtual bool SearchPlaceOfValueInArray(TIndexContext& ctx) = 0;
    virtual void AddToCurrentPage(TIndexContext& ctx) = 0;
    virtual void DeleteFromCurrentPage(TIndexContext& ctx) = 0;
    // Called on the new empty page with a copy of the full one: takes the
    // upper half and leaves the lower half in the copy.
    virtual void MoveHalfOfContents(char* copy) = 0;
    // Appends the entries of the copy to the previous logical page.
    virtual void MoveContentsTo(char const* copy) = 0;
    virtual bool DontSplitContents(TIndexContext& ctx);
    virtual void AppendPageToGroup(bool inGroup);
    virtual bool NeedToJoin(TIndexContext& ctx);
    virtual bool CanBeAppended();
    // Throws when the pair must be refused; called before anything changes.
    virtual void RefuseDuplicate(TIndexContext&) {}
    // Whether the page the add's search found holds the add's very pair
    // (kinds whose pages cannot tell search first and never ask).
    virtual bool HoldsPair(TIndexContext&) { return false; }
    // Whether the loaded page's entries may share one page with those of a
    // neighbour (pages of a big group keep their key to themselves).
    virtual bool get_MayJoin() { return false; }
    // Moves the whole next page onto this one when it fits, and removes it.
    bool LoadDataFromNextPage() override;

    // The exact search and the loading of one key's record ids.
    virtual bool ValueExists(I_Value const& value, std::uint32_t* count) = 0;
    virtual void FindValue(I_Value const& value, Set& out, std::uint32_t& limit) = 0;
    // A new value with the page's first key, or null.
    virtual smart_ptr<I_Value> CopyFirstValue() = 0;
    virtual void DumpTo(smart_ptr<I_OStream> stream);
    // The facts of the loaded page, once its own check has passed; false
    // for kinds whose pages hold no keys.
    virtual bool CollectFacts(IndexPageFacts&) { return false; }

    void AddPair(TIndexContext& ctx);
    void DeletePair(TIndexContext& ctx);
    void Split(TIndexContext& ctx);
    // A full page of one key gives a new, different key an empty page of
    // its own beside it and stands there; false when that is not the case.
    bool MoveOtherKeyToNewPage(TIndexContext& ctx);
    void TryToJoin(TIndexContext& ctx);

    // The page's first key becomes its key point again after a change.
    void RelearnKeyPoint();

    // The place the last in-page search found for a key the page does not
    // hold, when an add may take it as it stands (a page of several keys,
    // of no group); false otherwise.
    virtual bool AbsentKeyPlace(std::uint32_t& /*place*/) const { return false; }
    // Takes that place again for the add of the same key, while the page
    // still holds `values` keys; false when it cannot.
    virtual bool TakeAbsentKeyPlace(std::uint32_t /*place*/, std::uint32_t /*values*/) { return false; }

    void ForgetPhysicalPage(std::uint32_t physical) override;
    void ForgetAllPages() override;

protected:
    // Every change of a page's bytes starts here, after its last visit.
    void MarkDirty();
    // Before a new page is made, which the page goes to next: growing a
    // memory file moves its bytes, which the page held (and what it keeps
    // of them when let go) would still read.
    void LetGoBeforeTheFileGrows();
    // The stored first key of the loaded page, or null.
    virtual char const* FirstKeyBytes() const = 0;

    Index_Imp* mIndex;
    std::uint32_t mKeySize;
};

}  // namespace orx
