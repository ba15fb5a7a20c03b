/*
 * Runs the KEYVALUE writes for a store owned by the database, a table or a link. PreprocessSql
 * checks that keys and values match in number and prepares both lists in place, so it has to come
 * before ExecuteSql. ExecuteSql finds the store, works out a prefix from the record ids where the
 * form has them, and builds the complete list of keys. All forms end in WritePairs, which
 * evaluates each value just before its write and leaves the write itself to the leaf's DoAction.
 */
#include "sql/keyvalue/node_keyvalue_set.h"

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "sql/data_change/data_change_frame.h"
#include "sql/keyvalue/keyvalue_put_back.h"
#include "sql/nodes/link_factories.h"
#include "sql/query/copy_node.h"
#include "sql/sql_environment.h"
#include "tables/i_table_ex.h"

namespace orx::zsql {

// The enumerators' own numbers are the indexes and nothing checks their range: rows stand for
// database, table and link, columns for insert (0), update (1) and upsert (2). A change to the
// order or number of either enum needs the same change in this table.
char const* KeyValueWriteTitle(EKeyValueOwner form, EKeyValueWrite write) {
    static char const* const kTitles[3][3] = {
        {"Node_KeyValue_Default_Insert", "Node_KeyValue_Default_Update", "Node_KeyValue_Default_Upsert"},
        {"Node_KeyValue_ForTable_Insert", "Node_KeyValue_ForTable_Update", "Node_KeyValue_ForTable_Upsert"},
        {"Node_KeyValue_ForLink_Insert", "Node_KeyValue_ForLink_Update", "Node_KeyValue_ForLink_Upsert"},
    };
    return kTitles[static_cast<int>(form)][static_cast<int>(write)];
}

void CheckKeyValueWriteRight(SqlEnvironment& env, EKeyValueWrite write) {
    switch (write) {
        case EKeyValueWrite::kInsert: CheckRight(env, kPrivilegeInsert, "KEYVALUE INSERT"); break;
        case EKeyValueWrite::kUpdate: CheckRight(env, kPrivilegeUpdate, "KEYVALUE UPDATE"); break;
        case EKeyValueWrite::kUpsert:
            // Insert is asked first, so a user who holds neither right is refused for Insert.
            CheckRight(env, kPrivilegeInsert, "KEYVALUE UPSERT");
            CheckRight(env, kPrivilegeUpdate, "KEYVALUE UPSERT");
            break;
    }
}

// ---- the database's store

Node_KeyValue_Default_Set::Node_KeyValue_Default_Set(String const& store, smart_ptr<KeyValueExprs> keys,
                                                     smart_ptr<KeyValueExprs> values)
    : mStore(store), mKeys(std::move(keys)), mValues(std::move(values)) {}

// Both lists are copied because PreprocessSql replaces their items in place; with shared lists,
// preparing a clone would also change the node it came from.
Node_KeyValue_Default_Set::Node_KeyValue_Default_Set(Node_KeyValue_Default_Set const& other)
    : SqlNode(other),
      mStore(other.mStore),
      mKeys(CopyExprs(other.mKeys.get())),
      mValues(CopyExprs(other.mValues.get())) {}

void Node_KeyValue_Default_Set::Dump(I_OStream& stream) {
    print(stream, DumpTitle());
    stream.IndentRight();
    stream.IndentRight();
    DumpOwner(stream);
    print(stream, mStore);
    std::uint32_t const n = mKeys ? mKeys->get_Count() : 0;
    std::uint32_t const m = mValues ? mValues->get_Count() : 0;
    // The dump may show a statement whose counts were not checked yet, so the keys lead and a
    // missing value is left out: three keys and two values give a third "Keys" entry without
    // "Values".
    for (std::uint32_t i = 1; i <= n; ++i) {
        print(stream, "Keys");
        stream.IndentRight();
        print(stream, Shown(mKeys->get_ItemAt(i).get()));
        stream.IndentLeft();
        if (i <= m) {
            print(stream, "Values");
            stream.IndentRight();
            print(stream, Shown(mValues->get_ItemAt(i).get()));
            stream.IndentLeft();
        }
        DumpAfterPair(stream);
    }
    DumpAfterPairs(stream);
    stream.IndentLeft();
    stream.IndentLeft();
}

void Node_KeyValue_Default_Set::PreprocessSql(SqlEnvironment& env) {
    std::uint32_t const n = mKeys ? mKeys->get_Count() : 0;
    std::uint32_t const m = mValues ? mValues->get_Count() : 0;
    // Equal counts are what lets the later loops use a key's index for the values too. Two keys
    // with one value give 0x21501, one key with two values 0x21502; two absent lists count as 0
    // and 0 and pass.
    if (m < n) throw xCardinalitySQLError(0x21501);
    if (m > n) throw xCardinalitySQLError(0x21502);
    for (std::uint32_t i = 1; i <= n; ++i) {
        mKeys->get_ItemAt(i) = PreparedNode(mKeys->get_ItemAt(i), env);
        mValues->get_ItemAt(i) = PreparedNode(mValues->get_ItemAt(i), env);
    }
}

// Evaluated anew at each call, with i counted from 1. WritePairs calls it inside its try block, so
// a value that fails to evaluate also undoes the pairs before it.
smart_ptr<I_Value> Node_KeyValue_Default_Set::ValueOf(std::uint32_t i) { return mValues->get_ItemAt(i)->toValue(); }

void Node_KeyValue_Default_Set::WritePairs(I_KeyValueEx& store, std::vector<smart_ptr<I_Value>> const& keys) {
    KeyValuePutBack putBack(store);
    for (std::uint32_t i = 1; i <= keys.size(); ++i) {
        I_Value const* key = keys[i - 1].get();
        try {
            // The key is remembered before its write, while the store still holds the old state.
            // The last key is skipped because no later pair can fail after it: of three pairs, the
            // first two are remembered. A null key is not remembered but still goes to DoAction.
            if (key && i < keys.size()) putBack.Remember(*key);
            DoAction(store, smart_ptr<I_Value const>(key), smart_ptr<I_Value const>(ValueOf(i).get()));
        } catch (...) {
            putBack.PutBack();
            // Rethrown after the undo, so the caller sees the error that stopped the write.
            throw;
        }
    }
}

void Node_KeyValue_Default_Set::WriteStructured(SqlEnvironment& env, I_KeyValueEx& store, String const& prefix) {
    char16_t const delimiter = StatementDatabase(env).get_KeyDelimiter();
    std::uint32_t const n = mKeys ? mKeys->get_Count() : 0;
    // Every key is built before the first write: a NULL or wrongly shaped
    // one refuses the statement before it changes anything.
    std::vector<smart_ptr<I_Value>> keys;
    // With the delimiter ':' and the prefix "7:", the key text "color" becomes "7:color", which is
    // then read into the parts of the key. Each round makes a key object of its own, since all of
    // them are kept until WritePairs runs.
    keys.reserve(n);
    for (std::uint32_t i = 1; i <= n; ++i) {
        String text = prefix;
        text << KeyText(*mKeys->get_ItemAt(i), store);
        smart_ptr<I_Value> key = store.MakeNewKeyByStructure();
        I_ValueCompound* compound = CompoundOf(key);
        // A store whose new key is not a compound has no parts to fill, so the statement is
        // refused here with nothing written.
        if (!compound) throw xFeatureError(0xA000, String("A structured key for this KeyValue"));
        FillStructuredKey(store, text, *compound, delimiter);
        keys.push_back(std::move(key));
    }
    WritePairs(store, keys);
}

void Node_KeyValue_Default_Set::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_KeyValueEx> store = ResolveKeyValueStore(env, EKeyValueOwner::kDatabase, String(), mStore);
    switch (store->get_Kind()) {
        case kKeyValue_ForDatabase: {
            // The store checks a text key itself, at its write.
            std::uint32_t const n = mKeys ? mKeys->get_Count() : 0;
            std::vector<smart_ptr<I_Value>> keys;
            keys.reserve(n);
            // These keys go to the store as evaluated, without a delimiter or parts. One that the
            // store refuses is noticed only at its own write, and WritePairs then puts back the
            // earlier pairs.
            for (std::uint32_t i = 1; i <= n; ++i) keys.push_back(mKeys->get_ItemAt(i)->toValue());
            WritePairs(*store, keys);
            break;
        }
        // A store over tables has a fixed structure of its own: its keys
        // are read from their texts as a structured store's are.
        case kKeyValue_ForDatabase_WithKey:
        case kKeyValue_ForTables: WriteStructured(env, *store, String()); break;
        default: throw xFeatureError(0xA000, String("Writing into this kind of KeyValue"));
    }
}

