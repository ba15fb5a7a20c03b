/*
 * Constraints are found, inserted and checked here by position, which is the vector index plus
 * one. The three walks that call constraints go through ForEachListed, so they share its bounds
 * test. Inserting shifts later constraints up by one, so position sets made earlier no longer fit.
 */
#include "tables/constraints/constraint_list.h"

namespace orx {
namespace {

template <class F>
void ForEachListed(BitSet const& positions, ConstraintList const& list, F&& f) {
    positions.ForEach([&](RecID p) {
        // The range is tested before p - 1 is used as an index; positions past the end and null
        // entries are passed over silently.
        if (p >= 1 && p <= list.size() && list[p - 1]) f(*list[p - 1]);
    });
}

}  // namespace

smart_ptr<I_Constraint> FindConstraintByName(ConstraintList const& list, String const& name,
                                             std::uint16_t* position) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] && list[i]->get_Name().caseCompare(name) == 0) {
            if (position) *position = static_cast<std::uint16_t>(i + 1);
            return list[i];
        }
    }
    return nullptr;
}

std::uint16_t AddConstraintSorted(ConstraintList& list, smart_ptr<I_Constraint> constraint) {
    std::int32_t kind = constraint->get_Kind();
    // Searching from the back keeps equal kinds in order of arrival: with kinds 1, 2, 2, 4, a new
    // 2 stops at index 3 and takes position 4.
    std::size_t at = list.size();
    while (at > 0 && list[at - 1]->get_Kind() > kind) --at;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(constraint));
    return static_cast<std::uint16_t>(at + 1);
}

void CheckOnUpdateConstraints(RecID id, BitSet const& positions, ConstraintList const& list) {
    ForEachListed(positions, list, [id](I_Constraint& c) { c.Check_OnUpdateRecord(id); });
}

void CheckOnUpdateAllConstraints(BitSet const& records, BitSet const& positions, ConstraintList const& list) {
    ForEachListed(positions, list, [&records](I_Constraint& c) { c.Check_OnUpdateAllRecords(records); });
}

void UpdateConstraints(RecID id, BitSet const& positions, ConstraintList const& list) {
    ForEachListed(positions, list, [id](I_Constraint& c) { c.OnUpdateRecord(id); });
}

void ToLeaveForUpdate(BitSet& positions, ConstraintList const& list) {
    // Positions are gathered first, so the set is not changed while ForEach walks it.
    std::vector<RecID> drop;
    positions.ForEach([&](RecID p) {
        // Relies on the kinds' numeric order; positions naming no constraint are dropped too.
        if (p < 1 || p > list.size() || !list[p - 1] || list[p - 1]->get_Kind() >= kConstraint_Check)
            drop.push_back(p);
    });
    for (RecID p : drop) positions.Exclude(p);
}

}  // namespace orx
