// ZObjectPtr as a field: its settings, how it is made, bound to its target
// and registered as a link, and the link's item in the schema.
#include "fields/serialised_field.h"
#include "links/object_ptr_field.h"

#include "fields/convert_data.h"

#include "database/i_database_ex.h"
#include "fields/field_factory.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "kernel/process/process_settings.h"
#include "links/serialised_link.h"
#include "storage/tables/i_table_storage.h"
#include "tables/changes/change_log.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/bit_set.h"
#include "zshared/system/property_container.h"

namespace orx {

namespace {

smart_ptr<I_FieldEx> MakeObjectPtr(String const& name) {
    // Both layers: the operations the field and the link share by name are
    // taken by the field's (the link's parts of them ask what is taken).
    using Made = SerialisedFieldCore<SerialisedLinkCore<SerialisedFldObjectPtr<ZObjectPtr>>>;
    return smart_ptr<I_FieldEx>(static_cast<I_FieldEx*>(new Made(name)));
}

// The field factory makes ObjectPtr fields through this maker.
struct ObjectPtrMakerRegistration {
    // Runs when sRegistration is constructed during static initialisation, so the factory's
    // pointer is set without a call from elsewhere.
    ObjectPtrMakerRegistration() { pMakeObjectPtrField = &MakeObjectPtr; }
} sRegistration;

I_SchemaStorable* StorableOf(I_Unknown* object) {
    return object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
}

std::uint32_t KindOf(I_TableEx const* table) {
    smart_ptr<I_TableStorage> storage = table ? table->get_Storage() : nullptr;
    return storage ? static_cast<std::uint32_t>(storage->get_TableKind()) : kTableKind_Default;
}

EOnDeletion NormalisedRule(long long rule) {
    return rule == kOnDelete_SetDefault ? kOnDelete_SetNull : static_cast<EOnDeletion>(rule);
}

}  // namespace

// The link starts without target or name; LINK_NAME in FinishCreate or a generated name in
// RegisterAsLink fills the name in later. Set null is the deletion rule until a property,
// put_OnDelete or the schema gives another.
ZObjectPtr::ZObjectPtr(String name)
    : Field_Imp(std::move(name)),
      Link2Ex_Imp(nullptr, 0, String(), kOnDelete_SetNull, kOnUpdate_SetNull, true, false) {}

ZObjectPtr::~ZObjectPtr() = default;

// The one object is both a field and a link, so both parts are told of the departure, with the
// same mark.
void ZObjectPtr::OnLeaveTable(GoneMark const& why) {
    Field_Imp::OnLeaveTable(why);
    Link_Imp::OnLeaveDatabase(why);
}

// Each cast picks the matching base part, whose address can differ from that of the whole object.
// Callers cast the void pointer straight back to the interface they asked for.
void* ZObjectPtr::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<ZObjectPtr*>(this);
    switch (iid) {
        case I_FldObjectPtr::kIID: return static_cast<I_FldObjectPtr*>(self);
        case I_Link::kIID: return static_cast<I_Link*>(self);
        case I_Link2::kIID: return static_cast<I_Link2*>(self);
        default: return FieldQueryInterface(this, iid);
    }
}

// ---- the field ----------------------------------------------------------------------------

smart_ptr<I_PropertyContainer> ZObjectPtr::get_Properties() const {
    smart_ptr<I_PropertyContainer> props = Field_Imp::get_Properties();
    if (!props) props = new PropertyContainer;
    props->Add(new Prop_Simple(String("OnUpdate"), static_cast<long long>(mOnUpdate)));
    props->Add(new Prop_Simple(String("OnDeletion"), static_cast<long long>(mOnDelete)));
    return props;
}

