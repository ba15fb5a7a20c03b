// DroppedForeignKey: a foreign key dropped inside a transaction, over one
// column (a constraint of the referring table over its link on values) or
// over several (the link alone): what a ROLLBACK in place needs to make it
// again over the rolled-back rows, with its rules, under the item of its
// link that the record undo puts back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "links/i_link.h"
#include "tables/i_table_ex.h"

namespace orx {

class I_DatabaseEx;
class I_Schema;

struct DroppedForeignKey {
    smart_ptr<I_TableEx> keyTable;
    smart_ptr<I_TableEx> pointerTable;
    std::vector<std::uint16_t> keys;
    std::vector<std::uint16_t> pointers;
    // The link's name; over one column, the constraint's that stands for it
    // (empty over several).
    String name;
    String constraintName;
    long long onDelete = 0;
    long long onUpdate = 0;
    std::uint32_t schemaID = 0;
};

// Taken before the drop. None for any other link, for a temporary one, one
// with stores of its own (they go with it, and nothing here makes them
// again), and one over one column that no constraint stands for.
std::optional<DroppedForeignKey> NoteDroppedForeignKey(I_Link& link);
// The step that makes it again, while both tables are the database's and
// the link's item, as the record undo left it, is its own: one the
// transaction made and dropped has none then.
std::function<void()> MakeForeignKeyAgainStep(I_DatabaseEx* db, DroppedForeignKey const& key);

// Whether the table is still the database's: a step of a ROLLBACK in place
// finds a table the transaction made and dropped again gone.
bool StillInDatabase(I_DatabaseEx* db, I_TableEx& table);
// The schema that keeps the table's items, or none.
I_Schema* SchemaOf(I_TableEx& table);

}  // namespace orx
