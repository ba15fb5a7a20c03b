// ENode_TypeDef: a data type as the SQL text writes it: the type of a
// column, of a CAST target, of a variable or parameter, of a function's
// result, of an attribute of a user type, and the body of CREATE TYPE ...
// ENUM. The tree builder fills its fields; it is an expression node only to
// stand as an argument of CAST and to be dumped and copied with the tree,
// and yields no value.
//
// Preprocess resolves a type written by name (data type 100) to the user
// enumeration type of the database (data type 33 or 34, the type as custom
// type). PreprocessSql_Enum checks an enumeration definition before any
// change; ExecuteSql_Enum applies it to the new type.
#pragma once

#include <cstdint>

#include "expressions/enode.h"
#include "schema/i_type.h"
#include "values/array_forms.h"

namespace orx {

class ENode_TypeDef : public ENode {
public:
    using StringPtrArray = ArrayOfPtrs<String*>;
    using SubTypeList = ArrayOfSmartPtrs<smart_ptr<ENode_TypeDef>>;
    using LocaleLists = ArrayOfSmartPtrs<smart_ptr<StringPtrArray>>;

    // The data type of a type written by name, until Preprocess resolves it.
    static constexpr std::uint32_t kTypeByName = 100;

    ENode_TypeDef() : ENode(kNodeNone) {}
    // Copies everything but the attribute default; sub-types through the
    // node registry, identifier lists deeply.
    ENode_TypeDef(ENode_TypeDef const& other);
    ~ENode_TypeDef() override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_TypeDef(*this)); }

    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    void Dump(I_OStream& stream) override;

    // 39 for an array, else the data type.
    std::uint32_t get_TypeCode() const { return mArrayItemsCount != 0 ? 39 : mDataType; }

    void AddSubType(smart_ptr<ENode_TypeDef> subType);
    // 255 for kind 1 (ENUM, ENUM8), 65535 for any other (ENUM16).
    void SetEnumSize(int kind) { mEnumSize = kind == 1 ? 255 : 65535; }
    // The default identifiers (empty locale) or those of a locale; a locale
    // given twice: xTypeError 0x96513 (locale, name).
    void SetEnumList(String const& locale, smart_ptr<StringPtrArray> identifiers);
    // Malformed identifier: xValueError 0x62509 (identifier, name); one
    // repeated: xDBError 0x51508 (identifier).
    void CheckIdents(smart_ptr<StringPtrArray> identifiers) const;
    void PreprocessSql_Enum() const;
    void ExecuteSql_Enum(smart_ptr<I_Type_Enumerated> type) const;

    // The fields the tree builder sets.
    std::uint32_t mDataType = 0;
    String mSecondText;
    std::uint32_t mLength = 0;
    std::uint16_t mPrecision = 0;
    std::uint16_t mScale = 0;
    std::uint32_t mTimeZone = 0;
    std::uint32_t mArrayItemsCount = 0;
    String mName;
    smart_ptr<ENode> mAttributeDefault;
    smart_ptr<SubTypeList> mSubTypes;
    std::uint16_t mEnumSize = 0;
    smart_ptr<StringPtrArray> mDefaultIdents;
    smart_ptr<StringPtrArray> mLocaleNames;
    smart_ptr<LocaleLists> mLocaleIdents;

    using ENode::put_CustomType;
};

}  // namespace orx