// The database is set first because the uniqueness check of LINK_NAME needs it, and the name is
// stored before the field part finishes. props is moved away in the last call and must not be used
// after it.
void ZObjectPtr::FinishCreate(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                              smart_ptr<I_PropertyContainer> props) {
    if (table) put_DatabaseEx(table->get_DatabaseEx());
    if (props)
        if (smart_ptr<I_Property> name = props->get_Property(String("LINK_NAME"))) {
            if (mDatabase) CheckLinkNameIsUnique(mDatabase, name->get_StringValue());
            put_LinkName_(name->get_StringValue());
        }
    Field_Imp::FinishCreate(table, type, flags, std::move(props));
}

// A property that is absent leaves its setting alone. A Target that is present but holds no table
// clears the target.
void ZObjectPtr::ProcessProperties(I_PropertyContainer const* props) {
    if (!props) return;
    if (smart_ptr<I_Property> p = props->get_Property(String("INDEX_NAME"))) mIndexName = p->get_StringValue();
    if (smart_ptr<I_Property> p = props->get_Property(String("Target"))) {
        smart_ptr<I_Unknown> object = p->get_Object();
        put_TargetEx(object ? static_cast<I_TableEx*>(object->QueryInterface(I_TableEx::kIID)) : nullptr);
    }
    // Set default keeps pointers to records that are gone, which a later
    // record of the same RecID would take over: it is kept as set null.
    if (smart_ptr<I_Property> p = props->get_Property(String("OnDeletion")))
        mOnDelete = NormalisedRule(p->get_LongValue());
}

void ZObjectPtr::put_IsStatic(bool isStatic) {
    Field_Imp::put_IsStatic(isStatic);
    Link_Imp::put_IsStatic(isStatic);
}

RecID ZObjectPtr::get_TargetValue() const {
    Field_Imp::mGone.Check();
    smart_ptr<I_Value> v = Field_Imp::get_Value();
    return v && !v->get_IsNull() ? v->get_ULong() : 0;
}

void ZObjectPtr::put_TargetValue(RecID id) {
    Field_Imp::mGone.Check();
    // A pointer is accepted only for a record that exists in the target now; without a target
    // every id is refused.
    if (!mTarget || !mTarget->get_RecordExists(id)) throw xLinkError(0x81521, Link_Imp::mName);
    put_Value(*ValueOf(id));
}

// keyField must belong to the current target and pointerField to this field's own table.
// ConvertFromRDB calls this before it opens its change scope, so a refusal here changes nothing.
void ZObjectPtr::CheckConvertFromRDB(I_FieldEx const* keyField, I_FieldEx const* pointerField) const {
    if (!keyField || !pointerField) throw xInternalError(0x99513, "ConvertFromRDB");
    // RecIDs of another table than the target would point at the wrong
    // records.
    if (!mTarget || keyField->get_TableEx() != mTarget)
        throw xLinkError(0x81505, keyField->get_TableEx() ? keyField->get_TableEx()->get_Name() : String(),
                         Link_Imp::mName);
    if (pointerField->get_TableEx() != get_TableEx())
        throw xLinkError(0x81505, pointerField->get_TableEx() ? pointerField->get_TableEx()->get_Name() : String(),
                         Link_Imp::mName);
}

void ZObjectPtr::ConvertFromRDB(I_FieldEx* keyField, I_FieldEx* pointerField) {
    Field_Imp::mGone.Check();
    CheckConvertFromRDB(keyField, pointerField);
    // All or nothing: a pointer refused part way (a unique column that two
    // records would point alike) takes back the pointers written before it
    // and the index the conversion gave the pointer column.
    bool const wasIndexed = pointerField->get_Indexed();
    I_TableEx* table = get_TableEx();
    StChangeScope scope(table ? table->get_DatabaseEx() : nullptr);
    try {
        // The scope keeps every pointer as it was: any record may be rewritten.
        if (table)
            if (smart_ptr<BitSet> all = table->SelectAllRecords()) NoteFieldRewrite(*this, *all);
        ConvertRecIDs(this, keyField, pointerField);
    } catch (...) {
        if (!wasIndexed && pointerField->get_Indexed()) {
            try {
                pointerField->put_Indexed(false);
            } catch (...) {
                // The pointers are put back all the same; the index only costs room.
            }
        }
        throw;
    }
    // Reached only when the whole conversion went through; an exception leaves the scope without
    // Keep, which is what puts the pointers back.
    scope.Keep();
}

