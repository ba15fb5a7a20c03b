/*
 * Turns a link kind and a property container into a link object, checking the tables and fields
 * before a link on values is built. CreateLink dispatches by kind; for links on values,
 * CreateLink_Rdb reads the rules and fields from the properties and goes on to CreateLinkOnValues
 * for one field pair or CreateLinkOnValues_N for several. Both run their checks only when
 * ChecksApply says the database is not opening, since stored links were checked when they were
 * made. For one pair, the stored pointer values are compared with the keys by walking the two
 * indexes side by side.
 */
#include "links/link_factory.h"

#include <algorithm>

#include "database/i_database_ex.h"
#include "database/i_schema_storable.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "indexes/i_index_iterator.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "links/link_on_values.h"
#include "links/link_on_values_n.h"
#include "links/serialised_link.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/tables/i_table_storage.h"
#include "tables/constraints/one_field_foreign_keys.h"
#include "tables/i_table_ex.h"
#include "values/array_forms.h"
#include "values/exact_number.h"
#include "zshared/values/field_types.h"

namespace orx {

CreateLinkFn pCreateLinkFactory = nullptr;

namespace {

using FieldArray = ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>;

String Text(RecID id) { return String() << static_cast<unsigned int>(id); }

std::uint32_t RuleOf(I_PropertyContainer const& properties, char const* name) {
    smart_ptr<I_Property> p = properties.get_Property(String(name));
    long long rule = p ? p->get_LongValue() : 3;
    // The range is tested on the wide value before it is narrowed: 4294967297 would otherwise
    // become 1 and pass as a valid rule, while here it gives 3.
    return rule >= 1 && rule <= 4 ? static_cast<std::uint32_t>(rule) : 3;
}

// Null when the property holds no object or one that is not a field. CreateLinkOnValues turns that
// null into xFieldError 0x8050B.
I_FieldEx* FieldOf(I_Property const& property) {
    smart_ptr<I_Unknown> object = property.get_Object();
    return object ? static_cast<I_FieldEx*>(object->QueryInterface(I_FieldEx::kIID)) : nullptr;
}

// An object of any other class gives null, on which CreateLink_Rdb returns no link. The result is
// not owned by the caller: the property has to keep the array alive while it is used.
FieldArray* FieldsOf(I_Property const& property) {
    smart_ptr<I_Unknown> object = property.get_Object();
    return object ? dynamic_cast<FieldArray*>(object.get()) : nullptr;
}

// Whether the database is writing its objects (not reading its schema).
bool ChecksApply(I_DatabaseEx* database) {
    auto* storable =
        database ? static_cast<I_SchemaStorable*>(database->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
    // With no database, or one without the I_SchemaStorable interface, the answer is false and the
    // checks are skipped, just as during opening.
    return storable && !storable->get_DbOpening();
}

std::uint32_t KindOf(I_TableEx const* table) {
    smart_ptr<I_TableStorage> storage = table->get_Storage();
    // A table without storage counts as an ordinary one.
    return storage ? static_cast<std::uint32_t>(storage->get_TableKind()) : kTableKind_Default;
}

// A permanent link joins no temporary object, and no system table with an
// ordinary one.
void CheckTablesForLink(I_FieldEx* key, I_FieldEx* ptr, String const& name) {
    I_TableEx* keyTable = key->get_TableEx();
    I_TableEx* ptrTable = ptr->get_TableEx();
    if (!keyTable || !ptrTable) return;
    if (keyTable->get_IsTemporary() || ptrTable->get_IsTemporary() || key->get_IsTemporary() ||
        ptr->get_IsTemporary())
        throw xLinkError(0x81536, name);
    // Only the mix of system and default kinds is refused. Two system tables may be linked, and a
    // table of some further kind may be linked with either.
    std::uint32_t k1 = KindOf(keyTable), k2 = KindOf(ptrTable);
    if ((k1 == kTableKind_System || k2 == kTableKind_System) &&
        (k1 == kTableKind_Default || k2 == kTableKind_Default))
        throw xLinkError(0x81536, name);
}

smart_ptr<I_Index> IndexOf(I_FieldEx* field) {
    smart_ptr<I_FldStorage> storage = field->get_Storage();
    return storage ? storage->get_IndexFile(true) : nullptr;
}

}  // namespace

smart_ptr<I_Link> CreateLink(I_DatabaseEx* database, std::int32_t id, String const& name, std::uint32_t kind,
                             smart_ptr<I_PropertyContainer const> properties, bool flag, bool temporary) {
    switch (kind) {
        // An ObjectPtr link is created as a field of a table, so the id and the two flags have no
        // place to go and are not passed on.
        case 0: return CreateLink_ObjectPtr(std::move(properties), name);
        case 3: return CreateLink_Rdb(database, id, name, std::move(properties), flag, temporary);
        case 2:
        case 5:
            if (!pCreateLinkFactory) return nullptr;
            return pCreateLinkFactory(database, id, name, kind, std::move(properties), flag, temporary);
        default: return nullptr;
    }
}

smart_ptr<I_Link> CreateLink_ObjectPtr(smart_ptr<I_PropertyContainer const> properties, String const& name) {
    smart_ptr<I_Property> main = properties ? properties->get_Property(String("MainTable")) : nullptr;
    smart_ptr<I_Unknown> object = main ? main->get_Object() : nullptr;
    auto* table = object ? static_cast<I_TableEx*>(object->QueryInterface(I_TableEx::kIID)) : nullptr;
    // A missing property, an empty one and an object that is not a table all end here with a null
    // link rather than an error.
    if (!table) return nullptr;
    // The field reads the rest of its settings from the same container.
    smart_ptr<I_PropertyContainer> writable(const_cast<I_PropertyContainer*>(properties.get()));
    smart_ptr<I_FieldEx> field = table->CreateField(name, kTypeObjectPtr, kFieldIndexed, writable);
    // The returned smart_ptr is built while "field" still holds the object, so the link stays
    // alive when "field" goes out of scope.
    auto* link = field ? static_cast<I_Link*>(field->QueryInterface(I_Link::kIID)) : nullptr;
    return smart_ptr<I_Link>(link);
}

smart_ptr<I_Link> CreateLink_Rdb(I_DatabaseEx* database, std::int32_t id, String const& name,
                                 smart_ptr<I_PropertyContainer const> properties, bool flag, bool temporary) {
    if (!properties) throw xConstraintError(0x23507, " Key and Ptr (Keys and Ptrs)");
    auto onDelete = static_cast<EOnDeletion>(RuleOf(*properties, "OnDeletion"));
    auto onUpdate = static_cast<EOnUpdate>(RuleOf(*properties, "OnUpdate"));
    smart_ptr<I_Property> key = properties->get_Property(String("Key"));
    smart_ptr<I_Property> ptr = properties->get_Property(String("Ptr"));
    // The single pair takes precedence over the arrays. If just one of "Key" and "Ptr" is present
    // it is ignored, and "Keys" and "Ptrs" are then required.
    if (key && ptr)
        return CreateLinkOnValues(database, id, name, FieldOf(*key), FieldOf(*ptr), onDelete, onUpdate, flag,
                                  temporary);
    smart_ptr<I_Property> keys = properties->get_Property(String("Keys"));
    smart_ptr<I_Property> ptrs = properties->get_Property(String("Ptrs"));
    if (!keys || !ptrs) throw xConstraintError(0x23507, " Key and Ptr (Keys and Ptrs)");
    FieldArray* keyFields = FieldsOf(*keys);
    FieldArray* ptrFields = FieldsOf(*ptrs);
    // Missing arrays throw above, but arrays of the wrong class, of unequal length or without
    // items give a null link, so callers must handle both outcomes.
    if (!keyFields || !ptrFields) return nullptr;
    std::uint32_t n = keyFields->get_Count(), m = ptrFields->get_Count();
    if (n != m || n == 0) return nullptr;
    // Arrays of one field take the single-pair path and get the same link class and checks as
    // "Key" and "Ptr".
    if (n == 1)
        return CreateLinkOnValues(database, id, name, keyFields->get_ItemAt(1).get(), ptrFields->get_ItemAt(1).get(),
                                  onDelete, onUpdate, flag, temporary);
    std::vector<I_FieldEx*> keyList, ptrList;
    for (std::uint32_t i = 1; i <= n; ++i) {
        keyList.push_back(keyFields->get_ItemAt(i).get());
        ptrList.push_back(ptrFields->get_ItemAt(i).get());
    }
    return CreateLinkOnValues_N(database, id, name, keyList, ptrList, onDelete, onUpdate, flag, temporary);
}

smart_ptr<I_Link> CreateLinkOnValues_N(I_DatabaseEx* database, std::int32_t id, String const& name,
                                       std::vector<I_FieldEx*> const& keys, std::vector<I_FieldEx*> const& ptrs,
                                       EOnDeletion onDelete, EOnUpdate onUpdate, bool flag, bool temporary) {
    // Tested here as well because this function can be called directly; front() below needs a list
    // that is not empty.
    if (keys.empty() || keys.size() != ptrs.size()) throw xConstraintError(0x23507, " Key and Ptr (Keys and Ptrs)");
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!keys[i] || !ptrs[i]) throw xFieldError(0x8050B, keys[i] ? "pointer" : "key");
    // The first field of each list sets the table that the others must belong to. The null test
    // above has to come first, as each field is dereferenced from here on.
    I_TableEx* keyTable = keys.front()->get_TableEx();
    I_TableEx* ptrTable = ptrs.front()->get_TableEx();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i]->get_TableEx() != keyTable || ptrs[i]->get_TableEx() != ptrTable) throw xLinkError(0x81503);
    // Checked when the link is made, not when the schema is read: the
    // stored records were accepted under the link.
    if (ChecksApply(database) && !temporary) {
        // Worked out once for the whole list, since uniqueness may belong to the combination: keys
        // (1, 2) and (1, 3) are distinct although the first field repeats.
        bool const together = AreUniqueTogether(keys);
        for (std::size_t i = 0; i < keys.size(); ++i)
            CheckFieldPairForLink(keys[i], ptrs[i], onDelete, onUpdate, together);
        // Every pointer record without NULLs names a key, as the whole
        // pairs (each field alone may hold values no key field does).
        if (RecID orphan = Link_On_Values_N::FirstPointerWithoutKey(keys, ptrs))
            throw xLinkError(0x81524, ptrs.front()->get_Name(), Text(orphan), keys.front()->get_Name());
    }
    return smart_ptr<I_Link>(static_cast<I_Link*>(new SerialisedLink<Link_On_Values_N>(
        database, id, name, keys, ptrs, onDelete, onUpdate, flag, temporary)));
}

