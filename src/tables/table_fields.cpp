// Table: its fields: the internal RecID and OID fields, creating, finding
// and dropping user fields, field ids and calculated-field dependencies.
#include <algorithm>

#include "database/i_database_ex.h"
#include "fields/field_factory.h"
#include "fields/field_imp.h"
#include "fields/i_fld_object_ptr.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "kernel/objects/name_checks.h"
#include "links/i_link.h"
#include "links/i_link_on_values.h"
#include "schema/routines/i_method.h"
#include "storage/fields/i_fld_storage.h"
#include "tables/index_upkeep/schema_storable_index.h"
#include "tables/table.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"
#include "zshared/strings/type_names.h"

namespace orx {

bool IsInternalType(std::uint32_t type) { return (type & ~1u) == kTypeRecID; }

namespace {

constexpr std::uint16_t kFieldFlagsOfAHost = kFieldNullable | kFieldIndexed | kFieldUnique | kFieldIndexByWords |
                                             kFieldCompressed | kFieldMethod | kFieldIdentity | kFieldTemporary |
                                             kFieldIndexHashed;

}  // namespace

void Table::MakeNewDefaultFields() {
    MakeNewField_RecID();
    MakeNewField_OID();
}

void Table::MakeNewField_RecID() {
    if (mInternalFieldCount != 0) return;
    // Counted before it is made: while it is made it is already internal.
    mInternalFieldCount = 1;
    CreateField(String("RecID"), kTypeRecID, 0, nullptr);
}

void Table::MakeNewField_OID() {
    if (mInternalFieldCount != 1) return;
    mInternalFieldCount = 2;
    CreateField(String("OID"), kTypeOID, 0, nullptr);
}

std::uint16_t Table::get_FieldCount() const {
    StDatabaseSerial serial(mSerial);
    // A table that went (dropped, its database closed or read anew) has no
    // definition to answer: its fields would be those of an object let go.
    mGone.Check();
    return get_FieldCount_Internal();
}

std::uint16_t Table::get_FieldCount_Internal() const {
    if (!mRecord) return 0;
    std::uint16_t n = mRecord->get_FieldCount();
    return n > mInternalFieldCount ? static_cast<std::uint16_t>(n - mInternalFieldCount) : 0;
}

I_FieldEx* Table::get_FieldEx_Internal(std::uint16_t position) const {
    std::uint16_t at = static_cast<std::uint16_t>(mInternalFieldCount + position);
    I_FieldEx* f = (mRecord && at > mInternalFieldCount) ? mRecord->get_FieldEx(at) : nullptr;
    if (!f && gWarningsMode.get_value() != 0)
        LogWarning("get_Field()", String("No field with index ") << static_cast<unsigned>(position));
    return f;
}

I_FieldEx* Table::get_FieldEx_Internal(String const& name) const {
    I_FieldEx* f = mRecord ? mRecord->get_FieldEx(name) : nullptr;
    if (!f && gWarningsMode.get_value() != 0) LogWarning("get_Field()", String("No field with name ") << name);
    return f;
}

I_FieldEx* Table::get_FieldEx(std::uint16_t position) const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    return get_FieldEx_Internal(position);
}

I_FieldEx* Table::get_Field(String const& name) const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    return get_FieldEx_Internal(name);
}

I_FieldEx* Table::GetFieldByIDEx(std::uint16_t id) const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    std::uint16_t count = get_FieldCount_Internal();
    for (std::uint16_t i = 1; i <= count; ++i)
        if (I_FieldEx* f = mRecord->get_FieldEx(static_cast<std::uint16_t>(mInternalFieldCount + i));
            f && f->get_ID() == id)
            return f;
    for (char const* name : {"RecID", "OID"})
        if (I_FieldEx* f = mRecord ? mRecord->get_FieldEx(String(name)) : nullptr; f && f->get_ID() == id) return f;
    if (gWarningsMode.get_value() != 0)
        LogWarning("Get Field", String("No field with ID ") << static_cast<unsigned>(id));
    return nullptr;
}

std::uint16_t Table::GetNextFieldID() {
    StDatabaseSerial serial(mSerial);
    if (mNextFieldID == 0xFFFF) return 0;
    return mNextFieldID++;
}

