// Table: its constraints: the list sorted by kind, adding and dropping them
// (and their schema items), the maps between fields and constraints, and
// the checks the record changes run.
#include "database/i_database_ex.h"
#include "fields/constraint_maker.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "tables/record_values.h"
#include "tables/index_upkeep/schema_storable_index.h"
#include "tables/constraints/referred_keys.h"
#include "tables/table.h"
#include "tables/constraints/unique_constraint_name.h"
#include "zshared/system/property_container.h"

namespace orx {

namespace {

I_SchemaStorable* StorableOf(I_Constraint const& c) {
    return static_cast<I_SchemaStorable*>(c.QueryInterface(I_SchemaStorable::kIID));
}

}  // namespace

// ---- the list -----------------------------------------------------------------

smart_ptr<I_Constraint> Table::get_Constraint(std::uint16_t position) const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (position == 0 || position > mConstraints.size()) return nullptr;
    return mConstraints[position - 1];
}

smart_ptr<I_Constraint> Table::get_Constraint(String const& name) const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    return FindConstraintByName(mConstraints, name);
}

smart_ptr<I_Constraint> Table::get_PrimaryKey() const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (mConstraints.empty() || mConstraints.front()->get_Kind() != kConstraint_PrimaryKey) return nullptr;
    return mConstraints.front();
}

bool Table::get_IsConstraintNameUnique(String const& name) const {
    StDatabaseSerial serial(mSerial);
    return !FindConstraintByName(mConstraints, name);
}

void Table::CheckPrimaryKey(I_Constraint const& constraint) const {
    if (constraint.get_Kind() != kConstraint_PrimaryKey) return;
    if (smart_ptr<I_Constraint> pk = get_PrimaryKey())
        throw xConstraintError(0x23509, mName, constraint.get_Name(), pk->get_Name());
}

void Table::CheckConstraintName(I_Constraint& constraint) const {
    if (constraint.get_Name().isEmpty())
        constraint.put_Name(MakeUniqueConstraintName(static_cast<I_TableEx const&>(*this), constraint));
    if (!get_IsConstraintNameUnique(constraint.get_Name()))
        throw xConstraintError(0x2350A, constraint.get_Name());
}

void Table::AppendConstraint(smart_ptr<I_Constraint> constraint) {
    CheckCanDefine_();
    if (!constraint) return;
    StDatabaseSerial serial(mSerial);
    CheckPrimaryKey(*constraint);
    CheckConstraintName(*constraint);
    if (!mConstraintsOpen) return;
    std::uint16_t at = AddConstraintSorted(mConstraints, constraint);
    // The table is its parent from now on: it tells whether the schema is
    // being read, which decides what FinishInitSelf does.
    if (I_SchemaStorable* storable = StorableOf(*constraint)) storable->put_ParentObject(this);
    // While the schema is read the maps wait for the end of the reading.
    if (mConstraintMapsReady || !get_DbOpening()) RefreshConstraintDependencies();
    try {
        constraint->FinishInitSelf();
    } catch (...) {
        RemoveConstraintAt(at);
        throw;
    }
}

void Table::RemoveConstraintAt(std::uint16_t position) {
    if (position == 0 || position > mConstraints.size()) return;
    mConstraints.erase(mConstraints.begin() + (position - 1));
    RefreshConstraintDependencies();
}

void Table::CheckSchemaForConstraint(I_Constraint const& constraint) const {
    I_Schema* schema = get_Schema();
    if (schema && schema->get_IsOpen() && schema->get_IsReadOnly() && !constraint.get_IsTemporary())
        throw xDBError(0x51503);
}

void Table::AddConstraint(smart_ptr<I_Constraint> constraint) {
    CheckCanDefine_();
    if (!constraint || !mDatabase || !mDatabase->get_IsOpen()) return;
    StDatabaseSerial serial(mSerial);
    auto leaveList = [&] {
        for (std::size_t i = 0; i < mConstraints.size(); ++i)
            if (mConstraints[i] == constraint) {
                RemoveConstraintAt(static_cast<std::uint16_t>(i + 1));
                break;
            }
    };
    try {
        CheckSchemaForConstraint(*constraint);
    } catch (...) {
        // The factory put it into the list already; a refusal leaves no trace.
        leaveList();
        throw;
    }
    if (!get_DbOpening()) {
        try {
            constraint->OnAddToOwner();
        } catch (xException const& e) {
            leaveList();
            throw xConstraintError(e.get_ErrorCode(), e.get_Arg(0), e.get_Arg(1), e.get_Arg(2), e.get_Arg(3));
        } catch (...) {
            leaveList();
            throw;
        }
    }
    I_Schema* schema = get_Schema();
    if (constraint->get_IsTemporary() || !mConstraintsOpen) {
        if (schema) schema->IncreaseObjectsChangesCounter();
        return;
    }
    WriteConstraintToSchema(*constraint);
}

