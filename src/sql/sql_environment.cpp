// The statement environment and the helpers the run shares with prepared
// statements.
#include "sql/sql_environment.h"

#include <algorithm>
#include <atomic>

#include "database/database_imp.h"
#include "database/i_view.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "schema/i_consumer.h"
#include "schema/i_goods.h"
#include "kernel/errors/exceptions.h"
#include "sql/clone_tree.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"
#include "sql/local_connection.h"

namespace orx::zsql {

namespace {

// Counters of the database statistics.
constexpr std::uint32_t kDbStat_Execute = 21;
constexpr std::uint32_t kDbStat_Select = 25;

// A null database is allowed and gives a null kernel face, so an environment can exist without a
// database; the helpers below test for that.
I_DatabaseEx* KernelFace(I_SqlDatabaseEx* db) {
    // The database object keeps its own faces alive; the reference taken
    // here is only for the call.
    return db ? db->get_BaseDatabaseEx().get() : nullptr;
}

}  // namespace

// mSqlDatabase is a plain pointer and keeps nothing alive: db must outlive the environment.
SqlEnvironment::SqlEnvironment(I_SqlDatabaseEx* db, StatementText text, smart_ptr<BindValues> bindings)
    : Environment(KernelFace(db), std::move(bindings)), mText(std::move(text)), mSqlDatabase(db) {}

// The list is written by hand, so a field added to the class takes its default in a copy unless it
// is added here too. The nodes, the cursor, mStarOrder, mNested, mKeepsNoResult, mWithQuery and
// the tables read are left at their defaults.
SqlEnvironment::SqlEnvironment(SqlEnvironment const& other)
    : Environment(other),
      mCursorLocation(other.mCursorLocation),
      mLockType(other.mLockType),
      mCursorDirection(other.mCursorDirection),
      mText(other.mText),
      mXNode(other.mXNode),
      mValue64(other.mValue64),
      mCursorDefs(other.mCursorDefs),
      mConditionDefs(other.mConditionDefs),
      mSecondValue64(other.mSecondValue64),
      mAffectedCount(other.mAffectedCount),
      mQueryFlags(other.mQueryFlags),
      mValue32C(other.mValue32C),
      mActiveDbChanged(other.mActiveDbChanged),
      mDumpLoad(other.mDumpLoad),
      mSqlDatabase(other.mSqlDatabase) {}

SqlEnvironment::~SqlEnvironment() = default;

// Both faces change together; with only one of them moved, names would be looked up in one
// database while the SQL side worked on another.
void SqlEnvironment::put_Database(I_SqlDatabaseEx* db) {
    mSqlDatabase = db;
    Environment::put_Database(KernelFace(db));
}

void SqlEnvironment::ParsedInvariant() const {
    if (!mNode) throw xInternalError(0x99000, "SqlEnvironment::ParsedInvariant");
}

// Must run while the statement's cursor is still in place: RunEnvironments lets go of it right
// afterwards, and a SELECT without its cursor would count as an EXECUTE.
void Env_CollectQueryStatistic(SqlEnvironment* env, std::chrono::steady_clock::time_point started) {
    if (!env) return;
    Database_imp* db = ImpOf(env->get_Database());
    if (!db) return;
    db->Count(env->mCursor ? kDbStat_Select : kDbStat_Execute);
    if (!db->get_IsMonitored() || env->mText.isEmpty()) return;
    auto const elapsed = std::chrono::steady_clock::now() - started;
    db->put_Statistic(env->mText,
                      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()));
}

// With three environments and i = 1, the second and third move; with i = 3 the first test returns.
// When the connection has no active database, the rest are left with a null one.
void Env_PushNewActiveDbToRestEnvs(EnvironmentList& envs, std::uint32_t i) {
    if (envs.get_Count() <= i) return;
    smart_ptr<I_SqlDatabase> active = GetLocalConnection()->get_ActiveDatabase();
    auto* ex = active ? static_cast<I_SqlDatabaseEx*>(active->QueryInterface(I_SqlDatabaseEx::kIID)) : nullptr;
    for (std::uint32_t k = i + 1; k <= envs.get_Count(); ++k) envs.get_ItemAt(k)->put_Database(ex);
}

// Uses the plain constructor, not the copy constructor, so each copy starts with default cursor
// settings, a zero affected count and no flags, whatever the source's last run left in it.
smart_ptr<EnvironmentList> Alg_CopyEnvironments(EnvironmentList const& envs, smart_ptr<BindValues> bindings,
                                                bool cloneTree, I_SqlDatabaseEx* db) {
    smart_ptr<EnvironmentList> copies(new EnvironmentList(envs.get_Count(), kOwnItems));
    for (std::uint32_t k = 1; k <= envs.get_Count(); ++k) {
        SqlEnvironment const* source = envs.get_ItemAt(k);
        auto* copy = new SqlEnvironment(db ? db : source->get_SqlDatabase(), source->mText, bindings);
        // The list owns the copy from here on, so a CloneTree that throws below does not leak it.
        copies->AddItem(copy);
        copy->mPristine = source->mPristine;
        // Preparation works on mNode itself, so each run needs a tree of its own, while the
        // pristine one stays unprepared and can be shared.
        if (cloneTree) copy->mNode = CloneTree(copy->mPristine);
    }
    return copies;
}

}  // namespace orx::zsql

