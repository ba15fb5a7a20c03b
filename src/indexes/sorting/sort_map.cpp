#include "indexes/sorting/sort_map.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <unicode/ucol.h>

#include "database/i_database_ex.h"
#include "fields/i_cell_reader.h"
#include "fields/i_field_ex.h"
#include "indexes/index_imp.h"
#include "indexes/building/map_set.h"
#include "kernel/errors/exceptions.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/tables/i_table_storage.h"
#include "storage/files/logical_file.h"
#include "tables/i_table_ex.h"
#include "zshared/strings/i_collator.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_category.h"
#include "zshared/values/value_string.h"

namespace orx {

namespace {

constexpr std::uint32_t kErrSortMap = 0xA000;

smart_ptr<I_Index> IndexOf(I_FieldEx const* field) {
    smart_ptr<I_FldStorage> storage = field ? field->get_Storage() : nullptr;
    return storage ? storage->get_IndexFile(true) : nullptr;
}

RecID PhysicalCountOf(I_FieldEx const* field) {
    I_TableEx* table = field ? field->get_TableEx() : nullptr;
    return table ? table->get_PhysicalRecordCount() : 0;
}

// The field whose storage (and index) the field reads. A map is held by that
// index and outlives any field that only shares the storage (a result
// table's column), so it is made over, and reads through, the owner.
I_FieldEx* StorageOwner(I_FieldEx* field) {
    I_FieldEx* owner = field->get_Brother();
    return owner ? owner : field;
}

// Forgets the map when it is the one the index holds.
void Unregister(I_FieldEx* field, I_SM* map) {
    if (smart_ptr<I_Index> index = IndexOf(field))
        if (index->get_Index2().get() == map) index->put_Index2(nullptr);
}

std::uint32_t MaxPositionOf(std::uint32_t itemSize) {
    return itemSize >= 4 ? 0xFFFFFFFFu : (1u << (8 * itemSize)) - 1;
}

}  // namespace

// ---- choice of kind ------------------------------------------------------------------------

namespace {
bool OnDisk(SortMapFacts const& f) { return f.storageType == kStorage_Disk || f.storageType == kStorage_Default; }
}  // namespace

SortMapChoice ChooseSortMapKind(SortMapFacts const& f) {
    // A NULL must sort apart from every value; cells of a full-width
    // integer have no spare number for it.
    bool integer = f.category == vcIntegerType || f.category == vcUIntegerType;
    if (f.allocated <= 4 && integer && !f.nullable) return {ESortMapKind::kOnFieldFile, 4};
    std::uint32_t size = f.allocated == 1 || f.allocated == 2 ? f.allocated : 4;
    // Ranks run from 1 to the distinct count, which may not fit a narrow item.
    if (f.distinctValues > MaxPositionOf(size)) size = 4;
    if (!OnDisk(f)) return {ESortMapKind::kOnArray, size};
    if ((f.temporary || f.readOnly) && f.physicalCount < kSortMapOnFileFrom) return {ESortMapKind::kOnArray, size};
    return {ESortMapKind::kOnFile, size};
}

SortMapFacts CollectSortMapFacts(I_FieldEx& field) {
    SortMapFacts f;
    smart_ptr<I_Value> value = field.get_Value();
    if (value) {
        f.allocated = value->get_Allocated();
        f.category = value->get_Category();
    }
    f.nullable = field.get_Nullable();
    if (I_TableEx* table = field.get_TableEx()) {
        f.temporary = table->get_IsTemporary();
        f.physicalCount = table->get_PhysicalRecordCount();
        if (smart_ptr<I_TableStorage> storage = table->get_Storage()) {
            f.storageType = storage->get_StorageType();
            f.readOnly = storage->get_IsReadOnly();
        }
    }
    if (smart_ptr<I_Index> index = IndexOf(&field)) f.distinctValues = index->get_DistinctValuesCount();
    return f;
}

// ---- common state --------------------------------------------------------------------------

SM_Imp::SM_Imp(I_FieldEx* field, bool onFieldFile, std::uint32_t itemSize)
    : mField(field), mOnFieldFile(onFieldFile), mItemCount(PhysicalCountOf(field)), mItemSize(itemSize) {
    if (smart_ptr<I_Index> index = IndexOf(field)) index->put_Index2(this);
}

void SM_Imp::put_IsReadOnly(bool) { throw xFeatureError(kErrSortMap, "Read-only access for particular sort-map"); }

smart_ptr<ArraySet> SM_Imp::GetReverse() {
    std::vector<RecID> items;
    for (RecID id = 1; id <= mItemCount; ++id) {
        std::uint32_t p = Get(id);
        // Positions of the cell-reading kind are values: those past the
        // map's record count are left out rather than sizing the set by them.
        if (p == 0 || p > mItemCount) continue;
        if (p > items.size()) items.resize(p, 0);
        // Of the records that share a position the first one stands for it.
        if (items[p - 1] == 0) items[p - 1] = id;
    }
    if (items.empty()) return smart_ptr<ArraySet>(new ArraySet());
    return smart_ptr<ArraySet>(new ArraySet(items.data(), static_cast<RecID>(items.size())));
}

bool SM_Imp::OnRecordAdd(RecID id, bool newValue, RecID sameValueRecID) {
    if (mOnFieldFile) return true;
    if (newValue || sameValueRecID == 0) return false;
    Set(id, Get(sameValueRecID));
    return true;
}

// ---- positions from the field's cells ------------------------------------------------------

SM_OnFieldFile::SM_OnFieldFile(I_FieldEx* field) : SM_Imp(field, true, 4) {
    if (field && field->get_Value()) mValue = field->get_Value()->Clone(false);
}

bool SM_OnFieldFile::get_Exists() const {
    smart_ptr<I_FldStorage> storage = mField ? mField->get_Storage() : nullptr;
    return storage && storage->get_Exists();
}

bool SM_OnFieldFile::get_IsOpen() const {
    smart_ptr<I_FldStorage> storage = mField ? mField->get_Storage() : nullptr;
    return storage && storage->get_IsOpen();
}

bool SM_OnFieldFile::get_IsReadOnly() const {
    smart_ptr<I_FldStorage> storage = mField ? mField->get_Storage() : nullptr;
    if (!storage) throw xFeatureError(kErrSortMap, "get_IsReadOnly() for not-inited sort-map");
    return storage->get_IsReadOnly();
}

std::uint32_t SM_OnFieldFile::PositionOf(I_Value const& value) {
    if (value.get_IsNull()) return 0;
    if (value.get_Category() == vcIntegerType) return MapSet::SignedImage(value.get_Long());
    return value.get_ULong();
}

bool SM_OnFieldFile::GetMany(std::uint32_t const* ids, std::uint32_t* out, std::size_t stride, std::size_t count) {
    // Signed 32-bit cells: the position is the biased value, NULL 0.
    if (!mValue || mValue->get_Type() != kTypeLong) return false;
    auto const* field = dynamic_cast<I_CellReader const*>(mField);
    return field && field->ReadCellImages32(ids, out, stride, count, MapSet::kSignedBias, 0);
}

std::uint32_t SM_OnFieldFile::Get(RecID id) {
    if (!mValue) return 0;
    mField->ReadValue(id, mValue.get());
    return PositionOf(*mValue);
}

// ---- positions in a file -------------------------------------------------------------------

SM_OnFile::SM_OnFile(I_FieldEx* field, std::uint32_t itemSize) : SM_Imp(field, false, itemSize) {
    I_TableEx* table = field ? field->get_TableEx() : nullptr;
    smart_ptr<I_TableStorage> tableStorage = table ? table->get_Storage() : nullptr;
    smart_ptr<I_FldStorage> fieldStorage = field ? field->get_Storage() : nullptr;
    if (!tableStorage || !fieldStorage) return;
    smart_ptr<I_File> file = tableStorage->MakeNewFile(kEmbeded_SortMap, fieldStorage->get_Index(),
                                                       tableStorage->get_StorageType(), false, false);
    if (file) mFile = CreateLogicalFile(file, 1);
}

SM_OnFile::~SM_OnFile() {
    try {
        if (mFile && mFile->get_IsOpen()) mFile->Close();
    } catch (...) {
    }
}

bool SM_OnFile::get_Exists() const { return mFile && mFile->get_Exists(); }
bool SM_OnFile::get_IsOpen() const { return mFile && mFile->get_IsOpen(); }

bool SM_OnFile::get_IsReadOnly() const {
    if (!mFile) throw xFeatureError(kErrSortMap, "get_IsReadOnly() for not-inited sort-map");
    return mFile->get_IsReadOnly();
}

std::uint64_t SM_OnFile::get_Size() const { return mFile ? mFile->get_Size() : 0; }

void SM_OnFile::Create() {
    if (!mFile) return;
    mFile->Create();
    std::uint64_t length = std::uint64_t(mItemSize) * mItemCount;
    mFile->put_Length(length, true);
    if (length) mFile->FillBy(0, length, 0);
}

void SM_OnFile::Open() {
    if (!mFile) return;
    if (!mFile->get_IsOpen()) mFile->Open();
    std::uint64_t items = mFile->get_Length() / mItemSize;
    // A file longer than any table cannot be this table's map.
    mItemCount = items > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(items);
}

void SM_OnFile::Close() {
    if (mFile && mFile->get_IsOpen()) mFile->Close();
}

void SM_OnFile::Flush() {
    if (mFile && mFile->get_IsOpen()) mFile->Flush();
}

void SM_OnFile::ThrowOut() {
    if (!mFile) return;
    if (mFile->get_IsOpen()) mFile->Close();
    if (mFile->get_Exists()) mFile->ThrowOut();
}

std::uint32_t SM_OnFile::Get(RecID id) {
    if (!mFile || id == 0 || id > mItemCount) return 0;
    std::uint64_t at = std::uint64_t(id - 1) * mItemSize;
    switch (mItemSize) {
        case 1: return mFile->Read_uchar(at);
        case 2: return mFile->Read_ushort(at);
        default: return mFile->Read_ulong(at);
    }
}

void SM_OnFile::Set(RecID id, std::uint32_t position) {
    if (!mFile || id == 0 || id > mItemCount) return;
    std::uint64_t at = std::uint64_t(id - 1) * mItemSize;
    switch (mItemSize) {
        case 1: mFile->Write_uchar(at, static_cast<std::uint8_t>(position)); break;
        case 2: mFile->Write_ushort(at, static_cast<std::uint16_t>(position)); break;
        default: mFile->Write_ulong(at, position); break;
    }
}

// ---- factories -----------------------------------------------------------------------------

I_SM* MakeNew_SM_OnFieldFile(I_FieldEx* field) { return new SM_OnFieldFile(field); }

I_SM* MakeNew_SM_OnArray(I_FieldEx* field, std::uint32_t itemSize) {
    switch (itemSize) {
        case 1: return new SM_OnArray_T<std::uint8_t>(field);
        case 2: return new SM_OnArray_T<std::uint16_t>(field);
        default: return new SM_OnArray_T<std::uint32_t>(field);
    }
}

I_SM* MakeNew_SM_OnFile(I_FieldEx* field, std::uint32_t itemSize) {
    return new SM_OnFile(field, itemSize == 1 || itemSize == 2 ? itemSize : 4);
}

namespace {

I_SM* MakeOfKind(I_FieldEx* field, SortMapChoice choice) {
    switch (choice.kind) {
        case ESortMapKind::kOnFieldFile: return MakeNew_SM_OnFieldFile(field);
        case ESortMapKind::kOnArray: return MakeNew_SM_OnArray(field, choice.itemSize);
        default: return MakeNew_SM_OnFile(field, choice.itemSize);
    }
}

}  // namespace

// The companions of the separate kinds each settle one question of the
// choice and leave the rest to it, so the rule stays in one place.
namespace {

I_SM* MakeSeparate(I_FieldEx* field, void (*settle)(SortMapFacts&)) {
    SortMapFacts facts = CollectSortMapFacts(*field);
    facts.nullable = true;  // never the cell-reading kind
    if (settle) settle(facts);
    return MakeOfKind(field, ChooseSortMapKind(facts));
}

}  // namespace

I_SM* MakeNew_SM_Separate(I_FieldEx* field) {
    return OnDisk(CollectSortMapFacts(*field)) ? MakeNew_SM_Separate_ForDisk(field)
                                                : MakeNew_SM_Separate_ForRam(field);
}

I_SM* MakeNew_SM_Separate_ForDisk(I_FieldEx* field) {
    SortMapFacts facts = CollectSortMapFacts(*field);
    return facts.temporary || facts.readOnly ? MakeNew_SM_Separate_ForDisk_Tmp(field)
                                             : MakeNew_SM_Separate_ForDisk_NotTmp(field);
}

I_SM* MakeNew_SM_Separate_ForDisk_Tmp(I_FieldEx* field) {
    return MakeSeparate(field, [](SortMapFacts& f) {
        f.storageType = kStorage_Disk;
        f.temporary = true;
    });
}

I_SM* MakeNew_SM_Separate_ForDisk_NotTmp(I_FieldEx* field) {
    return MakeSeparate(field, [](SortMapFacts& f) {
        f.storageType = kStorage_Disk;
        f.temporary = f.readOnly = false;
    });
}

I_SM* MakeNew_SM_Separate_ForRam(I_FieldEx* field) {
    return CollectSortMapFacts(*field).temporary ? MakeNew_SM_Separate_ForRam_Tmp(field)
                                                 : MakeNew_SM_Separate_ForRam_NotTmp(field);
}

I_SM* MakeNew_SM_Separate_ForRam_Tmp(I_FieldEx* field) {
    return MakeSeparate(field, [](SortMapFacts& f) {
        f.storageType = kStorage_RAM;
        f.temporary = true;
    });
}

I_SM* MakeNew_SM_Separate_ForRam_NotTmp(I_FieldEx* field) {
    return MakeSeparate(field, [](SortMapFacts& f) {
        f.storageType = kStorage_RAM;
        f.temporary = false;
    });
}

I_SM* MakeNew_SM(I_FieldEx* field) {
    SortMapChoice choice = ChooseSortMapKind(CollectSortMapFacts(*field));
    return choice.kind == ESortMapKind::kOnFieldFile ? MakeNew_SM_OnFieldFile(field) : MakeNew_SM_Separate(field);
}

// ---- getting and building ------------------------------------------------------------------

namespace {

void RankBooleans(I_FieldEx& field, I_SM& map) {
    smart_ptr<I_Value> value = field.get_Value() ? field.get_Value()->Clone(false) : nullptr;
    if (!value) return;
    RecID const count = PhysicalCountOf(&field);
    for (RecID id = 1; id <= count; ++id) {
        field.ReadValue(id, value.get());
        // NULL is 0, as a record no index holds.
        map.Set(id, value->get_IsNull() ? 0 : value->get_Boolean() ? 2 : 1);
    }
}

}  // namespace

smart_ptr<I_SM> Get_SM(I_FieldEx* field, bool inBuild) {
    if (!field) return nullptr;
    field = StorageOwner(field);
    smart_ptr<I_Index> index = IndexOf(field);
    // A map of its own storage is kept current by the index that holds it;
    // one of a field without an index (the ranks of a Boolean) would keep
    // the positions of the records it was made for: it is made anew.
    if (!index && ChooseSortMapKind(CollectSortMapFacts(*field)).kind != ESortMapKind::kOnFieldFile)
        return inBuild ? Build_SM(field) : nullptr;
    smart_ptr<I_SM> map = index ? index->get_Index2() : nullptr;
    if (!map) map = MakeNew_SM(field);
    if (map->get_Exists()) {
        if (!map->get_IsOpen()) map->Open();
        if (map->get_ItemCount() == PhysicalCountOf(field)) return map;
        try {
            map->Close();
            map->ThrowOut();
        } catch (...) {
            // A stale map that will not go is still never used.
        }
    }
    Unregister(field, map.get());
    map = nullptr;
    return inBuild ? Build_SM(field) : nullptr;
}

namespace {

// The index a sort makes for itself over a field not indexed is a schema
// change: inside a transaction it tells an undo that takes it away again
// (its schema records come back with the record undo), so that the
// ROLLBACK stays in place and what a host holds stays valid.
void ForceIndexed(I_FieldEx& field) {
    I_TableEx* table = field.get_TableEx();
    I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
    bool const undoable = db && db->get_SchemaUndoable();
    bool const indexed = field.get_Indexed();
    field.put_ForceIndexed(true);
    if (!undoable || indexed || !field.get_Indexed()) return;
    db->NoteSchemaUndo(
        true,
        [table = smart_ptr<I_TableEx>(table), held = smart_ptr<I_Unknown>(&field), f = &field] {
            // A field no longer its table's has nothing to take back here.
            for (std::uint16_t i = 1, n = table->get_FieldCount(); i <= n; ++i)
                if (table->get_FieldEx(i) == f) {
                    if (f->get_Indexed()) f->put_Indexed(false);
                    return;
                }
        },
        nullptr);
}

}  // namespace

smart_ptr<I_SM> Build_SM(I_FieldEx* field) {
    if (!field) return nullptr;
    field = StorageOwner(field);
    ForceIndexed(*field);
    smart_ptr<I_SM> map(MakeNew_SM(field));
    if (!map->get_HaveOwnStorage()) return map;
    smart_ptr<I_Index> index = IndexOf(field);
    // A Boolean field keeps its bits with no index file: its three ranks
    // come from the values, NULL below false below true, in memory for the
    // one sort (no index would keep a kept map current).
    if (!index && field->get_Type() != kTypeBoolean) return nullptr;
    if (!index) map = MakeNew_SM_OnArray(field, 1);
    map->Create();
    if (index)
        LoadIndexToSM(*index, *map, field);
    else
        RankBooleans(*field, *map);
    map->Flush();
    return map;
}

namespace {

// The records of one key that stands for several texts, ranked by their
// whole texts from `position` on; answers the next free position.
std::uint32_t RankByWholeTexts(std::vector<RecID> const& records, I_FieldEx const& field, I_SM& map,
                               std::uint32_t position) {
    std::vector<smart_ptr<I_Value>> texts;
    texts.reserve(records.size());
    for (RecID r : records) {
        texts.push_back(field.get_Value()->Clone(false));
        field.ReadValue(r, texts.back().get());
    }
    std::vector<std::size_t> order(records.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return texts[a]->Compare(*texts[b]) < 0; });
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && texts[order[i - 1]]->Compare(*texts[order[i]]) != 0) ++position;
        map.Set(records[order[i]], position);
    }
    return position + 1;
}

