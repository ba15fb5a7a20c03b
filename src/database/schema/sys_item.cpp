#include "database/schema/sys_item.h"

#include <algorithm>

#include "database/i_database_ex.h"
#include "database/schema/sys_item_fields.h"
#include "fields/field_imp.h"
#include "fields/i_field_ex.h"
#include "fields/text/string_field.h"
#include "fields/text/varchar_field.h"
#include "indexes/kinds/index_not_unique.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/tables/i_table_storage.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/bit_set.h"
#include "zshared/values/field_types.h"
#include "zshared/strings/number_text.h"
#include "zshared/values/value_string.h"

namespace orx {

namespace {

// The item of the database itself: the first record ever made.
constexpr RecID kRootItem = 1;

}  // namespace

smart_ptr<SysItem> SysItem::CreateInstance(I_DatabaseEx* database) {
    smart_ptr<SysItemDescription> description = SysItemDescription::CreateInstance(database);
    smart_ptr<I_TableEx> table = database->CreateTableInstance(String("sysItem"), kSysTableKind, kStorage_Default, 1);
    if (!table) throw xInternalError(0x99000, "The database made no system table");
    return smart_ptr<SysItem>(new SysItem(database, description, table));
}

SysItem::SysItem(I_DatabaseEx* database, smart_ptr<SysItemDescription> description, smart_ptr<I_TableEx> table)
    : mDatabase(database), mDescription(std::move(description)), mTable(std::move(table)) {
    mItemDescrPtr = MakeSysField(*mTable, "ItemDescrPtr", kTypeObjectPtr, kFieldIndexed);
    mValue = MakeSysVarCharField(*mTable, "Value", kFieldNullable);
    mTextValue = MakeSysTextField(*mTable, "TextValue", kFieldNullable);
    mParentPtr = MakeSysField(*mTable, "ParentPtr", kTypeObjectPtr, kFieldIndexed);
    mKey = mParentPtr->get_Value()->Clone(false);
    mScratch = mItemDescrPtr->get_Value()->Clone(false);
    mKindKey = mItemDescrPtr->get_Value()->Clone(false);
    mValueScratch = mValue->get_Value()->Clone(false);
    mTextScratch = mTextValue->get_Value()->Clone(false);
    mKindCells = dynamic_cast<Field_Imp*>(mItemDescrPtr);
    mParentCells = dynamic_cast<Field_Imp*>(mParentPtr);
    mValueText = dynamic_cast<Value_string const*>(mValueScratch.get());
    mValueTexts = dynamic_cast<ZString*>(mValue);
    mValueCells = dynamic_cast<ZVarChar const*>(mValue);
}

std::uint64_t SysItem::get_Size() const {
    smart_ptr<I_TableStorage> s = mTable->get_Storage();
    return (s ? s->get_Size() : 0) + mDescription->get_Size();
}

void SysItem::Create() {
    ForgetChildren();
    mDescription->Create();
    mTable->get_Storage()->Create();
    HoldKindAdds();
}

// A table's or field's properties are records of a dozen kinds in turn, so
// each add to "ItemDescrPtr" goes to another kind's group of pages: its adds
// wait and are placed in key order at its next read or the commit.
void SysItem::HoldKindAdds() {
    smart_ptr<I_FldStorage> storage = mItemDescrPtr->get_Storage();
    smart_ptr<I_Index> index = storage ? storage->get_IndexFile(false) : nullptr;
    if (auto* kinds = dynamic_cast<Index_NotUnique*>(index.get())) kinds->put_HoldsAddsBack(true);
}

void SysItem::Open() {
    ForgetChildren();
    mDescription->Open();
    // Long texts are read only when one is asked for.
    DeferSysFieldFiles(*mTextValue);
    mTable->get_Storage()->Open();
    if (!mDatabase->get_IsReadOnly() && mDatabase->get_IsRestored()) ReindexSysTable(*mTable);
    HoldKindAdds();
}

void SysItem::Close() {
    ForgetChildren();
    mDescription->Close();
    if (smart_ptr<I_TableStorage> s = mTable->get_Storage(); s && s->get_IsOpen()) s->Close();
}

void SysItem::Flush() {
    mDescription->Flush();
    if (smart_ptr<I_TableStorage> s = mTable->get_Storage(); s && s->get_IsOpen()) s->Flush();
}

bool SysItem::get_IsReadOnly() const { return mDatabase->get_IsReadOnly(); }

RecID SysItem::DescriptionOf(SysItemKind kind) const {
    RecID d = mDescription->DescriptionOf(kind);
    if (d == 0)
        throw xDBError(0x51509, String() << SysItemCode(kind));
    return d;
}

// ---- the children of an item --------------------------------------------------

void SysItem::ForgetChildren() {
    ForgetLastText();
    ForgetChildTexts();
    mSiblingKinds.clear();
    mRootChildren = Children();
    mLastChildren = Children();
    // A change in the middle of a whole read leaves the tree for the searches.
    if (mTreeState != ETree::kNone) {
        ForgetTree();
        if (mWholeReads > 0) mTreeState = ETree::kOff;
    }
}

void SysItem::ForgetTree() {
    mTreeStart = std::vector<std::uint32_t>();
    mTreeItems = Items();
    mTreeState = ETree::kNone;
    ForgetValues();
}

void SysItem::ForgetLastText() {
    mLastTextID = 0;
    mLastText.clear();
}

void SysItem::ForgetValues() {
    ForgetLastText();
    ForgetChildTexts();
    mValueUnits = std::u16string();
    mValueStart = std::vector<std::uint32_t>();
    mLongTexts = nullptr;
    mValuesLoaded = false;
    mDeepItems = std::vector<std::uint32_t>();
    mDeepValuesLoaded = true;
}

bool SysItem::LoadValues(std::vector<std::uint32_t> const& ids, RecID last) {
    ForgetValues();
    if (ids.empty() || !AppendValues(ids)) return false;
    // Every record up to the last has a slot: a missing one reads as the
    // empty text at 0, as its read one by one gives.
    mValueStart.resize(std::size_t(last) + 1, 0);
    mValuesLoaded = true;
    return true;
}

bool SysItem::HasNoLongText(RecID id) {
    if (!mLongTexts) {
        // Read once the first long text is asked for: an open needs none.
        try {
            mLongTexts = mTextValue->FindNotNulls(nullptr);
        } catch (...) {
            mLongTexts = nullptr;
            return false;
        }
        if (!mLongTexts) mLongTexts = new BitSet(0);
    }
    return !mLongTexts->Contains(id);
}

bool SysItem::AppendValues(std::vector<std::uint32_t> const& ids) {
    ZString* texts = mValueTexts;
    if (!texts || ids.empty()) return ids.empty();
    BitSet records(ids.back());
    for (std::uint32_t id : ids) records.Include(id);
    // Texts are made only of the properties asked for, numbers never.
    std::u16string units = mValueUnits.empty() ? std::u16string(1, u'\0') : std::move(mValueUnits);
    std::vector<std::uint32_t> start = std::move(mValueStart);
    if (start.size() < std::size_t(ids.back()) + 1) start.resize(std::size_t(ids.back()) + 1, 0);
    bool tooLong = false;
    try {
        bool read = texts->ReadStoredTexts(records, [&](RecID id, std::u16string_view text) {
            if (text.empty() || tooLong) return;
            if (units.size() + text.size() >= 0xFFFFFFFFu) {
                tooLong = true;
                return;
            }
            start[id] = static_cast<std::uint32_t>(units.size());
            units.append(text);
            units.push_back(u'\0');
        });
        if (!read || tooLong) return false;
    } catch (...) {
        // Damage is left to the reads one by one, which report it where
        // the item that needs it is read.
        return false;
    }
    mValueUnits = std::move(units);
    mValueStart = std::move(start);
    return true;
}

bool SysItem::HasLoadedValue(RecID id) {
    if (!mValuesLoaded || id >= mValueStart.size()) return false;
    if (mDeepValuesLoaded || mValueStart[id] != 0 || !IsDeepItem(id)) return true;
    // The first property read below the objects' own: the rest now, in
    // one pass, as the whole read of every table needs them all.
    mDeepValuesLoaded = true;
    std::vector<std::uint32_t> deep = std::move(mDeepItems);
    mDeepItems = std::vector<std::uint32_t>();
    if (AppendValues(deep)) return true;
    ForgetValues();
    return false;
}

bool SysItem::IsDeepItem(RecID id) const {
    return std::binary_search(mDeepItems.begin(), mDeepItems.end(), id);
}

bool SysItem::LoadTree() {
    ForgetTree();
    mTreeState = ETree::kOff;
    Field_Imp* parents = mParentCells;
    Field_Imp* kinds = mKindCells;
    if (!parents || !kinds) return false;
    std::vector<std::uint32_t> ids;
    if (smart_ptr<BitSet> all = mTable->SelectAllRecords()) {
        ids.reserve(all->get_Count());
        all->ForEach([&](RecID id) { ids.push_back(id); });
    }
    std::vector<std::uint32_t> up(ids.size()), kind(ids.size());
    if (!ids.empty() && (!parents->ReadCellImages32(ids.data(), up.data(), 1, ids.size(), 0, 0) ||
                         !kinds->ReadCellImages32(ids.data(), kind.data(), 1, ids.size(), 0, 0)))
        return false;
    // Parents are items: one past the last record is damage, left to the
    // searches (which find such children only when asked for that parent).
    RecID last = ids.empty() ? 0 : ids.back();
    for (std::uint32_t p : up)
        if (p > last) return false;
    std::vector<std::uint32_t> start(std::size_t(last) + 2, 0);
    for (std::uint32_t p : up) ++start[p + 1];
    for (std::size_t p = 1; p < start.size(); ++p) start[p] += start[p - 1];
    Items items(ids.size());
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    // The records come in ascending order, so each item's children do too.
    for (std::size_t i = 0; i < ids.size(); ++i) items[next[up[i]]++] = {ids[i], kind[i]};
    mTreeStart = std::move(start);
    mTreeItems = std::move(items);
    mTreeState = ETree::kLoaded;
    LoadShallowValues(ids, up);
    return true;
}

// An open reads the properties of the database and of the objects right
// below it (a table's name, ID and kind), and a table's fields, indexes and
// their properties only when the table is first used: so the texts of the
// items two levels down or deeper wait for the first read that asks for one.
void SysItem::LoadShallowValues(std::vector<std::uint32_t> const& ids, std::vector<std::uint32_t> const& up) {
    RecID last = ids.empty() ? 0 : ids.back();
    std::vector<std::uint32_t> parentOf(std::size_t(last) + 1, 0);
    for (std::size_t i = 0; i < ids.size(); ++i) parentOf[ids[i]] = up[i];
    std::vector<std::uint32_t> shallow, deep;
    shallow.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::uint32_t p = up[i];
        bool near = ids[i] == kRootItem || p == kRootItem || (p != 0 && parentOf[p] == kRootItem);
        (near ? shallow : deep).push_back(ids[i]);
    }
    // Too few to read in runs: all of them, as before.
    if (!LoadValues(shallow, last)) {
        LoadValues(ids, last);
        return;
    }
    mDeepItems = std::move(deep);
    mDeepValuesLoaded = mDeepItems.empty();
}

