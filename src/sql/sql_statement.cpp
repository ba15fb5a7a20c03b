// Prepared statements: binds, plans and runs.
#include "sql/sql_statement.h"

#include <algorithm>
#include <memory>

#include "database/database_imp.h"
#include "database/lifecycle/failed_writes.h"
#include "kernel/objects/database_serial.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "planner/plan/dump_explain_header.h"
#include "sql/i_cursor.h"
#include "sql/secret_texts.h"
#include "sql/i_sql_database.h"
#include "sql/local_connection.h"
#include "sql/clone_tree.h"
#include "sql/out_of_memory.h"
#include "sql/procedural/node_block.h"
#include "sql/query/node_select.h"
#include "sql/query_result.h"
#include "sql/sql_parser.h"
#include "sql/prepare_at_run.h"
#include "sql/sql_parser_pool.h"
#include "sql/sql_plan_pool.h"
#include "sql/statement_scope.h"
#include "sql/system_variables.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"
#include "zshared/system/exact_cast.h"

namespace orx::zsql {

namespace {

constexpr std::uint32_t kRoom = 10;

smart_ptr<I_Value> NewValue(std::uint32_t type) {
    // Texts have a factory of their own (the binds size them afterwards).
    smart_ptr<I_Value> v = type == kTypeString ? internal::CreateValue_String(internal::kValueNullable, 1, nullptr, false)
                                               : internal::CreateValue(type, internal::kValueNullable);
    if (!v) throw xFeatureError(0x0A000, "value of this type");
    return v;
}

// An upper bound of the 0-based bind indexes the placeholders of a text can
// name: each "?" takes the next number and ":n" names n, so no placeholder
// names an index at or past the count of "?" and the largest number written
// in the text. Read off the characters alone, so it holds whatever grammar
// parses the text.
std::uint64_t PlaceholderBound(String const& text) {
    std::uint64_t questionMarks = 0, largest = 0, number = 0;
    bool inNumber = false;
    for (int i = 0, n = text.length(); i < n; ++i) {
        char16_t c = text.c_str()[i];
        if (c >= u'0' && c <= u'9') {
            number = inNumber ? std::min<std::uint64_t>(number * 10 + (c - u'0'), 0xFFFFFFFFull) : c - u'0';
            inNumber = true;
            largest = std::max(largest, number);
            continue;
        }
        inNumber = false;
        if (c == u'?') ++questionMarks;
    }
    return std::max(questionMarks, largest);
}

DatabaseSerial* SerialOf(I_SqlDatabaseEx* db) {
    smart_ptr<I_DatabaseEx> base = db ? db->get_BaseDatabaseEx() : nullptr;
    return base ? base->get_Mutex() : nullptr;
}

}  // namespace

SqlStatement::SqlStatement(I_SqlDatabaseEx* db, String text)
    : mDatabase(db), mQuery(std::move(text)), mPlaceholderBound(PlaceholderBound(mQuery)) {}

SqlStatement::~SqlStatement() {
    // Taken before mDatabase is read: a closing database holds it while it
    // makes a statement going on another thread forget it.
    StDatabaseSerial serial;
    if (mDatabase) {
        try {
            mDatabase->RemoveStatement(*this);
        } catch (...) {
            // Not in the list (any more): nothing to undo.
        }
    }
    // The plan's nodes reach the database as they go (a VALUES result
    // drops its table from it): they go while the serialisation is held,
    // not after it, when a close on another thread may have freed it.
    mPlan = nullptr;
}

void* SqlStatement::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<SqlStatement*>(this);
    switch (iid) {
        case 1:
        case I_SqlStatement::kIID: return static_cast<I_SqlStatement*>(self);
        case IID_I_ForeignPlugin: return static_cast<I_ForeignPlugin*>(self);
        default: return nullptr;
    }
}

smart_ptr<I_SqlDatabase> SqlStatement::get_SqlDatabase() const { return smart_ptr<I_SqlDatabase>(mDatabase); }