// The primary weights of a text under the collator: its sort key up to the
// first level separator. Empty when the collator gives none.
std::string PrimaryWeights(UCollator const* collator, I_Value const& text) {
    String holder = text.get_String();
    std::string key(256, '\0');
    for (;;) {
        int32_t n = ucol_getSortKey(collator, reinterpret_cast<UChar const*>(holder.c_str()), holder.length(),
                                    reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        if (n <= 0) return std::string();
        if (static_cast<std::size_t>(n) <= key.size()) {
            key.resize(static_cast<std::size_t>(n));
            break;
        }
        key.assign(static_cast<std::size_t>(n), '\0');
    }
    std::size_t end = key.find('\1');
    return key.substr(0, end == std::string::npos ? key.size() : end);
}

// Under a collation the keys of texts cut at their head may order apart
// from the whole texts: a case difference inside the head can come before
// a letter difference past it. Only a key that stands for longer texts can
// be passed that way, and only by keys whose primary weights start with
// its own (any other key differs from it at the primary level within the
// head). Such keys are gathered, from the first of them on, and ranked by
// their whole texts.
class CutKeyGroups {
public:
    CutKeyGroups(I_FieldEx const& field, I_SM& map, UCollator const* collator)
        : mField(field), mMap(map), mCollator(collator) {}

    // Whether the key's records join the open group (or open one); when
    // not, the group is ranked first and the caller ranks the key.
    bool Take(I_Value const& key, Value_string const& text, std::vector<RecID> const& run, std::uint32_t& position) {
        if (!mRecords.empty()) {
            std::string weights = PrimaryWeights(mCollator, key);
            if (weights.compare(0, mAnchor.size(), mAnchor) == 0) {
                mRecords.insert(mRecords.end(), run.begin(), run.end());
                return true;
            }
            position = Flush(position);
        }
        if (!text.KeyStandsForLongerTexts(key)) return false;
        mAnchor = PrimaryWeights(mCollator, key);
        mRecords = run;
        return true;
    }
    std::uint32_t Flush(std::uint32_t position) {
        if (mRecords.empty()) return position;
        position = RankByWholeTexts(mRecords, mField, mMap, position);
        mRecords.clear();
        return position;
    }

private:
    I_FieldEx const& mField;
    I_SM& mMap;
    UCollator const* mCollator;
    std::string mAnchor;
    std::vector<RecID> mRecords;
};

}  // namespace