SysItem::ItemSpan SysItem::ChildrenOf(RecID parent) {
    if (mWholeReads > 0 && mTreeState != ETree::kOff && (mTreeState == ETree::kLoaded || LoadTree())) {
        if (std::size_t(parent) + 1 >= mTreeStart.size()) return {};
        return ItemSpan(mTreeItems.data() + mTreeStart[parent], mTreeStart[parent + 1] - mTreeStart[parent]);
    }
    Children& slot = parent == kRootItem ? mRootChildren : mLastChildren;
    if (slot.parent == parent) return slot.items;
    slot.parent = parent;
    slot.items.clear();
    slot.values = Children::EValues::kUnread;
    mKey->put_ULong(parent);
    smart_ptr<ArraySet> found =
        mParentPtr->FindValueAsArraySet(smart_ptr<I_Value const>(mKey.get()), nullptr, 0xFFFFFFFF);
    if (!found) return slot.items;
    found->Sort(true);
    std::size_t const n = found->get_Count();
    std::vector<std::uint32_t> ids(n), kinds(n);
    for (std::size_t i = 0; i < n; ++i) ids[i] = found->get_ItemAt(static_cast<RecID>(i + 1));
    // The kinds in one pass over their cells: an open reads a table's
    // children so, a dozen or more for each table.
    if (!mKindCells || !mKindCells->ReadCellImages32(ids.data(), kinds.data(), 1, n, 0, 0))
        for (std::size_t i = 0; i < n; ++i) {
            mItemDescrPtr->ReadValue(ids[i], mScratch.get());
            kinds[i] = mScratch->get_ULong();
        }
    slot.items.reserve(n);
    for (std::size_t i = 0; i < n; ++i) slot.items.emplace_back(ids[i], kinds[i]);
    return slot.items;
}