void SqlStatement::ForgetPlan() {
    mSchemaStamp = 0;
    mPlan = nullptr;
    mPlanRow = nullptr;
}

void SqlStatement::Invalidate() {
    mSchemaStamp = 0;
    mDatabase = nullptr;
    mPlan = nullptr;
    mPlanRow = nullptr;
    mRows = nullptr;
    mWorkRow = nullptr;
}

// ---- binds -------------------------------------------------------------------------

smart_ptr<BindValues> SqlStatement::CurrentRow() const {
    if (!mRows || mRows->get_Count() == 0) return nullptr;
    return mRows->get_ItemAt(mRows->get_Count());
}

smart_ptr<I_Value> SqlStatement::GetBindValue(std::uint32_t index) {
    if (!mRows) {
        mRows = new BindRows(kRoom, kOwnItems);
        mRows->AddItem(smart_ptr<BindValues>(new BindValues(kRoom, kOwnItems)));
        return nullptr;
    }
    smart_ptr<BindValues> row = CurrentRow();
    if (!row || index >= row->get_Count()) return nullptr;
    return row->get_ItemAt(index + 1);
}

void SqlStatement::AddBindValue(smart_ptr<I_Value> value) {
    if (!CurrentRow()) GetBindValue(0);
    CurrentRow()->AddItem(std::move(value));
}

smart_ptr<I_Value>& SqlStatement::Slot(std::uint32_t index, bool checked) {
    // Refused before anything is made: an index past every placeholder
    // would only grow the row (to gigabytes for the largest ones).
    if (checked && index >= mPlaceholderBound) throw xDynamicSQLError(0x7001);
    // The row is reached by pointer: a bind per value of every row, no
    // reference taken and given back for each.
    if (!mRows) mRows = new BindRows(kRoom, kOwnItems);
    std::uint32_t const rows = mRows->get_Count();
    BindValues* row = rows ? mRows->get_ItemAt(rows).get() : nullptr;
    if (!row) {
        mRows->AddItem(smart_ptr<BindValues>(new BindValues(kRoom, kOwnItems)));
        row = mRows->get_ItemAt(mRows->get_Count()).get();
    }
    if (index >= row->get_Count()) row->SetItemsCount(index + 1);  // the slots between stay missing
    return row->get_ItemAt(index + 1);
}

void SqlStatement::Retype(smart_ptr<I_Value>& slot, std::uint32_t type) {
    if (!slot || slot->get_Type() == type) return;
    // A value of another type: the placeholders and the columns made of
    // them take the new type at the next run's preparation.
    slot = nullptr;
    mPlanSound = false;
}

I_Value& SqlStatement::TypedSlot(std::uint32_t index, std::uint32_t type) {
    smart_ptr<I_Value>& slot = Slot(index);
    Retype(slot, type);
    if (!slot) slot = NewValue(type);
    slot->put_IsNull(false);
    return *slot;
}

void SqlStatement::Bind_null(std::uint32_t index) {
    smart_ptr<I_Value>& slot = Slot(index);
    if (!slot) slot = NewValue(kTypeString);
    slot->put_IsNull(true);
}
void SqlStatement::Bind_bool(std::uint32_t i, bool v) { TypedSlot(i, kTypeBoolean).put_Boolean(v); }
void SqlStatement::Bind_uint8(std::uint32_t i, std::uint8_t v) { TypedSlot(i, kTypeByte).put_Byte(v); }
void SqlStatement::Bind_uint16(std::uint32_t i, std::uint16_t v) { TypedSlot(i, kTypeUShort).put_UShort(v); }
void SqlStatement::Bind_int16(std::uint32_t i, std::int16_t v) { TypedSlot(i, kTypeShort).put_Short(v); }
void SqlStatement::Bind_uint32(std::uint32_t i, std::uint32_t v) { TypedSlot(i, kTypeULong).put_ULong(v); }
void SqlStatement::Bind_int32(std::uint32_t i, std::int32_t v) { TypedSlot(i, kTypeLong).put_Long(v); }
void SqlStatement::Bind_uint64(std::uint32_t i, std::uint64_t v) { TypedSlot(i, kTypeULLong).put_ULLong(v); }
void SqlStatement::Bind_int64(std::uint32_t i, std::int64_t v) { TypedSlot(i, kTypeLLong).put_LLong(v); }
void SqlStatement::Bind_float(std::uint32_t i, float v) { TypedSlot(i, kTypeFloat).put_Float(v); }
void SqlStatement::Bind_double(std::uint32_t i, double v) { TypedSlot(i, kTypeDouble).put_Double(v); }

