// The enumeration type functions over the user types of the database a
// call is prepared against: ENUM_LIST lists a type's identifiers, and
// CONVERT_ENUM_VALUE_TO and CONVERT_ENUM_VALUE_FROM translate an
// identifier between the default list and the list of a locale (the
// current client's locale without a third argument, or when it is NULL).
//
// A type named by constant arguments is looked up once, at preparation;
// otherwise for each record. No database: xDBError 0x51505. A NULL or
// unknown type name: xTypeError 0x96501 (with the name); a type that is
// no enumeration: 0x96511. An identifier that the lists do not hold
// converts to NULL.
#pragma once

#include "expressions/cloneable.h"
#include "functions/strings/enode_func_string.h"
#include "schema/i_type.h"

namespace orx {

class I_DatabaseEx;

// ENUM_LIST(inEnumName [, delimiter = ',']): the identifiers in order,
// joined by the delimiter; the empty text for a type without identifiers.
class ENode_Func_GetEnumList : public Cloneable<ENode_Func_GetEnumList, ENode_Func_StringBuilt> {
public:
    ENode_Func_GetEnumList();
    std::uint32_t get_Family() const override { return kFamilyList; }
    std::uint32_t define_length(RecID) override { return 2044; }
    std::uint32_t setup_length_type() override { return mLengthType = 2; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;

private:
    void PrepareParams(RecID id);

    String mDelimiter;
    bool mArgsConst = true;
    I_DatabaseEx* mDatabase = nullptr;
    smart_ptr<I_Type_Enumerated> mType;
};

class ENode_Func_ConvertEnumValue : public ENode_Func_StringBuilt {
public:
    std::uint32_t define_length(RecID) override { return 2044; }
    std::uint32_t setup_length_type() override { return mLengthType = 2; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

protected:
    ENode_Func_ConvertEnumValue() = default;
    ENode_Func_ConvertEnumValue(ENode_Func_ConvertEnumValue const& other) = default;
    bool Build(RecID id, std::int64_t room, String& out) override;
    // The identifier of the value in the other list; empty when none.
    virtual String Convert(String const& locale, String const& value) const = 0;

    smart_ptr<I_Type_Enumerated> mType;

private:
    void PrepareType(RecID id);
    void PrepareLocale(RecID id);

    bool mTypeConst = true;
    bool mLocaleConst = true;
    bool mHasLocale = false;
    String mLocale;
    I_DatabaseEx* mDatabase = nullptr;
};

class ENode_Func_ConvertEnumValueTo : public Cloneable<ENode_Func_ConvertEnumValueTo, ENode_Func_ConvertEnumValue> {
public:
    ENode_Func_ConvertEnumValueTo();

protected:
    String Convert(String const& locale, String const& value) const override;
};

class ENode_Func_ConvertEnumValueFrom : public Cloneable<ENode_Func_ConvertEnumValueFrom, ENode_Func_ConvertEnumValue> {
public:
    ENode_Func_ConvertEnumValueFrom();

protected:
    String Convert(String const& locale, String const& value) const override;
};

}  // namespace orx
