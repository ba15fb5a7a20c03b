// The description of a join handed to the join builders: one side of a
// step (JoinOperand: a table reference and the records of it that take
// part) and one step (JoinPair: two sides, the link that matches their
// records, the join type and the way a link of a table with itself is
// followed). The objects are shared, never copied, and the builders change
// them (the two-table join exchanges a pair's sides, the join order moves
// pairs and marks them planned), so callers build fresh ones for every run.
#pragma once

#include <cstdint>
#include <vector>

#include "expressions/i_enode.h"
#include "links/i_link.h"
#include "storage/tables/table_or_alias.h"
#include "zshared/containers/bit_set.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/set.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_Collator;
class JoinKeysKept;
class I_FieldEx;

enum EJoinType : std::uint32_t {
    kJoin_LeftOuter = 0,
    kJoin_RightOuter = 1,
    kJoin_FullOuter = 2,
    kJoin_Inner = 3,
    kJoin_Cross = 4,
    // Both tables are already in the result: keep the rows whose two
    // records are linked.
    kJoin_Filter = 5,
};

// A join that keeps the rows of one side or both without a partner.
constexpr bool IsOuterJoin(EJoinType type) {
    return type == kJoin_LeftOuter || type == kJoin_RightOuter || type == kJoin_FullOuter;
}

class JoinOperand : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    // Copies the reference's table and clears its no-restore flag: a new
    // join may add the records its filter took out once more.
    JoinOperand(smart_ptr<TableOrAlias> table, smart_ptr<Set> selection);
    void* QueryInterface(unsigned int) const override { return nullptr; }

    smart_ptr<TableOrAlias> mTableRef;
    // Null: no record of the table takes part.
    smart_ptr<Set> mSelection;
    smart_ptr<I_TableEx> mTable;
};

// The records of a side's table its narrowing condition took out, when they
// are to come back (the reference is not marked no-restore); null otherwise.
smart_ptr<BitSet> FilteredOutRecords(TableOrAlias const* ref, Set const* selection, I_TableEx* table);

