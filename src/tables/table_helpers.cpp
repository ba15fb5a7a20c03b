/*
 * Builds field instances by packing their extras into a property container for the field factory,
 * and answers questions about a table's fields, primary key and name. The field makers differ in
 * which properties they add before they all end in CreateFieldInstance. Both table searches first
 * turn the wanted name into its stored form, then take one case rule from the first table and use
 * it for the whole search. Field, key and scope positions count from 1, so 0 is free to mean "not
 * found".
 */
#include "tables/table_helpers.h"

#include <algorithm>

#include "database/i_database_ex.h"
#include "fields/field_factory.h"
#include "fields/i_field_ex.h"
#include "kernel/process/client_context.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "kernel/objects/name_checks.h"
#include "schema/i_key_value.h"
#include "storage/tables/table_or_alias.h"
#include "storage/tables/table_scope.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"
#include "zshared/containers/st_value_changer.h"

namespace orx {

namespace {

// Null and empty text are treated alike: neither adds a property, so a Prop_MethodSql in the
// container always carries text.
void AddMethodText(PropertyContainer& props, char16_t const* methodText) {
    if (methodText && *methodText) props.Add(new Prop_MethodSql(String(methodText)));
}

bool SameName(String const& a, String const& b, bool caseSensitive) {
    return caseSensitive ? a == b : a.caseCompare(b) == 0;
}

// Without a table or a database the answer is false, so names are then compared ignoring case.
bool CaseRuleOf(I_TableEx const* table) {
    I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
    return db && db->get_IdentsCaseSensitive();
}

// The length is tested first because name[0] must not be read on an empty name. A name without a
// leading # comes back unchanged.
String StoredName(String const& name) {
    return name.length() && name[0] == u'#' ? GetRealNameForLocalTmpTable(name) : name;
}

}  // namespace

smart_ptr<I_FieldEx> CreateNumericFieldInstance(I_TableEx* table, String const& name, std::uint32_t type,
                                                std::uint16_t flags, char16_t const* methodText) {
    // Stays null without a method text, and the factory then receives a null container. The makers
    // below always create one, since they have a property of their own to pass.
    smart_ptr<PropertyContainer> props;
    if (methodText && *methodText) {
        props = new PropertyContainer;
        AddMethodText(*props, methodText);
    }
    return CreateFieldInstance(table, name, type, flags, smart_ptr<I_PropertyContainer>(props.get()));
}

smart_ptr<I_FieldEx> CreateVarCharFieldInstance(I_TableEx* table, String const& name, std::uint32_t maxLength,
                                                std::uint16_t flags, char16_t const* methodText) {
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    props->Add(new Prop_MaxLen(maxLength));
    AddMethodText(*props, methodText);
    return CreateFieldInstance(table, name, kTypeVarChar, flags, smart_ptr<I_PropertyContainer>(props.get()));
}

smart_ptr<I_FieldEx> CreateTextFieldInstance(I_TableEx* table, String const& name, std::uint32_t segmentSize,
                                             std::uint16_t flags, char16_t const* methodText) {
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    props->Add(new Prop_SegmentSize(segmentSize));
    AddMethodText(*props, methodText);
    return CreateFieldInstance(table, name, kTypeText, flags, smart_ptr<I_PropertyContainer>(props.get()));
}

smart_ptr<I_FieldEx> CreateObjectPtrInstance(I_TableEx* table, String const& name, I_TableEx* target,
                                             EOnDeletion rule, std::uint16_t flags) {
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    props->Add(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(target)));
    // The rule travels as its number, so whoever reads the property has to convert it back to
    // EOnDeletion.
    props->Add(new Prop_Simple(String("OnDeletion"), static_cast<long long>(rule)));
    return CreateFieldInstance(table, name, kTypeObjectPtr, flags, smart_ptr<I_PropertyContainer>(props.get()));
}