void SqlStatement::Bind_string(std::uint32_t index, String const& value) {
    smart_ptr<I_Value>& slot = Slot(index);
    Retype(slot, kTypeString);
    if (!slot) slot = NewValue(kTypeString);
    slot->put_Allocated(2 * static_cast<std::uint32_t>(value.length()) + 2);
    slot->put_IsNull(false);
    slot->put_String(value);
}

void SqlStatement::Bind_binary(std::uint32_t index, void const* bytes, std::uint32_t size) {
    smart_ptr<I_Value>& slot = Slot(index);
    Retype(slot, kTypeFixedBinary);
    if (!slot) {
        slot = internal::CreateValue_Raw(kTypeFixedBinary, internal::kValueNullable, size);
        if (!slot) throw xFeatureError(0x0A000, "binary value");
    }
    slot->put_Allocated(size);
    slot->put_IsNull(false);
    char const* b = static_cast<char const*>(bytes);
    slot->put_String(b, b + size);
}

void SqlStatement::Bind_value(std::uint32_t index, smart_ptr<I_Value> value) {
    BindValueAt(index, std::move(value), true);
}

void SqlStatement::BindValueAt(std::uint32_t index, smart_ptr<I_Value> value, bool checked) {
    smart_ptr<I_Value>& slot = Slot(index, checked);
    if (!value) {
        if (!slot) slot = NewValue(kTypeString);
        slot->put_IsNull(true);
        return;
    }
    Retype(slot, value->get_Type());
    if (!slot) {
        slot = value->Clone(true);
        return;
    }
    // A text longer than the one the slot was made for would be cut to its
    // room: the slot takes the new value's.
    if (slot->get_Allocated() < value->get_Allocated()) slot->put_Allocated(value->get_Allocated());
    slot->Assign(*value);
}

void SqlStatement::Bind(smart_ptr<BindValues> row) {
    if (!row) throw xFeatureError(0x0A000, "inBindings == null");
    if (!mRows) {
        mRows = new BindRows(kRoom, kOwnItems);
        mRows->AddItem(row);
        return;
    }
    // A row of the host's may carry more values than the text reads; they
    // are kept, as a first row is.
    for (std::uint32_t i = 1; i <= row->get_Count(); ++i) BindValueAt(i - 1, row->get_ItemAt(i), false);
}

void SqlStatement::Bind(smart_ptr<BindRows> rows) {
    if (!rows) throw xFeatureError(0x0A000, "inBindings == null");
    mRows = std::move(rows);
    mWorkRow = nullptr;
}

void SqlStatement::AddBindRow() {
    smart_ptr<BindValues> row(new BindValues(kRoom, kOwnItems));
    if (!mRows) {
        mRows = new BindRows(kRoom, kOwnItems);
    } else if (mRows->get_Count() > 0) {
        smart_ptr<BindValues> first = mRows->get_ItemAt(1);
        for (std::uint32_t i = 1; i <= first->get_Count(); ++i) {
            smart_ptr<I_Value> const& v = first->get_ItemAt(i);
            row->AddItem(v ? v->Clone(true) : nullptr);
        }
    }
    mRows->AddItem(row);
}

void SqlStatement::Init() {
    mRows = nullptr;
    mWorkRow = nullptr;
    mPlan = nullptr;
    mPlanRow = nullptr;
}

