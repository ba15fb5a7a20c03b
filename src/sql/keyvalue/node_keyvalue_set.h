// KEYVALUE name [OF TABLE t | OF LINK l] INSERT | UPDATE | UPSERT
// (key : value, ...) [FOR [RECORD] id | FOR [RECORD] (ids)]: writes the
// pairs in order into the store of the database, of a table or of a link.
// The store is found at every run. All or nothing: every key is built and
// checked before the first write, and a pair the store refuses puts back
// what the pairs before it wrote (keyvalue_put_back.h). A table's key is the
// record id and a text, a link's the two linked record ids and a text:
// FOR gives the ids, else the key text carries every part, joined by the
// database's key delimiter.
#pragma once

#include <cstdint>
#include <vector>

#include "expressions/i_enode.h"
#include "schema/i_key_value_ex.h"
#include "sql/definition/node_link_records.h"
#include "sql/keyvalue/keyvalue_store.h"
#include "sql/sql_node.h"
#include "values/array_forms.h"

namespace orx::zsql {

using KeyValueExprs = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

enum class EKeyValueWrite : std::uint8_t { kInsert, kUpdate, kUpsert };

// The database's store of that name.
class Node_KeyValue_Default_Set : public SqlNode {
public:
    static constexpr EKeyValueOwner kForm = EKeyValueOwner::kDatabase;
    Node_KeyValue_Default_Set(String const& store, smart_ptr<KeyValueExprs> keys, smart_ptr<KeyValueExprs> values);
    Node_KeyValue_Default_Set(Node_KeyValue_Default_Set const& other);

    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

protected:
    virtual void DoAction(I_KeyValueEx& store, smart_ptr<I_Value const> const& key,
                          smart_ptr<I_Value const> const& value) = 0;
    virtual char const* DumpTitle() const = 0;
    virtual void DumpOwner(I_OStream&) {}
    virtual void DumpAfterPair(I_OStream&) {}
    virtual void DumpAfterPairs(I_OStream&) {}

    // Writes every pair into a store keyed by its parts, each key text
    // behind the prefix.
    void WriteStructured(SqlEnvironment& env, I_KeyValueEx& store, String const& prefix);
    // Writes pair i with keys[i - 1], in order; a refusal puts back the
    // pairs written before it.
    void WritePairs(I_KeyValueEx& store, std::vector<smart_ptr<I_Value>> const& keys);
    smart_ptr<I_Value> ValueOf(std::uint32_t i);

    String mStore;
    smart_ptr<KeyValueExprs> mKeys;
    smart_ptr<KeyValueExprs> mValues;
};

// A table's store: FOR id puts the record id before each key text.
class Node_KeyValue_ForTable_Set : public Node_KeyValue_Default_Set {
public:
    static constexpr EKeyValueOwner kForm = EKeyValueOwner::kTable;
    Node_KeyValue_ForTable_Set(String const& table, String const& store, smart_ptr<KeyValueExprs> keys,
                               smart_ptr<KeyValueExprs> values, std::uint32_t record);
    Node_KeyValue_ForTable_Set(Node_KeyValue_ForTable_Set const& other) = default;

    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

protected:
    void DumpOwner(I_OStream& stream) override;
    void DumpAfterPair(I_OStream& stream) override;

    String mTable;
    std::uint32_t mRecord;
};

// A link's store: FOR (left, right) puts the two record ids before each
// key text. The ids are a record list as LINK RECORDS takes one: values
// (numbers, bound parameters, variables, LAST) or a subquery of one column,
// taken two by two. LAST is the record last added to the link's table on
// that side (its first table at odd positions, its second at even ones),
// found when the statement is prepared.
class Node_KeyValue_ForLink_Set : public Node_KeyValue_Default_Set {
public:
    static constexpr EKeyValueOwner kForm = EKeyValueOwner::kLink;
    Node_KeyValue_ForLink_Set(String const& link, String const& store, smart_ptr<KeyValueExprs> keys,
                              smart_ptr<KeyValueExprs> values, smart_ptr<Node_Link_ListOfRecords> records);
    Node_KeyValue_ForLink_Set(Node_KeyValue_ForLink_Set const& other);

    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

protected:
    void DumpOwner(I_OStream& stream) override;
    void DumpAfterPairs(I_OStream& stream) override;

    String mLink;
    smart_ptr<Node_Link_ListOfRecords> mRecords;  // null without FOR
};

// The prefix of the list's records (as its last run gave them): each id and
// the delimiter. An odd count: xCardinalitySQLError 0x21502.
String RecordPrefix(Node_Link_ListOfRecords const* records, char16_t delimiter);

// "Node_KeyValue_<form>_<write>".
char const* KeyValueWriteTitle(EKeyValueOwner form, EKeyValueWrite write);

// The right of the write (an upsert may add or change a pair: Insert and
// Update), refused with the statement's name.
void CheckKeyValueWriteRight(SqlEnvironment& env, EKeyValueWrite write);

// One leaf per form and write: the store's Insert, Update or Upsert.
template <class Base, EKeyValueWrite kWrite>
class KeyValueWriteLeaf : public Base {
public:
    using Base::Base;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new KeyValueWriteLeaf(*this)); }
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override {
        CheckKeyValueWriteRight(env, kWrite);
        Base::ExecuteSql(env, explain);
    }

protected:
    void DoAction(I_KeyValueEx& store, smart_ptr<I_Value const> const& key,
                  smart_ptr<I_Value const> const& value) override {
        if constexpr (kWrite == EKeyValueWrite::kInsert)
            store.Insert(key, value);
        else if constexpr (kWrite == EKeyValueWrite::kUpdate)
            store.Update(key, value);
        else
            store.Upsert(key, value);
    }
    char const* DumpTitle() const override { return KeyValueWriteTitle(Base::kForm, kWrite); }
};

using Node_KeyValue_Default_Insert = KeyValueWriteLeaf<Node_KeyValue_Default_Set, EKeyValueWrite::kInsert>;
using Node_KeyValue_Default_Update = KeyValueWriteLeaf<Node_KeyValue_Default_Set, EKeyValueWrite::kUpdate>;
using Node_KeyValue_Default_Upsert = KeyValueWriteLeaf<Node_KeyValue_Default_Set, EKeyValueWrite::kUpsert>;
using Node_KeyValue_ForTable_Insert = KeyValueWriteLeaf<Node_KeyValue_ForTable_Set, EKeyValueWrite::kInsert>;
using Node_KeyValue_ForTable_Update = KeyValueWriteLeaf<Node_KeyValue_ForTable_Set, EKeyValueWrite::kUpdate>;
using Node_KeyValue_ForTable_Upsert = KeyValueWriteLeaf<Node_KeyValue_ForTable_Set, EKeyValueWrite::kUpsert>;
using Node_KeyValue_ForLink_Insert = KeyValueWriteLeaf<Node_KeyValue_ForLink_Set, EKeyValueWrite::kInsert>;
using Node_KeyValue_ForLink_Update = KeyValueWriteLeaf<Node_KeyValue_ForLink_Set, EKeyValueWrite::kUpdate>;
using Node_KeyValue_ForLink_Upsert = KeyValueWriteLeaf<Node_KeyValue_ForLink_Set, EKeyValueWrite::kUpsert>;

}  // namespace orx::zsql
