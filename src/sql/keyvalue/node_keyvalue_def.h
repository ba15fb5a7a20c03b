// CREATE [OR REPLACE] [TEMPORARY] [RAM] [COMPRESSED] KEYVALUE [IF NOT
// EXISTS] name [FOR TABLES | WITH KEY (types) | FOR TABLE t | FOR LINK l]
// and DROP KEYVALUE [IF EXISTS] name [OF TABLE t | OF LINK l]: the store is
// made and dropped by its owner (the database, the table, the link), which
// keeps the schema; the statements keep nothing between runs.
//
// OR REPLACE checks everything the new store needs that can be checked
// (the owner and its kind, the key part types, a read-only database, a
// temporariness the owner refuses) before the old store is dropped.
#pragma once

#include <cstdint>

#include "links/i_link.h"
#include "schema/i_key_value.h"
#include "tables/i_table_ex.h"
#include "sql/keyvalue/keyvalue_store.h"
#include "sql/sql_node.h"

namespace orx::zsql {

class Node_CreateKeyValue : public SqlNode {
public:
    Node_CreateKeyValue(String const& name, bool orReplace, bool ifNotExists, bool temporary, bool ram,
                        bool compressed)
        : mName(name),
          mOrReplace(orReplace),
          mIfNotExists(ifNotExists),
          mTemporary(temporary),
          mRam(ram),
          mCompressed(compressed) {}
    Node_CreateKeyValue(Node_CreateKeyValue const& other) = default;

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    std::uint64_t get_CreationFlags() const;

protected:
    // The owner's store of the name, null when none.
    struct Owner {
        I_DatabaseEx* db = nullptr;
        smart_ptr<I_TableEx> table;
        smart_ptr<I_Link> link;
    };
    virtual Owner FindOwner(SqlEnvironment& env);
    // What the new store needs that can be refused before an old one goes.
    virtual void CheckCreation(Owner const& owner);
    virtual void Create(Owner const& owner, std::uint64_t flags);
    virtual char const* DumpTitle() const { return "Create_KeyValue"; }
    virtual void DumpTail(I_OStream&) {}
    void DumpFlags(I_OStream& stream);

    String mName;
    bool mOrReplace;
    bool mIfNotExists;
    bool mTemporary;
    bool mRam;
    bool mCompressed;

private:
    static I_KeyValue* StoreOf(Owner const& owner, String const& name);
    static void Drop(Owner const& owner, I_KeyValue* store);
};

// FOR TABLES makes the same store as the plain form.
class Node_CreateKeyValueDef_ForTables : public Node_CreateKeyValue {
public:
    using Node_CreateKeyValue::Node_CreateKeyValue;
    smart_ptr<I_Node> Clone() override;

protected:
    char const* DumpTitle() const override { return "Create_KeyValueDef_ForTable"; }
};

class Node_CreateKeyValueDef_WithKey : public Node_CreateKeyValue {
public:
    Node_CreateKeyValueDef_WithKey(String const& name, bool orReplace, bool ifNotExists, bool temporary, bool ram,
                                   bool compressed, smart_ptr<KeyStructure> parts)
        : Node_CreateKeyValue(name, orReplace, ifNotExists, temporary, ram, compressed), mParts(std::move(parts)) {}
    smart_ptr<I_Node> Clone() override;

protected:
    void CheckCreation(Owner const& owner) override;
    void Create(Owner const& owner, std::uint64_t flags) override;
    char const* DumpTitle() const override { return "Create_KeyValueDef_WithKey"; }
    void DumpTail(I_OStream& stream) override;

private:
    smart_ptr<KeyStructure> mParts;  // shared with copies
};

class Node_CreateKeyValueDef_ForTable : public Node_CreateKeyValue {
public:
    Node_CreateKeyValueDef_ForTable(String const& name, bool orReplace, bool ifNotExists, bool temporary, bool ram,
                                    bool compressed, String const& table)
        : Node_CreateKeyValue(name, orReplace, ifNotExists, temporary, ram, compressed), mTable(table) {}
    smart_ptr<I_Node> Clone() override;

protected:
    Owner FindOwner(SqlEnvironment& env) override;
    void CheckCreation(Owner const& owner) override;
    void Create(Owner const& owner, std::uint64_t flags) override;
    char const* DumpTitle() const override { return "Create_KeyValueDef_ForTable"; }
    void DumpTail(I_OStream& stream) override;

private:
    String mTable;
};

class Node_CreateKeyValueDef_ForLink : public Node_CreateKeyValue {
public:
    Node_CreateKeyValueDef_ForLink(String const& name, bool orReplace, bool ifNotExists, bool temporary, bool ram,
                                   bool compressed, String const& link)
        : Node_CreateKeyValue(name, orReplace, ifNotExists, temporary, ram, compressed), mLink(link) {}
    smart_ptr<I_Node> Clone() override;

protected:
    Owner FindOwner(SqlEnvironment& env) override;
    void CheckCreation(Owner const& owner) override;
    void Create(Owner const& owner, std::uint64_t flags) override;
    char const* DumpTitle() const override { return "Create_KeyValueDef_ForLink"; }
    void DumpTail(I_OStream& stream) override;

private:
    String mLink;
};

class Node_DropKeyValue_Default : public SqlNode {
public:
    Node_DropKeyValue_Default(String const& name, bool ifExists) : mName(name), mIfExists(ifExists) {}
    Node_DropKeyValue_Default(Node_DropKeyValue_Default const& other) = default;

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

protected:
    // Finds the owner (a missing table or link is an error also with IF
    // EXISTS), then its store: null when none; dropped by Drop.
    virtual smart_ptr<I_KeyValue> Find(I_DatabaseEx& db);
    virtual void Drop(I_DatabaseEx& db, smart_ptr<I_KeyValue> const& store);

    String mName;
    bool mIfExists;
};

class Node_DropKeyValue_ForTable : public Node_DropKeyValue_Default {
public:
    Node_DropKeyValue_ForTable(String const& name, String const& table, bool ifExists)
        : Node_DropKeyValue_Default(name, ifExists), mTable(table) {}
    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;

protected:
    smart_ptr<I_KeyValue> Find(I_DatabaseEx& db) override;
    void Drop(I_DatabaseEx& db, smart_ptr<I_KeyValue> const& store) override;

private:
    String mTable;
    smart_ptr<I_TableEx> mOwner;  // of the run under way
};

class Node_DropKeyValue_ForLink : public Node_DropKeyValue_Default {
public:
    Node_DropKeyValue_ForLink(String const& name, String const& link, bool ifExists)
        : Node_DropKeyValue_Default(name, ifExists), mLink(link) {}
    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;

protected:
    smart_ptr<I_KeyValue> Find(I_DatabaseEx& db) override;
    void Drop(I_DatabaseEx& db, smart_ptr<I_KeyValue> const& store) override;

private:
    String mLink;
    smart_ptr<I_Link> mOwner;  // of the run under way
};

}  // namespace orx::zsql
