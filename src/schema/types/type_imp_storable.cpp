#include "schema/types/type_imp_storable.h"

#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "kernel/objects/type_checks.h"

namespace orx {

namespace {

I_SchemaStorable* StorableOf(I_DatabaseEx* database) {
    return database ? static_cast<I_SchemaStorable*>(database->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
}

}  // namespace

Type_Imp_Storable::Type_Imp_Storable(std::int32_t id, I_DatabaseEx* database)
    : Type_Imp(id, database), I_SchemaStorable_Impl(kSysItem_Type, StorableOf(database)) {}

String Type_Imp_Storable::DescribeSelf() const { return String("type '") << mTypeName << "'"; }

void Type_Imp_Storable::ConsumerChanged(I_Consumer* consumer) {
    if (consumer) consumer->RemoveGoods(this);
}

void Type_Imp_Storable::RegisterConsumer(I_Unknown* consumer) {
    if (auto* c = consumer ? static_cast<I_Consumer*>(consumer->QueryInterface(I_Consumer::kIID)) : nullptr)
        c->AddGoods(this);
}

void Type_Imp_Storable::UnRegisterConsumer(I_Unknown* consumer) {
    if (auto* c = consumer ? static_cast<I_Consumer*>(consumer->QueryInterface(I_Consumer::kIID)) : nullptr)
        c->RemoveGoods(this);
}

void Type_Imp_Storable::WriteFlag(SysItemKind kind, bool value) const {
    if (I_Schema* schema = get_Schema()) schema->SetProperty(get_SchemaObjectID(), kind, value ? 1LL : 0LL, true);
}

void Type_Imp_Storable::put_TypeName(String const& name) {
    CheckLiveNotReadOnly();
    if (!isWellFormedName(name, false)) throw xTypeError(0x96503, name);
    if (IsLive()) {
        CheckTypeNameIsUnique(mDatabase, name);
        get_Schema()->SetProperty(get_SchemaObjectID(), kProp_TypeName, name, true);
        if (mDatabase) mDatabase->ChangeNameHashOf(AsType(), name);
    }
    mTypeName = name;
    TakeTimeStamp();
}

void Type_Imp_Storable::put_IsInstantiable(bool value) {
    CheckLiveNotReadOnly();
    CheckTypeIsInUse(smart_ptr<I_Type>(AsType()));
    mIsInstantiable = value;
    if (IsLive()) WriteFlag(kProp_TypeInstantiable, value);
    TakeTimeStamp();
}

void Type_Imp_Storable::put_IsFinal(bool value) {
    CheckLiveNotReadOnly();
    CheckTypeIsInUse(smart_ptr<I_Type>(AsType()));
    mIsFinal = value;
    if (IsLive()) WriteFlag(kProp_TypeFinal, value);
    TakeTimeStamp();
}

void Type_Imp_Storable::put_DefaultValue(String const& value) {
    CheckLiveNotReadOnly();
    mDefaultValue = value;
    if (IsLive()) get_Schema()->SetProperty(get_SchemaObjectID(), kProp_TypeDefaultValue, value, true);
    TakeTimeStamp();
}

void Type_Imp_Storable::RegisterBaseType(smart_ptr<I_Type> base) {
    CheckLiveNotReadOnly();
    CheckTypeIsInUse(smart_ptr<I_Type>(AsType()));
    mBaseType = base;
    if (IsLive())
        get_Schema()->SetProperty(get_SchemaObjectID(), kProp_TypeBaseTypeID,
                                  static_cast<long long>(base ? base->get_ID() : 0), true);
    TakeTimeStamp();
}

void Type_Imp_Storable::WriteProperties() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    std::uint32_t id = get_SchemaObjectID();
    schema->SetProperty(id, kProp_TypeIDOfType, static_cast<long long>(mID), true);
    schema->SetProperty(id, kProp_TypeName, mTypeName, true);
    schema->SetProperty(id, kProp_TypeCategory, static_cast<long long>(get_Category()), true);
    WriteFlag(kProp_TypeInstantiable, mIsInstantiable);
    WriteFlag(kProp_TypeFinal, mIsFinal);
    schema->SetProperty(id, kProp_TypeDefaultValue, mDefaultValue, true);
    schema->SetProperty(id, kProp_TypeBaseTypeID, static_cast<long long>(mBaseType ? mBaseType->get_ID() : 0), true);
}

void Type_Imp_Storable::ReadProperties() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    std::uint32_t id = get_SchemaObjectID();
    mID = static_cast<std::int32_t>(schema->GetPropertyAsLong(id, kProp_TypeIDOfType));
    mIsInstantiable = schema->GetPropertyAsLong(id, kProp_TypeInstantiable) != 0;
    mIsFinal = schema->GetPropertyAsLong(id, kProp_TypeFinal) != 0;
    mDefaultValue = schema->GetProperty(id, kProp_TypeDefaultValue);
    mStoredBaseTypeID = static_cast<std::uint32_t>(schema->GetPropertyAsLong(id, kProp_TypeBaseTypeID));
}

void Type_Imp_Storable::FinishReadFromSchema() {
    if (mStoredBaseTypeID == 0) return;
    // A damaged item may name the type itself.
    if (mStoredBaseTypeID == static_cast<std::uint32_t>(mID)) throw xTypeError(0x96505, mTypeName);
    // A base made after this type is read after it: the database links it
    // once every type is read (LinkStoredBaseType).
    if (mDatabase && mDatabase->GetTypeByID(static_cast<std::int32_t>(mStoredBaseTypeID))) LinkStoredBaseType();
}

void Type_Imp_Storable::LinkStoredBaseType() {
    if (mStoredBaseTypeID == 0 || mBaseType) return;
    smart_ptr<I_Type> base = mDatabase ? mDatabase->GetTypeByID(static_cast<std::int32_t>(mStoredBaseTypeID)) : nullptr;
    if (!base || base.get() == AsType()) throw xTypeError(0x96505, mTypeName);
    mBaseType = base;
    base->RegisterDerivedType(smart_ptr<I_Type>(AsType()));
}

}  // namespace orx