// ---- plans ---------------------------------------------------------------------------

I_DatabaseEx* SqlStatement::BaseDatabase() const { return mDatabase->get_BaseDatabaseEx().get(); }

std::uint64_t SqlStatement::SchemaStamp() const {
    Database_imp* db = ImpOf(mDatabase->get_BaseDatabaseEx().get());
    return db ? db->get_SchemaChangesCounter(true) : 0;
}

namespace {

bool IsTextValue(std::uint32_t type) { return type == kTypeString || type == kTypeVarChar || type == kTypeText; }

// What `of` tells of each bound value (null for a value not bound), in
// their order.
template <class Of>
std::vector<std::uint32_t> EachBound(BindValues const* row, Of const& of) {
    std::vector<std::uint32_t> out;
    if (!row) return out;
    out.reserve(row->get_Count());
    for (std::uint32_t i = 1; i <= row->get_Count(); ++i) out.push_back(of(row->get_ItemAt(i).get()));
    return out;
}

}  // namespace

std::vector<std::uint32_t> SqlStatement::KindsOf(BindValues const* row) {
    return EachBound(row, [](I_Value const* value) { return value ? value->get_Type() : 0u; });
}

std::vector<std::uint32_t> SqlStatement::TextLengthsOf(BindValues const* row) {
    return EachBound(row, [](I_Value const* value) {
        return value && IsTextValue(value->get_Type()) && !value->get_IsNull() ? value->get_Length() : 0u;
    });
}

bool SqlStatement::KeepsPlannedKinds(BindValues const* row) const {
    // Read in place: a point query runs here many times a second.
    std::uint32_t const n = row ? row->get_Count() : 0;
    if (n != mPlanKinds.size() || n != mPlanTextLengths.size()) return false;
    for (std::uint32_t i = 1; i <= n; ++i) {
        I_Value const* value = row->get_ItemAt(i).get();
        std::uint32_t const type = value ? value->get_Type() : 0;
        if (type != mPlanKinds[i - 1]) return false;
        if (IsTextValue(type) && !value->get_IsNull() && value->get_Length() > mPlanTextLengths[i - 1]) return false;
    }
    return true;
}

namespace {

// The kinds a statement's run checks: none for one that prepares its parts
// again itself.
VariableKinds KindsToKeep(SqlEnvironment const& env) {
    auto const* node = dynamic_cast<SqlNode const*>(env.mNode.get());
    if (node && PreparesKindsItself(*node)) return VariableKinds();
    return VariableKinds(env.get_VariablesRead());
}

}  // namespace

void SqlStatement::MakePlanReady(smart_ptr<BindValues> const& row) {
    bool reusable = mPlan && mPlanSound && mSchemaStamp == SchemaStamp() && mPlanRow == row &&
                    KeepsPlannedKinds(row.get());
    if (!reusable) Prepare(row);
}

