// Field_Imp: switching nullability, the index, uniqueness and the hash
// index on and off, with the flag word, the index file and the schema kept
// in step; and the per-record upkeep of the index.
#include "database/i_database_ex.h"
#include "database/i_schema.h"
#include "fields/constraint_maker.h"
#include "fields/field_imp.h"
#include "fields/find_constraint.h"
#include "fields/stored_flag_property.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "schema/routines/i_method.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_string.h"

namespace orx {

void Field_Imp::WarnSetting_(char const* title, char const* suffix) const {
    if (gWarningsMode.get_value() == 0) return;
    String message("Field ");
    if (I_TableEx* t = get_TableEx()) message << t->get_Name();
    message << "." << mName << suffix;
    LogWarning(title, message, true);
}

bool Field_Imp::AddOwnConstraint_(EConstraintKind kind) {
    I_TableEx* table = get_TableEx();
    I_Constrainable* owner = ConstrainableOf(table);
    if (!owner || !get_ConstraintMaker()) return false;
    smart_ptr<PropertyContainer> props = new PropertyContainer;
    smart_ptr<I_Unknown> self(static_cast<I_FieldEx*>(this));
    if (kind == kConstraint_Unique)
        props->Add(new Prop_Unique(self));
    else
        props->Add(new Prop_Indexed(self));
    smart_ptr<I_Constraint> c = MakeConstraintThroughHook(table, String(), kind, kConstraintLevel_Field,
                                                          table->get_IsTemporary(),
                                                          smart_ptr<I_PropertyContainer const>(props.get()));
    if (!c) return false;
    owner->AddConstraint(c);
    return true;
}

void Field_Imp::OnCreate_AddConstraints(I_TableEx*) {
    mGone.Check();
    if (!mpStorage) return;
    if (CheckFlags(kFieldUnique))
        AddOwnConstraint_(kConstraint_Unique);
    else if (CheckFlags(kFieldIndexed))
        AddOwnConstraint_(kConstraint_Index);
}

void Field_Imp::put_Nullable(bool nullable) {
    mGone.Check();
    CheckSchemaNotReadOnly_();
    if (!mpStorage || CheckFlags(kFieldNullable) == nullable) return;
    if (nullable) {
        if (get_FlagsAlwaysOFF() & kFieldNullable) return WarnSetting_("Set nullable ignored", " can not be nullable.");
        // A primary key never takes NULL.
        if (FindConstraint(get_TableEx(), kConstraint_PrimaryKey, this)) return;
        mpStorage->MakeNullable();
    } else {
        if (get_FlagsAlwaysON() & kFieldNullable)
            return WarnSetting_("Drop nullable ignored", " must be always nullable.");
        RefuseStoredNulls_();
        mpStorage->DropNullable();
    }
    AdoptValue();
    WriteLongProperty_(kProp_Nullable, nullable ? 1 : 0);
}

void Field_Imp::RefuseStoredNulls_() const {
    // A calculated field stores nothing; its values are not NULL by storage.
    if (get_IsMethod()) return;
    smart_ptr<BitSet> nulls = FindNulls(nullptr);
    if (!nulls || nulls->get_IsEmpty()) return;
    String where;
    if (I_TableEx* t = get_TableEx()) where << t->get_Name() << ".";
    where << mName;
    throw xConstraintError(0x23504, where, String("record ") << static_cast<unsigned>(nulls->FindFirst()),
                           String("NOT NULL"));
}

void Field_Imp::put_StorageIndexed(bool indexed) {
    mGone.Check();
    CheckSchemaNotReadOnly_();
    if (!mpStorage) return;
    if (indexed)
        mpStorage->MakeIndexed();
    else
        mpStorage->DropIndexed();
    WriteLongProperty_(kProp_Indexed, indexed ? 1 : 0);
}

void Field_Imp::put_Indexed(bool indexed) {
    mGone.Check();
    CheckSchemaNotReadOnly_();
    if (!mpStorage || CheckFlags(kFieldIndexed) == indexed) return;
    I_TableEx* table = get_TableEx();
    if (table && table->get_ID() == 0) {
        // A table outside the schema gets a temporary index only.
        if (indexed)
            mpStorage->MakeTmpIndexed();
        else
            mpStorage->DropTmpIndexed();
        return;
    }
    if (indexed) {
        if (get_FlagsAlwaysOFF() & kFieldIndexed) return WarnSetting_("Set indexed ignored", " can not be indexed.");
        // The index constraint's hook indexes the field.
        if (!AddOwnConstraint_(kConstraint_Index)) put_StorageIndexed(true);
    } else {
        if (get_FlagsAlwaysON() & kFieldIndexed)
            return WarnSetting_("Drop indexed ignored", " must be always indexed.");
        if (smart_ptr<I_Constraint> c = FindConstraint(table, kConstraint_Index, this)) {
            ConstrainableOf(table)->DropConstraint(c);
        } else if (get_Unique()) {
            // Uniqueness needs the index; it goes when uniqueness does.
            mIndexDropPending = true;
            return WarnSetting_("Drop indexed suspended",
                                " is still indexed because of Unique or PK constraint. ");
        } else {
            put_StorageIndexed(false);
        }
    }
    WriteLongProperty_(kProp_Indexed, indexed ? 1 : 0);
    // A set index setting is no longer a forced one.
    if (IsSchemaWritable_() && !IsTableTemporary_()) DropForceIndexed_();
}

void Field_Imp::DropForceIndexed_() {
    if (!mForceIndexed) {
        NoteTemporaryChange_();
        return;
    }
    mSchema->DropElement(*mForceIndexed);
    mForceIndexed = nullptr;
}

void Field_Imp::WriteForceIndexed_() {
    I_TableEx* table = get_TableEx();
    I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
    if (!db || !db->get_IsOpen() || get_DbOpening() || !mSchema) return;
    if (table->get_IsTemporary() || table->get_ID() == 0) {
        NoteTemporaryChange_();
        return;
    }
    if (!mForceIndexed) mForceIndexed = new StoredFlagProperty(String(gForceIndexedProperty), this);
    mForceIndexed->put_ParentObject(this);
    mForceIndexed->WriteToSchema(false, false);
}

void Field_Imp::WriteElements() {
    if (mForceIndexed && mSchema) {
        mForceIndexed->put_ParentObject(this);
        mForceIndexed->WriteToSchema(false, false);
    }
}

void Field_Imp::ReadElements() {
    mForceIndexed = nullptr;
    if (mSchema) mSchema->Create_ChildElements_Instances(*this, kSysItem_Property);
}

smart_ptr<I_SchemaStorable> Field_Imp::CreateElementInstance(SysItemKind kind, std::uint32_t id) {
    if (kind != kSysItem_Property || !mSchema) return nullptr;
    String name = mSchema->GetProperty(id, kProp_PropertyName);
    if (name.caseCompare(String(gForceIndexedProperty)) != 0) return nullptr;
    mForceIndexed = new StoredFlagProperty(name, this);
    return smart_ptr<I_SchemaStorable>(mForceIndexed.get());
}

void Field_Imp::RefuseRepeatedLongTexts_() const {
    // A unique index keeps the records of texts that share a full key
    // together without comparing the texts: repeats among them are found
    // by the texts themselves.
    auto const* text = static_cast<Value_string const*>(mpValue->QueryInterface(IID_Value_string));
    if (!text || (!text->get_IndexConverter() && text->get_MaxChars() <= Value_string::kIndexKeyMaxUnits)) return;
    smart_ptr<BitSet> values = FindNotNulls(nullptr);
    if (!values || values->get_Count() < 2) return;
    smart_ptr<BitSet> distinct = FindDistinct(values);
    if (!distinct || distinct->get_Count() != values->get_Count()) throw xIndexError(0x83504, mName);
}

void Field_Imp::put_StorageUnique(bool unique) {
    mGone.Check();
    CheckSchemaNotReadOnly_();
    if (!mpStorage) return;
    if (unique) {
        mpStorage->MakeUnique();
        RefuseRepeatedLongTexts_();
    } else {
        if (mIndexDropPending) {
            put_StorageIndexed(false);
            mIndexDropPending = false;
        }
        mpStorage->DropUnique();
    }
    if (!IsSchemaWritable_()) return;
    if (IsTableTemporary_()) {
        NoteTemporaryChange_();
        return;
    }
    // The field may stay indexed without uniqueness: the schema gets the
    // index flag the storage keeps, so a reopened field keeps its index.
    mSchema->SetProperty(mSchemaObjectID, kProp_Indexed, get_Indexed() ? 1LL : 0LL, true);
    mSchema->SetProperty(mSchemaObjectID, kProp_Unique, unique ? 1LL : 0LL, true);
}

void Field_Imp::put_Unique(bool unique) {
    mGone.Check();
    CheckSchemaNotReadOnly_();
    if (!mpStorage || CheckFlags(kFieldUnique) == unique) return;
    I_TableEx* table = get_TableEx();
    if (!unique) {
        if (get_FlagsAlwaysON() & kFieldUnique) return WarnSetting_("Drop unique ignored", " must be always unique.");
        // The unique constraint's hook drops uniqueness unless a primary key
        // still keeps it; without either the storage is told directly.
        if (smart_ptr<I_Constraint> c = FindConstraint(table, kConstraint_Unique, this))
            ConstrainableOf(table)->DropConstraint(c);
        else if (!FindConstraint(table, kConstraint_PrimaryKey, this))
            put_StorageUnique(false);
    } else {
        if (get_FlagsAlwaysOFF() & kFieldUnique) return WarnSetting_("Set unique ignored", " can not be unique.");
        if (AddOwnConstraint_(kConstraint_Unique)) {
            WriteLongProperty_(kProp_Unique, 1);
            return;
        }
        bool wasIndexed = get_Indexed();
        try {
            put_StorageUnique(true);
        } catch (xException const&) {
            // Repeated values: the field goes back to what it was.
            mpStorage->ClearFlags(kFieldUnique);
            if (wasIndexed)
                mpStorage->ChangeIndexType();
            else
                mpStorage->DropIndexed();
            String name;
            if (I_TableEx* t = get_TableEx()) name << t->get_Name() << ".";
            name << mName;
            throw xConstraintError(0x23503, name, String());
        }
    }
    // A primary key may keep the field unique: the schema gets what holds.
    WriteLongProperty_(kProp_Unique, get_Unique() ? 1 : 0);
}

void Field_Imp::put_IndexHashed(bool hashed) {
    mGone.Check();
    if (!mpStorage || CheckFlags(kFieldIndexHashed) == hashed) return;
    if (hashed) {
        if (get_FlagsAlwaysOFF() & kFieldIndexHashed)
            return WarnSetting_("Set hash-index ignored", " can not be indexed with hash-index.");
        mpStorage->put_Flags(kFieldIndexHashed);
    } else {
        mpStorage->ClearFlags(kFieldIndexHashed);
    }
    if (mSchema) {
        if (IsTableTemporary_())
            NoteTemporaryChange_();
        else
            mSchema->SetProperty(mSchemaObjectID, kProp_IndexHashed, hashed ? 1LL : 0LL, true);
    }
    // The index of the other kind goes; the next use builds the new one.
    mpStorage->ThrowOutIndexFile();
}

void Field_Imp::put_ForceIndexed(bool force) {
    mGone.Check();
    if (!force || get_Indexed() || (get_FlagsAlwaysOFF() & kFieldIndexed)) return;
    put_Indexed(true);
    WriteForceIndexed_();
}

void Field_Imp::ClearAllIndexedFlags() {
    mGone.Check();
    put_IndexHashed(false);
    put_Indexed(false);
    put_Unique(false);
    I_TableEx* table = get_TableEx();
    if (smart_ptr<I_Constraint> pk = FindConstraint(table, kConstraint_PrimaryKey, this))
        ConstrainableOf(table)->DropConstraint(pk);
}

void Field_Imp::put_IndexName(String const& name) {
    mGone.Check();
    CheckSchemaNotReadOnly_();
    mIndexName = name;
    WriteTextProperty_(kProp_IndexName, mIndexName, false);
}

void Field_Imp::put_ID_Ex(std::uint16_t id) {
    CheckSchemaNotReadOnly_();
    mID = id;
    if (mpStorage) {
        mpStorage->RenameFile();
        mpStorage->RenameNullFile();
        mpStorage->RenameIndexFile();
    }
    WriteLongProperty_(kProp_FieldID, id);
}

void Field_Imp::AddToIndex(RecID id) {
    mGone.Check();
    if (mOutOfIndex == id) mOutOfIndex = 0;
    if (!mpStorage) return;
    smart_ptr<I_Index> index = mpStorage->get_IndexFile(false);
    if (!index) {
        // A missing index is built from the stored values, this record's too.
        mpStorage->get_IndexFile(true);
        return;
    }
    if (get_IsMethod()) {
        if (smart_ptr<I_Method> m = get_Method()) m->Evaluate(id, mpValue.get());
    }
    index->AddPair(mpValue.get(), id);
}

void Field_Imp::DeleteFromIndex(RecID id, bool usePrevious) {
    mGone.Check();
    mOutOfIndex = id;
    if (!mpStorage) return;
    smart_ptr<I_Index> index = mpStorage->get_IndexFile(true);
    I_Value* value = usePrevious ? mpPrevValue.get() : mpValue.get();
    if (get_IsMethod()) {
        if (smart_ptr<I_Method> m = get_Method()) {
            m->UsePrevValues(usePrevious);
            m->Evaluate(id, value);
            if (usePrevious) m->UsePrevValues(false);
        }
    }
    if (index) index->DeletePair(value, id);
}

}  // namespace orx
