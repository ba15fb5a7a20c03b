/*
 * Finds the links that point out of a table through one given field, and tests whether that field
 * could take another type or length and still match the keys it refers to. OneFieldForeignKeysOver
 * gathers the links; the two CheckForeignKeys functions run a single-key check over that list. A
 * refusal is an exception, and nothing is changed by the checks themselves.
 */
#include "tables/constraints/one_field_foreign_keys.h"

#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "links/i_link_on_values.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_category.h"
#include "zshared/values/value_factory.h"

namespace orx {

std::vector<I_LinkOnValues*> OneFieldForeignKeysOver(I_TableEx const& table, I_FieldEx const& field) {
    std::vector<I_LinkOnValues*> keys;
    // Fields are matched by address, so `field` must be the table's own object. The result holds
    // raw pointers and keeps no link alive.
    for (std::uint16_t i = 1, n = table.get_LinkCount(); i <= n; ++i)
        if (smart_ptr<I_Link> const link = table.get_Link(i))
            if (auto* onValues = static_cast<I_LinkOnValues*>(link->QueryInterface(I_LinkOnValues::kIID));
                onValues && onValues->get_FieldCount() == 1 && onValues->get_ForeignKeyField(1) == &field)
                keys.push_back(onValues);
    return keys;
}

std::uint32_t ValueCategoryOfType(std::uint32_t type) {
    switch (type) {
        // Their fields make their values themselves.
        case kTypeString:
        case kTypeVarChar: return vcStringType;
        case kTypeEnum8:
        case kTypeEnum16: return vcEnumType;
        default: break;
    }
    // A value is made just to be asked its category; a type for which none is made ends as
    // vcUnknownType.
    smart_ptr<I_Value> const value = internal::CreateValue(type);
    return value ? value->get_Category() : vcUnknownType;
}

void CheckKindsForForeignKey(I_FieldEx const& key, std::uint32_t pointerType, std::uint32_t pointerCategory,
                             String const& pointerName) {
    // Equal categories are not enough: these two pointer types are refused even then.
    if (key.get_Value()->get_Category() != pointerCategory || pointerType == kTypeObjectPtr || pointerType == 31)
        throw xLinkError(0x81508, pointerName, key.get_Name());
}

void CheckLengthForForeignKey(I_FieldEx const& key, std::uint32_t pointerMaxLength, String const& pointerName) {
    // Equal lengths pass: a key of 20 fits a pointer of 20, while a key of 21 throws.
    if (key.get_MaxLength() > pointerMaxLength) throw xLinkError(0x81509, pointerName, key.get_Name());
}

void CheckForeignKeysFollowType(std::vector<I_LinkOnValues*> const& keys, I_FieldEx const& field,
                                std::uint32_t type) {
    std::uint32_t const category = ValueCategoryOfType(type);
    // Field 1 is the whole key, as the list holds one-field links. The first misfit throws,
    // leaving later keys unasked; a link without a key field is skipped.
    for (I_LinkOnValues* key : keys)
        if (I_FieldEx const* referred = key->get_PrimaryKeyField(1))
            CheckKindsForForeignKey(*referred, type, category, field.get_Name());
}

void CheckForeignKeysFitLength(std::vector<I_LinkOnValues*> const& keys, I_FieldEx const& field,
                               std::uint32_t maxLength) {
    for (I_LinkOnValues* key : keys)
        if (I_FieldEx const* referred = key->get_PrimaryKeyField(1))
            CheckLengthForForeignKey(*referred, maxLength, field.get_Name());
}

}  // namespace orx
