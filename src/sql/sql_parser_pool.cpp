// The pool of SQL parser objects.
#include "sql/sql_parser_pool.h"

#include <algorithm>

#include "sql/sql_parser.h"

namespace orx::zsql {

SqlParserPool& SqlParserPool::GetSqlParserPool() {
    // Never destroyed: a parser may come back during the process's exit.
    static SqlParserPool* sSqlParserPool = new SqlParserPool;
    return *sSqlParserPool;
}

SqlParserPool::~SqlParserPool() = default;

void SqlParserPool::Cleanup() {
    SqlParserPool& pool = GetSqlParserPool();
    std::vector<std::unique_ptr<SqlParser>> freed;
    std::lock_guard<std::mutex> lock(pool.mMutex);
    freed.swap(pool.mFree);
    pool.mDropReturned = !pool.mInUse.empty();
}

SqlParserPool::Lease SqlParserPool::Acquire() {
    std::unique_ptr<SqlParser> made;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mFree.empty()) {
            mInUse.push_back(std::move(mFree.back()));
            mFree.pop_back();
            return Lease(*this, mInUse.back().get());
        }
    }
    made = std::make_unique<SqlParser>();  // outside the lock: a new parser takes a while
    std::lock_guard<std::mutex> lock(mMutex);
    // The room for every parser to come back: GiveBack runs as a lease
    // unwinds, out of memory perhaps, and must not allocate.
    mFree.reserve(mFree.size() + mInUse.size() + 1);
    mInUse.push_back(std::move(made));
    return Lease(*this, mInUse.back().get());
}

void SqlParserPool::GiveBack(SqlParser* parser) noexcept {
    std::unique_ptr<SqlParser> dropped;
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = std::find_if(mInUse.begin(), mInUse.end(), [&](auto const& p) { return p.get() == parser; });
    if (it == mInUse.end()) return;
    std::unique_ptr<SqlParser> back = std::move(*it);
    mInUse.erase(it);
    back->put_DoAllCommands(true);  // the next user starts with the whole-text mode and no dump database
    if (mDropReturned) {
        dropped = std::move(back);
        if (mInUse.empty()) mDropReturned = false;
    } else {
        mFree.push_back(std::move(back));
    }
}

SqlParserPool::Lease::~Lease() {
    if (mParser) mPool.GiveBack(mParser);
}

std::size_t SqlParserPool::get_ParserCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFree.size() + mInUse.size();
}

std::size_t SqlParserPool::get_InUseCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mInUse.size();
}

}  // namespace orx::zsql
