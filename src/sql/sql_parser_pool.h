// SqlParserPool: the process's SQL parser objects. A run leases a free one
// for its length and gives it back at the end; when none is free a new one
// is made, so a parse nested in another (a view compiled while a statement
// is prepared, a trigger while a record is added, a stored text during a
// dump load) never disturbs the parser in use, and two threads never share
// one. The pool is guarded by a mutex of its own.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "zshared/containers/noncopyable.h"

namespace orx::zsql {

class SqlParser;

class SqlParserPool : noncopyable {
public:
    // The lease of one parser; gives it back when it goes.
    class Lease : noncopyable {
    public:
        Lease(Lease&& other) noexcept : mPool(other.mPool), mParser(other.mParser) { other.mParser = nullptr; }
        ~Lease();
        SqlParser* operator->() const noexcept { return mParser; }
        SqlParser& operator*() const noexcept { return *mParser; }
        SqlParser* get() const noexcept { return mParser; }

    private:
        friend class SqlParserPool;
        Lease(SqlParserPool& pool, SqlParser* parser) : mPool(pool), mParser(parser) {}
        SqlParserPool& mPool;
        SqlParser* mParser;
    };

    static SqlParserPool& GetSqlParserPool();
    // Frees the parsers not in use (library shutdown); parsers in use are
    // freed when they come back.
    static void Cleanup();

    Lease Acquire();

    // How many parsers exist and how many are leased.
    std::size_t get_ParserCount() const;
    std::size_t get_InUseCount() const;

private:
    SqlParserPool() = default;
    ~SqlParserPool();
    void GiveBack(SqlParser* parser) noexcept;

    mutable std::mutex mMutex;
    std::vector<std::unique_ptr<SqlParser>> mFree;
    std::vector<std::unique_ptr<SqlParser>> mInUse;
    bool mDropReturned = false;
};

}  // namespace orx::zsql