void LoadIndexToSM(I_Index& index, I_SM& map, I_FieldEx const* field) {
    smart_ptr<I_IndexIterator> it = index.MakeNewIndexIterator();
    if (!it) return;
    // Keys of texts keep only their heads: where a full key holds several
    // records, their texts decide their order.
    auto const* text = index.get_BaseValue()
                           ? static_cast<Value_string const*>(index.get_BaseValue()->QueryInterface(IID_Value_string))
                           : nullptr;
    auto const* imp = dynamic_cast<Index_Imp const*>(&index);
    bool sharedKeys = field && text && imp && imp->get_PairsAreRecords() &&
                      (text->get_IndexConverter() || text->get_MaxChars() > Value_string::kIndexKeyMaxUnits);
    // The index keeps apart, in their code units, texts its collator takes
    // as equal ('a' and 'A' where case is ignored); a sort by the field
    // takes them as one value, left to the next key to order.
    I_Collator* const fieldCollator = field && text && text->get_Localizable() ? text->get_Localizable()->get_Collator() : nullptr;
    bool const collatorTies = fieldCollator && fieldCollator->get_Imp();
    smart_ptr<I_Value> key = sharedKeys || collatorTies ? index.get_BaseValue()->Clone(false) : nullptr;
    I_Collator* collator = sharedKeys ? fieldCollator : nullptr;
    std::optional<CutKeyGroups> groups;
    if (collator && collator->get_Imp()) groups.emplace(*field, map, collator->get_Imp());
    smart_ptr<I_Value> previous;  // the last key that took one position of its own
    std::vector<RecID> run;
    std::uint32_t position = 1;
    bool newValue = false;
    for (RecID id = it->FirstPair(); id != 0;) {
        if (!key) {
            map.Set(id, position);
            id = it->NextPair(&newValue);
            if (id != 0 && newValue) ++position;
            continue;
        }
        it->get_Value(*key);
        run.clear();
        do {
            run.push_back(id);
            id = it->NextPair(&newValue);
        } while (id != 0 && !newValue);
        if (groups && groups->Take(*key, *text, run, position)) {
            previous = nullptr;
            continue;
        }
        if (run.size() > 1 && text->KeyStandsForLongerTexts(*key)) {
            position = RankByWholeTexts(run, *field, map, position);
            previous = nullptr;
            continue;
        }
        if (collatorTies && previous && previous->Compare(*key) == 0) --position;
        for (RecID r : run) map.Set(r, position);
        ++position;
        if (collatorTies) previous = key->Clone(true);
    }
    if (groups) groups->Flush(position);
}

}  // namespace orx
