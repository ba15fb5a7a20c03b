/*
 * Runs one of a recursive link's searches from a record or a set of records and gives the result
 * back as a temporary join table of two columns, both over the link's own table. The public
 * functions differ only in the search they name by member pointer. The shared helpers check the
 * link, run the search and hand its flat array of record IDs to BuildJoin2Table, which wraps it in
 * storage and gives the table its fields. A link that fails the check throws, while a link without
 * a database gives a null table.
 */
#include "planner/joins/recursive_join_tables.h"

#include "database/i_database_ex.h"
#include "fields/field_factory.h"
#include "fields/field_imp.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "planner/joins/join_explain_step.h"
#include "storage/tables/table_storage_join.h"
#include "tables/i_record.h"
#include "tables/derived/table_join.h"

namespace orx {

namespace {

using Search = smart_ptr<ArraySet> (Link2Ex_Imp::*)(RecID, std::uint32_t, bool, bool, ArraySet*) const;

// The searches below skip the link's own check, so a link that is no
// hierarchy is refused here.
void CheckLink(Link2Ex_Imp const* link) {
    // The null test must come first, since the next two checks call through the pointer.
    if (!link) throw xMethodError(0x9050B, "Join", "link");
    link->CheckUsable();
    if (!link->get_IsRecursive()) throw xLinkError(0x81539, link->get_LinkName());
}

smart_ptr<I_TableEx> FromOne(RecID start, Link2Ex_Imp* link, Search search, std::uint32_t level, bool onLevel,
                             bool withStart, ArraySet* levels) {
    CheckLink(link);
    return BuildJoin2Table(link, (link->*search)(start, level, onLevel, withStart, levels));
}

// A null or empty set runs no search, yet the link is still checked and a table is still asked
// for, with a null array of pairs.
smart_ptr<I_TableEx> FromSet(smart_ptr<Set> const& start, Link2Ex_Imp* link, Search search, std::uint32_t level,
                             bool onLevel, bool withStart, ArraySet* levels) {
    CheckLink(link);
    smart_ptr<ArraySet> total;
    if (start)
        ForEachInSet(*start, [&](RecID r) {
            // Every start record's search gets the same levels array, so one search meets it as
            // the one before left it.
            smart_ptr<ArraySet> part = (link->*search)(r, level, onLevel, withStart, levels);
            // The first array found becomes the total itself and later ones are appended to it; a
            // null part adds nothing.
            if (!total)
                total = part;
            else if (part)
                total->AppendItems(part->begin(), part->get_Count(), false);
        });
    return BuildJoin2Table(link, total);
}

}  // namespace

// The pairs lie flat, two IDs a row: 5, 8, 5, 9 makes the rows (5, 8) and (5, 9).
smart_ptr<I_TableEx> BuildJoin2Table(Link2Ex_Imp* link, smart_ptr<ArraySet> pairs) {
    smart_ptr<I_TableEx> table(link->get_Table(1));
    smart_ptr<TableStorage_Join_Array> result(new TableStorage_Join_Array(nullptr, 2));
    // Each column gets a reference object of its own, though both name one table.
    result->AppendOriginalTable(smart_ptr<TableOrAlias>(new TableOrAlias(table)));
    result->AppendOriginalTable(smart_ptr<TableOrAlias>(new TableOrAlias(table)));
    result->SetRecords(pairs);
    I_DatabaseEx* db = link->get_DatabaseEx();
    // Both the new table's ID and its name come from the database, so callers must be ready for
    // null here.
    if (!db) return nullptr;
    std::int32_t id = db->GetNextTableID(true);
    smart_ptr<Table_Join> join(new Table_Join(db, ChooseUniqueTmpTableName(db, -id), id));
    join->put_Storage(smart_ptr<I_TableStorage>(result.get()));
    if (I_Record* record = table ? table->get_Record() : nullptr) {
        std::uint16_t count = record->get_FieldCount();
        for (std::uint16_t f = 1; f <= count; ++f) {
            smart_ptr<I_FieldEx> clone = CloneField(record->get_FieldEx(f), join.get());
            // Fields read the second column: for the row (5, 9) they show record 9. The first
            // column has no fields here.
            if (auto* imp = dynamic_cast<Field_Imp*>(clone.get())) imp->put_JoinColumnIndex(2);
        }
    }
    return smart_ptr<I_TableEx>(static_cast<I_TableEx*>(join.get()));
}

smart_ptr<I_TableEx> FindDescendantsAsJoinTable(RecID start, Link2Ex_Imp* link, std::uint32_t level, bool onLevel,
                                               bool withStart, ArraySet* levels) {
    return FromOne(start, link, &Link2Ex_Imp::FindDescendants_Alg_As_JoinArray, level, onLevel, withStart, levels);
}
smart_ptr<I_TableEx> FindDescendantsAsJoinTable(smart_ptr<Set> const& start, Link2Ex_Imp* link, std::uint32_t level,
                                               bool onLevel, bool withStart, ArraySet* levels) {
    return FromSet(start, link, &Link2Ex_Imp::FindDescendants_Alg_As_JoinArray, level, onLevel, withStart, levels);
}
smart_ptr<I_TableEx> FindAncestorsAsJoinTable(RecID start, Link2Ex_Imp* link, std::uint32_t level, bool onLevel,
                                             bool withStart, ArraySet* levels) {
    return FromOne(start, link, &Link2Ex_Imp::FindAncestors_Alg_As_JoinArray, level, onLevel, withStart, levels);
}
smart_ptr<I_TableEx> FindAncestorsAsJoinTable(smart_ptr<Set> const& start, Link2Ex_Imp* link, std::uint32_t level,
                                             bool onLevel, bool withStart, ArraySet* levels) {
    return FromSet(start, link, &Link2Ex_Imp::FindAncestors_Alg_As_JoinArray, level, onLevel, withStart, levels);
}
// The search passed must match the Search signature exactly, as the helpers call it through that
// pointer.
smart_ptr<I_TableEx> FindBrothersAsJoinTable(RecID start, Link2Ex_Imp* link, std::uint32_t level, bool onLevel,
                                            bool withStart, ArraySet* levels) {
    return FromOne(start, link, &Link2Ex_Imp::FindBrothers_Alg_As_JoinArray, level, onLevel, withStart, levels);
}
smart_ptr<I_TableEx> FindBrothersAsJoinTable(smart_ptr<Set> const& start, Link2Ex_Imp* link, std::uint32_t level,
                                            bool onLevel, bool withStart, ArraySet* levels) {
    return FromSet(start, link, &Link2Ex_Imp::FindBrothers_Alg_As_JoinArray, level, onLevel, withStart, levels);
}

}  // namespace orx
