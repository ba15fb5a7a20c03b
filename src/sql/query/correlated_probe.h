// CorrelatedProbe: the records a correlated subquery over one table can
// select, found through an index instead of a run of the whole query.
//
// A subquery such as EXISTS (SELECT 1 FROM b WHERE b.k = a.id AND b.w > 9)
// runs again for each record of the enclosing query. Run as a query, each
// run plans the WHERE, makes selections as wide as b and a result table.
// When the WHERE holds, at its top level (an AND of conditions or one
// condition), an equality of an indexed integer field of the table with a
// value that reads no field of the table (the enclosing record's, a
// constant), the records holding that value are the only ones the WHERE
// can keep: the probe reads them from the index and tests the other
// conditions on each, SQL's way (unknown is not true). A value is probed
// only when the key's type holds it as it is, so the records the index
// gives are those the equality keeps.
//
// The form is taken from the prepared query: one table, neither derived
// nor a view, no grouping or aggregate, no HAVING, no LIMIT or OFFSET, and
// no subquery in the WHERE (whose results would be kept across runs).
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_set>
#include <vector>

#include "expressions/i_enode.h"
#include "fields/i_field_ex.h"
#include "storage/files/cell_copy_epoch.h"
#include "zshared/containers/bit_set.h"

namespace orx::zsql {

class Node_QueryExpr;
class Node_TableExpr;

class CorrelatedProbe {
public:
    // A probe of the prepared query, or null when its form does not allow one.
    static std::unique_ptr<CorrelatedProbe> Of(Node_QueryExpr& query);

    // Whether a record passes the WHERE for the enclosing record whose values
    // are loaded; false in `answered` when this value cannot be probed (the
    // table went, a value out of the field's range): the query must run.
    //
    // When the conditions beside the equality read only the table's fields
    // and values that stay the same through a statement (literals,
    // placeholders), the keys of the records that pass them are read once,
    // after enough probes to pay for it, and answer every enclosing record
    // from then on (a semi-join): until a stored byte is written or one of
    // those values changes, when they are read again. A walk over many
    // enclosing records takes the keys itself (KeysFor) and looks its
    // records' values up among them a run at a time.
    bool AnyRecord(bool& answered);
    // The records (at most `most` of them) that pass the WHERE, into
    // `found`, and their count; `answered` as for AnyRecord.
    std::size_t Records(RecID* found, std::size_t most, bool& answered);
    // The one value the query shows (SELECT without DISTINCT of one value),
    // or null: what a scalar subquery reads of its record.
    I_ENode* get_Shown() const { return mShown.get(); }
    // The value the key equals (the enclosing record's, a constant).
    I_ENode* get_KeyValue() const { return mKeyValue.get(); }
    // For a walk that is to ask `records` more enclosing records at once:
    // the keys of the records passing the other conditions, read now where
    // that many probes pay for them (counted as probes until they do), and
    // the count of their reads, which tells a set made of them that they
    // were read again; null where the semi-join is not allowed or not yet
    // paid for. Valid until the next call.
    std::unordered_set<long long> const* KeysFor(RecID records, std::uint64_t& reads);
    // The key field, whose values the keys are.
    I_FieldEx* get_Key() const { return mKey.get(); }

private:
    CorrelatedProbe() = default;

    Node_TableExpr* mTableExpr = nullptr;
    I_TableEx* mTable = nullptr;
    smart_ptr<I_FieldEx> mKey;
    smart_ptr<I_ENode> mKeyValue;
    smart_ptr<I_ENode> mFilter;  // the WHERE, held for its conditions
    std::vector<smart_ptr<I_ENode>> mRest;  // the conditions beside the equality
    // The semi-join: whether mRest allows it, the values it reads beside the
    // table's fields and what they were when the keys were read.
    bool KeysAnswer(bool& any);
    // Whether the semi-join may answer: allowed, the table still there, and
    // the keys (when read) dropped where what they were read under changed.
    bool KeysCurrent();
    // Counts `probes` more probes; the keys read where they pay: whether
    // they are.
    bool ReadKeysWhenPaid(RecID probes);
    void SelectPassing();
    void ReadKeys();
    bool mKeysAllowed = false;
    std::vector<smart_ptr<I_ENode>> mRestValues;
    std::vector<smart_ptr<I_Value>> mKeysReadUnder;
    std::unique_ptr<cell_copies::StHeld> mHeld;
    std::uint64_t mKeysEpoch = 0;
    smart_ptr<BitSet> mPassing;  // the records passing the other conditions
    bool mKeysRead = false;
    std::uint64_t mKeyReads = 0;
    std::unordered_set<long long> mKeys;
    RecID mProbes = 0;
    smart_ptr<I_ENode> mShown;
};

}  // namespace orx::zsql
