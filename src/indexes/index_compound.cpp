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

struct Index_Compound::Match {
    smart_ptr<I_Value> key;  // null when keys were not asked for
    bool firstOfKey = true;  // false on the later pages of a big group
    std::vector<RecID> records;
};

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

void Index_Compound::CollectStartWith(I_ValueCompound const& prefix, bool withKeys, std::vector<Match>& out) {
    EnsureHeader();
    if (get_DataPageCount() == 0) return;
    auto const* given = static_cast<I_Value const*>(prefix.QueryInterface(IID_I_Value));
    if (!given) return;
    std::uint32_t n = PrefixLength(prefix);
    // The prefix is read into a key of this index's own structure, so that
    // every part compares with a part of its own type.
    smart_ptr<I_Value> probe = mBaseValue->Clone(false);
    probe->Assign(*given);
    if (n == 0) {
        // A whole key with a NULL where this index keeps no NULL matches nothing.
        auto* parts = dynamic_cast<I_ValueCompound*>(probe.get());
        for (std::uint32_t i = 1; i <= std::min(prefix.get_PartCount(), parts->get_PartCount()); ++i)
            if (prefix.get_Part(i)->get_IsNull() && !parts->get_Part(i)->get_IsNull()) return;
    }
    mStatistics.Increment(Index_Statistics::kFindRange);
    auto compare = [&](char const* key) { return CompareToKey(*probe, key, n); };

    Index_NotUnique_Page* page = mTypedPage;
    auto visit = [&](std::uint32_t logical) {
        if (!page->GoToLogicalPage(logical, false)) ThrowDamagedPage();
        page->Check();
        return page->VC();
    };
    // The first page whose last key is not below the prefix.
    std::uint32_t last = get_LogicalPageCount();
    std::uint32_t lo = CatalogPages() + 1, hi = last + 1;
    while (lo < hi) {
        std::uint32_t mid = lo + (hi - lo) / 2;
        std::uint32_t vc = visit(mid);
        if (vc == 0 || compare(page->Key(vc - 1)) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    bool swap = get_NeedByteSwap();
    for (std::uint32_t logical = lo; logical <= last; ++logical) {
        std::uint32_t vc = visit(logical);
        for (std::uint32_t i = 0; i < vc; ++i) {
            int c = compare(page->Key(i));
            if (c > 0) continue;  // a key below the prefix
            if (c < 0) return;    // past the prefix's keys
            Match m;
            m.firstOfKey = !(page->IsBig() && !page->IsFirstBig()) || out.empty();
            if (withKeys) {
                m.key = mBaseValue->Clone(false);
                m.key->CopyFromIndex(page->Key(i), swap);
            }
            std::uint32_t list, count;
            page->ListOf(i, list, count);
            m.records.reserve(count);
            for (std::uint32_t t = 0; t < count; ++t) m.records.push_back(page->RecAt(list, t));
            out.push_back(std::move(m));
        }
    }
}

smart_ptr<ArraySet> Index_Compound::FindStartWith(smart_ptr<I_ValueCompound> prefix, smart_ptr<ValueParts> keys) {
    if (!prefix) return nullptr;
    std::vector<Match> matches;
    CollectStartWith(*prefix, keys != nullptr, matches);
    if (matches.empty()) return nullptr;
    std::uint32_t total = 0;
    for (Match const& m : matches) total += static_cast<std::uint32_t>(m.records.size());
    smart_ptr<ArraySet> result = new ArraySet(total);
    for (Match const& m : matches) {
        for (RecID r : m.records)
            if (r != 0) result->Append(r);
        if (keys && m.firstOfKey) keys->AddItem(m.key);
    }
    return result;
}

smart_ptr<ArraySet> Index_Compound::DeleteStartWith(smart_ptr<I_ValueCompound> prefix) {
    if (!prefix) return nullptr;
    std::vector<Match> matches;
    CollectStartWith(*prefix, true, matches);
    if (matches.empty()) return nullptr;
    StDiagnoseMTLock lock;
    // Each pair goes by its own exact key, so entries beside the prefix's
    // are never touched and both counts follow every removal.
    smart_ptr<ArraySet> result = new ArraySet();
    for (Match const& m : matches) {
        for (RecID r : m.records) {
            if (r == 0) continue;
            if (DeletePair_on_locked(m.key.get(), r) && mRecordCount > 0) --mRecordCount;
            result->Append(r);
        }
    }
    put_HeaderChanged(true);
    mStatistics.Increment(Index_Statistics::kDeletePair);
    return result;
}

smart_ptr<I_Index> CreateIndex_Compound(smart_ptr<I_Value> value, smart_ptr<IndexFields> fields,
                                        smart_ptr<I_File> file, std::int32_t id, String name, bool unique) {
    return new Index_Compound(std::move(value), std::move(fields), std::move(file), id, std::move(name), unique);
}

}  // namespace orx
