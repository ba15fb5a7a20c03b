#include "sql/query/earlier_columns.h"

#include <algorithm>

#include "fields/i_field_ex.h"
#include "storage/tables/join_name_probes.h"
#include "storage/tables/table_scope.h"
#include "tables/i_table_ex.h"

namespace orx::zsql {

bool EarlierColumns::Has(TableScope const& tables, String const& name, std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t const end = std::min(last, tables.get_Count()); mReadUpTo < end;) {
        ++mReadUpTo;
        JoinNameProbes::Note();
        TableOrAlias const* entry = tables.get_ItemAt(mReadUpTo).get();
        I_TableEx* table = entry ? entry->get_Table() : nullptr;
        for (std::uint16_t i = 1, n = table ? table->get_FieldCount() : 0; i <= n; ++i)
            if (I_FieldEx* f = table->get_FieldEx(i); f && !f->get_IsMethod())
                mPositions[f->get_Name()].push_back(mReadUpTo);
    }
    JoinNameProbes::Note();
    auto const found = mPositions.find(name);
    if (found == mPositions.end()) return false;
    auto const at = std::lower_bound(found->second.begin(), found->second.end(), first);
    return at != found->second.end() && *at <= last;
}

}  // namespace orx::zsql