void SysItem::NoteAdded(RecID parent, RecID item, RecID description) {
    mSiblingKinds.clear();
    ForgetChildTexts();
    for (Children* slot : {&mRootChildren, &mLastChildren}) {
        if (slot->parent != parent) continue;
        auto at = std::lower_bound(slot->items.begin(), slot->items.end(), std::make_pair(item, RecID(0)));
        slot->items.emplace(at, item, description);
    }
    if (mTreeState == ETree::kLoaded) {
        ForgetTree();
        mTreeState = ETree::kOff;
    }
}

void SysItem::ForgetChildTexts() {
    mValueNulls = nullptr;
    mValueNullsRead = false;
    mTextRun = nullptr;
    mRunFirst = mRunLast = 0;
    for (Children* slot : {&mRootChildren, &mLastChildren}) {
        slot->values = Children::EValues::kUnread;
        slot->units = std::u16string();
        slot->start = std::vector<std::uint32_t>();
    }
}

// An object's properties are read one after the other (a field's dozen and
// more at its first use): their texts from a copy of the pages that hold
// them, not a read of the record each. The copy spans the records after
// them too, where the next objects' properties stand (a table's fields were
// made one after the other), and serves those until the table changes.
bool SysItem::LoadChildTexts(Children& slot) {
    slot.values = Children::EValues::kOff;
    std::size_t const n = slot.items.size();
    if (n == 0 || !mValueTexts) return false;
    RecID const first = slot.items.front().first, last = slot.items.back().first;
    // Children spread over many other records are cheaper read one by one.
    if (std::uint64_t(last - first) + 1 > 4 * std::uint64_t(n) + 64) return false;
    std::u16string units(1, u'\0');
    std::vector<std::uint32_t> start(n, 0);
    try {
        if (!ValueNulls()) return false;
        if (!mTextRun) mTextRun = mValueTexts->OpenStoredTextRun();
        if (!mTextRun) return false;
        for (std::size_t i = 0; i < n; ++i) {
            RecID id = slot.items[i].first;
            if (mRunFirst == 0 || id < mRunFirst || id > mRunLast) {
                // Runs start on a word of records, as the scans' runs do.
                constexpr RecID kSpan = 512;
                RecID from = (id - 1) / 64 * 64 + 1;
                std::uint64_t to = std::max<std::uint64_t>(std::uint64_t(from) + kSpan - 1, last);
                to = std::min<std::uint64_t>(to, std::uint64_t(from) + mTextRun->get_RunRecords() - 1);
                mRunFirst = mRunLast = 0;
                mTextRun->Load(from, static_cast<RecID>(to), nullptr);
                mRunFirst = from;
                mRunLast = static_cast<RecID>(to);
            }
            if (mValueNulls && mValueNulls->Contains(id)) continue;
            std::u16string_view text = mTextRun->Text(id);
            if (text.empty()) continue;
            if (units.size() + text.size() >= 0xFFFFFFFFu) return false;
            start[i] = static_cast<std::uint32_t>(units.size());
            units.append(text);
            units.push_back(u'\0');
        }
    } catch (...) {
        // Damage is left to the reads one by one, which report it where
        // the property that needs it is read.
        return false;
    }
    slot.units = std::move(units);
    slot.start = std::move(start);
    slot.values = Children::EValues::kLoaded;
    return true;
}

