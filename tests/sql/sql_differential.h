// The SQL differential harness: the same tables made in our engine and in
// SQLite, the same queries run on both, the rows compared NULL-aware.
//
// - The fixture is described once (TableSpec: columns with our type, the
//   SQLite type and whether it is indexed; rows of cells) and made in both
//   engines: ours through the kernel, SQLite through CREATE TABLE, CREATE
//   INDEX and INSERT statements generated from the same description.
// - A query is a QuerySpec: it writes itself as SQL text (ours, and
//   SQLite's, which may differ where the dialects do) and builds our
//   statement node through the query factories, its expression texts
//   compiled by the expression grammar, so queries run before the whole
//   statement grammar does. RunOurs runs it prepared once, twice, with the
//   bound values; both runs must agree before they are compared with
//   SQLite; the same query as text, through a prepared statement run
//   twice, must give the same rows.
// - Cells compare NULL equal to NULL, an integer equal to a real of the
//   same value (relative tolerance 1e-9 between reals), texts as UTF-8.
//   Rows compare in order, as multisets, or by count only.
// - Reopen closes and opens both databases between rounds (ours lives on
//   disk), so what a round checks was read back from the files.
// - BLOBs compare as the text x'HEX' on both sides.
// - An unsigned 64-bit value beyond the signed range is a real, as SQLite
//   holds such an integer (and such a real put into an unsigned 64-bit
//   column is that integer, 2^64 the top value).
//
// Later SQL work grows this harness: new cell kinds, query forms and
// fixture tables go here, not into copies.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "sql/i_sql_database.h"
#include "sql/i_sql_grammar.h"
#include "sql/nodes/query_factories.h"
#include "sql/sqlite/sqlite_conversion.h"
#include "support/differential_seeds.h"
#include "support/temp_folder.h"
#include "zshared/values/storage_type.h"

namespace orx::zsql::test {

struct Cell {
    enum Kind { kNull, kInt, kReal, kText } kind = kNull;
    long long i = 0;
    double d = 0;
    std::string text;

    static Cell Null() { return {}; }
    static Cell Int(long long v) { return {kInt, v, 0, {}}; }
    static Cell Real(double v) { return {kReal, 0, v, {}}; }
    static Cell Text(std::string v) { return {kText, 0, 0, std::move(v)}; }
};

bool SameCell(Cell const& a, Cell const& b);
// A value of ours as a cell, by the value's own type (NULL as kNull).
Cell ValueCell(I_Value const& value);
std::string Show(Cell const& c);
// The cell as a value bound to a placeholder of ours (integers as 64-bit).
smart_ptr<I_Value> OurBinding(Cell const& c);

using Row = std::vector<Cell>;
using Rows = std::vector<Row>;

std::string Show(Row const& row);

// kExact: in order, reals by their bits (and an integer only equal to an
// integer): for two runs of ours that must agree to the last bit.
enum class Compare { kOrdered, kMultiset, kCount, kExact };

// Empty when the rows agree; else what differs.
std::string DiffRows(Rows const& ours, Rows const& theirs, Compare mode);
// The cells of the row our cursor (or a result table of it) stands on.
Row CursorRow(I_TableEx& cursor);
// Every row of the cursor (or a result table of it), walked from its first record.
Rows ReadCursor(I_TableEx& cursor);
// The rows each join step of the text made, then the rows of the join
// table (a last CROSS step's pairs are made with it, past its step's
// count), from its explain tree, the text prepared once and run once.
std::vector<unsigned long> JoinStepRows(I_SqlDatabaseEx* db, std::string const& sql,
                                        std::vector<Cell> const& bound = {});
// The same read a run of at most `most` rows at a time (ReadRun), each run
// checked for leaving the cursor on its last row; a row the cursor hands
// out no run for is read as ReadCursor reads it.
Rows ReadCursorInRuns(I_Cursor& cursor, std::uint32_t most);
// The same appending to `rows`, which keeps the rows read before a failure.
void ReadCursorInRuns(I_Cursor& cursor, std::uint32_t most, Rows& rows);

// ---- the fixture

struct Column {
    std::string name;
    std::uint32_t type;         // our field type code
    std::uint32_t length = 0;   // String and VarChar: the maximum length
    bool indexed = false;
    std::string sqliteType;     // INTEGER, REAL, TEXT
    // Constraints of the data-change tests: NOT NULL, UNIQUE, the primary
    // key (NOT NULL UNIQUE in SQLite, whose INTEGER PRIMARY KEY would be
    // the rowid) and a CHECK condition.
    bool notNull = false;
    bool unique = false;
    bool primary = false;
    std::string check{};
    // ObjectPtr (ours): the table it points to, by record id; SQLite's
    // column holds the same numbers, the target's rowids.
    std::string target{};
};

// A column that refers to a unique column of a table loaded before, by a
// foreign key (a link on values): on deletion and on update of the key,
// rule 1 SET NULL, 2 CASCADE, 3 RESTRICT.
struct ForeignKey {
    std::string column;
    std::string parent;
    std::string parentColumn;
    long long rule;
};

// A link of our schema between two loaded tables, and what stands for it
// on SQLite's side, where a join names the columns instead.
struct LinkSpec {
    enum Kind { kOnValues, kBinary } kind;
    std::string name;
    // On values: the key side (unique, indexed) and the pointer side
    // (indexed). Binary: the left and the right table (no columns).
    std::string keyTable, keyColumn, ptrTable, ptrColumn;
    // Binary: the linked pairs of record numbers (left, right); SQLite
    // keeps them in a table of the link's name, columns l and r (rowids).
    std::vector<std::pair<int, int>> pairs{};
};

struct TableSpec {
    std::string name;
    std::vector<Column> columns;
    Rows rows;
    std::vector<ForeignKey> keys{};
};

// The one table of every scalar type the random queries run over: an id
// (unique, the tie-breaker of every order), the integer kinds, booleans,
// reals, fixed and variable texts, long texts and dates; an indexed twin of
// a long, a double and a VarChar holding the same values as the unindexed
// column; NULLs, duplicates, and texts at the lengths where a text's key
// form changes (around 512 characters, 1024 bytes).
TableSpec ScalarTable(unsigned seed, int rows);

using orx::test::DifferentialFirstSeed;
using orx::test::DifferentialSeeds;

// Runs the seeded scripts of a random differential, DifferentialSeeds(
// fallback) of them from the first seed on: `run` gives a seed's
// differences (empty where the engines agree), a failure the harness met
// inside it counting as the seed's; a differing seed is reported with the
// script `script` tells, and `drop` clears the seed's objects. It stops
// after five seeds that differ.
void RunSeededScripts(int fallback, std::function<std::string(unsigned)> const& run,
                      std::function<std::string()> const& script, std::function<void()> const& drop);

// The draws of a seeded random test: a number below n, a chance in percent.
struct SeededPicks {
    explicit SeededPicks(unsigned seed) : rng(seed) {}
    int Pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    bool Chance(int percent) { return Pick(100) < percent; }

