/*
 * Fills and reads the descriptions of join steps: operands are made from table references, pairs
 * are made from two operands or copied from another pair, and a pair's value keys are listed and
 * then matched to the sides they read. Copied pairs share their operands, so a change to an
 * operand shows in both.
 */
#include "planner/joins/join_description.h"

namespace orx {

JoinOperand::JoinOperand(smart_ptr<TableOrAlias> table, smart_ptr<Set> selection)
    : mTableRef(std::move(table)), mSelection(std::move(selection)) {
    if (mTableRef) {
        mTable = smart_ptr<I_TableEx>(mTableRef->get_Table());
        // This changes the shared reference itself; while the flag is set, FilteredOutRecords
        // answers null for it.
        mTableRef->put_NoRestore(false);
    }
}

// Subtracts the selection from all records of the table: records 1 to 5 with 2 and 4 selected give
// 1, 3 and 5.
smart_ptr<BitSet> FilteredOutRecords(TableOrAlias const* ref, Set const* selection, I_TableEx* table) {
    if (!ref || ref->get_NoRestore() || !ref->get_NarrowingCondition() || !selection || !table) return nullptr;
    smart_ptr<BitSet> all = table->SelectAllRecords();
    if (all) all->Difference(*selection);
    return all;
}

JoinPair::JoinPair(smart_ptr<JoinOperand> left, smart_ptr<JoinOperand> right, smart_ptr<I_Link> link,
                   EJoinType type, ERecursionDirection recursion)
    : mLeft(std::move(left)), mRight(std::move(right)), mLink(std::move(link)), mJoinType(type),
      mRecursion(recursion) {}

// Only the two operands are exchanged: key values and their tables stay in the source's order,
// which KeysFrom allows for where it tries both ways round. mPlanned is not copied, so the new
// pair starts unplanned.
JoinPair::JoinPair(smart_ptr<JoinPair> const& source, bool keepOrder, EJoinType type)
    : mLeft(keepOrder ? source->mLeft : source->mRight), mRight(keepOrder ? source->mRight : source->mLeft),
      mLink(source->mLink), mLeftKey(source->mLeftKey), mAlternates(source->mAlternates),
      mRightKey(source->mRightKey), mRightSides(source->mRightSides),
      mKeyValues{source->mKeyValues[0], source->mKeyValues[1]}, mKeyTables{source->mKeyTables[0], source->mKeyTables[1]},
      mKeyRowTables(source->mKeyRowTables), mKeyEarlierTables(source->mKeyEarlierTables),
      mKeyAlternatives(source->mKeyAlternatives),
      mKeyReading(source->mKeyReading), mMetByExactKeys(source->mMetByExactKeys), mKeptKeys(source->mKeptKeys),
      mKeyCollator(source->mKeyCollator),
      mJoinType(type), mRecursion(source->mRecursion), mCondition(source->mCondition),
      mKeeps(source->mKeeps), mConditionReads(source->mConditionReads), mConditionMayWait(source->mConditionMayWait), mGroupEnds(source->mGroupEnds), mGroupPairs(source->mGroupPairs), mGroupTables(source->mGroupTables),
      mGroupColumns(source->mGroupColumns), mGroupOn(source->mGroupOn), mGroupJoin(source->mGroupJoin) {}

std::vector<JoinPair::ValueKey> JoinPair::ValueKeys() const {
    std::vector<ValueKey> keys;
    // Without both values of the first key, the alternatives are not returned either.
    if (!mKeyValues[0] || !mKeyValues[1]) return keys;
    keys.push_back({{mKeyValues[0], mKeyValues[1]},
                    {mKeyTables[0], mKeyTables[1]},
                    mKeyRowTables,
                    mKeyEarlierTables,
                    mKeyReading,
                    mKeyCollator});
    keys.insert(keys.end(), mKeyAlternatives.begin(), mKeyAlternatives.end());
    return keys;
}

bool JoinPair::KeysFrom(ValueKey const& key, TableOrAlias const* earlier, TableOrAlias const* joined,
                        I_ENode*& earlierKey, I_ENode*& joinedKey) {
    if (!key.values[0] || !key.values[1] || key.reading == 0 || !earlier || !joined) return false;
    // A value over several earlier tables is the first one's.
    for (int e = 0; e < (key.earlierTables.empty() ? 2 : 1); ++e)
        if (key.tables[e].get() == earlier && key.tables[1 - e].get() == joined) {
            // With e = 1 the key's second value is the one over the earlier side. The pointers
            // handed out are borrowed from `key`; on false they are left untouched.
            earlierKey = key.values[e].get();
            joinedKey = key.values[1 - e].get();
            return true;
        }
    return false;
}

char const* JoinTypeText(std::uint32_t type) {
    static char const* const kTexts[] = {"LEFT OUTER JOIN", "RIGHT OUTER JOIN", "FULL OUTER JOIN",
                                         "INNER JOIN",      "CROSS JOIN",       "FILTER JOIN"};
    // The type is the index, so the order of kTexts must follow EJoinType; 6 and above give the
    // empty text.
    return type <= kJoin_Filter ? kTexts[type] : "";
}

namespace {
String NameOf(JoinOperand const* side) {
    // A side without a table reference gets an empty name, so the explain text shows it as "[]".
    return side && side->mTableRef ? side->mTableRef->get_VisibleName() : String();
}
}  // namespace

String JoinPair::BuildExplainString() const {
    String text("[");
    text << NameOf(mLeft.get()) << "] " << JoinTypeText(mJoinType) << " [" << NameOf(mRight.get()) << "] ";
    if (mLink) text << "ON [" << mLink->get_LinkName() << "]";
    return text;
}

}  // namespace orx
