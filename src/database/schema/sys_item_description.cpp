#include "database/schema/sys_item_description.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "database/i_database_ex.h"
#include "database/schema/sys_item_fields.h"
#include "fields/i_cell_reader.h"
#include "fields/i_field_ex.h"
#include "storage/tables/i_table_storage.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/bit_set.h"
#include "zshared/values/field_types.h"

namespace orx {

smart_ptr<SysItemDescription> SysItemDescription::CreateInstance(I_DatabaseEx* database) {
    smart_ptr<I_TableEx> table =
        database->CreateTableInstance(String("sysItemDescription"), kSysTableKind, kStorage_Default, 1);
    if (!table) throw xInternalError(0x99000, "The database made no system table");
    return smart_ptr<SysItemDescription>(new SysItemDescription(database, table));
}

SysItemDescription::SysItemDescription(I_DatabaseEx* database, smart_ptr<I_TableEx> table)
    : mDatabase(database), mTable(std::move(table)) {
    mKind = MakeSysField(*mTable, "Kind", kTypeLong, kFieldIndexed | kFieldUnique);
    mColumnName = MakeSysVarCharField(*mTable, "ColumnName", kFieldIndexed);
    mColumnType = MakeSysField(*mTable, "ColumnType", kTypeByte, 0);
    mParentPtr = MakeSysField(*mTable, "ParentPtr", kTypeObjectPtr, kFieldIndexed);
    mKindKey = mKind->get_Value()->Clone(false);
}

std::uint64_t SysItemDescription::get_Size() const {
    smart_ptr<I_TableStorage> s = mTable->get_Storage();
    return s ? s->get_Size() : 0;
}

void SysItemDescription::Create() {
    mTable->get_Storage()->Create();
    AddAllSystemItems();
}

void SysItemDescription::AddAllSystemItems() {
    for (std::uint32_t i = 0; i < kSysItemCount; ++i) {
        SysItemValue const& v = sSysItemValues[i];
        CreateDescription(v.code, v.owner, v.name, v.valueType);
    }
    LoadKindTable();
    Flush();
}

void SysItemDescription::Open() {
    // An open reads the kinds and their owners alone.
    DeferSysFieldFiles(*mColumnName);
    DeferSysFieldFiles(*mColumnType);
    mTable->get_Storage()->Open();
    LoadKindTable();
    if (mDatabase->get_IsReadOnly()) return;
    AddNewItems();
    if (mDatabase->get_IsRestored()) ReindexSysTable(*mTable);
}

void SysItemDescription::Close() {
    mByKind.fill(0);
    if (smart_ptr<I_TableStorage> s = mTable->get_Storage(); s && s->get_IsOpen()) s->Close();
}

void SysItemDescription::Flush() {
    if (smart_ptr<I_TableStorage> s = mTable->get_Storage(); s && s->get_IsOpen()) s->Flush();
}

void SysItemDescription::CreateDescription(std::int32_t code, std::uint32_t owner, char const* name,
                                           std::uint8_t type) {
    mTable->SetBlank(kValueAccessNew);
    mKind->get_Value(kValueAccessNew)->put_Long(code);
    mParentPtr->get_Value(kValueAccessNew)->put_ULong(owner);
    mColumnName->get_Value(kValueAccessNew)->put_String(String(name));
    mColumnType->get_Value(kValueAccessNew)->put_Byte(type);
    for (I_FieldEx* f : {mKind, mParentPtr, mColumnName, mColumnType}) f->put_IsDirty(true);
    mTable->AddRecord();
}

RecID SysItemDescription::FindDescription(std::int32_t code) const {
    mKindKey->put_Long(code);
    return mKind->FindSingleValue(smart_ptr<I_Value const>(mKindKey.get()), nullptr);
}

RecID SysItemDescription::DescriptionOf(SysItemKind kind) const {
    auto i = static_cast<std::uint32_t>(kind);
    return i < kSysItemCount ? mByKind[i] : 0;
}

void SysItemDescription::LoadKindTable() {
    if (LoadKindTableFromCells()) return;
    for (std::uint32_t i = 0; i < kSysItemCount; ++i) mByKind[i] = FindDescription(sSysItemValues[i].code);
}

// The catalogue's codes read from the "Kind" column in one pass: an index
// search for each of its entries cost more than every open of a small file
// spent on its tables. A code stored twice (damage) names its lowest record.
bool SysItemDescription::LoadKindTableFromCells() {
    auto const* cells = dynamic_cast<I_CellReader const*>(mKind);
    smart_ptr<BitSet> all = mTable->SelectAllRecords();
    if (!cells || !all) return false;
    std::vector<std::uint32_t> ids;
    ids.reserve(all->get_Count());
    all->ForEach([&](RecID id) { ids.push_back(id); });
    std::vector<std::uint32_t> codes(ids.size());
    // A NULL reads as 0, which no entry's code is.
    if (!ids.empty() && !cells->ReadCellImages32(ids.data(), codes.data(), 1, ids.size(), 0, 0)) return false;
    std::vector<std::pair<std::int32_t, RecID>> byCode(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) byCode[i] = {static_cast<std::int32_t>(codes[i]), ids[i]};
    std::sort(byCode.begin(), byCode.end());
    for (std::uint32_t i = 0; i < kSysItemCount; ++i) {
        auto at = std::lower_bound(byCode.begin(), byCode.end(), std::make_pair(sSysItemValues[i].code, RecID(0)));
        mByKind[i] = at != byCode.end() && at->first == sSysItemValues[i].code ? at->second : 0;
    }
    return true;
}

void SysItemDescription::AddNewItems() {
    // The kind table was loaded at open: the checks below read it, and
    // load it again only after a description is added.
    bool checked = false, added = false;
    for (std::uint32_t i = 0; i < kSysItemCount; ++i) {
        SysItemValue const& v = sSysItemValues[i];
        if (mByKind[i] != 0) continue;
        // Descriptions are added only to a table that is sound: a damaged
        // one keeps its old catalogue.
        if (!checked) {
            if (!DiagnoseSysTable(*mTable)) {
                LoadKindTable();
                return;
            }
            checked = true;
        }
        CreateDescription(v.code, v.owner, v.name, v.valueType);
        added = true;
    }
    if (added) LoadKindTable();
    // Each property's description names its owner's: the owners of every
    // one read in one pass over the column (every open checks them), one
    // by one where the column does not read so.
    std::vector<std::pair<RecID, RecID>> owners;  // (description, its owner's), ascending
    for (std::uint32_t i = kSysObjectKindCount; i < kSysItemCount; ++i) {
        SysItemValue const& v = sSysItemValues[i];
        if (RecID self = mByKind[i]; self != 0) owners.emplace_back(self, v.owner ? mByKind[v.owner - 1] : 0);
    }
    std::sort(owners.begin(), owners.end());
    std::vector<std::uint32_t> ids(owners.size()), stored(owners.size());
    for (std::size_t k = 0; k < owners.size(); ++k) ids[k] = owners[k].first;
    auto const* cells = dynamic_cast<I_CellReader const*>(mParentPtr);
    // A NULL reads as 0, as a read of the value gives it.
    if (ids.empty() || !cells || !cells->ReadCellImages32(ids.data(), stored.data(), 1, ids.size(), 0, 0)) {
        smart_ptr<I_Value> parent = mParentPtr->get_Value()->Clone(false);
        for (std::size_t k = 0; k < ids.size(); ++k) {
            mParentPtr->ReadValue(ids[k], parent.get());
            stored[k] = parent->get_ULong();
        }
    }
    for (std::size_t k = 0; k < owners.size(); ++k) {
        auto const [self, owner] = owners[k];
        if (stored[k] == owner) continue;
        mTable->put_RecID(self);
        mParentPtr->get_Value(kValueAccessUpdate)->put_ULong(owner);
        mParentPtr->put_IsDirty(true);
        mTable->UpdateRecord(self);
    }
}

}  // namespace orx