class JoinPair : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    JoinPair(smart_ptr<JoinOperand> left, smart_ptr<JoinOperand> right, smart_ptr<I_Link> link, EJoinType type,
             ERecursionDirection recursion);
    // A copy of a step with a new type; keepOrder false exchanges the sides.
    // The operands are shared with the source.
    JoinPair(smart_ptr<JoinPair> const& source, bool keepOrder, EJoinType type);
    void* QueryInterface(unsigned int) const override { return nullptr; }

    // "[left] INNER JOIN [right] ON [link]"; without a link the text ends
    // with the blank after the right name.
    String BuildExplainString() const;

    smart_ptr<JoinOperand> mLeft;
    smart_ptr<JoinOperand> mRight;
    // May be null for a cross join.
    smart_ptr<I_Link> mLink;
    // Further tables of the rows so far, each with its link to the right
    // table, that a row searches from when its record of the left table is
    // missing or that record's key (mLeftKey, the left field of mLink) is
    // NULL: the first with a record whose key is not NULL. The key is so
    // the value of a COALESCE over the tables' keys, as the name a full
    // join shares reads it. Empty: the left table alone.
    struct Alternate {
        smart_ptr<TableOrAlias> mTableRef;
        smart_ptr<I_Link> mLink;
        ERecursionDirection mRecursion;
        I_FieldEx* mKey;
    };
    I_FieldEx* mLeftKey = nullptr;
    std::vector<Alternate> mAlternates;
    // A group's key that reads several of its tables (a COALESCE over their
    // keys, as the name a full join inside the group shares reads it): a
    // row of the group is met by the first of mRight's table (its key
    // mRightKey) and these, in this order, of which it holds a record whose
    // key is not NULL, each over links of its own from the left table and
    // from each alternate's (in mAlternates' order). Empty: mRight alone.
    struct RightSide {
        smart_ptr<TableOrAlias> mTableRef;
        I_FieldEx* mKey;
        smart_ptr<I_Link> mLink;
        ERecursionDirection mRecursion;
        std::vector<Alternate> mAlternates;
    };
    I_FieldEx* mRightKey = nullptr;
    std::vector<RightSide> mRightSides;
    // A step with no link whose ON holds an equality of two values, each
    // over one table's records (tb.x + 1 = ta.k): the values (mKeyValues,
    // bound to the tables' own fields) and their tables. The step pairs the
    // records whose values are equal keys (JoinExpressionKeys) rather than
    // every pair; the equality still judges the pairs. Null: none.
    smart_ptr<I_ENode> mKeyValues[2];
    smart_ptr<TableOrAlias> mKeyTables[2];
    // A group's key value over several of its tables: each table it reads
    // at the index of its position in the statement's tables less one
    // (null elsewhere), so that a row of the group binds the value's fields
    // to its records (Set_JoinMixedFields_Values). Empty: mKeyTables[1] alone.
    std::vector<smart_ptr<TableOrAlias>> mKeyRowTables;
    // The same for an earlier key value over several tables of the rows so
    // far (COALESCE(c.k, b.id) after b LEFT JOIN c): a row so far binds the
    // value's fields to its records. Empty: mKeyTables[0] alone.
    std::vector<smart_ptr<TableOrAlias>> mKeyEarlierTables;
    // A group built on its own met by a disjunction of such equalities
    // (a.k = b.id OR a.k = c.id): the keys of the terms after the first
    // (whose key is the one above), each as above.
    struct ValueKey {
        smart_ptr<I_ENode> values[2];
        smart_ptr<TableOrAlias> tables[2];
        std::vector<smart_ptr<TableOrAlias>> rowTables;
        std::vector<smart_ptr<TableOrAlias>> earlierTables;
        std::uint32_t reading = 0;
        I_Collator* collator = nullptr;
    };
    std::vector<ValueKey> mKeyAlternatives;
    // How the equality reads the two values (JoinExpressionKeys::ReadingOf)
    // and the collator it compares texts by.
    std::uint32_t mKeyReading = 0;
    // Where the step's statement asks to learn it (null: it does not): set
    // true by the builder that made every pair of the step by one key of
    // values that are their keys themselves (integers, date-times), whose
    // equality then holds for each pair without being judged again.
    bool* mMetByExactKeys = nullptr;
    // Where the step's statement keeps the keys of its joined records from
    // one run to the next (null: it does not).
    JoinKeysKept* mKeptKeys = nullptr;
    I_Collator* mKeyCollator = nullptr;
    // Every key of values of the step: the one above (its reading this
    // run's), then mKeyAlternatives; empty where it has none.
    std::vector<ValueKey> ValueKeys() const;
    // The key's values read over `earlier`'s records and over `joined`'s,
    // as the step meets its sides; false when the key has none so.
    static bool KeysFrom(ValueKey const& key, TableOrAlias const* earlier, TableOrAlias const* joined,
                         I_ENode*& earlierKey, I_ENode*& joinedKey);
    EJoinType mJoinType;
    bool mPlanned = false;
    ERecursionDirection mRecursion;
    // The step's ON beyond its link, over the rows the step makes (null:
    // every pair holds). A row it does not keep goes; a record of a side
    // the ON preserves (mKeeps: LEFT, RIGHT or FULL; set, an outer ON with
    // no equality runs as a cross join) that so loses every row comes back
    // once without partner, so the step answers as its ON would.
    smart_ptr<I_ENode> mCondition;
    EJoinType mKeeps = kJoin_Inner;
    // The tables mCondition reads (empty: not known). An inner step whose
    // rows so far hold them all judges each pair as it makes it, holding
    // only the rows it keeps. One that comes before a table they name
    // judges after the step, or where mConditionMayWait (nothing later
    // keeps a row it turns away), over the join's rows at its end.
    std::vector<smart_ptr<TableOrAlias>> mConditionReads;
    bool mConditionMayWait = false;
    // The last step of a group (steps steps, this one the last) that joins
    // a parenthesised join: the group's ON over the rows the group made,
    // the rows before the group kept by keeps (LEFT) as above.
    struct GroupEnd {
        std::uint32_t steps = 0;
        smart_ptr<I_ENode> condition;
        EJoinType keeps = kJoin_Inner;
    };
    // Each group this step ends, the innermost first: a group whose last
    // table is a nested group's last ends with it.
    std::vector<GroupEnd> mGroupEnds;
    // A step that joins a parenthesised join built on its own: the group's
    // steps (mGroupPairs) make its rows over its tables (mGroupTables, in
    // the caller's order), then the rows so far meet them
    // (mGroupJoin: INNER, LEFT, RIGHT or FULL), over mLink from mLeft's
    // table to mRight's (one of the group's), or each with each where there
    // is no link; mGroupOn judges each pair of rows. Empty: a plain step.
    std::vector<smart_ptr<JoinPair>> mGroupPairs;
    std::vector<smart_ptr<TableOrAlias>> mGroupTables;
    // Each of mGroupTables' column in the whole join: the fields of the
    // conditions inside the group name their tables so.
    std::vector<std::uint32_t> mGroupColumns;
    smart_ptr<I_ENode> mGroupOn;
    EJoinType mGroupJoin = kJoin_Inner;
};

// The text of a join type in an explain string; empty for a value out of range.
char const* JoinTypeText(std::uint32_t type);

}  // namespace orx
