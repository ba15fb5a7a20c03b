// AggrTableBuilder: fills the result table of a query that groups (GROUP
// BY, WITH ROLLUP) or aggregates over all its records. It is given the
// records the query selected, the expressions of the result table's
// columns and the GROUP BY values; it sorts the records by the GROUP BY
// values (NULLs first, a NULL key forms one group), hands every aggregate
// of the columns the records in that order, and writes one row per group:
// the aggregates' values for the group's range, the other columns as they
// read at the group's first record. Without GROUP BY the records are one
// group, and an empty table still gives its one row (COUNT 0, the other
// aggregates NULL, plain columns NULL).
//
// WITH ROLLUP adds, after the last group of each leading part of the keys,
// a sub-total row over the records of that part (the records of a part
// are neighbours in the sorted order, so each aggregate is computed anew
// over the part's range, also AVG, MIN, MAX and DISTINCT ones), with the
// columns of the keys after the part NULL; the last row is the grand total.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "expressions/i_enode.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/array_set.h"

namespace orx::zsql {

class ENode_Func_Agr;
struct ArgumentNumbers;

class AggrTableBuilder {
public:
    AggrTableBuilder(I_TableEx& target, std::vector<smart_ptr<I_ENode>> columns, std::vector<smart_ptr<I_ENode>> keys,
                     bool rollup);

    // Replaces the target's rows by the groups of the records (record ids
    // of the source, in the order WHERE gave them).
    void Build(smart_ptr<ArraySet> records);
    // Without GROUP BY, when the columns read nothing but COUNT(*): the one
    // row for a count of records, which need not be listed.
    bool get_CountsOnly() const;
    void BuildCount(std::uint32_t records);

    // Whether the expression reads a field outside its aggregates.
    static bool ReadsFieldOutsideAggregates(I_ENode* node);
    // Whether the node reads one row that stands whether or not the query
    // has records: a trigger's NEW or OLD field, or an enclosing query's
    // value as a subquery reads it.
    static bool ReadsRowOutsideTheQuery(I_ENode const* node);
    // Whether the expression is, or reads outside its aggregates, the key.
    static bool ReadsKey(I_ENode* node, I_ENode* key);
    // Collects the aggregates of the tree (not those inside another aggregate).
    static void CollectAggregates(I_ENode* node, std::vector<ENode_Func_Agr*>& out);
    // The same grouped value twice: the same node, or two references to one field.
    static bool SameValue(I_ENode* a, I_ENode* b);

private:
    // Sorts the records into mSorted and finds the group starts (0-based
    // positions) and, per start, the first key that differs from the
    // previous record (0 for the first record).
    void SortIntoGroups(ArraySet const& records);
    // Reads the numeric arguments of the aggregates once, in the records'
    // own order (a run of cells where the field allows), into the sorted
    // positions; aggregates of one argument share the numbers.
    void ReadNumbersAhead(ArraySet const& records);
    // The numbers of every aggregate whose argument may be read ahead, in
    // the sorted positions (the records' order while mOrder is empty).
    std::vector<std::pair<ENode_Func_Agr*, std::shared_ptr<ArgumentNumbers const>>> ReadArgumentNumbers(
        ArraySet const& records);
    // One integer key, columns that are the key or COUNT, SUM, AVG, MIN or
    // MAX of numbers (no DISTINCT, no ORDER BY inside): the rows through a
    // hash aggregate (hash_aggregate.h), without sorting the records and
    // without the aggregates' walks. False, nothing written, otherwise.
    bool BuildByHash(ArraySet const& records);
    void SetGroup(std::uint32_t first, std::uint32_t last);
    // Writes one row for the positions first..last (0-based, last < first:
    // none); the columns of keys from nullFrom on are NULL.
    void WriteRow(std::uint32_t first, std::uint32_t last, std::size_t nullFrom);
    // The rows go into the emptied target one by one, or, when its columns
    // all keep plain cells, into cells per column written at the end at once.
    void StartRows();
    void FinishRows();

    I_TableEx& mTarget;
    std::vector<smart_ptr<I_ENode>> mColumns;
    std::vector<smart_ptr<I_ENode>> mKeys;
    bool mRollup;
    std::vector<ENode_Func_Agr*> mAggregates;
    // Per column: the last key it shows or reads, or the key count.
    std::vector<std::size_t> mColumnKey;
    std::vector<bool> mColumnReadsFields;
    smart_ptr<ArraySet> mSorted;
    // Sorted position j (from 0) holds the record at index mOrder[j] of the
    // records given; empty: the same order.
    std::vector<std::uint32_t> mOrder;
    std::vector<std::uint32_t> mStarts;
    std::vector<std::size_t> mFirstChange;
    bool mByColumns = false;
    std::vector<bool> mBlobColumn;  // a BLOB or picture column of the target
    std::vector<bool> mBlobOperand;  // a column whose value is a BLOB operand's bytes
    std::vector<std::vector<char>> mCells;
    std::vector<std::vector<bool>> mNulls;
    std::uint32_t mRows = 0;
};

}  // namespace orx::zsql