    std::mt19937 rng;
};

// ---- date texts
//
// A date, time or date-time written as a user writes it: in the database's
// date format (its order and separator, one- or two-digit parts, two-digit
// years) or in ISO 8601, with or without seconds and milliseconds, and
// texts that are none (a day past its month, month 13, a word, a time of
// 24 hours). `ours` is the text our statement gives; `sqlite` the text
// SQLite is given for the same value: the value's own text as ours writes
// it ("YYYY-MM-DD", "hh:mm:ss.fff", "YYYY-MM-DD hh:mm:ss.fff"), which
// compares and orders as ours does. A text that is no date has no
// `sqlite`: SQLite keeps any text in any column, the standard refuses it
// and so does this engine (0x22007), so such a statement runs on ours only.

struct DateFormatSetting {
    char const* name;  // "MDY", "DMY", "YMD"
    char separator;
};
// The settings a new database can be given, the ISO one among them.
std::vector<DateFormatSetting> const& DateFormatSettings();

enum class DateKind { kDate, kTime, kDateTime };
char const* DateKindName(DateKind kind);  // "DATE", "TIME", "DATETIME"

struct DateText {
    std::string ours;
    std::string sqlite;  // empty: no date
    bool valid() const { return !sqlite.empty(); }
};

// A text of the kind in the setting (invalid in about one of `invalidIn`;
// 0: always valid).
DateText PickDateText(SeededPicks& picks, DateFormatSetting const& setting, DateKind kind, int invalidIn = 0);
// Every form of one value: the setting's own forms and the ISO ones.
std::vector<DateText> DateTextForms(DateFormatSetting const& setting, DateKind kind, int year, int month, int day,
                                    int hour, int minute, int second, int millisecond);

// ---- queries

struct SelectItem {
    SelectItem(char const* e, char const* a = "") : expr(e), alias(a) {}
    SelectItem(std::string e, std::string a = {}) : expr(std::move(e)), alias(std::move(a)) {}
    std::string expr;   // an expression text, "*", "**", "t.*" or "t.**"
    std::string alias;  // may be empty
};

struct OrderItem {
    OrderItem(char const* name, bool desc = false) : column(name), descending(desc) {}
    OrderItem(std::string name, bool desc = false) : column(std::move(name)), descending(desc) {}
    OrderItem(unsigned position, bool desc = false) : number(position), descending(desc) {}
    std::string column;  // a name (or qualified name); empty: by number
    unsigned number = 0;
    bool descending = false;
};

struct QuerySpec {
    bool distinct = false;
    std::vector<SelectItem> items{};
    std::string table{};       // the FROM table, or the alias of the derived table; empty: no FROM
    std::string tableAlias{};  // may be empty
    // A derived table: FROM (SELECT derivedItems FROM derivedTable WHERE derivedWhere) AS table.
    bool derived = false;
    std::vector<SelectItem> derivedItems{};
    std::string derivedTable{};
    std::string derivedWhere{};
    std::string where{};       // may hold "?" placeholders
    std::vector<std::string> groupBy{};
    std::string having{};
    std::vector<OrderItem> orderBy{};
    std::optional<std::uint32_t> limit{};
    std::uint32_t offset = 0;
    // SQLite's text when it differs from ours; empty: the same.
    std::string sqliteText{};