void SqlStatement::Prepare(smart_ptr<BindValues> const& row) {
    ++mPrepareCount;
    mPlanSound = false;
    mPlanRow = row;
    mPlanKinds = KindsOf(row.get());
    mPlanTextLengths = TextLengthsOf(row.get());
    // A text prepared before (by any statement of this database) is not
    // parsed again: its stored trees are copied. What the trees name is
    // looked up anew below, so schema changes since then are seen.
    bool const pooled = mDatabase->get_PlansPoolEnabled();
    std::shared_ptr<SqlPlan const> const stored = pooled ? mDatabase->get_PlansPool().get_SqlPlan(mQuery) : nullptr;
    mPlan = stored ? stored->get_PreparedEnvironments(row) : smart_ptr<EnvironmentList>(new EnvironmentList(kRoom, kOwnItems));
    try {
        if (!stored) {
            SqlParserPool::Lease parser = SqlParserPool::GetSqlParserPool().Acquire();
            parser->ParseCommand(mDatabase, mQuery, row, *mPlan, pooled);
        }
        mPlanVariables.clear();
        mPlanAtRun.clear();
        for (std::uint32_t k = 1; k <= mPlan->get_Count(); ++k) {
            SqlEnvironment& env = *mPlan->get_ItemAt(k);
            bool atRun = false;
            try {
                // The first statement runs straight after this preparation.
                StPrepareAtRun wait(k > 1);
                PreprocessCommand(env);
            } catch (PrepareAtRun::Postponed const&) {
                atRun = true;
            }
            mPlanVariables.push_back(atRun ? VariableKinds() : KindsToKeep(env));
            mPlanAtRun.push_back(atRun);
        }
        if (gTunesMode.get_value() != 0) DumpExplainHeader(WithoutPasswords(mQuery), stored != nullptr);
        mSchemaStamp = SchemaStamp();
        mPlanSound = true;
        if (pooled && !stored && mPlan->get_Count() > 0)
            mDatabase->get_PlansPool().StorePlan(*mPlan, mQuery, mDatabase);
    } catch (xException const& e) {
        if (mPlan->get_Count() > 0) SetErrorInfo(*mPlan->get_ItemAt(1), e);
        throw;
    }
}

void SqlStatement::FitVariableKinds(EnvironmentList& plan, std::uint32_t position) {
    if (position > mPlanVariables.size()) return;
    bool const atRun = mPlanAtRun[position - 1];
    if (!atRun && mPlanVariables[position - 1].Hold()) return;
    SqlEnvironment*& slot = plan.get_ItemAt(position);
    auto fresh = std::make_unique<SqlEnvironment>(slot->get_SqlDatabase(), slot->mText, slot->get_Values());
    if (slot->mPristine) {
        fresh->mPristine = slot->mPristine;
        fresh->mNode = CloneTree(slot->mPristine);
    } else {
        // Prepared without the plans pool: no unprepared copy was kept, the
        // text gives the statement again.
        EnvironmentList parsed(kRoom, kOwnItems);
        SqlParserPool::Lease parser = SqlParserPool::GetSqlParserPool().Acquire();
        parser->ParseCommand(mDatabase, mQuery, slot->get_Values(), parsed, false);
        if (position > parsed.get_Count()) throw xInternalError(0x99000, "SqlStatement::FitVariableKinds");
        fresh->mNode = parsed.get_ItemAt(position)->mNode;
    }
    {
        StPrepareAtRun now(false);
        PreprocessCommand(*fresh);
    }
    mPlanAtRun[position - 1] = false;
    if (!atRun) ++mStatementsPreparedAgain;
    mPlanVariables[position - 1] = KindsToKeep(*fresh);
    if (auto* node = dynamic_cast<SqlNode*>(slot->mNode.get())) node->CleanUpSql();
    delete slot;
    slot = fresh.release();
}

// ---- runs ----------------------------------------------------------------------------

void SqlStatement::CheckValid() const {
    if (!mDatabase) throw xFeatureError(0x0A000, "Using invalid SqlStatement");
}

void SqlStatement::CheckSingleRow(char const* what) const {
    if (mRows && mRows->get_Count() > 1) throw xFeatureError(0x0A000, what);
}

