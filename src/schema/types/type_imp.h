// Type_Imp: the base of every type class of a database, and the nine
// built-in types (Integer to Money) that every database makes at Create
// and Open. Built-in types refuse every change; stored user types
// (Type_Imp_Storable) make the setters live. CreateTypeInstance makes the
// class of a category.
//
// The type holds its database by a raw pointer: the database owns its types
// and outlives them.
#pragma once

#include <cstdint>

#include "database/i_database_ex.h"
#include "schema/i_type.h"
#include "values/array_forms.h"
#include "zshared/system/foreign_plugin.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

class Type_Imp : public I_Type, public ForeignPlugin_imp {
public:
    Type_Imp(std::int32_t id, I_DatabaseEx* database);

    std::int32_t get_ID() const override { return mID; }
    smart_ptr<I_DatabaseEx> get_Database() const override { return smart_ptr<I_DatabaseEx>(mDatabase); }
    bool get_IsRemote() const override { return mIsRemote; }
    // A type is never remote.
    void put_IsRemote(bool) override {}
    String get_TypeName() const override { return mTypeName; }
    bool get_IsInstantiable() const override { return mIsInstantiable; }
    bool get_IsFinal() const override { return mIsFinal; }
    std::uint32_t get_TimeStamp() const override { return mTimeStamp; }
    String get_DefaultValue() const override { return mDefaultValue; }
    smart_ptr<I_Type> get_BaseType() const override { return mBaseType; }

    // Refused here (xTypeError 0x96508 with the name); a stored type makes
    // them live.
    void put_TypeName(String const& name) override;
    void put_IsInstantiable(bool value) override;
    void put_IsFinal(bool value) override;
    void put_DefaultValue(String const& value) override;
    void RegisterBaseType(smart_ptr<I_Type> base) override;
    void ForgetTypeLinks() override {
        mBaseType = nullptr;
        mDerivedTypes = nullptr;
    }

    void RegisterDerivedType(smart_ptr<I_Type> type) override;
    // xTypeError 0x96507 (that type's name, this one's) when not registered.
    void UnRegisterDerivedType(smart_ptr<I_Type> type) override;
    std::uint16_t get_DerivedTypeCount() const override;
    smart_ptr<I_Type> get_DerivedType(std::uint16_t index) const override;

    I_DatabaseEx* get_DatabasePtr() const { return mDatabase; }

protected:
    void TakeTimeStamp();
    [[noreturn]] void RefuseChange() const;

    std::uint32_t mTimeStamp;
    std::int32_t mID;
    // Read from the schema before the base type itself is looked up.
    std::uint32_t mStoredBaseTypeID = 0;
    I_DatabaseEx* mDatabase;
    String mTypeName;
    bool mIsRemote = false;
    bool mIsInstantiable = true;
    bool mIsFinal = false;
    String mDefaultValue;
    smart_ptr<I_Type> mBaseType;
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Type>>> mDerivedTypes;
};

// A built-in type: its name, category and text length, fixed.
class Type_BuiltIn : public Type_Imp, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    Type_BuiltIn(std::int32_t id, I_DatabaseEx* database, char const* name, TYPE_CATEGORY category,
                 std::uint32_t maxChars);

    void* QueryInterface(unsigned int iid) const override;
    TYPE_CATEGORY get_Category() const override { return mCategory; }
    std::uint32_t get_MaxChars() const override { return mMaxChars; }

private:
    TYPE_CATEGORY mCategory;
    std::uint32_t mMaxChars;
};

#define ORX_BUILT_IN_TYPE(Class, Name, Category, MaxChars)                                        \
    class Class final : public Type_BuiltIn {                                                     \
    public:                                                                                       \
        Class(std::int32_t id, I_DatabaseEx* database)                                            \
            : Type_BuiltIn(id, database, Name, Category, MaxChars) {}                             \
    };

ORX_BUILT_IN_TYPE(Type_Integer, "Integer", tcIntegerType, 20)
ORX_BUILT_IN_TYPE(Type_UInteger, "UInteger", tcUIntegerType, 20)
ORX_BUILT_IN_TYPE(Type_Real, "Real", tcRealType, 40)
ORX_BUILT_IN_TYPE(Type_String, "String", tcStringType, 0xFFFFFFFF)
ORX_BUILT_IN_TYPE(Type_Date, "Date", tcDateType, 11)
ORX_BUILT_IN_TYPE(Type_Time, "Time", tcTimeType, 12)
ORX_BUILT_IN_TYPE(Type_DateTime, "DateTime", tcDateTimeType, 24)
ORX_BUILT_IN_TYPE(Type_Binary, "Binary", tcBinaryType, 0xFFFFFFFF)
ORX_BUILT_IN_TYPE(Type_Money, "Money", tcMoneyType, 21)

#undef ORX_BUILT_IN_TYPE

// A new type of the category's class (Type_Enum for 11) with that ID;
// categories 0, 9, 10, 13 and above 13 are refused with xTypeError 0x96504.
smart_ptr<I_Type> CreateTypeInstance(std::int32_t id, I_DatabaseEx* database, TYPE_CATEGORY category);

}  // namespace orx
