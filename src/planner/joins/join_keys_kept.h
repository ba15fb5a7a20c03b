// JoinKeysKept: the keys of a step's joined records by a value over their
// table alone (m.k of ON m.k = s.k + d.g), kept from one run of the step
// to the next. A correlated subquery builds its join again for each record
// of the enclosing query, and only the side that reads the enclosing
// record changes: the other side's keys are read once and used again
// while they would come out the same: the same value node read the same
// way, over the same records of the same table, and no change of the
// table's files since they were read (its storage's change count, and no
// rollback in between: a write between runs of a prepared statement, or
// inside the statement through a trigger or an UPDATE's own rows, has
// them read again). A table whose storage keeps no count keeps no keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "expressions/i_enode.h"
#include "planner/joins/join_expression_keys.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/set.h"

namespace orx {

class JoinKeysKept {
public:
    // Whether keys of the value may be kept across runs: it reads only
    // fields of its table, literals and functions whose answer depends on
    // their arguments alone (no placeholder, variable or enclosing value).
    static bool Keepable(I_ENode& value);

    // What the table's files were at one time: its change count and the
    // process's rollbacks.
    struct Stamp {
        std::uint64_t changes = 0;
        std::uint64_t rollbacks = 0;
        bool operator==(Stamp const&) const = default;
    };
    // The table's stamp now; false where its storage keeps no count.
    static bool StampOf(I_TableEx& table, Stamp& stamp);

    // The keys kept for the step's key at `index`, where they still stand
    // for `value` over `records` of `table` read as `reading` reads, the
    // table's files as `now` finds them; null otherwise.
    std::shared_ptr<JoinExpressionKeys> Find(std::size_t index, I_ENode& value, I_TableEx& table,
                                             Set const& records, JoinExpressionKeys const& reading,
                                             Stamp const& now) const;
    // How many times in the process kept keys served a run (Find's answers).
    static std::uint64_t get_KeysUsedAgain();
    // Keeps keys read at `stamp` (taken before the read) for the key at `index`.
    void Keep(std::size_t index, std::shared_ptr<JoinExpressionKeys> keys, I_ENode& value, I_TableEx& table,
              Set const& records, Stamp const& stamp);

private:
    struct Kept {
        std::shared_ptr<JoinExpressionKeys> keys;
        smart_ptr<I_ENode> value;
        smart_ptr<I_TableEx> table;
        smart_ptr<Set> records;
        Stamp stamp;
    };
    std::vector<Kept> mKept;
};

}  // namespace orx