bool Table::get_IsReadOnlyStorage() const { return mStorage && mStorage->get_IsOpen() && mStorage->get_IsReadOnly(); }

void Table::CheckReadOnlyForFieldChange() const {
    if (mDatabase && mDatabase->get_IsOpen() && mDatabase->get_IsReadOnly() && !get_IsTemporary() && mStorage &&
        mStorage->get_StorageType() == kStorage_Disk)
        throw xDBError(0x51503);
}

smart_ptr<I_FieldEx> Table::CreateField(String const& name, std::uint32_t type, std::uint16_t flags,
                                        smart_ptr<I_PropertyContainer> props) {
    StDatabaseSerial serial(mSerial);
    bool internal = IsInternalType(type);
    if (internal)
        mGone.Check();
    else
        CheckCanDefine_();
    if (!isWellFormedName(name, false)) throw xFieldError(0x80502, name);
    if (!internal) CheckReadOnlyForFieldChange();
    // The table makes its RecID and OID fields itself, once.
    if (internal && mRecord && mRecord->get_FieldCount() >= 2) throw xFieldError(0x8050A, name, TypeCode2String(type, "en_US"));
    if (!internal) {
        // A calculated field is made from its method (an identity field
        // gets its own): the flag alone would make one that reads nothing
        // and that no open finds again.
        bool method = (flags & kFieldIdentity) ||
                      (props && (props->get_Property(property_names::MethodText()) ||
                                 props->get_Property(property_names::MethodTree())));
        if ((flags & kFieldMethod) && !method)
            throw xFieldError(0x80514, name, String("a calculated field needs its method"));
        // Only the columns of result tables carry the RecID clone mark, and
        // no other bit means anything.
        flags &= kFieldFlagsOfAHost;
    }
    // Once the ids are spent a new field would get id 0 like every field
    // after it, and lookups by id would find the wrong one: refuse it.
    if (mNextFieldID == 0xFFFF) throw xFieldError(0x80514, name, String("no field id is left in the table"));
    // A field of a table the transaction made goes with the table at a
    // ROLLBACK in place.
    bool const undoable = !internal && mDatabase && mDatabase->get_SchemaUndoable();
    smart_ptr<I_FieldEx> field;
    {
        // The uniqueness check looks the name up: a miss is the normal case.
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        field = CreateFieldInstance(this, name, type, flags, props);
    }
    if (!get_DbOpening()) RefreshConstraintDependencies();
    // An ObjectPtr field joins the links of its tables and database.
    if (auto* pointer = static_cast<I_FldObjectPtr*>(field->QueryInterface(I_FldObjectPtr::kIID))) {
        try {
            pointer->RegisterAsLink(true);
        } catch (...) {
            if (mRecord) mRecord->RemoveField(field.get());
            if (!get_DbOpening()) RefreshConstraintDependencies();
            throw;
        }
    }
    auto* storable = static_cast<I_SchemaStorable*>(field->QueryInterface(I_SchemaStorable::kIID));
    if (storable && !storable->get_Schema()) storable->put_Schema(get_Schema());
    if (!internal && IsCustomerMethod(field.get())) mMethods.push_back(field);
    try {
        if (mStorage && mStorage->get_IsOpen()) {
            if (smart_ptr<I_FldStorage> s = field->get_Storage()) s->Create();
            I_Schema* schema = get_Schema();
            if (internal) {
                // The internal fields are never written to the schema.
            } else if (get_IsTemporary() || field->get_IsTemporary()) {
                if (schema && mStorage->get_TableKind() != kTableKind_Indirect)
                    schema->IncreaseObjectsChangesCounter();
            } else if (storable) {
                // The field's own item under the table's, then its properties.
                storable->put_ParentObject(this);
                storable->WriteToSchema(true, false);
            }
            Count(2);
        }
        // The field's flags become its constraints (unique, index).
        if (!internal) field->OnCreate_AddConstraints(this);
    } catch (...) {
        // Its files could not be made, or a unique index over the stored
        // records refused them: the field leaves nothing behind.
        TakeBackNewField_(field.get());
        throw;
    }
    if (undoable) mDatabase->NoteSchemaUndo(true, nullptr, this);
    return field;
}