// ---- registration ---------------------------------------------------------------------------

void ZObjectPtr::CheckTables(I_TableEx* owner, I_TableEx* target) const {
    if (!owner || !target || Link_Imp::get_IsTemporary()) return;
    if (owner->get_IsTemporary() || target->get_IsTemporary()) throw xLinkError(0x81536, Link_Imp::mName);
    std::uint32_t k1 = KindOf(owner), k2 = KindOf(target);
    // A link between a system and a default table is refused in either direction; two tables of
    // the same kind pass.
    if ((k1 == kTableKind_System && k2 == kTableKind_Default) || (k2 == kTableKind_System && k1 == kTableKind_Default))
        throw xLinkError(0x81536, Link_Imp::mName);
}

// Order matters: the checks run before the first AddLink, so a refusal leaves no table holding the
// link. The ID comes before the name, as a missing name is chosen from it, and the database takes
// the link only once it has both. Storing in the schema comes last.
void ZObjectPtr::RegisterAsLink(bool check) {
    put_IsTemporary(Field_Imp::get_IsTemporary());
    I_TableEx* owner = OwnerTable();
    I_DatabaseEx* db = owner ? owner->get_DatabaseEx() : nullptr;
    if (!db) return;
    // The system tables keep their item tree by RecIDs of their own: their
    // ObjectPtr columns are no links of the database.
    if (owner->get_IsSystem() && !mTarget) return;
    // While the database is not open yet the link is marked static, and the method then ends
    // before it touches the schema.
    put_IsStatic(!db->get_IsOpen());
    if (check) {
        if (!Link_Imp::mName.isEmpty()) {
            if (!isWellFormedName(Link_Imp::mName, false)) throw xLinkError(0x81507, Link_Imp::mName);
            if (!mLinkRegistered) CheckLinkNameIsUnique(db, Link_Imp::mName);
        }
        if (owner->get_Storage() && mTarget) CheckTables(owner, mTarget);
    }
    owner->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
    if (mTarget) mTarget->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
    put_DatabaseEx(db);
    if (Link_Imp::mID == 0) Link_Imp::put_ID(db->GetNextLinkID(Link_Imp::get_IsTemporary()));
    if (Link_Imp::mName.isEmpty()) put_LinkName_(ChooseUniqueLinkName(db, Link_Imp::mID));
    db->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
    mLinkRegistered = true;
    if (Field_Imp::get_IsStatic()) return;
    I_SchemaStorable* side = get_LinkStorable();
    side->put_ParentObject(StorableOf(db));
    I_Schema* schema = side->get_Schema();
    if (!schema) return;
    if (Link_Imp::get_IsTemporary())
        schema->IncreaseObjectsChangesCounter();
    else
        side->WriteToSchema(false, false);
}

// ---- the target -------------------------------------------------------------------------------

bool ZObjectPtr::IsLinkChangeWritten() const {
    // True when a change of the link's settings has to reach the schema at once: not before
    // registration, and not while the database is opening, when the settings are themselves read
    // from the schema.
    I_Schema* schema = Link_Imp::get_Schema();
    return mLinkRegistered && schema && schema->get_IsOpen() && !Link_Imp::get_DbOpening();
}

