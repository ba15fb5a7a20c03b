// The descendants, ancestors and brothers of records over a link of a table
// with itself as two-column join tables: each row pairs a start record
// (column 1) with a record found (column 2), in the order the link's search
// delivers them, and the table's fields show the found record. The search
// arguments go to the link unchanged: the level (0xFFFFFFFF no limit),
// exactly on it or up to it, the start record with its answer, and a set
// that receives the level of every pair (may be null).
#pragma once

#include "links/link2ex_imp.h"
#include "tables/i_table_ex.h"

namespace orx {

// A link that is not recursive is refused (xLinkError 0x81539). Each call
// makes a new temporary table; null when the link has no database.
smart_ptr<I_TableEx> FindDescendantsAsJoinTable(RecID start, Link2Ex_Imp* link, std::uint32_t level, bool onLevel,
                                               bool withStart, ArraySet* levels);
smart_ptr<I_TableEx> FindDescendantsAsJoinTable(smart_ptr<Set> const& start, Link2Ex_Imp* link, std::uint32_t level,
                                               bool onLevel, bool withStart, ArraySet* levels);
smart_ptr<I_TableEx> FindAncestorsAsJoinTable(RecID start, Link2Ex_Imp* link, std::uint32_t level, bool onLevel,
                                             bool withStart, ArraySet* levels);
smart_ptr<I_TableEx> FindAncestorsAsJoinTable(smart_ptr<Set> const& start, Link2Ex_Imp* link, std::uint32_t level,
                                             bool onLevel, bool withStart, ArraySet* levels);
smart_ptr<I_TableEx> FindBrothersAsJoinTable(RecID start, Link2Ex_Imp* link, std::uint32_t level, bool onLevel,
                                            bool withStart, ArraySet* levels);
smart_ptr<I_TableEx> FindBrothersAsJoinTable(smart_ptr<Set> const& start, Link2Ex_Imp* link, std::uint32_t level,
                                            bool onLevel, bool withStart, ArraySet* levels);

// The join table over the pairs (start, found, start, found, ...; may be null).
smart_ptr<I_TableEx> BuildJoin2Table(Link2Ex_Imp* link, smart_ptr<ArraySet> pairs);

}  // namespace orx