bool Table::get_HasDependedMethods(I_FieldEx const* field, bool indexedOnly) const {
    for (auto const& m : mMethods) {
        if (m.get() == field) continue;
        smart_ptr<I_Method> method = m->get_Method();
        if (method && method->DependOn(field) && (!indexedOnly || m->get_Indexed())) return true;
    }
    return false;
}

namespace {

bool Skipped(std::vector<I_Link const*> const& skipped, I_Link const* link) {
    return std::find(skipped.begin(), skipped.end(), link) != skipped.end();
}

}  // namespace

void Table::RefuseChangeOfReferredKey(I_FieldEx& field, std::vector<I_Link const*> const& skipped) const {
    for (std::uint16_t i = 1, n = get_LinkCount(); i <= n; ++i) {
        smart_ptr<I_Link> const link = get_Link(i);
        if (!link || Skipped(skipped, link.get())) continue;
        auto* onValues = static_cast<I_LinkOnValues*>(link->QueryInterface(I_LinkOnValues::kIID));
        for (std::uint16_t k = 1; onValues && k <= onValues->get_FieldCount(); ++k) {
            if (onValues->get_PrimaryKeyField(k) != &field) continue;
            // Named by its key, as a drop of the key itself is refused.
            String key = field.get_Name();
            for (auto const& c : mConstraints)
                if ((c->get_Kind() == kConstraint_Unique || c->get_Kind() == kConstraint_PrimaryKey) &&
                    c->get_DependOn(&field))
                    key = c->get_Name();
            throw xConstraintError(0x2350F, key, get_Name(), link->get_LinkName());
        }
    }
}

void Table::RefuseChangeOfSeveralFieldsLink(I_FieldEx& field, char const* doing,
                                            std::vector<I_Link const*> const& skipped) const {
    for (std::uint16_t i = 1, n = get_LinkCount(); i <= n; ++i) {
        smart_ptr<I_Link> const link = get_Link(i);
        if (!link || Skipped(skipped, link.get())) continue;
        auto* onValues = static_cast<I_LinkOnValues*>(link->QueryInterface(I_LinkOnValues::kIID));
        if (onValues && onValues->get_FieldCount() > 1 && onValues->get_Joins(&field))
            throw xFeatureError(0xA000, String(doing) << " field '" << field.get_Name()
                                                      << "' of the foreign key over several fields '"
                                                      << link->get_LinkName() << "'");
    }
}

void Table::RefuseDropOfField(I_FieldEx& field, std::vector<String> const& gone) const {
    std::vector<I_Link const*> goneLinks;
    for (auto const& c : mConstraints) {
        if (std::any_of(gone.begin(), gone.end(), [&](String const& n) { return n.caseCompare(c->get_Name()) == 0; })) {
            if (smart_ptr<I_Link> const link = c->get_Link()) goneLinks.push_back(link.get());
            continue;
        }
        // A primary key over the field refuses the drop before anything goes.
        if (c->get_Kind() == kConstraint_PrimaryKey && c->get_DependOn(&field))
            throw xConstraintError(0x23508, field.get_Name(), c->get_Name());
    }
    RefuseChangeOfReferredKey(field, goneLinks);
    RefuseChangeOfSeveralFieldsLink(field, "dropping", goneLinks);
}