void SqlStatement::SqlQuery_(QueryResult& result, ECursorLocation location, ELockType lock,
                             ECursorDirection direction) {
    StDatabaseChanger changer(mDatabase);
    std::uint32_t total = 0;
    // Held for the run: a ROLLBACK in it makes the statement forget its plan.
    smart_ptr<EnvironmentList> const plan = mPlan;
    Database_imp* base = ImpOf(mDatabase->get_BaseDatabaseEx().get());
    std::uint32_t const reloads = base ? base->get_ReloadCount() : 0;
    std::uint32_t const n = plan->get_Count();
    try {
        // A failed write leaves the databases at their last commit.
        RunRestoringAfterFailedWrites([&] {
            for (std::uint32_t k = 1; k <= n; ++k) {
                // The statements after a rollback were prepared against objects
                // it took away.
                if (k > 1 && base && base->get_ReloadCount() != reloads)
                    throw xFeatureError(0xA000, String("statements after ROLLBACK in one prepared statement"));
                FitVariableKinds(*plan, k);
                SqlEnvironment& env = *plan->get_ItemAt(k);
                env.mAffectedCount = 0;
                env.mCursorLocation = location;
                env.mLockType = lock;
                env.mCursorDirection = direction;
                auto const started = std::chrono::steady_clock::now();
                ProceedCommand(env);
                if (env.mActiveDbChanged) Env_PushNewActiveDbToRestEnvs(*plan, k);
                total += env.mAffectedCount;
                result.SetFlags(env.mQueryFlags);
                Env_CollectQueryStatistic(&env, started);
            }
        });
    } catch (xException const& e) {
        if (n > 0) SetErrorInfo(*plan->get_ItemAt(1), e);
        throw;
    }
    if (n == 0) return;
    SqlEnvironment& last = *plan->get_ItemAt(n);
    if (total != 0) result.put_AsULong(total);
    if (I_DatabaseEx* db = last.get_Database()) result.put_LastRecID(db->get_LastInserted_RecID());
    if (last.mCursor) {
        result.put_AsCursor(last.mCursor);
        last.mCursor = nullptr;
    }
}

smart_ptr<I_Cursor> SqlStatement::RunPointSearch(ECursorLocation location, ELockType lock,
                                                 ECursorDirection direction) {
    // Held for the run, as the general run holds it: the restore after a
    // failed write reloads the database, and the statement forgets its plan.
    smart_ptr<EnvironmentList> const plan = mPlan;
    if (plan->get_Count() != 1) return nullptr;
    try {
        FitVariableKinds(*plan, 1);
    } catch (xException const& e) {
        SetErrorInfo(*plan->get_ItemAt(1), e);
        throw;
    }
    SqlEnvironment& env = *plan->get_ItemAt(1);
    auto* select = ExactCast<Node_Select>(env.mNode.get());
    Database_imp* base = ImpOf(mDatabase->get_BaseDatabaseEx().get());
    // A monitored database times each statement: the general run does.
    if (!select || !base || base->get_IsMonitored()) return nullptr;
    StDatabaseChanger changer(mDatabase);
    smart_ptr<I_Cursor> cursor;
    try {
        env.mAffectedCount = 0;
        env.mCursorLocation = location;
        env.mLockType = lock;
        env.mCursorDirection = direction;
        // Files that failed a change are restored (and the run refused) as
        // before any run.
        RunRestoringAfterFailedWrites([&] {
            BeginCommandRun(env);
            cursor = select->RunPointSearch(env);
        });
        if (!cursor) return nullptr;
        ++mPointRuns;
        // Counted as a run that made a cursor.
        env.mCursor = cursor;
        Env_CollectQueryStatistic(&env, {});
        env.mCursor = nullptr;
    } catch (xException const& e) {
        env.mCursor = nullptr;
        SetErrorInfo(env, e);
        throw;
    }
    return cursor;
}

smart_ptr<I_Cursor> SqlStatement::SqlSelect(ECursorLocation location, ELockType lock, ECursorDirection direction) {
    return RunCodingOutOfMemory("SqlSelect", [&]() -> smart_ptr<I_Cursor> {
        CheckValid();
        CheckSingleRow("Using multi-row binding in SqlSelect()");
        StDatabaseSerial serial(SerialOf(mDatabase));
        StStatementScope scope(BaseDatabase());
        MakePlanReady(mRows && mRows->get_Count() ? mRows->get_ItemAt(1) : nullptr);
        smart_ptr<I_Cursor> cursor = RunPointSearch(location, lock, direction);
        QueryResult result;
        if (!cursor) {
            SqlQuery_(result, location, lock, direction);
            cursor = result.get_AsCursor();
        }
        scope.Keep();
        return cursor;
    });
}

