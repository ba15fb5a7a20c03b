/*
 * Reads, assigns and lists the properties of one named table or view. Resolve fills exactly one of
 * mTable and mView and the later methods branch on mView, so it has to succeed before Read or
 * AddRows runs. SetCode or GetCode turns a name into a code, on which Apply or Read then acts;
 * AddRows goes the other way, from codes to names, and takes its values from Read, so a listing
 * and a single read agree.
 */
#include "sql/properties/table_properties.h"

#include "database/i_database_ex.h"
#include "database/i_view.h"
#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "sql/properties/property_groups.h"
#include "sql/properties/property_texts.h"
#include "sql/query/view_query.h"
#include "sql/sql_environment.h"
#include "storage/tables/i_table_storage.h"
#include "tables/i_table_ex.h"
#include "tables/table_helpers.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

namespace {

// Values must stay distinct, since Read switches on them, and non-negative, since a lookup result
// below zero means the name was not found.
enum Code : int {
    kID = kPropID,
    kStorageType = kPropStorageType,
    kSize = kPropSize,
    kIndexChanges = 44,
    kCompoundIndexCount = 45,
    kIndexCount = kPropIndexCount,
    kIndexSize = 47,
    kLinkCount = kPropLinkCount,
    kKeyValueCount = kPropKeyValueCount,
    kFieldCount = 51,
    kMethodCount = 52,
    kTriggerCount = kPropTriggerCount,
    kPropertyCount = kPropPropertyCount,
    kPhysicalRecordCount = 59,
    kRecordCount = 60,
    kPrimaryKey = 61,
    kPrimaryKeyConstraint = 62,
    kText = 63,
    kTableKind = 64,
};

// Read-only in SET ("CompoundIndexCount" is not: SET stores a custom
// property of that name).
constexpr PropertyName kTableReadOnly[] = {
    {"FieldCount", kFieldCount},
    {"ID", kID},
    {"IndexCount", kIndexCount},
    {"IndexSize", kIndexSize},
    {"KeyValueCount", kKeyValueCount},
    {"LinkCount", kLinkCount},
    {"MethodCount", kMethodCount},
    {"PhysicalRecordCount", kPhysicalRecordCount},
    {"PrimaryKey", kPrimaryKey},
    {"PrimaryKeyConstraint", kPrimaryKeyConstraint},
    {"PropertyCount", kPropertyCount},
    {"RecordCount", kRecordCount},
    {"Size", kSize},
    {"StorageType", kStorageType},
    {"TableKind", kTableKind},
    {"TriggerCount", kTriggerCount},
};

// Kept apart from kTableReadOnly because SetCode refuses whatever stands there: with IndexChanges
// moved into that array, it could no longer be assigned.
constexpr PropertyName kTableGetOnly[] = {
    {"IndexChanges", kIndexChanges},
    {"CompoundIndexCount", kCompoundIndexCount},
};

// PropertyCount is absent, so SetCode does not refuse it on a view; GetCode matches that name by a
// test of its own.
constexpr PropertyName kViewReadOnly[] = {
    {"FieldCount", kFieldCount},
    {"ID", kID},
    {"Text", kText},
    {"TriggerCount", kTriggerCount},
};

// The order of a table's rows in a listing. A code added here also needs an entry in one of the
// name arrays, or its row gets an empty name. PropertyCount can be read by name but has no row.
constexpr int kTableRows[] = {kID,        kTableKind,     kStorageType,   kFieldCount,          kIndexCount,
                              kLinkCount, kMethodCount,   kPhysicalRecordCount, kRecordCount, kSize,
                              kTriggerCount, kPrimaryKey, kPrimaryKeyConstraint, kIndexChanges,
                              kCompoundIndexCount, kIndexSize, kKeyValueCount};

// Searches the table arrays first. Codes that views share with tables, such as kFieldCount, are
// found there under the same spelling; kText is the one that needs the view array.
char const* NameOf(int code) {
    for (auto names : {std::span<PropertyName const>(kTableReadOnly), std::span<PropertyName const>(kTableGetOnly),
                       std::span<PropertyName const>(kViewReadOnly)})
        for (PropertyName const& entry : names)
            if (entry.code == code) return entry.name;
    return "";
}

}  // namespace

TablePropertyScope::~TablePropertyScope() = default;

std::unique_ptr<PropertyScope> TablePropertyScope::CopyUnresolved() const {
    return std::make_unique<TablePropertyScope>(mName);
}

void TablePropertyScope::DumpOn(I_OStream& stream) const { DumpScope(stream, "Table", mName); }

void TablePropertyScope::DumpShow(I_OStream& stream) const {
    DumpShowScope(stream, "Show_Property_Table", mName);
}

void TablePropertyScope::Resolve(SqlEnvironment& env) {
    I_DatabaseEx* db = &StatementDatabase(env);
    {
        // For a view the table lookup misses as a matter of course, so the warnings mode is 0 for
        // both lookups. The inner block ends before the error below is thrown.
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        mTable = db->get_Table(mName);
        // A table hides a view of the same name. Assigning null when a table is found also drops a
        // view left from an earlier Resolve.
        mView = mTable ? nullptr : db->get_View(mName);
    }
    if (!mTable && !mView) throw xTableError(0x70503, mName);
    if (mTable)
        TakeFaces(mTable.get(), true, true);
    else
        TakeFaces(mView.get(), false, false);
}