void Table::WriteConstraintToSchema(I_Constraint& constraint) {
    // A foreign key persists as its link, an item of the database.
    if (constraint.get_Kind() == kConstraint_ForeignKey) {
        smart_ptr<I_Link> link = constraint.get_Link();
        I_SchemaStorable* storable = link ? link->get_LinkStorable() : nullptr;
        if (!storable || get_DbOpening() || link->get_IsTemporary()) return;
        if (mDatabase)
            storable->put_ParentObject(
                static_cast<I_SchemaStorable*>(mDatabase->QueryInterface(I_SchemaStorable::kIID)));
        storable->WriteToSchema(false, false);
        return;
    }
    // Nothing is written while the schema is read.
    if (get_DbOpening()) return;
    I_SchemaStorable* storable = StorableOf(constraint);
    if (!storable) return;
    storable->put_ParentObject(this);
    storable->WriteToSchema(false, false);
}

void Table::DropConstraint(String const& name) {
    StDatabaseSerial serial(mSerial);
    CheckCanDefine_();
    std::uint16_t position = 0;
    smart_ptr<I_Constraint> c = FindConstraintByName(mConstraints, name, &position);
    if (!c) throw xConstraintError(0x2350C, mName, name);
    RefuseDropOfAKeyLinksNeed_(*c);
    DropConstraint(position, c);
}

void Table::DropConstraint(smart_ptr<I_Constraint> constraint) {
    StDatabaseSerial serial(mSerial);
    CheckCanDefine_();
    if (!constraint) throw xMethodError(0x9050B, "DropConstraint", "constraint");
    for (std::size_t i = 0; i < mConstraints.size(); ++i) {
        if (mConstraints[i] != constraint) continue;
        RefuseDropOfAKeyLinksNeed_(*constraint);
        return DropConstraint(static_cast<std::uint16_t>(i + 1), constraint);
    }
    throw xConstraintError(0x2350C, mName, constraint->get_Name());
}

void Table::RefuseDropOfAKeyLinksNeed_(I_Constraint const& constraint) const {
    // A key over one field refuses its own drop as it leaves (its link
    // depends on it); a compound one is asked here.
    if (!constraint.get_IsCompound()) return;
    if (smart_ptr<I_Index> const index = constraint.get_Index()) RefuseDropOfAKeyLinksNeed(*index, constraint.get_Name());
}

void Table::DropConstraint(std::uint16_t position, smart_ptr<I_Constraint> constraint) {
    CheckSchemaForConstraint(*constraint);
    DropConstraint_Light(position, constraint);
    // A foreign key persists as its link, which goes with it.
    if (constraint->get_Kind() == kConstraint_ForeignKey && mDatabase)
        if (smart_ptr<I_Link> link = constraint->get_Link()) mDatabase->DropLink(link);
    Count(4);
}

void Table::DropConstraint_Light(String const& name) {
    StDatabaseSerial serial(mSerial);
    std::uint16_t position = 0;
    if (smart_ptr<I_Constraint> c = FindConstraintByName(mConstraints, name, &position))
        DropConstraint_Light(position, c);
}

void Table::DropConstraint_Light(std::uint16_t position, smart_ptr<I_Constraint> constraint) {
    StDatabaseSerial serial(mSerial);
    CheckSchemaForConstraint(*constraint);
    constraint->OnDropFromOwner();
    // The hooks may have moved it (a compound index drops its own entry).
    if (position > mConstraints.size() || mConstraints[position - 1] != constraint) {
        position = 0;
        for (std::size_t i = 0; i < mConstraints.size(); ++i)
            if (mConstraints[i] == constraint) position = static_cast<std::uint16_t>(i + 1);
    }
    RemoveConstraintAt(position);
    if (I_Schema* schema = get_Schema()) {
        I_SchemaStorable* storable = StorableOf(*constraint);
        if (!constraint->get_IsTemporary() && constraint->get_Kind() != kConstraint_ForeignKey && storable &&
            storable->get_SchemaObjectID() != 0)
            schema->DropElement(*storable);
        else
            schema->IncreaseObjectsChangesCounter();
    }
    GoneMark dropped;
    dropped.Set(xConstraintError(0x2350C, mName, constraint->get_Name()));
    constraint->OnLeaveTable(dropped);
}

