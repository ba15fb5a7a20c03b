/*
 * LinksKeyedOn compares each link on values of the index's table with the index, field by field,
 * and RefuseDropOfAKeyLinksNeed turns a non-empty answer into an exception, so it must run before
 * the drop begins.
 */
#include "tables/constraints/referred_keys.h"

#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "links/i_link_on_values.h"
#include "tables/i_table_ex.h"

namespace orx {

String LinksKeyedOn(I_Index const& index) {
    String names;
    // The table is reached through the index's first field; without one the answer is empty, which
    // lets the drop go on.
    I_TableEx* table = index.get_FieldCount() != 0 && index.get_FieldEx(1) ? index.get_FieldEx(1)->get_TableEx() : nullptr;
    if (!table || !index.get_IsUnique()) return names;
    for (std::uint16_t i = 1, n = table->get_LinkCount(); i <= n; ++i) {
        smart_ptr<I_Link> const link = table->get_Link(i);
        auto* onValues = link ? static_cast<I_LinkOnValues*>(link->QueryInterface(I_LinkOnValues::kIID)) : nullptr;
        // With equal counts, finding each key field in the index is enough, whatever the order: a
        // link on (b, a) matches an index on (a, b).
        if (!onValues || onValues->get_FieldCount() != index.get_FieldCount()) continue;
        bool same = true;
        for (std::uint16_t k = 1; same && k <= onValues->get_FieldCount(); ++k) {
            I_FieldEx* key = onValues->get_PrimaryKeyField(k);
            // Reset for each key field, so one field not found ends the outer loop and rules the
            // link out.
            same = false;
            for (std::uint32_t f = 1; !same && f <= index.get_FieldCount(); ++f) same = index.get_FieldEx(f) == key;
        }
        if (!same) continue;
        if (!names.isEmpty()) names << ", ";
        names << link->get_LinkName();
    }
    return names;
}

void RefuseDropOfAKeyLinksNeed(I_Index const& index, String const& name) {
    String const links = LinksKeyedOn(index);
    if (links.isEmpty()) return;
    I_FieldEx const* first = index.get_FieldEx(1);
    throw xConstraintError(0x2350F, name, first && first->get_TableEx() ? first->get_TableEx()->get_Name() : String(),
                           links);
}

}  // namespace orx