std::optional<BitSet const*> SysItem::ValueNulls() {
    if (!mValueNullsRead) {
        // One read of the column's null bits serves every property read
        // until the table changes; a fault leaves the reads to the bits.
        try {
            mValueNulls = mValue->FindNulls(nullptr);
        } catch (...) {
            return std::nullopt;
        }
        mValueNullsRead = true;
    }
    return mValueNulls.get();
}

bool SysItem::ChildText(RecID parent, RecID id, char16_t const*& text) {
    Children& slot = parent == kRootItem ? mRootChildren : mLastChildren;
    if (slot.parent != parent || id == 0) return false;
    if (slot.values == Children::EValues::kUnread) LoadChildTexts(slot);
    if (slot.values != Children::EValues::kLoaded) return false;
    auto at = std::lower_bound(slot.items.begin(), slot.items.end(), std::make_pair(id, RecID(0)));
    if (at == slot.items.end() || at->first != id) return false;
    text = slot.units.data() + slot.start[std::size_t(at - slot.items.begin())];
    return true;
}

smart_ptr<ArraySet> SysItem::FindSubItems(RecID parent, SysItemKind kind) {
    RecID description = DescriptionOf(kind);
    ItemSpan children = ChildrenOf(parent);
    smart_ptr<ArraySet> set;
    for (auto const& [item, d] : children) {
        if (d != description) continue;
        if (!set) set = new ArraySet(8);
        set->Append(item);
    }
    return set;
}

