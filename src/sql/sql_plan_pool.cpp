// Prepared plans and the pool of a database.
#include "sql/sql_plan_pool.h"

#include "database/database_imp.h"
#include "kernel/errors/exceptions.h"
#include "sql/i_sql_database.h"
#include "sql/secret_texts.h"

namespace orx::zsql {

namespace {

constexpr std::uint32_t kDbStat_PoolUsage = 23;
constexpr std::uint32_t kEnvironmentRoom = 10;

// Only the count matters: a list holding nothing but nulls still counts as values, while a null
// pointer and an empty list do not.
bool HasValues(smart_ptr<BindValues> const& b) { return b && b->get_Count() > 0; }

}  // namespace

SqlPlan::SqlPlan(EnvironmentList const& envs, String text, I_SqlDatabaseEx* db)
    : mText(std::move(text)), mDatabase(db), mEnvironments(Alg_CopyEnvironments(envs, nullptr, false, db)) {}

smart_ptr<EnvironmentList> SqlPlan::get_PreparedEnvironments(smart_ptr<BindValues> bindings) const {
    return Alg_CopyEnvironments(*mEnvironments, std::move(bindings), true, mDatabase);
}

SqlPlanPool::~SqlPlanPool() = default;

std::shared_ptr<SqlPlan const> SqlPlanPool::get_SqlPlan(String const& text) const {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mIndex.find(Key(text));
    if (it == mIndex.end()) return nullptr;
    // The index holds bare pointers, so the list is searched for the shared owner of the one
    // found. Its reference is taken under the lock, which keeps the plan alive for the caller if
    // it is replaced or evicted right after.
    for (auto const& p : mPlans)
        if (p.get() == it->second) return p;
    return nullptr;
}

void SqlPlanPool::StorePlan(EnvironmentList const& envs, String const& text, I_SqlDatabaseEx* db) noexcept {
    // StSqlPoolWorker calls this from its destructor, where an escaping exception would end the
    // process. The trees are copied here, before put_SqlPlan takes the lock.
    try {
        put_SqlPlan(std::make_unique<SqlPlan>(envs, text, db));
    } catch (...) {
    }
}

void SqlPlanPool::put_SqlPlan(std::unique_ptr<SqlPlan> plan) {
    if (!plan) return;
    // A text that carries a password (CREATE USER, MAIL) is not kept: the
    // pool is keyed by the whole text and lives as long as the database.
    if (WithoutPasswords(plan->get_Text()) != plan->get_Text()) return;
    std::shared_ptr<SqlPlan const> shared(std::move(plan));
    std::vector<std::shared_ptr<SqlPlan const>> leaving;  // freed outside the lock
    std::lock_guard<std::mutex> lock(mMutex);
    std::u16string key = Key(shared->get_Text());
    // The old plan of the same text goes first, so replacing it in a full pool pushes out no
    // other: 20 plans of 20 become 19, the loop below does not run, and the new one makes 20
    // again.
    if (auto it = mIndex.find(key); it != mIndex.end()) {
        for (auto p = mPlans.begin(); p != mPlans.end(); ++p)
            if (p->get() == it->second) {
                leaving.push_back(*p);
                mPlans.erase(p);
                break;
            }
        mIndex.erase(it);
    }
    // Makes room for one more. The index entry goes while the plan, whose text gives the key, is
    // still in the list.
    while (!mPlans.empty() && mPlans.size() >= mSize) {
        mIndex.erase(Key(mPlans.front()->get_Text()));
        leaving.push_back(mPlans.front());
        mPlans.erase(mPlans.begin());
    }
    mIndex.emplace(std::move(key), shared.get());
    mPlans.push_back(std::move(shared));
}

// The list is swapped out under the lock and freed after it, since locals go in reverse order.
void SqlPlanPool::InvalidateAllPlans() {
    std::vector<std::shared_ptr<SqlPlan const>> leaving;
    std::lock_guard<std::mutex> lock(mMutex);
    leaving.swap(mPlans);
    mIndex.clear();
}

std::uint32_t SqlPlanPool::get_SQLPoolSize() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSize;
}

std::uint32_t SqlPlanPool::get_PlanCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<std::uint32_t>(mPlans.size());
}

void SqlPlanPool::put_SQLPoolSize(std::uint32_t size) {
    if (size == 0) throw xDataSQLError(0x22023, "QueryPoolMaxSize = 0");
    std::vector<std::shared_ptr<SqlPlan const>> leaving;
    std::lock_guard<std::mutex> lock(mMutex);
    // Shrinking takes from the back, unlike the eviction in put_SqlPlan: from 20 plans to 5, the
    // 15 newest leave. Growing drops nothing.
    while (mPlans.size() > size) {
        mIndex.erase(Key(mPlans.back()->get_Text()));
        leaving.push_back(mPlans.back());
        mPlans.pop_back();
    }
    mSize = size;
}

// The text is kept by reference and must outlive the worker. Empty bindings become null, which
// rules out both the lookup here and the storing in the destructor.
StSqlPoolWorker::StSqlPoolWorker(I_SqlDatabaseEx* db, String const& text, smart_ptr<BindValues> bindings)
    : mDatabase(db), mText(text), mBindings(HasValues(bindings) ? std::move(bindings) : nullptr) {
    if (db->get_PlansPoolEnabled()) {
        mPool = &db->get_PlansPool();
        if (mBindings) {
            mTreeCopyRequired = true;
            if (std::shared_ptr<SqlPlan const> plan = FindQueryInPool()) {
                mPlanFound = true;
                mEnvironments = plan->get_PreparedEnvironments(mBindings);
            }
        }
    }
    if (!mEnvironments) mEnvironments = new EnvironmentList(kEnvironmentRoom, kOwnItems);
}

std::shared_ptr<SqlPlan const> StSqlPoolWorker::FindQueryInPool() {
    std::shared_ptr<SqlPlan const> plan = mPool->get_SqlPlan(mText);
    if (plan)
        if (auto* base = dynamic_cast<Database_imp*>(mDatabase->get_BaseDatabaseEx().get())) base->Count(kDbStat_PoolUsage);
    return plan;
}

StSqlPoolWorker::~StSqlPoolWorker() {
    // The pool's switch is asked again, so one turned off since the constructor gets no new plan.
    if (mErrorSeen || !mBindings || !mPool || mPlanFound || !mDatabase->get_PlansPoolEnabled()) return;
    if (mEnvironments->get_Count() == 0) return;
    mPool->StorePlan(*mEnvironments, mText, mDatabase);
}

}  // namespace orx::zsql
