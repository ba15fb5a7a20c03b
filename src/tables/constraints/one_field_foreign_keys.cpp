#include "tables/constraints/one_field_foreign_keys.h"

#include "links/i_link.h"
#include "links/i_link_on_values.h"
#include "tables/i_table_ex.h"

namespace orx {

std::vector<I_LinkOnValues*> OneFieldForeignKeysOver(I_TableEx const& table, I_FieldEx const& field) {
    std::vector<I_LinkOnValues*> keys;
    for (std::uint16_t i = 1, n = table.get_LinkCount(); i <= n; ++i)
        if (smart_ptr<I_Link> const link = table.get_Link(i))
            if (auto* onValues = static_cast<I_LinkOnValues*>(link->QueryInterface(I_LinkOnValues::kIID));
                onValues && onValues->get_FieldCount() == 1 && onValues->get_ForeignKeyField(1) == &field)
                keys.push_back(onValues);
    return keys;
}

}  // namespace orx
