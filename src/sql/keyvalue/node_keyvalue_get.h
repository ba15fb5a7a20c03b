// KEYVALUE name [OF TABLE t | OF LINK l] GET [LIKE | RLIKE] (ALL | key, ...)
// [LIMIT ...]: the pairs of a store as a result of two columns, "fld_key"
// and "fld_value" (a variant): all pairs in the store's key order, the
// pairs of the listed keys in written order (a key not held, NULL or of
// the wrong number of parts gives no row), the pairs whose keys match one
// mask (LIKE), or those whose key text holds a match of one regular
// expression (RLIKE; a pattern that does not compile matches nothing).
// LIMIT and OFFSET count the rows the selection gives.
//
// The store is found at every run, as the writes find theirs, so a store
// dropped or made again since the preparation is not read stale; the
// pattern is compiled at every run from that run's value.
#pragma once

#include <cstdint>

#include "kernel/text/regex.h"
#include "schema/i_key_value_ex.h"
#include "sql/cursor_on_values.h"
#include "sql/keyvalue/keyvalue_store.h"
#include "sql/keyvalue/node_keyvalue_set.h"
#include "sql/query/node_query_expr.h"

namespace orx::zsql {

class KeyValueGetRows;

class Node_KeyValue_Default_Get : public Node_QueryExpr {
public:
    // A result that may hold this many rows or more (the store's pair count
    // for ALL and RLIKE, the number of listed keys) is built in a temporary
    // table in memory instead of as values, one object a cell.
    static constexpr std::uint64_t sMax_ForOnValues_KeyValue_Count = 1000000;

    Node_KeyValue_Default_Get(String const& store, smart_ptr<KeyValueExprs> keys, bool like, bool rlike,
                              std::uint32_t offset, std::uint32_t limit);
    Node_KeyValue_Default_Get(Node_KeyValue_Default_Get const& other);

    smart_ptr<I_Node> Clone() override;
    std::uint32_t get_ColumnCount() const override { return 2; }
    std::uint32_t get_RowLimit() const { return mRowLimit; }
    std::uint32_t get_RowOffset() const { return mRowOffset; }

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment& env) override;
    void DoExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    virtual char const* DumpTitle() const { return "Node_KeyValue_Default_Get"; }
    virtual void DumpOwner(I_OStream&) {}

    EKeyValueOwner mOwner = EKeyValueOwner::kDatabase;
    String mOwnerName;

private:
    using Rows = KeyValueGetRows;
    void AllPairs(I_KeyValueEx& store, Rows& rows);
    void MaskedPairs(I_KeyValueEx& store, Rows& rows);
    void ListedPairs(SqlEnvironment& env, I_KeyValueEx& store, Rows& rows);
    // What bounds the run's row count (LIKE has none of its own: its rows
    // are always values).
    std::uint64_t RowBound(I_KeyValueEx& store) const;
    // The slot of one listed key, 0 when the store holds none.
    std::uint32_t SlotOf(I_ENode& key, I_KeyValueEx& store, char16_t delimiter, String& text);
    bool get_Restricted() const { return mRowLimit != kNoLimit || mRowOffset != 0; }

    String mStore;
    smart_ptr<KeyValueExprs> mKeys;  // null for ALL
    bool mLike;
    bool mRLike;
    // The LIMIT clause, kept apart from the query's own: the selection
    // applies it while the rows are read.
    std::uint32_t mRowLimit;
    std::uint32_t mRowOffset;
    RegEx mRegex;
};

class Node_KeyValue_ForTable_Get : public Node_KeyValue_Default_Get {
public:
    Node_KeyValue_ForTable_Get(String const& table, String const& store, smart_ptr<KeyValueExprs> keys, bool like,
                               bool rlike, std::uint32_t offset, std::uint32_t limit);
    smart_ptr<I_Node> Clone() override;

protected:
    char const* DumpTitle() const override { return "Node_KeyValue_ForTable_Get"; }
    void DumpOwner(I_OStream& stream) override;
};

class Node_KeyValue_ForLink_Get : public Node_KeyValue_Default_Get {
public:
    Node_KeyValue_ForLink_Get(String const& link, String const& store, smart_ptr<KeyValueExprs> keys, bool like,
                              bool rlike, std::uint32_t offset, std::uint32_t limit);
    smart_ptr<I_Node> Clone() override;

protected:
    char const* DumpTitle() const override { return "Node_KeyValue_ForLink_Get"; }
    void DumpOwner(I_OStream& stream) override;
};

// Prepares a selection's keys (an empty list becomes none: ALL) after its
// refusals: LIKE or RLIKE with ALL or with more than one key, LIKE with
// RLIKE (xZSQL_Semantic 0x55502). `verb` is "Getting" or "Deleting",
// `statement` "GET" or "DELETE".
void PrepareKeyValueSelection(SqlEnvironment& env, smart_ptr<KeyValueExprs>& keys, bool like, bool rlike,
                              char const* verb, char const* statement);

}  // namespace orx::zsql
