#include "schema/types/type_imp.h"

#include "kernel/errors/exceptions.h"
#include "kernel/objects/time_stamp.h"
#include "schema/types/type_enum.h"

namespace orx {

Type_Imp::Type_Imp(std::int32_t id, I_DatabaseEx* database)
    : mTimeStamp(GetTimeStamp()), mID(id), mDatabase(database) {}

void Type_Imp::TakeTimeStamp() { mTimeStamp = GetTimeStamp(); }

void Type_Imp::RefuseChange() const { throw xTypeError(0x96508, mTypeName); }

void Type_Imp::put_TypeName(String const&) { RefuseChange(); }
void Type_Imp::put_IsInstantiable(bool) { RefuseChange(); }
void Type_Imp::put_IsFinal(bool) { RefuseChange(); }
void Type_Imp::put_DefaultValue(String const&) { RefuseChange(); }
void Type_Imp::RegisterBaseType(smart_ptr<I_Type>) { RefuseChange(); }

void Type_Imp::RegisterDerivedType(smart_ptr<I_Type> type) {
    if (!mDerivedTypes) mDerivedTypes = new ArrayOfSmartPtrs<smart_ptr<I_Type>>(10, kOwnItems);
    mDerivedTypes->AddItem(std::move(type));
    TakeTimeStamp();
}

void Type_Imp::UnRegisterDerivedType(smart_ptr<I_Type> type) {
    std::uint32_t at = mDerivedTypes ? mDerivedTypes->FindIndex(type) : 0;
    if (at == 0) throw xTypeError(0x96507, type ? type->get_TypeName() : String(), mTypeName);
    mDerivedTypes->RemoveItemAt(at, false);
    TakeTimeStamp();
}

std::uint16_t Type_Imp::get_DerivedTypeCount() const {
    return mDerivedTypes ? static_cast<std::uint16_t>(mDerivedTypes->get_Count()) : 0;
}

smart_ptr<I_Type> Type_Imp::get_DerivedType(std::uint16_t index) const {
    if (index == 0 || index > get_DerivedTypeCount()) return nullptr;
    return mDerivedTypes->get_ItemAt(index);
}

Type_BuiltIn::Type_BuiltIn(std::int32_t id, I_DatabaseEx* database, char const* name, TYPE_CATEGORY category,
                           std::uint32_t maxChars)
    : Type_Imp(id, database), mCategory(category), mMaxChars(maxChars) {
    mTypeName = String(name);
}

void* Type_BuiltIn::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<Type_BuiltIn*>(this);
    switch (iid) {
        case IID_I_Type: return static_cast<I_Type*>(self);
        case IID_I_ForeignPlugin: return static_cast<I_ForeignPlugin*>(self);
        default: return nullptr;
    }
}

smart_ptr<I_Type> CreateTypeInstance(std::int32_t id, I_DatabaseEx* database, TYPE_CATEGORY category) {
    switch (category) {
        case tcIntegerType: return smart_ptr<I_Type>(new Type_Integer(id, database));
        case tcUIntegerType: return smart_ptr<I_Type>(new Type_UInteger(id, database));
        case tcRealType: return smart_ptr<I_Type>(new Type_Real(id, database));
        case tcStringType: return smart_ptr<I_Type>(new Type_String(id, database));
        case tcDateType: return smart_ptr<I_Type>(new Type_Date(id, database));
        case tcTimeType: return smart_ptr<I_Type>(new Type_Time(id, database));
        case tcDateTimeType: return smart_ptr<I_Type>(new Type_DateTime(id, database));
        case tcBinaryType: return smart_ptr<I_Type>(new Type_Binary(id, database));
        case tcEnumeratedType: return smart_ptr<I_Type>(static_cast<I_Type*>(new Type_Enum(id, database)));
        case tcMoneyType: return smart_ptr<I_Type>(new Type_Money(id, database));
        default: throw xTypeError(0x96504);
    }
}

}  // namespace orx
