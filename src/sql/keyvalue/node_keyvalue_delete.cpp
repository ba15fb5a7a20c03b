/*
 * Removes pairs from a key-value store and reports how many went. PreprocessSql validates and
 * prepares the key expressions; ExecuteSql then checks the right, resolves the store and hands it
 * to DeleteAlg, which chooses between all pairs, a mask or regular expression, and a list of keys.
 * The table and link forms differ only in the owner they set and in their dump, so the removal
 * itself is written once in the base class.
 */
#include "sql/keyvalue/node_keyvalue_delete.h"

#include <vector>

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "sql/data_change/data_change_frame.h"
#include "sql/keyvalue/keyvalue_put_back.h"
#include "sql/keyvalue/node_keyvalue_get.h"
#include "sql/sql_environment.h"
#include "tables/changes/change_log.h"

namespace orx::zsql {

// Written by hand for the sake of mKeys: PreprocessSql replaces items of that list in place, so a
// list shared between copies would let preparing one statement alter the other.
Node_KeyValue_Default_Delete::Node_KeyValue_Default_Delete(Node_KeyValue_Default_Delete const& other)
    : SqlNode(other),
      mOwner(other.mOwner),
      mOwnerName(other.mOwnerName),
      mStore(other.mStore),
      mKeys(CopyExprs(other.mKeys.get())),
      mLike(other.mLike),
      mRLike(other.mRLike) {}

smart_ptr<I_Node> Node_KeyValue_Default_Delete::Clone() {
    return smart_ptr<I_Node>(new Node_KeyValue_Default_Delete(*this));
}

void Node_KeyValue_Default_Delete::Dump(I_OStream& stream) {
    print(stream, DumpTitle());
    stream.IndentRight();
    stream.IndentRight();
    DumpOwner(stream);
    print(stream, mStore);
    DumpLikeFlags(stream, mLike, mRLike);
    DumpKeys(stream, mKeys.get());
    stream.IndentLeft();
    stream.IndentLeft();
}

void Node_KeyValue_Default_Delete::PreprocessSql(SqlEnvironment& env) {
    PrepareKeyValueSelection(env, mKeys, mLike, mRLike, "Deleting", "DELETE");
}

void Node_KeyValue_Default_Delete::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    CheckRight(env, kPrivilegeDelete, "KEYVALUE DELETE");
    smart_ptr<I_KeyValueEx> store = ResolveKeyValueStore(env, mOwner, mOwnerName, mStore);
    // Assigned after DeleteAlg has returned, so a removal that throws leaves the previous count in
    // the environment.
    env.mAffectedCount = DeleteAlg(env, *store);
}

// Relies on PreprocessSql: it turns an empty list into null, which means ALL here, and lets LIKE
// or RLIKE through only with exactly one key, so item 1 exists below.
std::uint32_t Node_KeyValue_Default_Delete::DeleteAlg(SqlEnvironment& env, I_KeyValueEx& store) {
    if (!mKeys) return store.DeleteAll();
    if (mLike && store.get_Kind() <= kKeyValue_ForDatabase)
        throw xFeatureError(0xA000, String("Delete not-structured keyValues by key-mask"));
    if (mLike || mRLike) {
        std::unique_ptr<String> text = TextOf(*mKeys->get_ItemAt(1));
        // A NULL mask or pattern matches nothing: the statement succeeds with a count of 0.
        if (!text) return 0;
        // The store tells the change log each pair before it goes; a
        // failure part way puts them all back, as for any data change.
        StChangeScope scope(&StatementDatabase(env));
        std::uint32_t const count = mLike ? store.DeleteLike(*text) : store.DeleteRegEx(*text);
        // Reached only when the store's call returned normally; an exception skips it, and the
        // scope then ends without having been told to keep the changes.
        scope.Keep();
        return count;
    }
    return DeleteAlgForKeys(env, store);
}

std::uint32_t Node_KeyValue_Default_Delete::DeleteAlgForKeys(SqlEnvironment& env, I_KeyValueEx& store) {
    char16_t const delimiter = StatementDatabase(env).get_KeyDelimiter();
    std::uint32_t const n = mKeys->get_Count();
    // Every key is built before the first delete: a wrongly shaped one
    // refuses the statement before it removes anything.
    std::vector<smart_ptr<I_Value>> keys;
    keys.reserve(n);
    for (std::uint32_t i = 1; i <= n; ++i) {
        I_ENode& expr = *mKeys->get_ItemAt(i);
        // The empty key serves as a probe of the store's shape. A compound one is filled from the
        // expression's text: with two parts and a delimiter of '/', "a/b/c" is refused for having
        // three pieces.
        smart_ptr<I_Value> key = store.MakeNewKeyByStructure();
        if (I_ValueCompound* compound = CompoundOf(key)) {
            FillStructuredKey(store, KeyText(expr, store), *compound, delimiter);
        } else {
            // A one-text store takes the expression's value as it is, in place of the probe. It
            // may be null, and is still pushed so that keys[i - 1] stays the key of item i.
            key = expr.toValue();
        }
        keys.push_back(std::move(key));
    }
    KeyValuePutBack putBack(store);
    std::uint32_t count = 0;
    for (std::uint32_t i = 1; i <= n; ++i) {
        I_Value const* key = keys[i - 1].get();
        try {
            // The last key is not remembered because no later removal can fail after it. With
            // three keys, the first two are remembered, and a throw while deleting the third puts
            // them back.
            if (key && i < n) putBack.Remember(*key);
            if (store.Delete(smart_ptr<I_Value const>(key))) ++count;
        } catch (...) {
            putBack.PutBack();
            throw;
        }
    }
    return count;
}

// ---- the table's and the link's stores

Node_KeyValue_ForTable_Delete::Node_KeyValue_ForTable_Delete(String const& table, String const& store,
                                                             smart_ptr<KeyValueExprs> keys, bool like, bool rlike)
    : Node_KeyValue_Default_Delete(store, std::move(keys), like, rlike) {
    // Set in the body because these members belong to the base class, whose constructor leaves
    // them at the database.
    mOwner = EKeyValueOwner::kTable;
    mOwnerName = table;
}

smart_ptr<I_Node> Node_KeyValue_ForTable_Delete::Clone() {
    // Each subclass needs its own Clone; the inherited one would produce a base node and lose this
    // class's dump.
    return smart_ptr<I_Node>(new Node_KeyValue_ForTable_Delete(*this));
}

void Node_KeyValue_ForTable_Delete::DumpOwner(I_OStream& stream) { print(stream, mOwnerName); }

Node_KeyValue_ForLink_Delete::Node_KeyValue_ForLink_Delete(String const& link, String const& store,
                                                           smart_ptr<KeyValueExprs> keys, bool like, bool rlike)
    : Node_KeyValue_Default_Delete(store, std::move(keys), like, rlike) {
    mOwner = EKeyValueOwner::kLink;
    mOwnerName = link;
}

smart_ptr<I_Node> Node_KeyValue_ForLink_Delete::Clone() {
    return smart_ptr<I_Node>(new Node_KeyValue_ForLink_Delete(*this));
}

void Node_KeyValue_ForLink_Delete::DumpOwner(I_OStream& stream) { print(stream, mOwnerName); }

}  // namespace orx::zsql