smart_ptr<I_Link> CreateLinkOnValues(I_DatabaseEx* database, std::int32_t id, String const& name, I_FieldEx* key,
                                     I_FieldEx* ptr, EOnDeletion onDelete, EOnUpdate onUpdate, bool flag,
                                     bool temporary) {
    // A null field is reported before a bad name, and a bad name before a duplicate one. Temporary
    // links still have their name checked but skip the rules on tables and stored values.
    if (ChecksApply(database)) {
        CheckFieldsForLink(key, ptr, onDelete, onUpdate, temporary);
        if (!isWellFormedName(name, false)) throw xLinkError(0x81507, name);
        CheckLinkNameIsUnique(database, name);
        if (!temporary) CheckTablesForLink(key, ptr, name);
    }
    // Repeated for the time when the schema is being read: the checks above are then skipped, and
    // the link must still not be built on a null field. When both fields are missing, the key is
    // the one named.
    if (!key || !ptr) throw xFieldError(0x8050B, key ? "pointer" : "key");
    return smart_ptr<I_Link>(
        static_cast<I_Link*>(new SerialisedLink<Link_On_Values>(database, id, name, key, ptr, onDelete, onUpdate, flag,
                                                                temporary)));
}

bool AreUniqueTogether(std::vector<I_FieldEx*> const& keys) {
    I_TableEx* table = keys.empty() || !keys.front() ? nullptr : keys.front()->get_TableEx();
    if (!table) return false;
    for (std::uint32_t i = 1; i <= table->get_CompoundIndexCount(); ++i) {
        I_Index* index = table->get_CompoundIndex(i);
        // With equal field counts, finding each index field among the keys is enough to show that
        // both cover the same fields, so (b, a) matches keys (a, b). A unique index on (a, b, c)
        // does not count, as it lets the same (a, b) occur twice.
        if (!index || !index->get_IsUnique() || index->get_FieldCount() != keys.size()) continue;
        bool same = true;
        for (std::uint32_t k = 1; same && k <= index->get_FieldCount(); ++k)
            same = std::find(keys.begin(), keys.end(), index->get_FieldEx(k)) != keys.end();
        if (same) return true;
    }
    return false;
}