std::uint8_t TablePropertyScope::get_Groups() const {
    return mView ? kNoGroups : kLocalizableNames | kEncryptionInSet | kEncryptionInGet;
}

// On a table, "RecordCount" is refused, "IndexChanges" gives its own code and an unknown name
// becomes a custom property. On a view "IndexChanges" is an unknown name too, so kIndexChanges is
// returned for tables alone.
int TablePropertyScope::SetCode(String const& name) const {
    if (mView) {
        if (FindPropertyCode(name, kViewReadOnly) >= 0) RefuseAssignment();
        return kCustomProperty;
    }
    if (FindPropertyCode(name, kTableReadOnly) >= 0) RefuseAssignment();
    return name.caseCompare(String("IndexChanges")) == 0 ? kIndexChanges : kCustomProperty;
}

// SetForm gives kTruth for every code, and the value is taken as a number: 0 turns IndexChanges
// off, any other number turns it on. Other codes are ignored.
void TablePropertyScope::Apply(int code, PropertyValue const& value, SqlEnvironment&) {
    if (code == kIndexChanges && mTable) mTable->put_IndexChanges(value.number != 0);
}

int TablePropertyScope::GetCode(String const& name) const {
    if (mView) {
        int const code = FindPropertyCode(name, kViewReadOnly);
        if (code >= 0) return code;
        return name.caseCompare(String("PropertyCount")) == 0 ? kPropertyCount : kCustomProperty;
    }
    for (auto names : {std::span<PropertyName const>(kTableReadOnly), std::span<PropertyName const>(kTableGetOnly)})
        if (int const code = FindPropertyCode(name, names); code >= 0) return code;
    return kCustomProperty;
}

// Call Resolve first: with no view set, mTable is dereferenced. A code without a case for the kind
// of object gives a default PropertyValue.
PropertyValue TablePropertyScope::Read(int code, SqlEnvironment&) {
    if (mView) {
        switch (code) {
            case kID: return PropertyValue::Integer(mView->get_ID());
            case kText: return PropertyValue::Text(mView->get_Text());
            case kTriggerCount: return PropertyValue::Integer(mView->get_TriggerCount());
            case kFieldCount: {
                // The names written after the view's name; without them, the
                // columns of its rows while they are materialised.
                String query;
                std::vector<String> columns;
                if (SplitViewText(mView->get_Text(), query, columns) && !columns.empty())
                    return PropertyValue::Integer(static_cast<long long>(columns.size()));
                I_TableEx* material = mView->get_MaterialView();
                // 0 here means that the columns are not known at the moment, not that the view has
                // none.
                return PropertyValue::Integer(material ? material->get_FieldCount() : 0);
            }
            case kPropertyCount: return PropertyValue::Integer(CustomCount(get_Storable()));
            default: return PropertyValue();
        }
    }
    I_TableEx& table = *mTable;
    // The storage may be null. The cases that use it then fall back to kStorage_Default, size 0
    // and table kind 0, so a listing still gets those rows.
    smart_ptr<I_TableStorage> storage = table.get_Storage();
    switch (code) {
        case kID: return PropertyValue::Integer(static_cast<std::int32_t>(table.get_ID()));
        case kStorageType: return PropertyValue::Text(StorageType2String(storage ? storage->get_StorageType() : kStorage_Default));
        case kSize: return PropertyValue::Unsigned(storage ? storage->get_Size() : 0);
        case kIndexChanges: return PropertyValue::Flag(table.get_IndexChanges());
        case kCompoundIndexCount: return PropertyValue::Integer(table.get_CompoundIndexCount());
        case kIndexCount: return PropertyValue::Integer(table.get_IndexCount());
        case kIndexSize: return PropertyValue::Unsigned(table.get_IndexSize());
        case kLinkCount: return PropertyValue::Integer(table.get_LinkCount());
        case kKeyValueCount: return PropertyValue::Integer(table.get_KeyValueCount());
        case kFieldCount: return PropertyValue::Integer(table.get_FieldCount());
        case kMethodCount: return PropertyValue::Integer(table.get_MethodCount());
        case kTriggerCount: return PropertyValue::Integer(table.get_TriggerCount());
        case kPropertyCount: return PropertyValue::Integer(CustomCount(get_Storable()));
        case kPhysicalRecordCount: return PropertyValue::Integer(table.get_PhysicalRecordCount());
        case kRecordCount: return PropertyValue::Integer(table.get_RecordCount());
        case kPrimaryKey: return PropertyValue::Text(TablePrimaryKeyFields2String(table));
        case kPrimaryKeyConstraint: return PropertyValue::Text(TablePrimaryKeyConstraint2String(table));
        case kTableKind: return PropertyValue::Text(TableKind2String(storage ? static_cast<std::uint32_t>(storage->get_TableKind()) : 0u));
        default: return PropertyValue();
    }
}

void TablePropertyScope::AddRows(PropertyRows& rows, SqlEnvironment& env) {
    auto add = [&](int code) { AddBuiltInRow(rows, NameOf(code), Read(code, env)); };
    if (mView) {
        for (int code : {kID, kFieldCount, kText, kTriggerCount}) add(code);
        return;
    }
    for (int code : kTableRows) add(code);
}

}  // namespace orx::zsql
