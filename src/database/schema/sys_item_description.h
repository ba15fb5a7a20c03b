// SysItemDescription: the system table "sysItemDescription", one record per
// entry of the item-kind catalogue: "Kind" (the code, unique), "ColumnName",
// "ColumnType" and "ParentPtr" (the RecID of the owning object kind's
// record). A new file gets the catalogue in order; every open of a writable
// file adds the kinds it lacks and puts each property's parent right.
//
// No lock of its own: the database serialises its use.
#pragma once

#include <array>
#include <cstdint>

#include "database/schema/sys_item_catalogue.h"
#include "tables/i_table_ex.h"
#include "zshared/system/i_unknown.h"
#include "zshared/values/i_value.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/types.h"

namespace orx {

class I_DatabaseEx;
class I_FieldEx;
class I_TableEx;

class SysItemDescription : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    static smart_ptr<SysItemDescription> CreateInstance(I_DatabaseEx* database);

    void* QueryInterface(unsigned int) const override { return nullptr; }

    std::uint64_t get_Size() const;
    void Create();
    void Open();
    void Close();
    void Flush();

    void CreateDescription(std::int32_t code, std::uint32_t owner, char const* name, std::uint8_t type);
    // The RecID of the description of that code, 0 when there is none.
    RecID FindDescription(std::int32_t code) const;
    // The same for a catalogue kind, from a table kept while the file is open.
    RecID DescriptionOf(SysItemKind kind) const;
    // Brings the descriptions of an older file up to this catalogue.
    void AddNewItems();

    I_TableEx* get_Table() const { return mTable.get(); }

private:
    SysItemDescription(I_DatabaseEx* database, smart_ptr<I_TableEx> table);
    void AddAllSystemItems();
    void LoadKindTable();
    // False when the "Kind" cells cannot be read so (the searches then go
    // by the index).
    bool LoadKindTableFromCells();

    I_DatabaseEx* mDatabase;  // the owner, not held
    smart_ptr<I_TableEx> mTable;
    I_FieldEx* mKind = nullptr;
    I_FieldEx* mColumnName = nullptr;
    I_FieldEx* mColumnType = nullptr;
    I_FieldEx* mParentPtr = nullptr;
    smart_ptr<I_Value> mKindKey;
    // The description RecID of each catalogue entry (0: missing).
    std::array<RecID, kSysItemCount> mByKind{};
};

}  // namespace orx