    std::string Text() const;
};

// A bound value of a "?" placeholder.
using Binding = Cell;

// A text of ours against SQLite's (the same when null), and how the rows compare.
struct TextCase {
    char const* ours;
    char const* sqlite;
    Compare mode = Compare::kMultiset;
};

class SqlDifferential : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the table in both engines.
    void Load(TableSpec const& spec);
    // Makes the link (ours) and its junction table (SQLite, binary links).
    void LoadLink(LinkSpec const& link);
    // Each case as text against SQLite, then every case again after a reopen.
    void ExpectTextsAnswerAsSqlite(std::vector<TextCase> const& cases);
    // The tables of the queries over several sources: a(id, k, v, s),
    // b(id, ak, w, op -> a), c(id, bk, z), e(id, x) empty, with NULL keys,
    // duplicate keys and rows unmatched on both sides; a link on values
    // "ab" a.id <- b.ak (every ak names an a or is NULL), the ObjectPtr b.op
    // -> a (link "b_op"), a binary link "ac" a -- c (junction table ac(l, r)
    // in SQLite).
    void LoadJoinTables();
    // Each text prepared once and run twice, with a row (id 7, x 1) added to
    // the join tables' e between the runs (and taken out after): the rows
    // of each run, which must be the counts given.
    // The table of the unsigned integer types at their top values (and
    // their halves, 0, 1, NULL): u(id indexed, b Byte, us UShort, um
    // UMedium, ul ULong, ull the unsigned 64-bit, s a text). SQLite holds
    // the 64-bit ones beyond its signed range as reals.
    void LoadUnsignedTable();
    struct RerunCase {
        char const* text;
        std::uint32_t before, after;
    };
    void ExpectASecondRunSeesARowOfE(std::vector<RerunCase> const& cases);
    // Closes and opens both databases.
    void Reopen();
    // Sets our database's date format; Reopen and the conversion set it
    // again (the setting lasts as long as the database object). The
    // fixture starts with YMD and "-".
    void UseDateFormat(DateFormatSetting const& setting);
    // Closes both, converts the SQLite file into ours (the conversion opens
    // and closes ours itself) and opens both again, also when it fails.
    void ConvertPeerIntoOurs(ConvertProgress const& progress = {});

    // Data and schema changes made alike in both engines: ours through the
    // kernel (until the data-change statements run as text), SQLite's as
    // statements. keyColumn names an integer column that tells the record;
    // a key no record holds changes nothing.
    void InsertBoth(TableSpec const& spec, Row const& row);
    void UpdateBoth(TableSpec const& spec, std::string const& keyColumn, long long key, std::string const& column,
                    Cell const& value);
    void DeleteBoth(std::string const& table, std::string const& keyColumn, long long key);
    void DropBoth(std::string const& table);
    // A statement text run by one engine: our error code, SQLite's result
    // code (0 and SQLITE_OK when it succeeds).
    std::uint32_t ExecOurs(std::string const& text);
    int ExecSqlite(std::string const& text);
    // Every table of either engine: the names, then each one's rows as
    // multisets. The difference, or empty.
    std::string DiffEveryTable();
    // Every table of either engine has the same column names in the same
    // order (letter case aside): the difference, or empty.
    std::string DiffEveryTableColumns();

