// SharedReadings: what a column name that USING and NATURAL steps share
// reads, carried from one step of a join to the next. A step walks the
// tables after the name's first one (its root) to learn which of them the
// name ties together and which side's value it reads; each later step over
// the same name walks on from where the last one stopped, so a chain of n
// such steps walks n tables, not n²/2. A table that shares the name anew
// inside the walked range makes the walk start again. The chain's column
// names by table (EarlierColumns) go with the walks, grown as steps come.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "sql/query/earlier_columns.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

class SharedReadings {
public:
    struct Reading {
        std::uint32_t upTo = 0;  // the last position walked; 0 before the first walk
        // By position less the root: whether the table shares the name
        // with the root (through the tables between).
        std::vector<char> sharing;
        std::vector<std::uint32_t> reads;  // the tables whose value the name reads
    };

    explicit SharedReadings(bool caseSensitive) : mReadings(Less{caseSensitive}), mColumns(caseSensitive) {}

    // The walk of the name from the root, empty when none was made.
    Reading& Of(String const& name, std::uint32_t root) { return mReadings[Key{name, root}]; }
    // The table at the position shares the name anew: every walk past it
    // is dropped.
    void Forget(String const& name, std::uint32_t position);
    EarlierColumns& get_Columns() { return mColumns; }

private:
    struct Key {
        String name;
        std::uint32_t root;
    };
    struct Less {
        bool caseSensitive;
        bool operator()(Key const& a, Key const& b) const {
            int const byName = caseSensitive ? a.name.compare(b.name) : a.name.caseCompare(b.name);
            return byName != 0 ? byName < 0 : a.root < b.root;
        }
    };
    std::map<Key, Reading, Less> mReadings;
    EarlierColumns mColumns;
};

}  // namespace orx::zsql
