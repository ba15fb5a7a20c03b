#include "indexes/kinds/index_compound.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "indexes/pages/index_string_page.h"
#include "indexes/serialised_index.h"
#include "kernel/errors/exceptions.h"
#include "zshared/threads/diagnose_lock.h"
#include "zshared/values/value_string.h"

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

// The data page of compound indexes: the string page, which reads the u16
// length of compound keys, with the removal of a run of entries at once.
class Index_Compound_Page : public Index_String_Page {
public:
    using Index_String_Page::Index_String_Page;

    // Removes entries [first, end) and their record ids. No join follows,
    // so the entries beside the run stay where they are.
    void DeleteEntries(std::uint32_t first, std::uint32_t end) {
        Check();
        std::uint32_t vc = VC(), rc = RC();
        if (first >= end || end > vc) return;
        std::uint32_t from = ListOffsetOf(first), to = from;
        for (std::uint32_t i = first; i < end; ++i) to += Count(i);
        std::uint32_t at = EntryOffset(first), next = EntryOffset(end);
        std::uint32_t total = static_cast<std::uint32_t>(EntriesSize());
        if (to > rc || next > total) mIndex->ThrowDamagedPage();
        MarkDirty();
        std::memmove(mData + 4 + at, mData + 4 + next, total - next);
        std::memset(mData + 4 + total - (next - at), 0, next - at);
        // The lists of later entries lie below the removed ones and move up.
        char* low = mData + P - 4 * rc;
        std::uint32_t removed = to - from;
        std::memmove(low + 4 * removed, low, 4 * (rc - to));
        std::memset(low, 0, 4 * removed);
        SetVC(vc - (end - first));
        SetRC(rc - removed);
        OnEntriesChanged();
    }
};

}  // namespace

Index_Compound::Index_Compound(smart_ptr<I_Value> key, smart_ptr<IndexFields> fields, smart_ptr<I_File> file,
                               std::int32_t id, String name, bool unique)
    : Index_NotUnique(key, file, id, std::move(name), KeySizeOf(key)), mIsUnique(unique), mFields(std::move(fields)) {
    // Its pages compare through a probe of the parts, not the key's bytes.
    mNotesLastPlaces = false;
    RefreshPageSwapFn();
}

namespace {

// Whether the key is a compound one with a NULL part.
bool KeyHasNullPart(I_Value const* key) {
    auto const* parts = key ? static_cast<I_ValueCompound const*>(key->QueryInterface(IID_I_ValueCompound)) : nullptr;
    return parts && HasNullPart(*parts);
}

}  // namespace

bool Index_UniqueWithFields::RefusesSecondRecordOf(I_Value const* key) const {
    return !KeyHasNullPart(key) && Index_WithFields<Index_Unique>::RefusesSecondRecordOf(key);
}

// A key with a NULL part (all NULL too) is counted as a NULL key is.
void Index_UniqueWithFields::AddPair(I_Value const* value, RecID recID) {
    Index_WithFields<Index_Unique>::AddPair(KeyHasNullPart(value) ? nullptr : value, recID);
}

RecID Index_UniqueWithFields::AddPairUnlessHeld(I_Value const* value, RecID recID) {
    if (!KeyHasNullPart(value)) return Index_WithFields<Index_Unique>::AddPairUnlessHeld(value, recID);
    AddPair(value, recID);
    return 0;
}

bool Index_UniqueWithFields::AddPairUnlessPairHeld(I_Value const* value, RecID recID) {
    if (!KeyHasNullPart(value)) return Index_WithFields<Index_Unique>::AddPairUnlessPairHeld(value, recID);
    AddPair(value, recID);
    return true;
}

void Index_UniqueWithFields::DeletePair(I_Value const* value, RecID recID) {
    bool inPages = !KeyHasNullPart(value);
    if (!inPages && value && !value->get_IsNull()) {
        smart_ptr<ArraySet> held = FindAsArraySet(*value, 1);
        inPages = held && held->Contains(recID);
    }
    Index_WithFields<Index_Unique>::DeletePair(inPages ? value : nullptr, recID);
}

bool Index_Compound::RefusesSecondRecordOf(I_Value const* key) const {
    if (!mIsUnique) return false;
    auto const* parts = key ? static_cast<I_ValueCompound const*>(key->QueryInterface(IID_I_ValueCompound)) : nullptr;
    if (!parts) return true;
    if (HasNullPart(*parts)) return false;
    for (std::uint32_t i = 1; i <= parts->get_PartCount(); ++i) {
        I_Value const* part = parts->get_Part(i);
        auto const* text = static_cast<Value_string const*>(part->QueryInterface(IID_Value_string));
        if (text && !part->get_IsNull() && text->KeyStandsForLongerTexts(*part)) return false;
    }
    return true;
}

smart_ptr<Index_Page_imp> Index_Compound::MakeNewDataPage() {
    auto* page = new Index_Compound_Page(this);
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
    mGone.Check();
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
    mGone.Check();
    if (!prefix) return nullptr;
    // The run under the prefix, page by page, is found before anything changes.
    struct Stretch {
        std::uint32_t logical, first, end;
        bool whole;
    };
    std::vector<Stretch> stretches;
    smart_ptr<ArraySet> result;
    std::uint32_t records = 0, distinct = 0;
    ForEachStartWith(*prefix, [&](Index_NotUnique_Page& page, std::uint32_t i, std::uint32_t list,
                                  std::uint32_t count) {
        std::uint32_t logical = page.get_LogicalIndex();
        if (stretches.empty() || stretches.back().logical != logical) stretches.push_back({logical, i, i, false});
        Stretch& s = stretches.back();
        s.end = i + 1;
        s.whole = s.first == 0 && s.end == page.VC();
        if (!result || !(page.IsBig() && !page.IsFirstBig())) ++distinct;
        if (!result) result = new ArraySet();
        std::uint32_t limit = count;
        page.LoadList(list, count, *result, limit);
        records += count;
    });
    if (!result) return nullptr;
    StDiagnoseMTLock lock;
    // From the last page back, so that the numbers of the pages still to do
    // stay right. Pages wholly under the prefix go (whole big groups too);
    // the first and last pages lose their part of the run and are not
    // joined with a neighbour, which could carry entries beside the run
    // into the range being removed.
    auto* page = static_cast<Index_Compound_Page*>(mTypedPage);
    for (auto s = stretches.rbegin(); s != stretches.rend(); ++s) {
        if (s->whole) {
            page->Unlock();
            DeleteLogicalPage(s->logical);
            page->MakeUndefined();
        } else {
            if (!page->GoToLogicalPage(s->logical, false)) ThrowDamagedPage();
            page->DeleteEntries(s->first, s->end);
        }
    }
    mCurrentPageValid = false;
    mRecordCount -= std::min(records, mRecordCount);
    mDistinctValuesCount -= std::min(distinct, mDistinctValuesCount);
    put_HeaderChanged(true);
    return result;
}

smart_ptr<I_Index> CreateIndex_Compound(smart_ptr<I_Value> value, smart_ptr<IndexFields> fields,
                                        smart_ptr<I_File> file, std::int32_t id, String name, bool unique) {
    return new SerialisedIndex<Index_Compound>(std::move(value), std::move(fields), std::move(file), id,
                                               std::move(name), unique);
}

}  // namespace orx