void Table::Refresh() { RefreshConstraintDependencies(); }

smart_ptr<I_Constraint> Table::CreateConstraint(String const& name, EConstraintKind kind, bool temporary,
                                                smart_ptr<I_PropertyContainer const> properties) {
    StDatabaseSerial serial(mSerial);
    CheckCanDefine_();
    smart_ptr<I_Constraint> c =
        MakeConstraintThroughHook(this, name, kind, kConstraintLevel_Table, temporary, std::move(properties));
    if (!c) return nullptr;
    AddConstraint(c);
    Count(1);
    return c;
}

smart_ptr<I_Constraint> Table::CreateConstraintInstance(std::uint32_t id, String const& name) {
    I_Schema* schema = get_Schema();
    if (!schema) return nullptr;
    auto kind = static_cast<EConstraintKind>(schema->GetPropertyAsLong(id, kProp_ConstraintKind));
    auto level = static_cast<EConstraintLevel>(schema->GetPropertyAsLong(id, kProp_ConstraintLevel));
    smart_ptr<PropertyContainer> props = new PropertyContainer;
    switch (kind) {
        case kConstraint_PrimaryKey:
        case kConstraint_Unique:
        case kConstraint_Index: {
            auto fieldID = static_cast<std::uint16_t>(schema->GetPropertyAsLong(id, kProp_ConstrFieldID));
            I_FieldEx* field = GetFieldByIDEx(fieldID);
            if (!field) return nullptr;
            smart_ptr<I_Unknown> object(field);
            if (kind == kConstraint_PrimaryKey)
                props->Add(new Prop_PrimaryKey(object));
            else if (kind == kConstraint_Unique)
                props->Add(new Prop_Unique(object));
            else
                props->Add(new Prop_Indexed(object));
            break;
        }
        case kConstraint_Check: {
            // A short text is a plain property, a long one is kept apart.
            String text = schema->GetPropertyEitherText(id, kProp_ConstrExpression);
            props->Add(new Prop_Simple(String("METHOD_TEXT"), text));
            break;
        }
        case kConstraint_ForeignKey: return nullptr;
        default: break;
    }
    return MakeConstraintThroughHook(this, name, kind, level, get_IsTemporary(),
                                     smart_ptr<I_PropertyContainer const>(props.get()));
}

// ---- the maps -------------------------------------------------------------------

void Table::AllocateConstrMaps() {
    mConstraints.clear();
    mFieldConstraints.clear();
    mConstraintFields.clear();
    mConstraintMapsStale.store(false, std::memory_order_release);
}

void Table::DeallocateConstrMaps() {
    mFieldConstraints.clear();
    mConstraintFields.clear();
    mConstraints.clear();
    mConstraintMapsStale.store(false, std::memory_order_release);
}

void Table::RefreshConstraintMapsOnOpen() { RefreshConstraintDependencies(); }

// Both maps are rebuilt whole (a constraint inserted before others or
// dropped renumbers the ones after it), at their first read after a change:
// a table made or read field by field, the system tables at every open among
// them, would otherwise rebuild them once for each field and constraint.
void Table::RefreshConstraintDependencies() { mConstraintMapsStale.store(true, std::memory_order_release); }

void Table::BuildConstraintMapsIfStale_() const {
    if (!mConstraintMapsStale.load(std::memory_order_acquire)) return;
    StDatabaseSerial serial(mSerial);
    if (!mConstraintMapsStale.load(std::memory_order_acquire)) return;
    auto fields = static_cast<RecID>(get_FieldCount());
    auto constraints = static_cast<RecID>(mConstraints.size());
    mFieldConstraints.assign(fields, BitSet(constraints));
    mConstraintFields.assign(constraints, BitSet(fields));
    for (RecID f = 1; f <= fields; ++f) {
        I_FieldEx* field = PublicField(static_cast<std::uint16_t>(f));
        if (!field) continue;
        for (RecID c = 1; c <= constraints; ++c) {
            if (!mConstraints[c - 1]->get_DependOn(field)) continue;
            mFieldConstraints[f - 1].Include(c);
            mConstraintFields[c - 1].Include(f);
        }
    }
    mConstraintMapsStale.store(false, std::memory_order_release);
}