void CheckFieldKindsForLink(I_FieldEx const& key, I_FieldEx const& ptr) {
    CheckKindsForForeignKey(key, ptr.get_Type(), ptr.get_Value()->get_Category(), ptr.get_Name());
}

void CheckFieldLengthForLink(I_FieldEx const& key, I_FieldEx const& ptr) {
    CheckLengthForForeignKey(key, ptr.get_MaxLength(), ptr.get_Name());
}

void CheckFieldPairForLink(I_FieldEx* key, I_FieldEx* ptr, EOnDeletion onDelete, EOnUpdate onUpdate,
                           bool uniqueTogether) {
    CheckFieldKindsForLink(*key, *ptr);
    CheckFieldLengthForLink(*key, *ptr);
    // A SET NULL rule writes NULL into the pointer when its key is deleted or changed, so the
    // pointer must be able to hold it.
    if ((onDelete == kOnDelete_SetNull || onUpdate == kOnUpdate_SetNull) && !ptr->get_Nullable())
        throw xLinkError(0x81510, ptr->get_Name());
    // An identity key needs neither test. For other keys, uniqueTogether waives only the
    // uniqueness; each key field must still be indexed.
    if (!key->get_Identity()) {
        if (!key->get_Unique() && !uniqueTogether) throw xLinkError(0x81511, key->get_Name());
        if (!key->get_Indexed()) throw xLinkError(0x81512, key->get_Name());
    }
    if (!ptr->get_Indexed()) throw xLinkError(0x81513, ptr->get_Name());
}

