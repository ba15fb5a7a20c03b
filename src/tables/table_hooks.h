// What a table asks of the layers above it, reached through hooks that
// those layers set while the library loads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tables/column_run.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"
#include "zshared/values/types.h"

namespace orx {

class I_KeyValue;
class I_TableEx;
class I_Query;
class I_ENode;
class I_FieldEx;
class I_Value;

// Makes a key-value store bound to the table (not yet created on disk).
using CreateKeyValueForTableFn = smart_ptr<I_KeyValue> (*)(I_TableEx* table, std::int32_t id, String const& name,
                                                            bool inMemory);
// Null until the key-value stores are part of the library: a table then
// refuses to make one (xFeatureError 0xA000).
extern CreateKeyValueForTableFn pCreateKeyValue_ForTable;

// Makes the search of a table by a WHERE expression. Null until the
// planner is part of the library: result tables then test the expression
// on every record (ScanQuery).
using MakeQueryFn = smart_ptr<I_Query> (*)(smart_ptr<I_TableEx> table, smart_ptr<I_ENode> where, bool flag);
extern MakeQueryFn pMakeQuery;

// Makes the condition that each field equals its value, compared as that
// field's values compare (the values in the fields' own types). Set by the
// planner while the library loads; null before, and a link on several
// value pairs then refuses its searches (xFeatureError 0xA000).
using MakeFieldsEqualFn = smart_ptr<I_ENode> (*)(std::vector<I_FieldEx*> const& fields,
                                                 std::vector<smart_ptr<I_Value>> const& values);
extern MakeFieldsEqualFn pMakeFieldsEqual;

// While it lives, the field nodes of a tree read their fields a run of
// cells at a time, for an evaluation over many records in a row. Set by the
// expressions while the library loads; null before, and trees then read
// value by value.
class CellRunsScope {
public:
    virtual ~CellRunsScope() = default;
};
using HoldCellRunsFn = std::unique_ptr<CellRunsScope> (*)(I_ENode* tree);
extern HoldCellRunsFn pHoldCellRuns;

// An expression's values computed a run of records at a time, for a walk
// over many records of one table in ascending order that does not change
// them meanwhile. Set by the functions while the library loads; null
// before, and every value is computed record by record.
class ValueRun {
public:
    virtual ~ValueRun() = default;
    // Puts record id's value into `value` as the expression's own read into
    // it does; false, with `value` as it was, when the run leaves the record
    // to that read (an overflow, which the read refuses with its own error).
    virtual bool Read(RecID id, I_Value& value) = 0;
    // Record id's number as Read would put it, without a value, for a
    // caller that takes the numbers of many records: 0 and its 64 bits (an
    // integer's as a long long, a real's as a double), 1 for NULL, -1 where
    // the run leaves the record to the expression's own read or gives no
    // number (a text).
    virtual int ReadBits(RecID id, std::uint64_t& bits) = 0;
    // A condition's answer for record id: 1 it holds, 0 it does not (NULL
    // or 0), -1 the run leaves the record to the expression's own read.
    virtual int Holds(RecID id) = 0;
    // For a caller that asks many records of one chunk: the answers of
    // the records [first, first + get_ChunkSize()), first the start of a
    // chunk ((first - 1) % get_ChunkSize() == 0), a byte each as Holds
    // answers, valid until the run's next call. Counts no read: the caller
    // counts the records it took the run's answer for (CountReads).
    virtual signed char const* ChunkHolds(RecID first) = 0;
    virtual RecID get_ChunkSize() const = 0;
    virtual void CountReads(std::uint64_t records) = 0;
    // The cells of the records ids[0, count) after the run's others, each
    // as Read would put it into `value` and ColumnRun::Append keep it;
    // stops before the first record left to the expression's own read.
    // Answers the records appended; `value` is left unsure.
    virtual std::size_t AppendCells(RecID const* ids, std::size_t count, I_Value& value, ColumnRun& run) {
        for (std::size_t k = 0; k < count; ++k) {
            if (!Read(ids[k], value)) return k;
            run.Append(value, count - k - 1);
        }
        return count;
    }
};
// Null when the run evaluator does not cover the tree or, with `target`,
// the kind of value it is read into (a condition has no target).
using MakeValueRunFn = std::unique_ptr<ValueRun> (*)(I_ENode* tree, I_Value const* target);
extern MakeValueRunFn pMakeValueRun;

// A join condition's answers over rows of records, one record of each
// joined table a row, computed a run of rows at a time: the values of a
// table's records read from their cells and compared in vectors, where the
// row path positions every table and asks each node a row. Set by the
// functions while the library loads; null before, and every row goes the
// row path.
class JoinRowsRun {
public:
    virtual ~JoinRowsRun() = default;
    // rows: `count` rows of `width` record ids each (a join table's
    // columns in order, 0 for a table without record); holds[i] for row i
    // as ValueRun::Holds answers (-1: the row path's, as it is for a row
    // missing a record the condition reads).
    virtual void Answer(RecID const* rows, std::size_t count, signed char* holds) = 0;
};
// Null when the run evaluator does not cover the condition over join rows
// of `width` columns.
using MakeJoinRowsRunFn = std::unique_ptr<JoinRowsRun> (*)(I_ENode* condition, std::size_t width);
extern MakeJoinRowsRunFn pMakeJoinRowsRun;

// A copy of a column's stored values for a walk that reads its records in
// any order (a sorted result): each stretch of records is read from the
// storage once, where reading cell by cell would look each one up at a
// random place. A walk in record order reads its stretches so too, each
// cell copied from the stretch in place of a read through the field. Set by the expressions while the library loads; null
// before, and such walks read value by value.
class ColumnCopy {
public:
    virtual ~ColumnCopy() = default;
    // Puts record id's value into `value` as the field's own read does;
    // false, with `value` as it was, when the copy can no longer answer (a
    // stored byte written since it was made, a failed read, its budget
    // spent): the caller reads the field then.
    virtual bool Read(RecID id, I_Value& value) = 0;
    // Record id will be read soon: its copy is fetched into the processor's
    // cache meanwhile. A hint only.
    virtual void Prefetch(RecID /*id*/) {}
    // Copies the values of the records ids[0, count) into a run the copy
    // keeps, in that order, for ReadFromRun to give: a walk in an order of
    // its own reads a stretch of its rows column by column, each column's
    // reads at random places issued together, then row by row from the
    // runs. False, as Read, when the copy can no longer answer.
    virtual bool FillRun(RecID const* /*ids*/, std::size_t /*count*/) { return false; }
    // Puts the value at place k of the run last filled into `value`, as Read
    // does for its record.
    virtual bool ReadFromRun(std::size_t /*k*/, I_Value& /*value*/) { return false; }
    // Appends the cells of the records ids[0, count) to the column run, each
    // as Read would put it into the field's value (its bytes as the value
    // keeps them): a run of a result's rows handed out with no value a
    // cell. False, as Read, when the copy can no longer answer; the run is
    // then left unsure.
    virtual bool AppendCells(RecID const* /*ids*/, std::size_t /*count*/, ColumnRun& /*run*/) { return false; }
    // For runs gathered on several threads at once. Hold reads into the copy
    // the cells of the records ids[0, count) that it lacks (on the calling
    // thread: the storage's reads stay there); false, as Read, when the copy
    // can no longer answer. AppendHeld then appends the cells of held
    // records as AppendCells does, changing nothing of the copy, so that
    // threads may call it at once while no other call runs. Neither counts
    // reads: Served counts those of a run handed out. Current: no stored
    // byte was written since the copy was made, and it still answers.
    virtual bool Hold(RecID const* /*ids*/, std::size_t /*count*/) { return false; }
    // Whether every record's cells are in the copy already: Hold would read
    // nothing.
    virtual bool Held(RecID const* /*ids*/, std::size_t /*count*/) const { return false; }
    virtual void AppendHeld(RecID const* /*ids*/, std::size_t /*count*/, ColumnRun& /*run*/) const {}
    virtual bool Current() const { return false; }
    virtual void Served(std::size_t /*count*/) {}
};
// Null when the field's values cannot be copied so. inOrder: the walk asks
// for ascending records, so the copy keeps only the stretch it read last.
using MakeColumnCopyFn = std::unique_ptr<ColumnCopy> (*)(I_FieldEx* field, bool inOrder);
extern MakeColumnCopyFn pMakeColumnCopy;

}  // namespace orx