void SysItem::ForgetSiblings() {
    mSiblings.clear();
    mSiblingKinds.clear();
}

bool SysItem::SiblingProperty(RecID parent, RecID description, RecID& property) {
    // A sibling is asked for several properties in a row: its place is kept.
    if (mSiblingAt >= mSiblings.size() || mSiblings[mSiblingAt] != parent) {
        auto found = std::lower_bound(mSiblings.begin(), mSiblings.end(), parent);
        if (found == mSiblings.end() || *found != parent) return false;
        mSiblingAt = static_cast<std::size_t>(found - mSiblings.begin());
    }
    auto const at = mSiblings.begin() + static_cast<std::ptrdiff_t>(mSiblingAt);
    auto kind = std::find_if(mSiblingKinds.begin(), mSiblingKinds.end(),
                             [&](SiblingKind const& k) { return k.description == description; });
    if (kind == mSiblingKinds.end()) {
        SiblingKind made;
        made.description = description;
        mKindKey->put_ULong(description);
        smart_ptr<ArraySet> items =
            mItemDescrPtr->FindValueAsArraySet(smart_ptr<I_Value const>(mKindKey.get()), nullptr, 0xFFFFFFFF);
        std::size_t const n = items ? items->get_Count() : 0;
        // A description that other items share as well (many more than the
        // siblings) is left to the searches by parent.
        if (n <= 4 * mSiblings.size() + 64) {
            made.propertyOf.assign(mSiblings.size(), 0);
            std::vector<std::uint32_t> ids(n), up(n);
            if (n != 0) {
                items->Sort(true);
                for (std::size_t i = 0; i < n; ++i) ids[i] = items->get_ItemAt(static_cast<RecID>(i + 1));
                if (!mParentCells || !mParentCells->ReadCellImages32(ids.data(), up.data(), 1, n, 0, 0))
                    for (std::size_t i = 0; i < n; ++i) {
                        mParentPtr->ReadValue(ids[i], mKey.get());
                        up[i] = mKey->get_ULong();
                    }
            }
            // Ascending: the first item found for a sibling is its lowest.
            for (std::size_t i = 0; i < n; ++i) {
                auto p = std::lower_bound(mSiblings.begin(), mSiblings.end(), up[i]);
                if (p != mSiblings.end() && *p == up[i] && made.propertyOf[std::size_t(p - mSiblings.begin())] == 0)
                    made.propertyOf[std::size_t(p - mSiblings.begin())] = ids[i];
            }
        }
        kind = mSiblingKinds.insert(mSiblingKinds.end(), std::move(made));
    }
    if (kind->propertyOf.empty()) return false;
    property = kind->propertyOf[std::size_t(at - mSiblings.begin())];
    return true;
}

RecID SysItem::FindProperty(RecID parent, SysItemKind kind) {
    RecID description = DescriptionOf(kind);
    if (RecID found = 0; !mSiblings.empty() && SiblingProperty(parent, description, found)) return found;
    for (auto const& [item, d] : ChildrenOf(parent))
        if (d == description) return item;
    return 0;
}

