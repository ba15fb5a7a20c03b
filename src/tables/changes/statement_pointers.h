// Pointers that trigger bodies write while they name no key yet wait for
// the end of the outermost statement that ran the bodies, where each must
// name one: the body's next statement, or a later row of the statement
// that fired it, may add the key (SQL judges its immediate foreign keys
// where the statement ends, triggers' bodies inside it). So do those the
// statement writes itself into a table whose row trigger runs after each
// row: its body may add the key the row names. The outermost
// change scope of a statement with a change log (StChangeScope, which can
// undo a refusal) keeps them; a trigger's run of its body marks the bodies
// (StTriggerBody); a link lets a pointer in through get_MayWait and hands
// the record, once written, to Keep. A trigger fired by the host's own
// change (no statement beneath it) judges its body's pointers at once.
// A MERGE lets every row of its own wait as well (StStatementRowsWait):
// its update may name a key its insert adds later. Under it, and under a
// plain UPDATE or DELETE or an upsert (StStatementKeysWait), the rows that name a key
// the statement deletes or changes under RESTRICT (NO ACTION) are kept
// the same way, where they would refuse at the row: a trigger, a cascade
// or the MERGE's or upsert's insert may point them elsewhere, take them or
// add the key again before the statement ends, where SQL judges NO ACTION.
// Under an UPDATE or DELETE a row left naming the old value refuses even where
// another record holds it then (keys that trade places stay refused).
#pragma once

#include <functional>
#include <vector>

#include "zshared/containers/smart_ptr.h"
#include "zshared/values/types.h"

namespace orx {

class I_Link;
class I_TableEx;

class StatementPointers {
public:
    // Whether a pointer the innermost change writes may wait: a trigger's
    // body runs beneath the statement that keeps them.
    static bool get_MayWait();
    // Whether a statement keeps them: a pointer its own change writes may
    // wait as well, where something runs after the change that may add
    // the key (a row trigger's body).
    static bool get_Keeps();
    // Whether a statement keeps them and lets every pointer its own rows
    // write wait, whatever runs after the rows (StStatementRowsWait).
    static bool get_RowsWait();
    // Whether a statement keeps them and leaves the rows naming a key it
    // deletes or changes under RESTRICT (NO ACTION) for its end: a MERGE
    // (StStatementRowsWait), or the keeping UPDATE or DELETE itself and its
    // cascades (StStatementKeysWait), not a statement of a trigger's body.
    static bool get_KeysWait();
    // Whether the waiting statement may add again a key it changed or
    // deleted (a MERGE, an upsert): a row left naming it is judged only by
    // the key it names at the end.
    static bool get_KeysMayReturn();
    // Keeps the record `id` of `table`, whose pointer of `link` waits.
    static void Keep(I_Link& link, I_TableEx& table, RecID id);
    // Keeps the record `id` of `table`, whose pointer of `link` names a
    // key of `keys` that the statement deletes or changes: one still
    // naming no key at the end refuses as that key's change would have, and
    // so does one for which `unmoved` (when given) answers true, a pointer
    // left as the change found it (RefuseChangeOfNamedKey).
    static void KeepNamed(I_Link& link, I_TableEx& keys, I_TableEx& table, RecID id, std::function<bool()> unmoved);
    // While the keeper judges what it kept: the links answer whether each
    // pointer names a key now.
    static bool get_Judging();
};

// The refusal a change of a key of `keys` meets at the row while records
// name it through `link`: the key's 0x23502 by its table's name where a key
// constraint of the table rules the link, else the link's 0x81521.
[[noreturn]] void RefuseChangeOfNamedKey(I_TableEx const& keys, I_Link const& link);

// For its scope, a trigger's body runs on this thread.
class StTriggerBody {
public:
    StTriggerBody();
    ~StTriggerBody();
    StTriggerBody(StTriggerBody const&) = delete;
    StTriggerBody& operator=(StTriggerBody const&) = delete;
};

// For its scope, the pointers the rows of the keeping statement write wait
// for its end, in a table linked to itself too: a MERGE's update may name a
// key its insert adds, and SQL judges them where the statement ends. So do
// the rows naming a key the statement deletes or changes under RESTRICT
// (NO ACTION).
class StStatementRowsWait {
public:
    StStatementRowsWait();
    ~StStatementRowsWait();
    StStatementRowsWait(StStatementRowsWait const&) = delete;
    StStatementRowsWait& operator=(StStatementRowsWait const&) = delete;
};

// For its scope, the rows naming a key the keeping statement deletes or
// changes under RESTRICT (NO ACTION) wait for its end, as SQL judges NO
// ACTION there: a plain UPDATE or DELETE, whose triggers and cascades may
// point them elsewhere or take them. The pointers its rows write are
// judged as before, and so are the keys a trigger's body changes. An
// upsert's update changes keys as an UPDATE does (`addsKeys`): its insert
// may add a key again, so a row left naming it is judged as a MERGE's.
class StStatementKeysWait {
public:
    explicit StStatementKeysWait(bool addsKeys = false);
    ~StStatementKeysWait();
    StStatementKeysWait(StStatementKeysWait const&) = delete;
    StStatementKeysWait& operator=(StStatementKeysWait const&) = delete;

private:
    bool mAddsKeys;
};

// The keeper: made by each statement's change scope, it keeps the
// pointers only where no statement beneath it on this thread does.
class StStatementPointers {
public:
    // `undoable`: the statement's refusal is undone (its scope logs it).
    explicit StStatementPointers(bool undoable);
    ~StStatementPointers();
    StStatementPointers(StStatementPointers const&) = delete;
    StStatementPointers& operator=(StStatementPointers const&) = delete;

    // Where the statement ends: each kept record still there must name a
    // key now, or the statement is refused as the record's change would
    // have been (the foreign key's 0x23502, else the link's 0x81521), or,
    // for a record kept for its key, as the key's change would have been
    // (the key's 0x23502 by its table's name, else the link's 0x81521).
    void Judge();

private:
    struct Left {
        smart_ptr<I_Link> link;
        smart_ptr<I_TableEx> table;
        RecID id;
        smart_ptr<I_TableEx> keys;  // null: kept for its own pointer
        std::function<bool()> unmoved;
    };
    friend class StatementPointers;
    bool mKeeps = false;
    int mBodies = 0;  // the bodies running when the statement began
    std::vector<Left> mLeft;
};

}  // namespace orx