void Table::DropField(I_FieldEx* field) {
    StDatabaseSerial serial(mSerial);
    CheckCanDefine_();
    if (!field) throw xMethodError(0x9050B, "DropField", "field");
    smart_ptr<I_FieldEx> keep(field);
    // Only a field of this table goes: another table's, or one that is gone.
    if (field->get_TableEx() != this) throw xFieldError(0x8050B, field->get_Name());
    if (IsInternalType(field->get_Type())) throw xFieldError(0x80513, field->get_Name());
    CheckReadOnlyForFieldChange();
    if (get_HasDependedMethods(field, false)) throw xFieldError(0x8050C, field->get_Name());
    RefuseDropOfField(*field);
    // Inside a transaction an old table's plain column keeps its files
    // until the COMMIT, for a ROLLBACK in place.
    if (get_DropKeepsFieldFiles(*field, false)) return DropFieldKeepingFiles_(keep);
    // A cursor that reads the column shares its files, which go now: the
    // drop waits for it, as DROP TABLE does. An undo taking back a column
    // its transaction added cannot wait: the cursor lets go.
    if (get_InUse() && mDatabase) {
        if (!mDatabase->get_Undoing()) {
            if (get_FieldRead(*field)) throw xTableError(0x70508, get_Name(), String("some cursor"));
        } else {
            // Letting go finds the readers itself: none found, nothing is done.
            LetGoOfReadersOf(*field, String("the column '")
                                                         << field->get_Name() << "' of its table '" << get_Name()
                                                         << "' went with the undo of the change that added it");
        }
    }
    for (std::size_t i = 0; i < mConstraints.size();) {
        smart_ptr<I_Constraint> c = mConstraints[i];
        if (c->get_DependOn(field))
            DropConstraint(static_cast<std::uint16_t>(i + 1), c);
        else
            ++i;
    }
    DropDependedCompoundIndexes(field);
    if (smart_ptr<I_FldStorage> s = field->get_Storage()) s->OnDropField();
    // The link of an ObjectPtr field goes with it.
    if (auto* link = static_cast<I_Link*>(field->QueryInterface(I_Link::kIID)); link && mDatabase)
        mDatabase->DropLink(smart_ptr<I_Link>(link));
    if (mRecord) mRecord->RemoveField(field);
    RefreshConstraintDependencies();
    for (auto it = mMethods.begin(); it != mMethods.end(); ++it)
        if (it->get() == field) {
            mMethods.erase(it);
            break;
        }
    if (get_FieldCount() == 0 && mStorage) mStorage->put_RecordCount(0);
    if (I_Schema* schema = get_Schema()) {
        auto* storable = static_cast<I_SchemaStorable*>(field->QueryInterface(I_SchemaStorable::kIID));
        if (get_IsTemporary() || field->get_IsTemporary() || !storable)
            schema->IncreaseObjectsChangesCounter();
        else
            schema->DropElement(storable->get_SchemaObjectID());
    }
    Count(5);
    LetDroppedFieldGo(*field);
}

void LetDroppedFieldGo(I_FieldEx& field) {
    GoneMark dropped;
    dropped.Set(xFieldError(0x8050B, field.get_Name()));
    field.OnLeaveTable(dropped);
}

void Table::TakeBackNewField_(I_FieldEx* field) {
    auto quietly = [](auto const& step) {
        try {
            step();
        } catch (...) {
            // The failure that brought the field back is the one to report.
        }
    };
    for (std::size_t i = 0; i < mConstraints.size();) {
        smart_ptr<I_Constraint> c = mConstraints[i];
        if (!c->get_DependOn(field)) {
            ++i;
            continue;
        }
        std::size_t before = mConstraints.size();
        quietly([&] { DropConstraint_Light(static_cast<std::uint16_t>(i + 1), c); });
        if (mConstraints.size() == before) RemoveConstraintAt(static_cast<std::uint16_t>(i + 1));
    }
    quietly([&] {
        if (smart_ptr<I_FldStorage> s = field->get_Storage()) s->OnDropField();
    });
    quietly([&] {
        if (auto* link = static_cast<I_Link*>(field->QueryInterface(I_Link::kIID)); link && mDatabase)
            mDatabase->DropLink(smart_ptr<I_Link>(link));
    });
    if (mRecord) mRecord->RemoveField(field);
    for (auto it = mMethods.begin(); it != mMethods.end(); ++it)
        if (it->get() == field) {
            mMethods.erase(it);
            break;
        }
    if (!get_DbOpening()) RefreshConstraintDependencies();
    quietly([&] {
        auto* storable = static_cast<I_SchemaStorable*>(field->QueryInterface(I_SchemaStorable::kIID));
        if (I_Schema* schema = get_Schema(); schema && storable && storable->get_SchemaObjectID() != 0)
            schema->DropElement(storable->get_SchemaObjectID());
    });
    LetDroppedFieldGo(*field);
}

void Table::CopyEncryptorsTo(I_FieldEx* field) {
    StDatabaseSerial serial(mSerial);
    // Most tables have no encryptor: asked first, it spares every field's cast.
    if (!get_Encryptor()) return;
    auto* imp = dynamic_cast<Field_Imp*>(field);
    if (!imp) return;
    imp->KeepEncryptionAttributes(get_Encryptor(), get_Decryptor());
}

}  // namespace orx