bool IsPrimaryKey(I_FieldEx const* field) {
    I_TableEx* table = field ? field->get_TableEx() : nullptr;
    smart_ptr<I_Constraint> key = table ? table->get_PrimaryKey() : nullptr;
    // Fields are compared by address, not by name. With a key over A and B the count is 2, so the
    // answer is false for A and for B.
    return key && key->get_FieldCount() == 1 && key->get_FieldEx(1) == field;
}

String TablePrimaryKeyFields2String(I_TableEx const& table) {
    String text;
    smart_ptr<I_Constraint> key = table.get_PrimaryKey();
    if (!key) return text;
    for (std::uint16_t i = 1; i <= key->get_FieldCount(); ++i) {
        I_FieldEx* f = key->get_FieldEx(i);
        if (!f) continue;
        // The blank goes before every field but the first: a key over A and B gives "A B", with
        // none at the end.
        if (i > 1) text << " ";
        text << f->get_Name();
    }
    return text;
}

String TablePrimaryKeyConstraint2String(I_TableEx const& table) {
    smart_ptr<I_Constraint> key = table.get_PrimaryKey();
    return key ? key->get_Name() : String();
}

std::vector<I_FieldEx*> GetPermanentFieldPointers(I_TableEx const& table) {
    std::vector<I_FieldEx*> fields;
    for (std::uint16_t i = 1; i <= table.get_FieldCount(); ++i)
        if (I_FieldEx* f = table.get_FieldEx(i); f && !f->get_IsTemporary()) fields.push_back(f);
    // The sort is stable, so names that compare equal keep their field order. In any other dump
    // order the list stays as collected.
    if (GetDumpSortOrder() == kDumpSortOrder_Name)
        std::stable_sort(fields.begin(), fields.end(),
                         [](I_FieldEx* a, I_FieldEx* b) { return a->get_Name().compare(b->get_Name()) < 0; });
    return fields;
}

smart_ptr<I_TableEx> FindTableEx(std::vector<smart_ptr<I_TableEx>> const& tables, String const& name) {
    if (!name.isEmpty()) {
        String wanted = StoredName(name);
        // The front table decides for the whole list; an empty list or a null front entry means
        // ignoring case.
        bool caseSensitive = !tables.empty() && CaseRuleOf(tables.front().get());
        for (auto const& t : tables)
            if (t && SameName(t->get_Name(), wanted, caseSensitive)) return t;
    }
    // An empty name skips the search but still ends here. The warning shows the name as the caller
    // gave it, not its stored form.
    if (gWarningsMode.get_value() != 0) LogWarning("Get Table", String("No table with name ") << name, true);
    return nullptr;
}

smart_ptr<I_TableEx> FindTableEx(TableScope const& tables, String const& name, std::uint32_t& position) {
    // Set before the early return, so the caller never sees a stale position.
    position = 0;
    if (name.isEmpty() || tables.get_Count() == 0) return nullptr;
    TableOrAlias const* first = tables.get_ItemAt(1).get();
    position = tables.FindByName(StoredName(name), first && CaseRuleOf(first->get_Table()));
    return position ? smart_ptr<I_TableEx>(tables.get_ItemAt(position)->get_Table()) : nullptr;
}

void CheckKeyValueNameIsUnique(I_TableEx const& table, String const& name) {
    // A missing name is the good outcome here, so the warnings mode is 0 during the lookup.
    StValueChanger2 quiet(gWarningsMode, static_cast<unsigned short>(0));
    if (table.get_KeyValue(name)) throw xKeyValueError(0x69506, name);
}

void ForEachFieldEx(I_TableEx const& table, std::function<void(I_FieldEx&)> const& step) {
    // The count is read once, before the first visit: if it is 3 and a step appends a fourth
    // field, that field is not visited.
    std::uint16_t count = table.get_FieldCount();
    for (std::uint16_t i = 1; i <= count; ++i)
        if (I_FieldEx* f = table.get_FieldEx(i)) step(*f);
}

}  // namespace orx
