#include "indexes/index_compound.h"

#include <algorithm>
#include <vector>

#include "indexes/index_string_page.h"
#include "kernel/exceptions.h"
#include "zshared/diagnose_lock.h"

namespace orx {

namespace {

constexpr std::uint32_t kErrBadKey = 0x83500;

std::uint32_t KeySizeOf(smart_ptr<I_Value> const& key) {
    if (!key || key->get_Category() != vcCompoundType)
        throw xIndexError(kErrBadKey, "a compound index needs a compound key");
    return std::min<std::uint32_t>(key->get_Allocated(), Index_Imp::kIndexPageSize - 16);
}

// The number of leading parts that are not NULL.
std::uint32_t PrefixLength(I_ValueCompound const& prefix) {
    std::uint32_t n = 0;
    while (n < prefix.get_PartCount() && !prefix.get_Part(n + 1)->get_IsNull()) ++n;
    return n;
}

}  // namespace

Index_Compound::Index_Compound(smart_ptr<I_Value> key, smart_ptr<IndexFields> fields, smart_ptr<I_File> file,
                               std::int32_t id, String name, bool unique)
    : Index_NotUnique(key, file, id, std::move(name), KeySizeOf(key)), mIsUnique(unique), mFields(std::move(fields)) {
    RefreshPageSwapFn();
}

smart_ptr<Index_Page_imp> Index_Compound::MakeNewDataPage() {
    // The string page reads the u16 length of compound keys.
    auto* page = new Index_String_Page(this);
    mTypedPage = page;
    return page;
}

Index_Imp::PageSwapFn Index_Compound::get_PageSwapFn() const { return &Index_String_Page::SwapCompoundPage; }

smart_ptr<I_Value> Index_Compound::KeyOf(std::uint32_t i) const {
    smart_ptr<I_Value> key = mBaseValue->Clone(false);
    key->CopyFromIndex(mTypedPage->Key(i), get_NeedByteSwap());
    return key;
}

template <class Visit>
void Index_Compound::ForEachStartWith(I_ValueCompound const& prefix, Visit&& visit) {
    EnsureHeader();
    if (get_DataPageCount() == 0) return;
    auto const* given = static_cast<I_Value const*>(prefix.QueryInterface(IID_I_Value));
    if (!given) return;
    std::uint32_t n = PrefixLength(prefix);
    // The prefix is read into a key of this index's own structure, so that
    // every part compares with a part of its own type.
    smart_ptr<I_Value> probe = mBaseValue->Clone(false);
    probe->Assign(*given);
    auto* parts = static_cast<I_ValueCompound*>(probe->QueryInterface(IID_I_ValueCompound));
    // The probe stands for its first n parts in every comparison, the key
    // points' too.
    parts->put_ComparedParts(n);
    if (n == 0) {
        // A whole key with a NULL where this index keeps no NULL matches nothing.
        for (std::uint32_t i = 1; i <= std::min(prefix.get_PartCount(), parts->get_PartCount()); ++i)
            if (prefix.get_Part(i)->get_IsNull() && !parts->get_Part(i)->get_IsNull()) return;
    }
    mStatistics.Increment(Index_Statistics::kFindRange);
    auto compare = [&](char const* key) { return CompareToKey(*probe, key); };

    Index_NotUnique_Page* page = mTypedPage;
    auto stand = [&](std::uint32_t logical) {
        if (!page->GoToLogicalPage(logical, true)) ThrowDamagedPage();
        page->Check();
        return page->VC();
    };
    // The first page whose last key is not below the prefix: the keys under
    // a prefix are one run in key order.
    std::uint32_t last = get_LogicalPageCount();
    std::uint32_t lo = CatalogPages() + 1, hi = last;
    // The first keys of pages seen before narrow the pages to search: the
    // run starts at or after a page whose first key is below the prefix and
    // before one whose first key is above it.
    if (gIndex_Opt2_Allowed) mKeyPoints->OptimizeRange(*this, *probe, lo, hi);
    ++hi;
    while (lo < hi) {
        std::uint32_t mid = lo + (hi - lo) / 2;
        std::uint32_t vc = stand(mid);
        if (vc == 0 || compare(page->Key(vc - 1)) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (std::uint32_t logical = lo; logical <= last; ++logical) {
        std::uint32_t vc = stand(logical);
        std::uint32_t i = 0, top = vc;
        // The first entry not below the prefix, by halves.
        while (i < top) {
            std::uint32_t mid = i + (top - i) / 2;
            if (compare(page->Key(mid)) > 0)
                i = mid + 1;
            else
                top = mid;
        }
        // List offsets run on from entry to entry.
        std::uint32_t list = i < vc ? page->ListOffsetOf(i) : 0, records = page->RC();
        for (; i < vc; ++i) {
            if (compare(page->Key(i)) != 0) return;
            std::uint32_t count = page->Count(i);
            if (count == 0 || std::uint64_t(list) + count > records) ThrowDamagedPage();
            visit(*page, i, list, count);
            list += count;
        }
    }
}

smart_ptr<ArraySet> Index_Compound::FindStartWith(smart_ptr<I_ValueCompound> prefix, smart_ptr<ValueParts> keys) {
    if (!prefix) return nullptr;
    smart_ptr<ArraySet> result;
    ForEachStartWith(*prefix, [&](Index_NotUnique_Page& page, std::uint32_t i, std::uint32_t list,
                                  std::uint32_t count) {
        // The later pages of a big group repeat the key of its first page.
        bool firstOfKey = !result || !(page.IsBig() && !page.IsFirstBig());
        if (!result) result = new ArraySet();
        std::uint32_t limit = count;
        page.LoadList(list, count, *result, limit);
        if (keys && firstOfKey) keys->AddItem(KeyOf(i));
    });
    return result;
}

smart_ptr<ArraySet> Index_Compound::DeleteStartWith(smart_ptr<I_ValueCompound> prefix) {
    if (!prefix) return nullptr;
    // Everything is found before anything changes.
    std::vector<std::pair<smart_ptr<I_Value>, std::vector<RecID>>> found;
    ForEachStartWith(*prefix, [&](Index_NotUnique_Page& page, std::uint32_t i, std::uint32_t list,
                                  std::uint32_t count) {
        if (found.empty() || !(page.IsBig() && !page.IsFirstBig())) found.emplace_back(KeyOf(i), std::vector<RecID>());
        auto& ids = found.back().second;
        for (std::uint32_t t = 0; t < count; ++t)
            if (RecID r = page.RecAt(list, t)) ids.push_back(r);
    });
    if (found.empty()) return nullptr;
    StDiagnoseMTLock lock;
    // Each pair goes by its own exact key, so entries beside the prefix's
    // are never touched and both counts follow every removal.
    smart_ptr<ArraySet> result = new ArraySet();
    for (auto const& [key, ids] : found) {
        for (RecID r : ids) {
            if (DeletePair_on_locked(key.get(), r) && mRecordCount > 0) --mRecordCount;
            result->Append(r);
        }
    }
    put_HeaderChanged(true);
    return result;
}

smart_ptr<I_Index> CreateIndex_Compound(smart_ptr<I_Value> value, smart_ptr<IndexFields> fields,
                                        smart_ptr<I_File> file, std::int32_t id, String name, bool unique) {
    return new Index_Compound(std::move(value), std::move(fields), std::move(file), id, std::move(name), unique);
}

}  // namespace orx