// ---- items ----------------------------------------------------------------------

RecID SysItem::CreateElement(RecID parent, SysItemKind kind) {
    RecID description = DescriptionOf(kind);
    mTable->SetBlank(kValueAccessNew);
    mItemDescrPtr->get_Value(kValueAccessNew)->put_ULong(description);
    mParentPtr->get_Value(kValueAccessNew)->put_ULong(parent);
    mValue->put_IsNull(true, kValueAccessNew);
    mTextValue->put_IsNull(true, kValueAccessNew);
    for (I_FieldEx* f : {mItemDescrPtr, mParentPtr, mValue, mTextValue}) f->put_IsDirty(true);
    RecID id = mTable->AddRecord();
    ForgetLastText();
    NoteAdded(parent, id, description);
    return id;
}

bool SysItem::DeleteElement(RecID id) {
    if (id == 0 || !mTable->get_RecordExists(id)) return false;
    // The subtree by a work list: its depth follows the data.
    std::vector<RecID> items{id};
    for (std::size_t next = 0; next < items.size(); ++next) {
        mKey->put_ULong(items[next]);
        smart_ptr<ArraySet> below =
            mParentPtr->FindValueAsArraySet(smart_ptr<I_Value const>(mKey.get()), nullptr, 0xFFFFFFFF);
        if (!below) continue;
        for (RecID i = 1, n = below->get_Count(); i <= n; ++i) {
            RecID child = below->get_ItemAt(i);
            // A record pointing at itself or back up must not loop.
            if (child != id && std::find(items.begin(), items.end(), child) == items.end()) items.push_back(child);
        }
    }
    ForgetChildren();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (mTable->get_RecordExists(*it)) mTable->DeleteRecord(*it);
    return true;
}

// ---- properties -----------------------------------------------------------------

RecID SysItem::WriteProperty(RecID parent, SysItemKind kind, String const* text, bool toText, bool append) {
    if (parent == 0) return 0;
    ForgetValues();
    I_FieldEx* target = toText ? mTextValue : mValue;
    I_FieldEx* other = toText ? mValue : mTextValue;
    RecID id = append ? 0 : FindProperty(parent, kind);
    if (id != 0) {
        mTable->put_RecID(id);
        if (text) {
            target->get_Value(kValueAccessUpdate)->put_String(*text);
            target->put_IsNull(false, kValueAccessUpdate);
        } else {
            target->put_IsNull(true, kValueAccessUpdate);
        }
        other->put_IsNull(true, kValueAccessUpdate);
        target->put_IsDirty(true);
        other->put_IsDirty(true);
        mTable->UpdateRecord(id);
        return id;
    }
    RecID description = DescriptionOf(kind);
    mTable->SetBlank(kValueAccessNew);
    mItemDescrPtr->get_Value(kValueAccessNew)->put_ULong(description);
    mParentPtr->get_Value(kValueAccessNew)->put_ULong(parent);
    other->put_IsNull(true, kValueAccessNew);
    if (text) {
        target->get_Value(kValueAccessNew)->put_String(*text);
        target->put_IsNull(false, kValueAccessNew);
    } else {
        target->put_IsNull(true, kValueAccessNew);
    }
    for (I_FieldEx* f : {mItemDescrPtr, mParentPtr, mValue, mTextValue}) f->put_IsDirty(true);
    id = mTable->AddRecord();
    NoteAdded(parent, id, description);
    return id;
}

RecID SysItem::SetProperty(RecID parent, SysItemKind kind, String const* text, bool append) {
    return WriteProperty(parent, kind, text, false, append);
}

RecID SysItem::SetPropertyText(RecID parent, SysItemKind kind, String const* text, bool append) {
    return WriteProperty(parent, kind, text, true, append);
}