// The read-only test and the table checks come before ProcessTarget, which may clear pointers, so
// a target they refuse leaves both data and link as they were. Only afterwards is the new target's
// ID stored, with 0 for none.
void ZObjectPtr::put_TargetEx(I_TableEx* target) {
    Field_Imp::mGone.Check();
    bool written = IsLinkChangeWritten();
    if (written && !Link_Imp::get_IsTemporary() && Link_Imp::get_Schema()->get_IsReadOnly())
        throw xDBError(0x51503);
    if (target && !Link_Imp::get_IsTemporary()) {
        // CheckTables tests this too, but it returns early when the link has no owner table yet.
        if (target->get_IsTemporary()) throw xLinkError(0x81536, Link_Imp::mName);
        CheckTables(OwnerTable(), target);
    }
    ProcessTarget(target);
    if (!written) return;
    I_Schema* schema = Link_Imp::get_Schema();
    if (Link_Imp::get_IsTemporary())
        schema->IncreaseObjectsChangesCounter();
    else
        schema->SetProperty(get_LinkStorable()->get_SchemaObjectID(), kProp_LinkRightTable,
                            static_cast<long long>(target ? target->get_ID() : 0), true);
}

void ZObjectPtr::put_Target(I_TableEx* target) {
    // Callers see no failure from a refused target; get_Table(1) shows whether it was taken.
    Field_Imp::mGone.Check();
    try {
        put_TargetEx(target);
    } catch (xException const&) {
        // Every check comes before the change: the old target stays.
    }
}

// Puts the target back without clearing pointers or writing to the schema, unlike put_TargetEx.
void ZObjectPtr::OnTargetDropUndone(I_TableEx* target) {
    CheckUsable_();
    if (mTarget == target) return;
    mTarget = target;
    if (mTarget && mLinkRegistered) mTarget->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
}

// Before registration, or while the database opens, only mTarget and the new target's links
// change. Otherwise the stored pointers are brought in line first, since RecIDs of the old target
// may name no record in the new one.
void ZObjectPtr::ProcessTarget(I_TableEx* target) {
    I_TableEx* owner = OwnerTable();
    if (IsLinkChangeWritten() && owner) {
        if (gOnChangeTypeZeroedObjectPtr.load() || !target) {
            UpdateValue(owner->SelectAllRecords(), ClearedValue());
        } else if (owner->get_RecordCount() != 0) {
            // Only the pointers the new target lacks go.
            smart_ptr<I_Value> nothing = ClearedValue();
            // RecIDs can have gaps, so the loop runs to the physical count and skips records that
            // are gone.
            for (RecID r = 1, n = owner->get_PhysicalRecordCount(); r <= n; ++r) {
                if (!owner->get_RecordExists(r)) continue;
                RecID t = ReadTarget(r);
                // With pointers 3, 8 and 0 and a target that lacks record 8, the 3 stays, the 8 is
                // cleared and the 0 is passed over. The kept 3 now means record 3 of the new
                // target.
                if (t != 0 && !target->get_RecordExists(t)) WriteCell(r, *nothing);
            }
            Field_Imp::put_IsDirty(false);
        }
        if (mTarget && mTarget != target) mTarget->RemoveLink(static_cast<I_Link*>(this));
    }
    mTarget = target;
    if (mTarget && mLinkRegistered) mTarget->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
}

void ZObjectPtr::put_OnDelete(EOnDeletion rule) {
    CheckUsable_();
    bool written = IsLinkChangeWritten();
    if (written && !Link_Imp::get_IsTemporary() && Link_Imp::get_Schema()->get_IsReadOnly())
        throw xDBError(0x51503);
    if (!IsItOnDelete(rule)) throw xLinkError(0x81522, Link_Imp::mName);
    // Set default is accepted but kept as set null, and the value stored below is the converted
    // one.
    mOnDelete = rule == kOnDelete_SetDefault ? kOnDelete_SetNull : rule;
    if (written && !Link_Imp::get_IsTemporary())
        Link_Imp::get_Schema()->SetProperty(get_LinkStorable()->get_SchemaObjectID(), kProp_LinkDeletionControl,
                                            static_cast<long long>(mOnDelete), true);
}

// ---- the link's item ----------------------------------------------------------------------------

bool ZObjectPtr::get_IsSystem() const {
    I_TableEx* owner = OwnerTable();
    return owner && owner->get_IsSystem();
}

