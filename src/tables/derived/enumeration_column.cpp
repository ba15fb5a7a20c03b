/*
 * Maps an enumeration node to a column type by its enumeration's greatest identifier count and
 * hands the enumeration on as a property.
 */
#include "tables/derived/enumeration_column.h"

#include "kernel/errors/exceptions.h"
#include "schema/i_type.h"
#include "zshared/system/property_container.h"
#include "zshared/values/field_types.h"

namespace orx {

std::uint32_t EnumerationColumn(I_ENode const& node, PropertyContainer& props) {
    smart_ptr<I_Type> custom = node.get_CustomType();
    auto* enumerated = custom ? static_cast<I_Type_Enumerated*>(custom->QueryInterface(IID_I_Type_Enumerated)) : nullptr;
    // A node without an enumeration counts as 0 and so throws below, before a property could be
    // made from a null pointer.
    std::uint32_t const count = enumerated ? enumerated->get_MaxIdentCount() : 0;
    if (count != 0xFF && count != 0xFFFF) throw xFeatureError(0xA000, String("Not enum8 or enum16"));
    props.Add(new Prop_EnumType(smart_ptr<I_Unknown>(static_cast<I_Unknown*>(enumerated))));
    return count == 0xFF ? kTypeEnum8 : kTypeEnum16;
}

}  // namespace orx
