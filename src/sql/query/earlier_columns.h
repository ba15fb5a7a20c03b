// EarlierColumns: which tables of a join have a stored column of a name,
// by their positions in the query's table list. A step of the join asks
// whether any table before it has the name; the tables are read the first
// time a step reaches them, so a chain of n steps reads each table's
// columns once, where searching every earlier table at each step cost
// the square of them.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "zshared/strings/string.h"

namespace orx {
class TableScope;
}

namespace orx::zsql {

class EarlierColumns {
public:
    explicit EarlierColumns(bool caseSensitive) : mPositions(Less{caseSensitive}) {}

    // Whether a table at a position from `first` to `last` of the list has
    // a stored column of the name.
    bool Has(TableScope const& tables, String const& name, std::uint32_t first, std::uint32_t last);
    // The least position from `first` to `last` of a table with a column
    // of the name, computed ones too; 0 when none.
    std::uint32_t First(TableScope const& tables, String const& name, std::uint32_t first, std::uint32_t last);

private:
    struct Less {
        bool caseSensitive;
        bool operator()(String const& a, String const& b) const {
            return (caseSensitive ? a.compare(b) : a.caseCompare(b)) < 0;
        }
    };
    struct Holder {
        std::uint32_t position;
        bool stored;  // not a computed column
    };
    // The column names of the tables up to the position read, each with
    // the tables that have it, by rising position.
    std::map<String, std::vector<Holder>, Less> mPositions;
    // The holders of the name from `first` on; null when none.
    std::vector<Holder> const* HoldersOf(TableScope const& tables, String const& name, std::uint32_t last);
    std::uint32_t mReadUpTo = 0;
};

}  // namespace orx::zsql
