// The bases of every constraint: Constraint_Imp (name, enabled flag,
// temporary flag, level and the schema side), Constraint_Imp_1 (over one
// field, or none) and Constraint_Imp_N (over several fields). A constraint
// is stored as one item of kind Constraint below its table's item.
#pragma once

#include <cstdint>

#include "database/i_schema.h"
#include "database/i_schema_storable.h"
#include "kernel/objects/gone_mark.h"
#include "schema/i_constraint.h"
#include "values/array_forms.h"
#include "zshared/system/property_container.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

class I_FieldEx;
class I_TableEx;

using ConstraintFields = ArrayOfPtrs<I_FieldEx*>;

// The fields of an array as a new array of the same order (null for a
// null or empty array); the fields are not counted.
smart_ptr<ConstraintFields> ConvertFieldsArray(ArrayOfSmartPtrs<smart_ptr<I_FieldEx>> const* fields);

class Constraint_Imp : public I_Constraint, public I_SchemaStorable, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    Constraint_Imp(String name, EConstraintLevel level, bool temporary);

    void* QueryInterface(unsigned int iid) const override;

    // ---- I_Constraint: what every kind shares ----
    void OnUpdateRecord(RecID) override {}
    void OnDeleteRecord(RecID) override {}
    bool get_Enabled() const override { return mEnabled; }
    void put_Enabled(bool enabled) override { mEnabled = enabled; }
    EConstraintLevel get_Level() const override { return mLevel; }
    bool get_IsTemporary() const override { return mTemporary; }
    bool get_IsCompound() const override { return false; }
    String const& get_Name() const override { return mName; }
    // Rewrites the stored name at once; a read-only database refuses a
    // stored constraint's new name (xDBError 0x51503).
    void put_Name(String const& name) override;
    bool get_DependOnLink(I_Link const*) const override { return false; }
    smart_ptr<I_Link> get_Link() const override;
    smart_ptr<I_Index> get_Index() const override;
    void FinishInitSelf() override {}
    // Forgets the table's schema (and, in the kinds, its fields and index).
    void OnLeaveTable(GoneMark const& why) override;
    void CheckUsable() const override { mGone.Check(); }

    // ---- the schema side ----
    I_Schema* get_Schema() const override { return mSchema; }
    void put_Schema(I_Schema* schema) override { mSchema = schema; }
    std::uint32_t get_SchemaObjectID() const override { return mSchemaObjectID; }
    void put_SchemaObjectID(std::uint32_t id) override { mSchemaObjectID = id; }
    I_SchemaStorable* get_ParentObject() const override { return mParent; }
    // The parent (the table) also gives the schema.
    void put_ParentObject(I_SchemaStorable* parent) override;
    bool get_IsStatic() const override { return mIsStatic; }
    void put_IsStatic(bool isStatic) override { mIsStatic = isStatic; }
    bool get_DbOpening() const override { return mParent ? mParent->get_DbOpening() : mDbOpening; }
    void put_DbOpening(bool opening) override { mDbOpening = opening; }
    SysItemKind get_Object_Kind() const override { return kSysItem_Constraint; }
    // The user's own properties, written as items below the constraint's.
    I_PropertyContainer* get_CustomProperties() const override { return mCustomProperties.get(); }
    // Name, Level and Kind of the item; a temporary constraint only counts
    // the change.
    void WriteProperties() override;

protected:
    // Whether property writes reach the store now.
    bool IsStoreOpen_() const;
    // For a calculated field: the stored values of record id of the fields
    // its method reads and the change leaves alone, so that the method can
    // be evaluated over the record as it will be.
    void ReadMethodDependedCurrentValues(I_FieldEx* field, RecID id) const;

    // Set once the constraint has left its table; checked first by every
    // check and change.
    GoneMark mGone;
    String mName;
    bool mEnabled = true;
    bool mTemporary;
    EConstraintLevel mLevel;

    I_Schema* mSchema = nullptr;
    std::uint32_t mSchemaObjectID = 0;
    I_SchemaStorable* mParent = nullptr;
    bool mIsStatic = false;
    bool mDbOpening = false;
    smart_ptr<PropertyContainer> mCustomProperties{new PropertyContainer};
};

class Constraint_Imp_1 : public Constraint_Imp {
public:
    // The field may be null (a check that reads no field).
    Constraint_Imp_1(String name, EConstraintLevel level, I_FieldEx* field, bool temporary)
        : Constraint_Imp(std::move(name), level, temporary), mField(field) {}

    I_FieldEx* get_FieldEx(std::uint16_t i) const override { return i == 1 ? mField : nullptr; }
    std::uint16_t get_FieldCount() const override { return mField ? 1 : 0; }
    bool get_DependOn(I_FieldEx const* field) const override { return field && field == mField; }
    // The common properties and "ConstrFieldID".
    void WriteProperties() override;
    void OnLeaveTable(GoneMark const& why) override {
        Constraint_Imp::OnLeaveTable(why);
        mField = nullptr;
    }
    void ReplaceField(I_FieldEx const* old, I_FieldEx* fresh) override {
        if (old && old == mField) mField = fresh;
    }

protected:
    I_FieldEx* mField;  // the table owns its fields
    // "Table.field", the name errors give.
    String QualifiedFieldName() const;
    I_TableEx* TableOfField() const;
};

class Constraint_Imp_N : public Constraint_Imp {
public:
    Constraint_Imp_N(String name, EConstraintLevel level, ArrayOfSmartPtrs<smart_ptr<I_FieldEx>> const* fields,
                     bool temporary)
        : Constraint_Imp(std::move(name), level, temporary), mFields(ConvertFieldsArray(fields)) {}

    I_FieldEx* get_FieldEx(std::uint16_t i) const override;
    std::uint16_t get_FieldCount() const override;
    bool get_DependOn(I_FieldEx const* field) const override;
    void OnLeaveTable(GoneMark const& why) override {
        Constraint_Imp::OnLeaveTable(why);
        mFields = nullptr;
    }

protected:
    smart_ptr<ConstraintFields> mFields;
};

// The checks of a constraint that never refuses a record (an index).
template <class Base>
class Constraint_NeverRefuses : public Base {
public:
    using Base::Base;
    void Check_OnAddRecord() override { this->mGone.Check(); }
    void Check_OnUpdateRecord(RecID) override { this->mGone.Check(); }
    void Check_OnUpdateAllRecords(BitSet const&) override { this->mGone.Check(); }
    void Check_OnDeleteRecord(RecID) override { this->mGone.Check(); }
    RecID Check_OnUpsertRecord() override {
        this->mGone.Check();
        return 0;
    }
};

}  // namespace orx
