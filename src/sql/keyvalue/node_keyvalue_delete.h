// KEYVALUE name [OF TABLE t | OF LINK l] DELETE [LIKE | RLIKE] (ALL | key,
// ...): removes all pairs, the pairs of the listed keys, those whose keys
// match one mask or whose key text holds a match of one regular
// expression; the affected count becomes the number of pairs removed. The
// store is found at every run. Listed keys are all built before the first
// removal, and a removal the store refuses puts back the pairs removed
// before it (keyvalue_put_back.h).
#pragma once

#include <cstdint>

#include "schema/i_key_value_ex.h"
#include "sql/keyvalue/keyvalue_store.h"
#include "sql/keyvalue/node_keyvalue_set.h"
#include "sql/sql_node.h"

namespace orx::zsql {

class Node_KeyValue_Default_Delete : public SqlNode {
public:
    Node_KeyValue_Default_Delete(String const& store, smart_ptr<KeyValueExprs> keys, bool like, bool rlike)
        : mStore(store), mKeys(std::move(keys)), mLike(like), mRLike(rlike) {}
    Node_KeyValue_Default_Delete(Node_KeyValue_Default_Delete const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

protected:
    virtual char const* DumpTitle() const { return "Node_KeyValue_Default_Delete"; }
    virtual void DumpOwner(I_OStream&) {}

    EKeyValueOwner mOwner = EKeyValueOwner::kDatabase;
    String mOwnerName;

private:
    std::uint32_t DeleteAlg(SqlEnvironment& env, I_KeyValueEx& store);
    std::uint32_t DeleteAlgForKeys(SqlEnvironment& env, I_KeyValueEx& store);

    String mStore;
    smart_ptr<KeyValueExprs> mKeys;  // null for ALL
    bool mLike;
    bool mRLike;
};

class Node_KeyValue_ForTable_Delete : public Node_KeyValue_Default_Delete {
public:
    Node_KeyValue_ForTable_Delete(String const& table, String const& store, smart_ptr<KeyValueExprs> keys, bool like,
                                  bool rlike);
    smart_ptr<I_Node> Clone() override;

protected:
    char const* DumpTitle() const override { return "Node_KeyValue_ForTable_Delete"; }
    void DumpOwner(I_OStream& stream) override;
};

class Node_KeyValue_ForLink_Delete : public Node_KeyValue_Default_Delete {
public:
    Node_KeyValue_ForLink_Delete(String const& link, String const& store, smart_ptr<KeyValueExprs> keys, bool like,
                                 bool rlike);
    smart_ptr<I_Node> Clone() override;

protected:
    char const* DumpTitle() const override { return "Node_KeyValue_ForLink_Delete"; }
    void DumpOwner(I_OStream& stream) override;
};

}  // namespace orx::zsql