// ---- a table's store

Node_KeyValue_ForTable_Set::Node_KeyValue_ForTable_Set(String const& table, String const& store,
                                                       smart_ptr<KeyValueExprs> keys, smart_ptr<KeyValueExprs> values,
                                                       std::uint32_t record)
    : Node_KeyValue_Default_Set(store, std::move(keys), std::move(values)), mTable(table), mRecord(record) {}

void Node_KeyValue_ForTable_Set::DumpOwner(I_OStream& stream) { print(stream, mTable); }

void Node_KeyValue_ForTable_Set::DumpAfterPair(I_OStream& stream) { print(stream, static_cast<int>(mRecord)); }

void Node_KeyValue_ForTable_Set::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_KeyValueEx> store = ResolveKeyValueStore(env, EKeyValueOwner::kTable, mTable, mStore);
    String prefix;
    // Record 0 means that no id was given: the prefix stays empty and the key text itself must
    // begin with the record id.
    if (mRecord != 0) prefix << static_cast<unsigned int>(mRecord) << StatementDatabase(env).get_KeyDelimiter();
    WriteStructured(env, *store, prefix);
}

// ---- a link's store

String RecordPrefix(Node_Link_ListOfRecords const* records, char16_t delimiter) {
    String prefix;
    // Two records are read at positions 1 and 2, and the loop ends at 3. One record makes the loop
    // go on to position 2, where the list refuses. With no records i starts at 1, which is odd and
    // above n, so a null list is never touched.
    std::uint32_t const n = records ? records->get_RecordCount() : 0;
    // The position after an odd count's last record refuses it.
    for (std::uint32_t i = 1; i <= n || i % 2 == 0; ++i)
        prefix << static_cast<unsigned int>(records->get_RecordForPosition(i)) << delimiter;
    return prefix;
}

