/*
 * Builds the fields of the system tables and runs the checks and index rebuilds over their fields.
 * The three makers differ only in type and properties and meet in one helper, which throws when
 * the table makes no field, so callers use the returned pointer without a null test.
 */
#include "database/schema/sys_item_fields.h"

#include "fields/i_field_ex.h"
#include "storage/fields/fld_storage.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"

namespace orx {

namespace {

I_FieldEx* Make(I_TableEx& table, char const* name, std::uint32_t type, std::uint16_t flags,
                smart_ptr<I_PropertyContainer> props) {
    smart_ptr<I_FieldEx> f = table.CreateField(String(name), type, flags, std::move(props));
    if (!f) throw xInternalError(0x99000, String("No system field ") << name);
    // The table holds its fields; the plain pointer lives as long as it.
    return f.get();
}

}  // namespace

I_FieldEx* MakeSysField(I_TableEx& table, char const* name, std::uint32_t type, std::uint16_t flags) {
    return Make(table, name, type, flags, nullptr);
}

I_FieldEx* MakeSysVarCharField(I_TableEx& table, char const* name, std::uint16_t flags) {
    smart_ptr<I_PropertyContainer> props(new PropertyContainer);
    // The length limit travels as a property, since CreateField takes no length of its own.
    props->Add(smart_ptr<I_Property>(new Prop_MaxLen(kSysValueMaxLength)));
    return Make(table, name, kTypeVarChar, flags, props);
}

I_FieldEx* MakeSysTextField(I_TableEx& table, char const* name, std::uint16_t flags) {
    smart_ptr<I_PropertyContainer> props(new PropertyContainer);
    props->Add(smart_ptr<I_Property>(new Prop_Simple(String("segmentSize"), 256LL)));
    return Make(table, name, kTypeText, flags, props);
}

// Field positions are 1-based. The loop ends at the first field that fails, and a position without
// a field counts as passed. SysItemDescription::AddNewItems adds nothing when this returns false.
bool DiagnoseSysTable(I_TableEx& table) {
    bool ok = true;
    for (std::uint16_t i = 1, n = table.get_FieldCount(); i <= n && ok; ++i)
        if (I_FieldEx* f = table.get_FieldEx(i)) ok = f->DiagnoseWithExplain(nullptr, kVerbose_Normal, nullptr);
    return ok;
}

// A field made without kFieldIndexed, such as "ColumnType", has no index to rebuild and is passed
// over.
void ReindexSysTable(I_TableEx& table) {
    for (std::uint16_t i = 1, n = table.get_FieldCount(); i <= n; ++i)
        if (I_FieldEx* f = table.get_FieldEx(i); f && f->get_Indexed()) f->Reindex();
}

void DeferSysFieldFiles(I_FieldEx& field) {
    // A field with no storage, or with storage of another class, gives null here and is left as it
    // is, as is one in a RAM table.
    auto* storage = dynamic_cast<FldStorage*>(field.get_Storage().get());
    // Files already open (a database made in this process) stay as they are.
    if (!storage || !storage->get_TableStorage() || storage->get_TableStorage()->get_StorageType() == kStorage_RAM)
        return;
    if (I_LogicalFile* file = storage->get_File(); file && file->get_IsOpen()) return;
    storage->DeferFiles();
}

}  // namespace orx