namespace orx::zsql {

namespace {
// Null until a preparer is installed; GetTableOrView then hands out a view as it finds it.
std::atomic<ViewPreparer> gViewPreparer{nullptr};

// Restores the thread's warnings mode, also on failure.
class StWarningsMode {
public:
    // The old mode is read in the initialiser, before the body overwrites it.
    explicit StWarningsMode(unsigned short mode) : mOld(gWarningsMode.get_value()) { gWarningsMode.set_value(mode); }
    ~StWarningsMode() { gWarningsMode.set_value(mOld); }
    unsigned short get_Old() const { return mOld; }

private:
    unsigned short mOld;
};
}  // namespace

void SetViewPreparer(ViewPreparer preparer) { gViewPreparer = preparer; }

// Takes only what the environment has collected so far, so it belongs after the statement's
// preparation; with no goods list the consumer is left unchanged.
void SetDependency(SqlEnvironment& env, I_Consumer& consumer) {
    smart_ptr<Environment::GoodsList> const& goods = env.get_Goods();
    if (!goods) return;
    for (std::uint32_t i = 1; i <= goods->get_Count(); ++i) consumer.AddGoods(goods->get_ItemAt(i));
}

void GetTableOrView(SqlEnvironment& env, String const& name, I_TableEx** table, I_View** view) {
    *table = nullptr;
    *view = nullptr;
    I_DatabaseEx* db = env.get_Database();
    if (!db) return;
    I_Unknown* used = nullptr;
    unsigned short warnings = 0;
    {
        // Both kinds are looked up and one of them normally misses, so the lookups run with mode
        // 0. The old mode is copied out because the guard is gone by the time the single warning
        // below is decided. The view preparer runs under mode 0 as well.
        StWarningsMode quiet(0);
        warnings = quiet.get_Old();
        smart_ptr<I_View> v = db->get_View(name);
        smart_ptr<I_TableEx> t = db->get_Table(name);
        if (v && t) throw xDBError(0x51508, name);
        if (t) {
            *table = t.get();
            used = t.get();
        } else if (v) {
            // The pointer is loaded once, so the preparer that is tested is the one that is
            // called, even if another is installed meanwhile.
            if (ViewPreparer prepare = gViewPreparer.load()) prepare(env, *v);
            *view = v.get();
            used = v.get();
        }
    }
    if (!used) {
        if (warnings != 0) LogWarning("Table ( or view) is not found: ", name, true);
        return;
    }
    // What a subquery or a view's query reads, the statement around it
    // reads too.
    I_Goods* goods = static_cast<I_Goods*>(used->QueryInterface(I_Goods::kIID));
    int depth = 0;
    // The climb starts at env itself and visits at most 1000 environments, so even a parent chain
    // that closed on itself would end.
    for (Environment* e = &env; e && depth < 1000; e = e->get_Parent(), ++depth) {
        e->AddGoods(goods);
        // Views are not noted as tables; ReadsAnyOf finds them through the goods instead. The cast
        // is needed because a parent may be an Environment of another kind.
        if (*table)
            if (auto* sql = dynamic_cast<SqlEnvironment*>(e)) sql->NoteReadTable(*table);
    }
}

// Each table is kept once, compared by address alone.
void SqlEnvironment::NoteReadTable(I_TableEx const* table) {
    if (std::find(mReadTables.begin(), mReadTables.end(), table) == mReadTables.end()) mReadTables.push_back(table);
}

void SqlEnvironment::TakeReadsOf(SqlEnvironment const& own) {
    if (smart_ptr<GoodsList> const& used = own.get_Goods())
        for (std::uint32_t i = 1; i <= used->get_Count(); ++i) AddGoods(used->get_ItemAt(i));
    for (I_TableEx const* t : own.mReadTables) NoteReadTable(t);
    if (own.get_CallsRoutine()) NoteRoutineCall();
    for (smart_ptr<I_ENode> const& v : own.get_VariablesRead()) NoteVariableRead(v.get());
}

// Answers true when in doubt: a routine call or a view counts as reading the tables, since their
// own reads are not listed here. Asked about table A, a statement that reads table B and a view
// over C still gets true.
bool SqlEnvironment::ReadsAnyOf(std::vector<I_TableEx const*> const& tables) const {
    if (get_CallsRoutine()) return true;
    for (I_TableEx const* t : mReadTables)
        if (std::find(tables.begin(), tables.end(), t) != tables.end()) return true;
    if (smart_ptr<GoodsList> const& goods = get_Goods())
        for (std::uint32_t i = 1; i <= goods->get_Count(); ++i)
            if (I_Goods* g = goods->get_ItemAt(i); g && g->get_ObjectKind() == kObjectKind_View) return true;
    return false;
}

// The parent link is what lets GetTableOrView, called for the inner query, report its tables to
// the enclosing statement. It is a plain pointer, so the result must be destroyed before env.
// Cursor settings are not passed on: the inner query keeps the defaults.
std::unique_ptr<SqlEnvironment> OwnEnvironment(SqlEnvironment& env) {
    auto own = std::make_unique<SqlEnvironment>(env.get_SqlDatabase(), env.mText, env.get_Values());
    own->put_Params(env.get_Params());
    own->put_QualifiedParams(env.get_QualifiedParams());
    own->put_Parent(&env);
    // A query inside a view's is kept with the view's tree.
    own->mKeepsNoResult = env.mKeepsNoResult;
    return own;
}

}  // namespace orx::zsql