Node_KeyValue_ForLink_Set::Node_KeyValue_ForLink_Set(String const& link, String const& store,
                                                     smart_ptr<KeyValueExprs> keys, smart_ptr<KeyValueExprs> values,
                                                     smart_ptr<Node_Link_ListOfRecords> records)
    : Node_KeyValue_Default_Set(store, std::move(keys), std::move(values)),
      mLink(link),
      mRecords(std::move(records)) {}

// The record list is copied for the same reason as the keys: preparation writes the records found
// for LAST into it.
Node_KeyValue_ForLink_Set::Node_KeyValue_ForLink_Set(Node_KeyValue_ForLink_Set const& other)
    : Node_KeyValue_Default_Set(other),
      mLink(other.mLink),
      mRecords(other.mRecords ? CopyNode(other.mRecords.get()) : nullptr) {}

void Node_KeyValue_ForLink_Set::PreprocessSql(SqlEnvironment& env) {
    Node_KeyValue_Default_Set::PreprocessSql(env);
    if (!mRecords) return;
    Node_Link_ListOfRecords::Values const* values = mRecords->get_Values();
    for (std::uint32_t i = 1; values && i <= values->get_Count(); ++i) {
        // An empty item stands for LAST. One call of ReplaceLast handles the whole list, hence the
        // break after the first one found.
        if (values->get_ItemAt(i)) continue;
        // LAST: the link's tables say whose last record it is.
        I_DatabaseEx& db = StatementDatabase(env);
        smart_ptr<I_Link> link = OwnerLink(db, mLink);
        I_TableEx const* first = link->get_Table(1);
        I_TableEx const* second = link->get_Table(2);
        // Both tables are needed even if LAST stands on one side only, as their names are read
        // just below.
        if (!first || !second) throw xLinkError(0x81502, mLink);
        ReplaceLast(*mRecords, first->get_Name(), second->get_Name(), &db);
        break;
    }
    // Comes after the replacement, so the list is prepared with the records that LAST stood for.
    mRecords->PreprocessSql(env);
}

void Node_KeyValue_ForLink_Set::DumpOwner(I_OStream& stream) { print(stream, mLink); }

void Node_KeyValue_ForLink_Set::DumpAfterPairs(I_OStream& stream) {
    if (!mRecords) return;
    print(stream, smart_ptr<I_Node>(mRecords.get()));
}

void Node_KeyValue_ForLink_Set::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    smart_ptr<I_KeyValueEx> store = ResolveKeyValueStore(env, EKeyValueOwner::kLink, mLink, mStore);
    // RecordPrefix reads the ids of the list's latest run, so the list must run first; this also
    // gives every execution the current parameter values.
    if (mRecords) mRecords->ExecuteSql(env, explain);
    WriteStructured(env, *store, RecordPrefix(mRecords.get(), StatementDatabase(env).get_KeyDelimiter()));
}

}  // namespace orx::zsql