smart_ptr<BitSet> Table::get_DependentConstraints(BitSet const* changed) const {
    if (!changed || mConstraints.empty()) return nullptr;
    BuildConstraintMapsIfStale_();
    // A change of fields no constraint reads (an UPDATE of a plain column,
    // asked twice a run) makes no set.
    bool any = false;
    changed->ForEach([&](RecID f) { any = any || (f <= mFieldConstraints.size() && !mFieldConstraints[f - 1].get_IsEmpty()); });
    if (!any) return nullptr;
    smart_ptr<BitSet> deps = new BitSet(static_cast<RecID>(mConstraints.size()));
    changed->ForEach([&](RecID f) {
        if (f <= mFieldConstraints.size()) deps->Union(mFieldConstraints[f - 1]);
    });
    return deps->get_IsEmpty() ? nullptr : deps;
}

smart_ptr<BitSet> Table::get_FieldsInConstraints(BitSet const* constraints) const {
    if (!constraints || constraints->get_IsEmpty()) return nullptr;
    BuildConstraintMapsIfStale_();
    smart_ptr<BitSet> fields = new BitSet(static_cast<RecID>(get_FieldCount()));
    constraints->ForEach([&](RecID c) {
        if (c <= mConstraintFields.size()) fields->Union(mConstraintFields[c - 1]);
    });
    return fields;
}

bool Table::IsAnyConstraintForField(std::uint16_t position) const {
    StDatabaseSerial serial(mSerial);
    BuildConstraintMapsIfStale_();
    if (position == 0 || position > mFieldConstraints.size()) return false;
    return !mFieldConstraints[position - 1].get_IsEmpty();
}

// ---- the checks of record changes ---------------------------------------------------

void Table::Check_OnAddRecord() {
    for (std::size_t i = 0; i < mConstraints.size(); ++i) mConstraints[i]->Check_OnAddRecord();
    Check_LinksAllowUpdateEx(0);
}

void Table::Check_OnDeleteRecord(RecID id) {
    for (std::size_t i = 0; i < mConstraints.size(); ++i) mConstraints[i]->Check_OnDeleteRecord(id);
    Check_LinksAllowDeletionEx(id);
}

RecID Table::Check_OnUpsertRecord() {
    StDatabaseSerial serial(mSerial);
    // Every constraint is asked, also after a key has found its record: a
    // CHECK refuses the row proposed whether it clashes or not, as in
    // standard SQL, rather than let it turn into an update. The first
    // record a key names wins.
    RecID clash = 0;
    for (std::size_t i = 0; i < mConstraints.size(); ++i)
        if (RecID r = mConstraints[i]->Check_OnUpsertRecord(); r && !clash) clash = r;
    return clash;
}

void Table::Check_OnUpdateRecord(RecID id, BitSet const* deps, BitSet const* changed) {
    if (id != get_RecID()) {
        // The constraints see the record's other values beside the new ones.
        if (smart_ptr<BitSet> toRead = get_FieldsInConstraints(deps)) {
            if (changed) toRead->Difference(*changed);
            if (!toRead->get_IsEmpty()) ReadValues(id, *toRead, *this);
        }
    }
    if (deps) CheckOnUpdateConstraints(id, *deps, mConstraints);
    Check_LinksAllowUpdateEx(id);
}

smart_ptr<BitSet> Table::Check_OnUpdateRecords(BitSet const& records, BitSet const* deps, BitSet const* changed) {
    smart_ptr<BitSet> toRead = get_FieldsInConstraints(deps);
    if (toRead && changed) toRead->Difference(*changed);
    if (toRead && toRead->get_IsEmpty()) toRead = nullptr;
    if (!deps) return toRead;
    CheckOnUpdateAllConstraints(records, *deps, mConstraints);
    records.ForEach([&](RecID r) {
        if (toRead) ReadValues(r, *toRead, *this);
        CheckOnUpdateConstraints(r, *deps, mConstraints);
        Check_LinksAllowUpdateEx(r);
    });
    return toRead;
}

}  // namespace orx
