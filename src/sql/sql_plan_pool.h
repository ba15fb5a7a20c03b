// The prepared plans of one SQL database. A script run with bound values
// stores what parsing it produced (one environment per statement, each
// with an unprepared copy of its statement tree) under its exact text; the
// next run of the same text with other values takes fresh copies of those
// trees instead of lexing, parsing and building again, and prepares them
// anew, so schema changes between runs are seen. Oldest plans leave first.
//
// The pool is guarded by a mutex of its own; StSqlPoolWorker makes the
// decision for one run.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "sql/sql_environment.h"
#include "zshared/containers/noncopyable.h"

namespace orx::zsql {

class I_SqlDatabaseEx;

class SqlPlan : noncopyable {
public:
    // Keeps the environments' texts and pristine trees (no nodes, no
    // bindings), over db.
    SqlPlan(EnvironmentList const& envs, String text, I_SqlDatabaseEx* db);

    String const& get_Text() const { return mText; }
    // New environments bound to the values, each with a fresh copy of its tree.
    smart_ptr<EnvironmentList> get_PreparedEnvironments(smart_ptr<BindValues> bindings) const;

private:
    String mText;
    I_SqlDatabaseEx* mDatabase;
    smart_ptr<EnvironmentList> mEnvironments;
};

class SqlPlanPool : noncopyable {
public:
    static constexpr std::uint32_t kDefaultSize = 20;

    SqlPlanPool() = default;
    virtual ~SqlPlanPool();

    // The plan of exactly this text (letter case and blanks count), or none.
    // The caller's copy stays valid after the pool lets go of the plan.
    std::shared_ptr<SqlPlan const> get_SqlPlan(String const& text) const;
    // Takes the plan; the oldest leaves when the pool is full. A plan of a
    // text already stored replaces it.
    void put_SqlPlan(std::unique_ptr<SqlPlan> plan);
    // Stores a copy of the environments' trees as the plan of the text. The
    // pool is a cache: a plan that cannot be copied or stored is simply not
    // stored, and what was prepared stands.
    void StorePlan(EnvironmentList const& envs, String const& text, I_SqlDatabaseEx* db) noexcept;
    void InvalidateAllPlans();

    std::uint32_t get_SQLPoolSize() const;
    // At least 1 (0: xDataSQLError 0x22023, nothing changes); the oldest
    // plans stay when the pool shrinks.
    void put_SQLPoolSize(std::uint32_t size);
    std::uint32_t get_PlanCount() const;

private:
    static std::u16string Key(String const& text) { return std::u16string(text.c_str(), text.length()); }

    mutable std::mutex mMutex;
    std::vector<std::shared_ptr<SqlPlan const>> mPlans;  // oldest first
    std::uint32_t mSize = kDefaultSize;
    std::unordered_map<std::u16string, SqlPlan const*> mIndex;
};

// The decision of one run: whether a plan is looked up (only with bound
// values and the pool enabled), where the run's environments come from,
// whether the parse must keep pristine copies, and, at the end of a run
// that found none and failed nowhere, the new plan.
class StSqlPoolWorker : noncopyable {
public:
    StSqlPoolWorker(I_SqlDatabaseEx* db, String const& text, smart_ptr<BindValues> bindings);
    ~StSqlPoolWorker();

    EnvironmentList& GetArrayOfSqlEnvironments() { return *mEnvironments; }
    bool GetIsPoolInvolved() const { return mPlanFound; }
    bool GetTreeCopyRequired() const { return mTreeCopyRequired; }
    void OnError() { mErrorSeen = true; }

private:
    std::shared_ptr<SqlPlan const> FindQueryInPool();

    I_SqlDatabaseEx* mDatabase;
    String const& mText;
    smart_ptr<BindValues> mBindings;
    bool mTreeCopyRequired = false;
    bool mPlanFound = false;
    SqlPlanPool* mPool = nullptr;
    smart_ptr<EnvironmentList> mEnvironments;
    bool mErrorSeen = false;
};

}  // namespace orx::zsql