smart_ptr<QueryResult> SqlStatement::SqlQuery(ECursorLocation location, ELockType lock, ECursorDirection direction) {
    return RunCodingOutOfMemory("SqlQuery", [&]() -> smart_ptr<QueryResult> {
        CheckValid();
        CheckSingleRow("Using multi-row binding in SqlQuery()");
        smart_ptr<QueryResult> result(new QueryResult);
        StDatabaseSerial serial(SerialOf(mDatabase));
        StStatementScope scope(BaseDatabase());
        MakePlanReady(mRows && mRows->get_Count() ? mRows->get_ItemAt(1) : nullptr);
        SqlQuery_(*result, location, lock, direction);
        scope.Keep();
        return result;
    });
}

smart_ptr<QueryResult> SqlStatement::SqlQueryEx(std::uint16_t flags, ECursorLocation location, ELockType lock,
                                                ECursorDirection direction) {
    return RunCodingOutOfMemory("SqlQueryEx", [&]() -> smart_ptr<QueryResult> {
        CheckValid();
        CheckSingleRow("Using multi-row binding in SqlQueryEx()");
        smart_ptr<QueryResult> result(new QueryResult(flags));
        StDatabaseSerial serial(SerialOf(mDatabase));
        StStatementScope scope(BaseDatabase());
        MakePlanReady(mRows && mRows->get_Count() ? mRows->get_ItemAt(1) : nullptr);
        InitQueryOptions(result->get_Warnings(), result->get_Tunes(), result->get_Outputs());
        try {
            SqlQuery_(*result, location, lock, direction);
            scope.Keep();
        } catch (...) {
            InitQueryOptions(nullptr, nullptr, nullptr);
            throw;
        }
        InitQueryOptions(nullptr, nullptr, nullptr);
        return result;
    });
}

std::uint32_t SqlStatement::SqlExecute() {
    return RunCodingOutOfMemory("SqlExecute", [&]() -> std::uint32_t {
        CheckValid();
        if (mRows && mRows->get_Count() == 0) return 0;
        std::uint32_t const n = mRows ? mRows->get_Count() : 1;
        StDatabaseSerial serial(SerialOf(mDatabase));
        std::uint32_t total = 0;
        for (std::uint32_t i = 1; i <= n; ++i) {
            smart_ptr<BindValues> used;
            if (n == 1) {
                used = mRows ? mRows->get_ItemAt(1) : nullptr;
            } else {
                smart_ptr<BindValues> row = mRows->get_ItemAt(i);
                std::uint32_t count = row ? row->get_Count() : 0;
                if (!mWorkRow) {
                    mWorkRow = new BindValues(kRoom, kOwnItems);
                    for (std::uint32_t j = 1; j <= count; ++j) {
                        smart_ptr<I_Value> const& v = row->get_ItemAt(j);
                        mWorkRow->AddItem(v ? v->Clone(true) : nullptr);
                    }
                } else {
                    if (count < mWorkRow->get_Count()) throw xCardinalitySQLError(0x21501);
                    if (count > mWorkRow->get_Count()) throw xCardinalitySQLError(0x21502);
                    for (std::uint32_t j = 1; j <= count; ++j) {
                        smart_ptr<I_Value>& slot = mWorkRow->get_ItemAt(j);
                        smart_ptr<I_Value> const& v = row->get_ItemAt(j);
                        if (v) Retype(slot, v->get_Type());
                        if (!v) {
                            slot = nullptr;
                        } else if (!slot) {
                            slot = v->Clone(true);
                        } else {
                            slot->put_IsNull(false);
                            slot->put_Allocated(v->get_Allocated());
                            slot->Assign(*v);
                        }
                    }
                }
                used = mWorkRow;
            }
            StStatementScope scope(BaseDatabase());
            MakePlanReady(used);
            QueryResult result;
            SqlQuery_(result, kServerSide, kReadOnly, kScrollable);
            scope.Keep();
            total += result.get_AsULong();
        }
        return total;
    });
}

}  // namespace orx::zsql