    // Our rows for the query, run twice through one preparation; the two
    // runs must agree (a failure otherwise). An error is rethrown.
    Rows RunOurs(QuerySpec const& query, std::vector<Binding> const& bindings = {});
    // SQLite's rows for a text; a refused text is a test failure.
    Rows RunSqlite(std::string const& sql, std::vector<Binding> const& bindings = {});
    // Both sides, compared: the difference, or empty.
    std::string Differs(QuerySpec const& query, Compare mode, std::vector<Binding> const& bindings = {});
    // Our text (through a prepared statement run twice) against SQLite's
    // text (the same when null): the difference, or empty.
    std::string DiffersAsText(std::string const& ours, char const* sqlite, Compare mode,
                              std::vector<Binding> const& bindings = {});
    Rows RunOursText(std::string const& text, std::vector<Binding> const& bindings = {});
    // A page of a sort whose keys tie: `text` ends in its ORDER BY over the
    // first `keys` columns, `page` is its LIMIT (and OFFSET). A page may
    // take any of the rows that tie at its edges, so ours must give SQLite's
    // keys in SQLite's order and rows that SQLite's whole sort (the text
    // without the page) holds, each once: within ties the rows compare as
    // sets. Empty when they agree, else what differs.
    std::string DiffersAsTiedPage(std::string const& text, std::string const& page, std::size_t keys);
    // A prepared statement kept over a script of runs: each step runs its
    // changes on both engines (ours, SQLite's text; empty: the same), then
    // binds its values and runs our one statement again and SQLite's text.
    // Each run's rows are compared with SQLite's, and the run's cursor with
    // that of a statement made for this run alone (whose first run plans
    // anew): the same column names and types, record count, rows and
    // positions of the walk. Empty when all agree, else the first step that
    // differs and how. `sqlite`: SQLite's text where it differs (null: the same).
    struct PreparedStep {
        std::vector<std::pair<std::string, std::string>> changes;
        std::vector<Binding> bindings;
    };
    std::string DiffersAsPreparedRuns(std::string const& text, std::vector<PreparedStep> const& steps, Compare mode,
                                      char const* sqlite = nullptr);
    // A listing (SHOW ...) run once: a listing of the database shows its
    // own result table, whose name changes from run to run. Also a query
    // over a table that another thread (an event's action) changes
    // meanwhile, where a second run may rightly differ. Sets `columns`
    // to the result's column names, `columnTypes` to their field type codes
    // and `columnNullable` to whether each is nullable. An error is rethrown.
    Rows RunOursListing(std::string const& text);
    // The code of the error our engine gives for the query (as nodes and
    // as text, which must agree), 0 for none.
    std::uint32_t OursFails(QuerySpec const& query);
    // The code of the error our engine gives for the text, 0 for none.
    std::uint32_t TextFails(std::string const& text);
    // The message of the error our engine gives for the text, empty for none.
    std::string MessageOf(std::string const& text);

    // A data change run on both sides (ours through SqlExecute, SQLite's
    // text the same when null): both take it with one affected count, or
    // both refuse it. Empty when they agree, else what differs. Where the
    // dialects count apart, `ourCount` is a query SQLite answers before the
    // change with the count ours must give (a change of a view through its
    // INSTEAD OF trigger counts the view's rows it reached, SQLite's none).
    std::string DiffersAsChange(std::string const& ours, char const* sqlite = nullptr, char const* ourCount = nullptr);
    // Whether the last change DiffersAsChange ran was refused (by SQLite),
    // and the code of our error for it (0 when ours took it).
    bool lastChangeRefused = false;
    std::uint32_t lastChangeCode = 0;
    // Our link's pairs, walked through the host API from the records of the
    // table `from` (column l) to the link's other table (column r), against
    // SQLite's junction table of the link's name (l, r), as multisets:
    // empty, or what differs.
    std::string DiffLinkPairs(std::string const& link, std::string const& from);
    // Our link's pairs as DiffLinkPairs walks them; `problem` tells a link
    // or a table that is not there.
    Rows OurLinkPairs(std::string const& link, std::string const& from, std::string* problem);
    // Every loaded table holds the same rows on both sides (as multisets):
    // empty, or the first table that differs and how.
    std::string TablesDiffer();
    // Drops every loaded table on both sides.
    void DropLoaded();

    // Our statement node for the query.
    smart_ptr<Node_Select> Build(QuerySpec const& query);
    smart_ptr<I_ENode> Expression(std::string const& text);

    I_SqlDatabaseEx* Ours() const;

    std::unique_ptr<orx::test::TempFolder> folder;
    // Where SetUp makes our database: on disk, or in memory (its files
    // held in memory, read without the page cache).
    EStorageType storage = kStorage_Disk;
    smart_ptr<I_SqlDatabase> db;
    sqlite3* peer = nullptr;
    std::string peerPath;
    std::vector<TableSpec> loaded;
    // The column names of our last run (RunOurs, RunOursText). Client
    // threads may run texts at once (the threaded tests): RunOursText sets
    // them under `columnsMutex`.
    std::vector<std::string> columns;
    std::mutex columnsMutex;
    std::vector<std::uint32_t> columnTypes;  // of the last listing
    std::vector<bool> columnNullable;
    SqlGrammarMaker oldGrammar = nullptr;
    DateFormatSetting dateFormat{"YMD", '-'};

private:
    void PutDateFormat();
};

// The fixture for tests whose reopens check what the files hold, not what
// the medium keeps: syncs are counted, not waited for.
class SqlDifferentialWithoutSyncs : public SqlDifferential {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace orx::zsql::test
