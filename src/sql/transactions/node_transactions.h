// The transaction statements: SET TRANSACTION, BEGIN TRANSACTION, COMMIT
// and ROLLBACK. Each acts on the database of its environment, whose
// transaction they start, end or set (database/lifecycle/database_transactions.cpp):
// BEGIN commits what came before and holds every commit back, COMMIT
// makes the transaction's changes durable, ROLLBACK puts the database
// back as it was at BEGIN; SET TRANSACTION READ ONLY makes the database
// refuse every change inside the transaction.
#pragma once

#include <cstdint>

#include "sql/sql_node.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

enum EIsolationLevel : std::uint32_t {
    kIsolation_ReadUncommitted = 1,
    kIsolation_ReadCommitted = 2,
    kIsolation_RepeatableRead = 3,
    kIsolation_Serializable = 4,
};

// SET TRANSACTION: the modes in statement order, a later one of a kind
// overriding an earlier one.
class Node_Transaction : public SqlNode {
public:
    Node_Transaction() = default;
    Node_Transaction(Node_Transaction const& other) = default;

    void put_IsolationLevel(std::uint32_t level) { mIsolationLevel = level; }
    std::uint32_t get_IsolationLevel() const { return mIsolationLevel; }
    // true: READ WRITE; false: READ ONLY.
    void put_AccessMode(bool readWrite) { mAccessMode = readWrite; }
    bool get_AccessMode() const { return mAccessMode; }

    // "Transaction", then "IsolationLevel" and "AccessMode".
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    // The access mode goes to the database: the running transaction's, or
    // the next one's outside a transaction. Every isolation level is kept:
    // a transaction sees only its own database, one writer at a time, so
    // each of them reads as SERIALIZABLE. No database: nothing to set.
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    std::uint32_t mIsolationLevel = kIsolation_ReadCommitted;
    bool mAccessMode = true;
};

class Node_Begin_Transaction : public SqlNode {
public:
    explicit Node_Begin_Transaction(String name) : mName(std::move(name)) {}
    Node_Begin_Transaction(Node_Begin_Transaction const& other) = default;

    String const& get_Name() const { return mName; }
    // "Begin Transaction ", then the name on a line of its own.
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mName;
};

class Node_Commit : public SqlNode {
public:
    Node_Commit() = default;
    Node_Commit(Node_Commit const& other) = default;
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
};

class Node_Rollback : public SqlNode {
public:
    Node_Rollback() = default;
    Node_Rollback(Node_Rollback const& other) = default;
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
};

// The factories of the tree builder.
smart_ptr<Node_Begin_Transaction> make_transaction_start(String const& name);
smart_ptr<Node_Transaction> make_node_transaction();
smart_ptr<Node_Commit> make_node_commit();
smart_ptr<Node_Rollback> make_node_rollback();

}  // namespace orx::zsql
