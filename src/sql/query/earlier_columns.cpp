/*
 * Finds which tables within a range of join positions have a field of a given name. HoldersOf
 * reads tables into mPositions on demand, and Has and First search the result.
 */
#include "sql/query/earlier_columns.h"

#include <algorithm>

#include "fields/i_field_ex.h"
#include "storage/tables/join_name_probes.h"
#include "storage/tables/table_scope.h"
#include "tables/i_table_ex.h"

namespace orx::zsql {

// Reading resumes after mReadUpTo, so a position is read once: with last 3 and then 5, the second
// call reads 4 and 5. An earlier call may have read beyond last, so callers test the upper end
// themselves. Use the pointer before the next call, which can append to that vector.
std::vector<EarlierColumns::Holder> const* EarlierColumns::HoldersOf(TableScope const& tables, String const& name,
                                                                     std::uint32_t last) {
    for (std::uint32_t const end = std::min(last, tables.get_Count()); mReadUpTo < end;) {
        ++mReadUpTo;
        JoinNameProbes::Note();
        TableOrAlias const* entry = tables.get_ItemAt(mReadUpTo).get();
        I_TableEx* table = entry ? entry->get_Table() : nullptr;
        for (std::uint16_t i = 1, n = table ? table->get_FieldCount() : 0; i <= n; ++i)
            if (I_FieldEx* f = table->get_FieldEx(i))
                mPositions[f->get_Name()].push_back({mReadUpTo, !f->get_IsMethod()});
    }
    JoinNameProbes::Note();
    auto const found = mPositions.find(name);
    return found == mPositions.end() ? nullptr : &found->second;
}

namespace {

// Needs holders in rising position order, which HoldersOf keeps by appending as it advances.
template <class Holders>
auto FromPosition(Holders const& holders, std::uint32_t first) {
    return std::lower_bound(holders.begin(), holders.end(), first,
                            [](auto const& h, std::uint32_t position) { return h.position < position; });
}

}  // namespace

bool EarlierColumns::Has(TableScope const& tables, String const& name, std::uint32_t first, std::uint32_t last) {
    std::vector<Holder> const* holders = HoldersOf(tables, name, last);
    if (!holders) return false;
    for (auto at = FromPosition(*holders, first); at != holders->end() && at->position <= last; ++at)
        if (at->stored) return true;
    return false;
}

// Counts methods as well, unlike Has. With holders at 2 and 5, the range 3 to 4 lands on 5, beyond
// last, and gives 0, which is no position since they start at 1.
std::uint32_t EarlierColumns::First(TableScope const& tables, String const& name, std::uint32_t first,
                                    std::uint32_t last) {
    std::vector<Holder> const* holders = HoldersOf(tables, name, last);
    if (!holders) return 0;
    auto const at = FromPosition(*holders, first);
    return at != holders->end() && at->position <= last ? at->position : 0;
}

}  // namespace orx::zsql
