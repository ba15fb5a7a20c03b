// The statement run: parsing a script, running its statements, the dump
// commands.
#include "sql/sql_parser.h"

#include "sql/secret_texts.h"

#include "expressions/enode.h"
#include "expressions/run_values_epoch.h"

#include <antlr/ANTLRException.hpp>
#include <atomic>

#include "database/lifecycle/failed_writes.h"
#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "kernel/process/client_context.h"
#include "kernel/objects/database_serial.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "planner/plan/dump_explain_header.h"
#include "sql/clone_tree.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"
#include "sql/local_connection.h"
#include "sql/query_result.h"
#include "sql/sql_plan_pool.h"
#include "sql/system_variables.h"
#include "sql/statement_runs.h"
#include "sql/statement_scope.h"
#include "zshared/strings/text_conversion.h"

namespace orx::zsql {

namespace {

// Shared by the whole process. Each parser remembers the maker its grammar came from and compares
// it with this one in Grammar().
std::atomic<SqlGrammarMaker> gGrammarMaker{nullptr};

constexpr std::uint32_t kParseError = 0x71000;

[[noreturn]] void ThrowParseError(antlr::ANTLRException const& e) {
    throw xZSQLException(kParseError, e.toString().c_str());
}

[[noreturn]] void ThrowBoundsError() { throw xZSQLException(kParseError, "Parser error"); }

DatabaseSerial* SerialOf(I_SqlDatabaseEx* db) {
    smart_ptr<I_DatabaseEx> base = db ? db->get_BaseDatabaseEx() : nullptr;
    return base ? base->get_Mutex() : nullptr;
}

bool HasValues(smart_ptr<BindValues> const& b) { return b && b->get_Count() > 0; }

I_SqlDatabaseEx* SqlFace(I_SqlDatabase* db) {
    return db ? static_cast<I_SqlDatabaseEx*>(db->QueryInterface(I_SqlDatabaseEx::kIID)) : nullptr;
}

void SetCurrentDbOf(SqlEnvironment& env) {
    smart_ptr<I_Database> base = env.get_SqlDatabase() ? env.get_SqlDatabase()->get_BaseDatabase() : nullptr;
    SetCurrentDb(base.get());
}

}  // namespace

void SetSqlGrammarMaker(SqlGrammarMaker maker) { gGrammarMaker = maker; }
SqlGrammarMaker GetSqlGrammarMaker() { return gGrammarMaker; }

// Refuses one pair only: kClientSide with kReadWrite. A client-side cursor with kNoLocks passes,
// although that mode allows changes.
void CheckCursorMode(ECursorLocation location, ELockType lock) {
    if (location == kClientSide && lock == kReadWrite)
        throw xCursorError(0x56504, "a client-side cursor takes no write locks");
}

// ---- the parser object -------------------------------------------------------

// The parser reads no white space or comments: they are not kept as tokens.
SqlParser::SqlParser() { mLexer.put_KeepsSpace(false); }
SqlParser::~SqlParser() = default;

// Makes the grammar on first use and again when another maker has been installed. A new grammar
// knows neither the command mode nor the text base, so both are handed over here; the setters can
// therefore skip a grammar that does not exist yet. The old grammar's syntax tree and statement
// bounds go with it, so a maker must not change between a parse and the use of its results.
I_SqlGrammar& SqlParser::Grammar() {
    SqlGrammarMaker maker = GetSqlGrammarMaker();
    if (!mGrammar || mGrammarMaker != maker) {
        if (!maker) throw xFeatureError(0x0A000, "SQL grammar");
        mGrammar = maker();
        mGrammarMaker = maker;
        mGrammar->put_DoAllCommands(mDoAllCommands);
        mGrammar->put_TextBase(mTextBase);
    }
    return *mGrammar;
}

void SqlParser::put_DoAllCommands(bool on) {
    // Forgets the database that a USE in an earlier dump chose, so a later dump starts on its
    // caller's database again.
    if (on) mDumpDatabase = nullptr;
    mDoAllCommands = on;
    if (mGrammar) mGrammar->put_DoAllCommands(on);
}

void SqlParser::Parse_UTF16(I_SqlDatabaseEx* db, char16_t const* begin, char16_t const* end) {
    // A dump command may have left its offset as the text base, while this text starts at zero.
    mTextBase = 0;
    Grammar().put_TextBase(0);
    StFromUTF16 utf8(begin, static_cast<int>(end - begin), "UTF-8");
    // The bytes are kept in a member because the lexer is given pointers into them, and the
    // converter's buffer ends with this method.
    mUtf8.assign(utf8.begin(), utf8.end());
    Parse_UTF8(db, mUtf8.data(), mUtf8.data() + mUtf8.size(), true);
}

// With resetLexer false the lexer goes on in the chunk it already holds and `end` is not used; the
// dump loader relies on this from its second statement on.
void SqlParser::Parse_UTF8(I_SqlDatabaseEx*, char const* begin, char const* end, bool resetLexer) {
    I_SqlGrammar& grammar = Grammar();
    if (resetLexer) mLexer.reset(begin, end);
    try {
        grammar.Parse(mLexer, begin);
    } catch (antlr::ANTLRException const& e) {
        // Only in the all-commands mode does a syntax error become the SQL parse error; otherwise
        // the grammar library's own exception reaches the caller.
        if (mDoAllCommands) ThrowParseError(e);
        throw;
    }
}

// Turns the syntax tree of the last parse into nodes, so a parse must come first. A grammar error
// here becomes the SQL parse error in either command mode.
smart_ptr<SqlNodeList> SqlParser::BuildStatements(I_SqlDatabaseEx* db) {
    smart_ptr<I_DatabaseEx> base = db ? db->get_BaseDatabaseEx() : nullptr;
    try {
        return Grammar().BuildStatements(base.get());
    } catch (antlr::ANTLRException const& e) {
        ThrowParseError(e);
    }
}

// The room for the text's UTF-8 bytes kept between texts: a short one's.
constexpr std::size_t kKeptTextBytes = 1 << 16;

void SqlParser::ParseCommand(I_SqlDatabaseEx* db, String const& text, smart_ptr<BindValues> bindings,
                             EnvironmentList& envs, bool treeCopy) {
    // The statements run without the text's tokens: they go once it is
    // parsed, however the parse ends.
    struct TokensGo {
        ZLexerToAntlr& lexer;
        std::string& text;
        ~TokensGo() {
            // On the normal path the lexer has let go once already, so LetGo must bear a second
            // call. Room above 65536 bytes is given back by swapping with an empty string, because
            // clearing the text would keep its capacity.
            lexer.LetGo();
            if (text.capacity() > kKeptTextBytes) std::string().swap(text);
        }
    } tokensGo{mLexer, mUtf8};
    Parse_UTF16(db, text.c_str(), text.c_str() + text.length());
    // The statements are built from the syntax tree alone: a long text's
    // tokens go before, not beside its tree and every node built from it.
    mLexer.LetGo();
    smart_ptr<SqlNodeList> nodes = BuildStatements(db);
    if (!nodes || nodes->get_Count() == 0) return;
    // An empty list of values is passed on as null, so the environments see one form of "no
    // values".
    if (!HasValues(bindings)) bindings = nullptr;
    // Every statement's text must lie inside the script, in order, before
    // any environment exists.
    std::uint32_t const count = nodes->get_Count();
    // Computing the cuts first means that a bounds error leaves envs as it was, without half a
    // script in it.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> const cuts = StatementCuts(text, count);
    for (std::uint32_t k = 0; k < count; ++k) {
        auto [s, e] = cuts[k];
        smart_ptr<I_SqlNode> node = nodes->get_ItemAt(k + 1);
        auto* env = new SqlEnvironment(db, String(text.c_str() + (s - 1), static_cast<int>(e - s)), bindings);
        envs.AddItem(env);
        env->mNode = node;
        // The copy must be made now, before PreprocessSql works on the node; a later one would not
        // be unprepared.
        if (treeCopy) env->mPristine = CloneTree(node);
    }
}

// Gives each statement as a pair of positions counted from 1, the end being one past its last
// character. For a text of 20 characters the limit is 21; with starts 1 and 10 and both ends 0
// (left open), the cuts are {1, 10} and {10, 21}, that is 9 and 11 characters.
std::vector<std::pair<std::uint32_t, std::uint32_t>> SqlParser::StatementCuts(String const& text,
                                                                             std::uint32_t count) const {
    // Bounds outside the text or out of order are the parser's fault.
    std::vector<StatementBounds> const& bounds = mGrammar->get_Statements();
    std::uint32_t const limit = static_cast<std::uint32_t>(text.length()) + 1;
    // There may be more bounds than asked for. The extra ones still help: the start of the next
    // statement closes an open end, as when ParseSingleCommand asks for one cut of a longer
    // script.
    if (bounds.size() < count) ThrowBoundsError();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cuts(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint32_t s = bounds[k].start;
        std::uint32_t e = bounds[k].end;
        if (e == 0) e = k + 1 < bounds.size() && bounds[k + 1].start ? bounds[k + 1].start : limit;
        // A statement may be empty (e equal to s) and may start exactly where the one before it
        // ended, but it may not overlap it.
        if (s == 0 || e < s || e > limit || (k > 0 && s < cuts[k - 1].second)) ThrowBoundsError();
        cuts[k] = {s, e};
    }
    return cuts;
}

// Parses in the all-commands mode whatever the parser's setting, and puts the setting back on
// success and on failure. Only the first statement is returned, with its text in `own` when asked
// for; an empty text or one without statements gives null and leaves `own` untouched.
smart_ptr<I_SqlNode> SqlParser::ParseSingleCommand(I_SqlDatabaseEx* db, String const& text, String* own) {
    if (text.isEmpty()) return nullptr;
    bool remembered = mDoAllCommands;
    mDumpDatabase = nullptr;
    mDoAllCommands = true;
    // A grammar not made yet needs no call: Grammar() gives it mDoAllCommands when it makes it.
    if (mGrammar) mGrammar->put_DoAllCommands(true);
    try {
        Parse_UTF16(db, text.c_str(), text.c_str() + text.length());
    } catch (...) {
        put_DoAllCommands(remembered);
        throw;
    }
    put_DoAllCommands(remembered);
    smart_ptr<SqlNodeList> nodes = BuildStatements(db);
    if (!nodes || nodes->get_Count() == 0) return nullptr;
    if (own) {
        auto const [s, e] = StatementCuts(text, 1).front();
        *own = String(text.c_str() + (s - 1), static_cast<int>(e - s));
    }
    return nodes->get_ItemAt(1);
}

// ---- the run -----------------------------------------------------------------

void PreprocessCommand(SqlEnvironment& env) {
    // Set for each statement, since the one before it may have run on another database.
    SetCurrentDbOf(env);
    env.ParsedInvariant();
    StStatementPreparation preparation;
    env.mNode->PreprocessSql(env);
}

// Sets the current database again rather than rely on PreprocessCommand having just done so, and
// checks the node before anything is executed through it.
void BeginCommandRun(SqlEnvironment& env) {
    SetCurrentDbOf(env);
    env.ParsedInvariant();
    // A new run: the values bound for it replace those of the last.
    RunValuesEpoch::Note();
}

void ProceedCommand(SqlEnvironment& env) {
    BeginCommandRun(env);
    // Not counted by BeginCommandRun: a point search that reads a kept
    // result changes nothing later statements read.
    StatementRuns::NoteStart();
    // LEAVE, ITERATE and RETURN travel as exceptions to the loop or routine they belong to. One
    // that gets this far found none, so it becomes a semantic error naming the statement. A thrown
    // ENode is treated as a RETURN too; other exceptions pass through unchanged.
    try {
        env.mNode->ExecuteSql(env, nullptr);
    } catch (xLeaveIssued const&) {
        throw xZSQL_Semantic(0x55502, "LEAVE");
    } catch (xIterateIssued const&) {
        throw xZSQL_Semantic(0x55502, "ITERATE");
    } catch (xReturnIssued const&) {
        throw xZSQL_Semantic(0x55502, "RETURN");
    } catch (smart_ptr<ENode> const&) {
        throw xZSQL_Semantic(0x55502, "RETURN");
    }
}

// Preparation and execution share one scope. Keep is reached only when both succeed; an exception
// from either leaves the scope without it.
void RunCommand(SqlEnvironment& env) {
    StStatementScope scope(env.get_Database());
    PreprocessCommand(env);
    ProceedCommand(env);
    scope.Keep();
}

// Runs the statements in order and stops at the first that throws, so the result's count, record
// number and cursor are filled in only when all have succeeded. The flags are handed over after
// each statement.
void SqlParser::RunEnvironments(QueryResult& result, EnvironmentList& envs, ECursorLocation location,
                                ELockType lock, ECursorDirection direction) {
    std::uint32_t total = 0;
    std::uint32_t const n = envs.get_Count();
    for (std::uint32_t i = 1; i <= n; ++i) {
        SqlEnvironment& env = *envs.get_ItemAt(i);
        env.mCursorLocation = location;
        env.mLockType = lock;
        env.mCursorDirection = direction;
        auto const started = std::chrono::steady_clock::now();
        RunCommand(env);
        // Must come before the next statement is prepared: in "USE b; SELECT ..." the SELECT has
        // to look up its tables in b.
        if (env.mActiveDbChanged) Env_PushNewActiveDbToRestEnvs(envs, i);
        // The count covers the whole script: an INSERT of 3 records and an UPDATE of 2 give 5.
        total += env.mAffectedCount;
        result.SetFlags(env.mQueryFlags);
        Env_CollectQueryStatistic(&env, started);
        // Only the last statement's cursor is handed back: an earlier one's
        // cursor, result tables and tree go now, while they are fresh in the
        // caches, so that a long script holds one statement's run at a time.
        if (i < n) {
            env.mCursor = nullptr;
            env.mNode = nullptr;
        }
    }
    if (n == 0) return;
    SqlEnvironment& last = *envs.get_ItemAt(n);
    // A total of zero is not stored, so the result keeps its initial state when no record was
    // affected.
    if (total != 0) result.put_AsULong(total);
    // Read from the last statement's database, which after a USE is not the one the earlier
    // statements ran on.
    if (I_DatabaseEx* db = last.get_Database()) result.put_LastRecID(db->get_LastInserted_RecID());
    if (last.mCursor) result.put_AsCursor(last.mCursor);
}

// The path shared by all the query calls: it serialises on the database, gets the environments
// from the plan pool or by parsing, runs them and fills `result`. An empty text or a null database
// returns at once with the result untouched.
void SqlParser::SqlQuery_(QueryResult& result, I_SqlDatabaseEx* db, String const& text, ECursorLocation location,
                          ELockType lock, ECursorDirection direction, smart_ptr<BindValues> bindings) {
    if (text.isEmpty() || !db) return;
    StDatabaseSerial serial(SerialOf(db));
    // A failed write leaves the databases at their last commit once the
    // statements and their trees are gone.
    RunRestoringAfterFailedWrites([&] {
        // These objects live inside the lambda so that they, and the statements the worker holds,
        // are gone before the restoring after a failed write begins.
        StDatabaseChanger changer(db);
        StSqlPoolWorker worker(db, text, bindings);
        EnvironmentList& envs = worker.GetArrayOfSqlEnvironments();
        try {
            // When the pool is involved, the worker's list already holds the statements and the
            // text is not parsed. Otherwise the worker says whether unprepared copies must be
            // kept.
            if (!worker.GetIsPoolInvolved()) ParseCommand(db, text, bindings, envs, worker.GetTreeCopyRequired());
            // Comes after the parse, so a text that fails to parse gets no header; passwords are
            // taken out before the text is written.
            if (gTunesMode.get_value() != 0) DumpExplainHeader(WithoutPasswords(text), worker.GetIsPoolInvolved());
            RunEnvironments(result, envs, location, lock, direction);
        } catch (xException const& e) {
            // A parse that failed may have left no environment to take the details from.
            if (envs.get_Count() > 0) SetErrorInfo(*envs.get_ItemAt(1), e);
            worker.OnError();
            throw;
        } catch (...) {
            // Exceptions outside the xException family must reach the worker as well, or it would
            // not learn that the run failed.
            worker.OnError();
            throw;
        }
    });
}

// Only the number is returned; a cursor left by the script's last statement is let go with the
// local result.
std::uint32_t SqlParser::SqlExecute(I_SqlDatabaseEx* db, String const& text, smart_ptr<BindValues> bindings) {
    QueryResult result;
    SqlQuery_(result, db, text, kServerSide, kReadOnly, kScrollable, std::move(bindings));
    return result.get_AsULong();
}

smart_ptr<I_Cursor> SqlParser::SqlSelect(I_SqlDatabaseEx* db, String const& text, ECursorLocation location,
                                         ELockType lock, ECursorDirection direction,
                                         smart_ptr<BindValues> bindings) {
    QueryResult result;
    SqlQuery_(result, db, text, location, lock, direction, std::move(bindings));
    return result.get_AsCursor();
}

smart_ptr<QueryResult> SqlParser::SqlQuery(I_SqlDatabaseEx* db, String const& text, ECursorLocation location,
                                           ELockType lock, ECursorDirection direction,
                                           smart_ptr<BindValues> bindings) {
    smart_ptr<QueryResult> result(new QueryResult);
    SqlQuery_(*result, db, text, location, lock, direction, std::move(bindings));
    return result;
}

// The result's own arrays are installed as the process's collecting places for this one query.
// SqlQuery_ takes the same serialisation again on this thread, so it has to allow nested entry.
smart_ptr<QueryResult> SqlParser::SqlQueryEx(I_SqlDatabaseEx* db, String const& text, std::uint16_t flags,
                                             ECursorLocation location, ELockType lock, ECursorDirection direction,
                                             smart_ptr<BindValues> bindings) {
    smart_ptr<QueryResult> result(new QueryResult(flags));
    // The per-query arrays are the process's: the serialisation keeps
    // another run from collecting into them meanwhile.
    StDatabaseSerial serial(SerialOf(db));
    InitQueryOptions(result->get_Warnings(), result->get_Tunes(), result->get_Outputs());
    try {
        RunRestoringAfterFailedWrites(
            [&] { SqlQuery_(*result, db, text, location, lock, direction, std::move(bindings)); });
    } catch (...) {
        // Unwinding may destroy the result and its arrays, so the process must stop pointing at
        // them first.
        InitQueryOptions(nullptr, nullptr, nullptr);
        throw;
    }
    // From here the arrays belong to the caller's result alone; a later query must not collect
    // into them.
    InitQueryOptions(nullptr, nullptr, nullptr);
    return result;
}

// ---- dump commands -----------------------------------------------------------

char const* SqlParser::SqlExecuteDumpCommand(I_SqlDatabaseEx* db, char const* begin, char const* end,
                                             unsigned long offset) {
    StDatabaseSerial serial(SerialOf(db));
    mTextBase = static_cast<std::uint32_t>(offset);
    Grammar().put_TextBase(mTextBase);
    // Puts the lexer back to the start of this statement, as the parse before may have read past
    // it.
    if (offset != 0) mLexer.rollBack(offset);
    Parse_UTF8(db, begin, end, offset == 0);
    char const* statementEnd = nullptr;
    std::vector<StatementBounds> const& bounds = mGrammar->get_Statements();
    if (!bounds.empty() && bounds[0].endByte != 0) {
        std::uint64_t after = bounds[0].endByte;  // from 1, in the chunk the lexer holds
        // endByte counts from the start of the chunk, not from `begin`. With offset 100 and
        // endByte 131 the statement is 131 - 1 - 100 = 30 bytes long and ends at begin + 30; a
        // length below zero or past `end` is refused.
        if (after < offset + 1 || after - 1 - offset > static_cast<std::uint64_t>(end - begin)) ThrowBoundsError();
        statementEnd = begin + (after - 1 - offset);
    }
    // A USE earlier in the dump overrides the database the caller passes.
    I_SqlDatabaseEx* target = mDumpDatabase ? mDumpDatabase.get() : db;
    smart_ptr<SqlNodeList> nodes = BuildStatements(target);
    if (nodes && nodes->get_Count() > 0) {
        char const* textEnd = statementEnd ? statementEnd : end;
        String text = String::fromUtf8(std::string_view(begin, static_cast<std::size_t>(textEnd - begin)));
        SqlEnvironment env(target, text, nullptr);
        env.mNode = nodes->get_ItemAt(1);
        env.mDumpLoad = true;
        try {
            RunCommand(env);
            // Reached only after a successful run, so a USE that failed leaves the load on its
            // former database.
            if (env.mActiveDbChanged) {
                smart_ptr<I_SqlDatabase> active = GetLocalConnection()->get_ActiveDatabase();
                mDumpDatabase = SqlFace(active.get());
            }
        } catch (xException const& e) {
            // The log gets the statement with its passwords taken out. The exception ends here, so
            // the load can go on with the next statement.
            String message = WithoutPasswords(text);
            message << " :: " << e.get_ErrorString();
            LogWarning("Load SQL Dump: Unexpected SqlExecute() exception:", message);
        }
    }
    // With no end known, the whole chunk counts as consumed.
    return statementEnd ? statementEnd : end;
}

}  // namespace orx::zsql
