// Exact keys of a collated index of whole texts. A key is a text itself:
// texts the collation takes as equal are keys of their own, side by side,
// ordered among themselves by their units. Writes compare that way; a
// search puts its probe below (or above) all the keys its collation takes
// as equal and walks them, so every answer keeps the collation's meaning
// while no search has to read a stored text back.
#include <algorithm>
#include <atomic>
#include <vector>

#include "indexes/kinds/index_string.h"
#include "indexes/pages/index_not_unique_page.h"
#include "kernel/errors/exceptions.h"
#include "zshared/strings/i_localizable.h"

namespace orx {

std::atomic<bool> gIndex_ExactTextKeys{true};

namespace {

constexpr std::uint32_t kErrRecID = 0x83000;
constexpr std::uint32_t kErrDuplicate = 0x83504;

// A comparison rule for the index's keys for the time of a scope.
class StKeyTies {
public:
    StKeyTies(Value_string* value, Value_string::KeyTies ties) : mValue(value) {
        if (!mValue) return;
        mSaved = mValue->get_KeyTies();
        mValue->put_KeyTies(ties);
    }
    ~StKeyTies() {
        if (mValue) mValue->put_KeyTies(mSaved);
    }
    StKeyTies(StKeyTies const&) = delete;
    StKeyTies& operator=(StKeyTies const&) = delete;

private:
    Value_string* mValue;
    Value_string::KeyTies mSaved = Value_string::KeyTies::kEqual;
};

}  // namespace

void Index_String::ChooseKeyForm() {
    I_Collator* collator = mLocalizable ? mLocalizable->get_Collator() : nullptr;
    // Keys in a converter's bytes keep the old form: the units decoded
    // from them need not be the text's own.
    mExactKeys = gIndex_ExactTextKeys.load() && mStringValue && !mByWords && collator &&
                 !mStringValue->get_IndexConverter();
    if (mStringValue)
        mStringValue->put_KeyTies(mExactKeys ? Value_string::KeyTies::kUnits : Value_string::KeyTies::kEqual);
}

bool Index_String::PositionAt(I_IndexIterator& it, I_Value const& value, bool included) {
    if (!mExactKeys) return Index_NotUnique::PositionAt(it, value, included);
    StKeyTies probe(mStringValue, included ? Value_string::KeyTies::kProbeBelow : Value_string::KeyTies::kProbeAbove);
    return Index_NotUnique::PositionAt(it, value, included);
}

bool Index_String::SameUnderCollation(char const* a, char const* b) const {
    StKeyTies equal(mStringValue, Value_string::KeyTies::kEqual);
    return CompareKeys(a, b) == 0;
}

bool Index_String::KeyIsWholeText(I_Value const& key) const {
    return mStringValue && !mStringValue->KeyStandsForLongerTexts(key);
}

std::uint32_t Index_String::EqualKeys(I_Value const& value, std::uint32_t atMost, std::vector<RecID>* recs) {
    EnsureHeader();
    if (value.get_IsNull() || get_LogicalPageCount() <= CatalogPages()) return 0;
    smart_ptr<I_IndexIterator> it = MakeNewIndexIterator();
    if (!PositionAt(*it, value, true)) return 0;
    smart_ptr<I_Value> key = mBaseValue->Clone(false);
    std::uint32_t keys = 0;
    RecID r = it->get_RecID();
    while (r != 0 && keys < atMost) {
        it->get_Value(*key);
        if (CompareValueToKey(value, *key) != 0) break;
        ++keys;
        if (!recs) {
            r = it->NextDistinctValue();
            continue;
        }
        bool newKey = false;
        do {
            recs->push_back(r);
            r = it->NextPair(&newKey);
        } while (r != 0 && !newKey);
    }
    return keys;
}

int Index_String::OnlyEqualKey(I_Value const& value) {
    Index_NotUnique_Page* page = mTypedPage;
    {
        StKeyTies probe(mStringValue, Value_string::KeyTies::kProbeBelow);
        page->LocateValue(value);
    }
    if (page->get_IsUndefined() || page->IsBig()) return kKeysUnknown;
    std::uint32_t at = page->Place(), vc = page->VC();
    if (at >= vc) return kKeysUnknown;
    StKeyTies equal(mStringValue, Value_string::KeyTies::kEqual);
    // The first key not below the probe: no other can be equal.
    if (CompareToKey(value, page->Key(at)) != 0) return kNoKey;
    if (at + 1 >= vc || CompareToKey(value, page->Key(at + 1)) == 0) return kKeysUnknown;
    return static_cast<int>(at);
}

void Index_String::FindValue(I_Value const& value, Set& out, std::uint32_t& limit) {
    if (!mExactKeys) return Index_NotUnique::FindValue(value, out, limit);
    mGone.Check();
    EnsureHeader();
    if (limit == 0 || value.get_IsNull() || get_LogicalPageCount() <= CatalogPages()) return;
    int only = OnlyEqualKey(value);
    if (only == kNoKey) return;
    if (only >= 0) {
        mStatistics.Increment(Index_Statistics::kFindValue);
        std::uint32_t L, c;
        mTypedPage->ListOf(static_cast<std::uint32_t>(only), L, c);
        mTypedPage->LoadList(L, c, out, limit);
        return;
    }
    std::vector<RecID> recs;
    std::uint32_t keys = EqualKeys(value, 0xFFFFFFFFu, &recs);
    if (keys == 0) return;
    mStatistics.Increment(Index_Statistics::kFindValue);
    // Each key's records ascend; those of several keys are merged.
    if (keys > 1) std::sort(recs.begin(), recs.end());
    for (RecID id : recs) {
        if (limit == 0) break;
        AddToSet(out, id);
        --limit;
    }
}

bool Index_String::ValueExists(I_Value const& value, std::uint32_t* count) const {
    if (!mExactKeys) return Index_NotUnique::ValueExists(value, count);
    mGone.Check();
    // Searches move the one page object: the index is logically unchanged.
    auto* self = const_cast<Index_String*>(this);
    self->EnsureHeader();
    if (value.get_IsNull() || get_LogicalPageCount() <= CatalogPages()) {
        if (count) *count = 0;
        return false;
    }
    int only = self->OnlyEqualKey(value);
    if (only == kNoKey) {
        if (count) *count = 0;
        return false;
    }
    if (only >= 0) {
        if (count) *count = mTypedPage->Count(static_cast<std::uint32_t>(only));
        return true;
    }
    if (!count) return self->EqualKeys(value, 1) != 0;
    std::vector<RecID> recs;
    bool found = self->EqualKeys(value, 0xFFFFFFFFu, &recs) != 0;
    *count = static_cast<std::uint32_t>(recs.size());
    return found;
}

std::uint64_t Index_String::ValuesOfKeys(std::uint64_t keys) {
    if (!mExactKeys || keys == 0) return keys;
    smart_ptr<I_IndexIterator> it = MakeNewIndexIterator();
    smart_ptr<I_Value> key = mBaseValue->Clone(false), last = mBaseValue->Clone(false);
    std::uint64_t values = 0;
    for (RecID r = it->FirstPair(); r != 0; r = it->NextDistinctValue()) {
        it->get_Value(*key);
        if (values == 0 || CompareValueToKey(*last, *key) != 0) ++values;
        last->Assign(*key);
    }
    return values;
}

bool Index_String::AddPair_Exact(I_Value const* value, RecID recID) {
    if (!value || value->get_IsNull()) {
        Index_NotUnique::AddPair(value, recID);
        return true;
    }
    if (recID == 0) throw xIndexError(kErrRecID);
    // A unique index takes one of the texts its collation takes as equal;
    // a cut key stands for longer texts and takes them all, as before.
    if (mIsUnique && KeyIsWholeText(*value) && EqualKeys(*value, 1) != 0) throw xIndexError(kErrDuplicate);
    std::uint32_t before = mDistinctValuesCount;
    Index_NotUnique::AddPair(value, recID);
    // A new key beside one the collation takes as equal is no new value.
    if (mDistinctValuesCount > before && EqualKeys(*value, 2) > 1) {
        --mDistinctValuesCount;
        put_HeaderChanged(true);
    }
    return true;
}

bool Index_String::DeletePair_Exact(I_Value const* value, RecID recID) {
    std::uint32_t before = mDistinctValuesCount;
    Index_NotUnique::DeletePair(value, recID);
    // The last record of a key went, but its value lives on in another.
    if (value && mDistinctValuesCount < before && EqualKeys(*value, 1) != 0) {
        ++mDistinctValuesCount;
        put_HeaderChanged(true);
    }
    return true;
}

}  // namespace orx