// Branch 1 is the table pointed to and branch 2 the one holding the pointers. The schema item
// names them the other way round: WriteLinkProperties stores the owner as the left table and the
// target as the right.
I_TableEx* ZObjectPtr::get_Table(std::uint32_t branch) const {
    if (branch == 1) return mTarget;
    if (branch == 2) return OwnerTable();
    return nullptr;
}

// Nothing is assigned: the call only confirms the current target, a null table included when there
// is none, and throws for any other.
void ZObjectPtr::put_Owner(I_TableEx* table) {
    if (table == mTarget) return;
    throw xLinkError(0x81506, table ? table->get_Name() : String(), Link_Imp::mName);
}

String ZObjectPtr::GetStrDescriptor() const {
    I_TableEx* owner = OwnerTable();
    return String(Link_Imp::mName) << " (" << (owner ? owner->get_Name() : String()) << "." << get_Name() << " )";
}

void ZObjectPtr::put_LinkName_(String const& name) {
    I_TableEx* owner = OwnerTable();
    // Runs before the base stores the name, while the link still carries the old one. A link from
    // a table to itself is rehashed once, not twice.
    if (mLinkRegistered) {
        if (mTarget) mTarget->ChangeNameHashOf(static_cast<I_Link*>(this), name);
        if (owner && owner != mTarget) owner->ChangeNameHashOf(static_cast<I_Link*>(this), name);
    }
    Link_Imp::put_LinkName_(name);
}

void ZObjectPtr::WriteLinkProperties() {
    I_Schema* schema = Link_Imp::get_Schema();
    if (!schema) return;
    I_TableEx* owner = OwnerTable();
    if (owner && owner->get_IsTemporary()) {
        schema->IncreaseObjectsChangesCounter();
        return;
    }
    Link_Imp::WriteLinkProperties();
    if (Link_Imp::get_IsTemporary()) return;
    std::uint32_t item = get_LinkStorable()->get_SchemaObjectID();
    if (owner) schema->SetProperty(item, kProp_LinkLeftTable, static_cast<long long>(owner->get_ID()), true);
    // Without a target the right table is left unwritten here; put_TargetEx is what stores 0 when
    // a target is taken away.
    if (mTarget) schema->SetProperty(item, kProp_LinkRightTable, static_cast<long long>(mTarget->get_ID()), true);
    schema->SetProperty(item, kProp_LinkLeftField, static_cast<long long>(Field_Imp::get_ID()), true);
}

void ZObjectPtr::ReadLinkProperties() {
    Link_Imp::ReadLinkProperties();
    I_Schema* schema = Link_Imp::get_Schema();
    if (!schema) return;
    std::uint32_t item = get_LinkStorable()->get_SchemaObjectID();
    auto targetID = static_cast<std::int32_t>(schema->GetPropertyAsLong(item, kProp_LinkRightTable));
    EOnDeletion rule = NormalisedRule(schema->GetPropertyAsLong(item, kProp_LinkDeletionControl));
    smart_ptr<I_TableEx> stored = targetID && mDatabase ? mDatabase->GetTableByID(targetID) : nullptr;
    // A static field already carries its own target and deletion rule, which have to agree with
    // the stored ones. Both tests come before the AddLink calls, so a mismatch registers the link
    // nowhere.
    if (Field_Imp::get_IsStatic()) {
        if (stored.get() != mTarget)
            throw xLinkError(0x81505, mTarget ? mTarget->get_Name() : String(), GetStrDescriptor());
        if (rule != mOnDelete) throw xLinkError(0x81522, GetStrDescriptor());
    }
    I_TableEx* owner = OwnerTable();
    // Set before ProcessTarget, which adds the link to the target only when it is registered.
    mLinkRegistered = true;
    if (owner) owner->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
    if (mDatabase) mDatabase->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
    if (stored) ProcessTarget(stored.get());
    mOnDelete = rule;
}

}  // namespace orx