void CheckFieldsForLink(I_FieldEx* key, I_FieldEx* ptr, EOnDeletion onDelete, EOnUpdate onUpdate, bool temporary) {
    if (!key || !ptr) throw xFieldError(0x8050B, key ? "pointer" : "key");
    // A temporary link needs only its two fields; their kinds, lengths, indexes and stored values
    // are not looked at.
    if (temporary) return;
    CheckFieldPairForLink(key, ptr, onDelete, onUpdate);
    I_TableEx* ptrTable = ptr->get_TableEx();
    I_TableEx* keyTable = key->get_TableEx();
    smart_ptr<I_TableStorage> storage = ptrTable ? ptrTable->get_Storage() : nullptr;
    // Without open storage or pointer records there are no stored values that could lack a key.
    if (!storage || !storage->get_IsOpen() || ptrTable->get_RecordCount() == 0) return;
    if (keyTable && keyTable->get_RecordCount() != 0) {
        CheckForPtrValuesMatch(key, ptr);
        return;
    }
    // No key at all: any pointer value is one without a key.
    if (ptr->get_Nullable()) {
        // With an empty key table one value that is not NULL is enough to refuse the link, and the
        // first such record is reported. If all pointers are NULL the link is allowed.
        if (smart_ptr<BitSet> values = ptr->FindNotNulls(nullptr))
            throw xLinkError(0x81524, ptr->get_Name(), Text(values->FindFirst()), key->get_Name());
        return;
    }
    // A pointer that cannot be NULL holds a value in every record, and the table has at least one
    // record here, so no search is needed.
    throw xLinkError(0x81524, ptr->get_Name(), Text(ptr->get_RecID()), key->get_Name());
}

// Merges the two indexes: both give their values in ascending order, so one pass over each is
// enough. With keys 1, 3, 5 and pointers 3, 3, 7, key 1 is passed over, 3 matches, 5 is passed
// over, the keys run out and the record of 7 is reported.
void CheckForPtrValuesMatch(I_FieldEx* key, I_FieldEx* ptr) {
    // The merge needs both indexes, so they are switched on here and stay on afterwards, even when
    // the check throws.
    key->put_Indexed(true);
    ptr->put_Indexed(true);
    smart_ptr<I_Index> keyIndex = IndexOf(key);
    smart_ptr<I_Index> ptrIndex = IndexOf(ptr);
    if (!keyIndex || !ptrIndex) return;
    // Values are read into copies, so the current values of the two fields are not disturbed.
    smart_ptr<I_Value> keyValue = key->get_Value()->Clone(false);
    smart_ptr<I_Value> ptrValue = ptr->get_Value()->Clone(false);
    // The pointer value in the key's type, so the two compare as keys.
    smart_ptr<I_Value> asKey = key->get_Value()->Clone(false);
    smart_ptr<I_IndexIterator> keys = keyIndex->MakeNewIndexIterator();
    smart_ptr<I_IndexIterator> ptrs = ptrIndex->MakeNewIndexIterator();
    if (!keys || !ptrs) return;
    RecID k = keys->FirstPair();
    RecID p = ptrs->FirstPair();
    // RecID 0 marks the end of an index. The loop ends with success once the pointers run out;
    // keys left over are fine, as a key needs no pointer.
    while (p) {
        ptrs->get_Value(*ptrValue);
        // A pointer the key's type cannot hold whole (65536 under a
        // SMALLINT key, 'abc' under a VARCHAR(2) one) names no key:
        // converted it would meet the key it wraps or is cut to. A NaN
        // names none either, though the index keeps it beside the NaN key.
        if (!AssignsExactly(*asKey, *ptrValue) || EqualsNothing(*ptrValue)) throw xLinkError(0x81524, ptr->get_Name(), Text(p), key->get_Name());
        // This start value stands when the keys have run out, so the branches below reach the
        // throw.
        int order = 1;
        if (k) {
            keys->get_Value(*keyValue);
            order = keyValue->Compare(*asKey);
        }
        // Both sides move on to the next distinct value, so a key used by a thousand pointers is
        // compared once. The key can be left behind too, because the next pointer value is a
        // different, larger one.
        if (k && order == 0) {
            k = keys->NextDistinctValue();
            p = ptrs->NextDistinctValue();
        } else if (k && order < 0) {
            k = keys->NextDistinctValue();
        } else {
            // The smallest key left is already greater than the pointer, or no key is left. Later
            // keys are greater still, so the pointer has no match.
            throw xLinkError(0x81524, ptr->get_Name(), Text(p), key->get_Name());
        }
    }
}

}  // namespace orx