String SysItem::ReadText(I_FieldEx* field, RecID id, bool remember) {
    if (mValuesLoaded) {
        if (field == mValue && HasLoadedValue(id)) {
            char16_t const* text = mValueUnits.data() + mValueStart[id];
            return *text ? String(text) : String();
        }
        // Most items have no long text: those need no read.
        if (field == mTextValue && HasNoLongText(id)) return String();
    }
    if (id != 0 && id == mLastTextID && field == mValue) {
        mLastTextID = 0;
        return mLastText.empty() ? String() : String(mLastText.data(), static_cast<int>(mLastText.size()));
    }
    if (id == 0 || !mTable->get_RecordExists(id)) return String();
    // A property's text is made from where the field keeps it; the units
    // kept for its next read cost less than a copy of the text.
    if (std::u16string const* units = nullptr;
        field == mValue && mValueCells && mValueCells->PeekText(id, units, ValueNulls())) {
        if (remember) {
            mLastTextID = id;
            mLastText = units ? *units : std::u16string();
        }
        return units && !units->empty() ? String(units->data(), static_cast<int>(units->size())) : String();
    }
    I_Value* v = field == mValue ? mValueScratch.get() : mTextScratch.get();
    field->ReadValue(id, v);
    String text = v->get_IsNull() ? String() : v->get_String();
    if (remember && field == mValue) {
        mLastTextID = id;
        mLastText.assign(text.c_str(), static_cast<std::size_t>(text.length()));
    }
    return text;
}

String SysItem::GetProperty(RecID id) { return ReadText(mValue, id); }

String SysItem::GetPropertyText(RecID id) { return ReadText(mTextValue, id); }

String SysItem::GetProperty(RecID parent, SysItemKind kind, bool* found) {
    RecID id = FindProperty(parent, kind);
    if (found) *found = id != 0;
    return id ? PlainText_(parent, id) : String();
}

String SysItem::PlainText_(RecID parent, RecID id) {
    if (char16_t const* text = nullptr; !mValuesLoaded && ChildText(parent, id, text))
        return *text ? String(text) : String();
    return ReadText(mValue, id, true);
}

String SysItem::GetPropertyEitherText(RecID parent, SysItemKind kind) {
    RecID id = FindProperty(parent, kind);
    if (id == 0) return String();
    String text = PlainText_(parent, id);
    return text.isEmpty() && MayHaveLongText_(id) ? ReadText(mTextValue, id) : text;
}

bool SysItem::MayHaveLongText_(RecID id) {
    // A whole read knows the long texts: ReadText asks it.
    if (mValuesLoaded) return true;
    // Each write sets the column it does not fill to NULL: a long text
    // stands beside a NULL "Value", so an empty text kept in "Value" has
    // none (a field's first use asks for a dozen such properties).
    std::optional<BitSet const*> nulls = ValueNulls();
    return !nulls || (*nulls && (*nulls)->Contains(id));
}

long long SysItem::GetPropertyAsLong(RecID parent, SysItemKind kind, bool* found) {
    RecID id = FindProperty(parent, kind);
    if (found) *found = id != 0;
    if (id == 0) return 0;
    // Parsed where it is kept: no copy of the text for a number.
    if (HasLoadedValue(id)) return u_utoll(mValueUnits.data() + mValueStart[id]);
    if (char16_t const* text = nullptr; !mValuesLoaded && ChildText(parent, id, text)) return u_utoll(text);
    return ReadNumber(id);
}

long long SysItem::ReadNumber(RecID id) {
    if (!mValueText || id == mLastTextID) return ReadText(mValue, id).parseLLong();
    if (!mTable->get_RecordExists(id)) return 0;
    if (std::u16string const* units = nullptr; mValueCells && mValueCells->PeekText(id, units, ValueNulls()))
        return units ? u_utoll(units->c_str()) : 0;
    mValue->ReadValue(id, mValueScratch.get());
    return mValueScratch->get_IsNull() ? 0 : u_utoll(mValueText->get_Text());
}

String SysItem::GetPropertyText(RecID parent, SysItemKind kind, bool* found) {
    RecID id = FindProperty(parent, kind);
    if (found) *found = id != 0;
    return id ? ReadText(mTextValue, id) : String();
}

bool SysItem::DeleteProperty(RecID parent, SysItemKind kind) {
    RecID id = FindProperty(parent, kind);
    if (id == 0) return false;
    ForgetChildren();
    mTable->DeleteRecord(id);
    return true;
}

}  // namespace orx
