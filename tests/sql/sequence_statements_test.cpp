// Sequences by SQL: CREATE SEQUENCE with every start, increment, bound and
// cycle case, read back through the host API and through nextval across a
// reopen; the refusals with their codes; DROP SEQUENCE; the values that
// threads draw at once, none twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "database/dump_kinds.h"
#include "database/dump_result.h"
#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_sequence.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_statement.h"
#include "sql/create_sql_database.h"
#include "zshared/streams/app_location.h"
#include "sql_differential.h"
#include "support/file_bytes.h"

namespace orx::zsql::test {
namespace {

class SequenceStatements : public SqlDifferential {
protected:
    std::uint32_t Code(std::string const& text) {
        try {
            db->SqlExecute(String::fromUtf8(text));
        } catch (xException const& e) {
            return e.get_ErrorCode();
        }
        return 0;
    }
    smart_ptr<I_Sequence> Sequence(char const* name) { return Ours()->get_BaseDatabaseEx()->get_Sequence(String(name)); }
    // The next values, as nextval gives them to a prepared statement run
    // again and read from its first row; a refusal ends the list with its
    // code, negated.
    std::vector<long long> Next(char const* name, int n) {
        std::vector<long long> values;
        smart_ptr<I_SqlStatement> st = db->CreateStatement(String::fromUtf8(std::string("SELECT nextval('") + name + "')"));
        for (int i = 0; i < n; ++i) {
            try {
                smart_ptr<I_Cursor> cursor = st->SqlSelect();
                if (!cursor || !cursor->FirstRecord()) break;
                values.push_back(cursor->get_FieldEx(1)->get_Value()->get_LLong());
            } catch (xException const& e) {
                values.push_back(-static_cast<long long>(e.get_ErrorCode()));
                break;
            }
        }
        db->RemoveStatement(*st);
        return values;
    }
};

TEST_F(SequenceStatements, EveryStartIncrementBoundAndCycleCase) {
    struct Case {
        char const* text;
        std::uint32_t code;
        long long start, increment, minimum, maximum;
        bool cycled;
        std::vector<long long> next;  // the first values drawn (a refusal as its negated code)
    };
    long long const kMax = LLONG_MAX;
    std::vector<Case> const cases = {
        {"CREATE SEQUENCE a", 0, 1, 1, 1, kMax, false, {1, 2, 3}},
        {"CREATE SEQUENCE b INCREMENT BY 5 START WITH 10", 0, 10, 5, 1, kMax, false, {10, 15, 20}},
        {"CREATE SEQUENCE c INCREMENT 2 MINVALUE 1 MAXVALUE 6 CYCLE", 0, 1, 2, 1, 6, true, {1, 3, 5, 1, 3}},
        {"CREATE SEQUENCE d INCREMENT 2 MINVALUE 1 MAXVALUE 6 NO CYCLE", 0, 1, 2, 1, 6, false, {1, 3, 5, -0x52504}},
        {"CREATE SEQUENCE e INCREMENT BY -1 MINVALUE 1 MAXVALUE 3", 0, 3, -1, 1, 3, false, {3, 2, 1, -0x52504}},
        {"CREATE SEQUENCE f INCREMENT BY -1 MINVALUE -2 MAXVALUE 0 CYCLE", 0, 0, -1, -2, 0, true, {0, -1, -2, 0}},
        {"CREATE SEQUENCE g MINVALUE 5 MAXVALUE 5", 0, 5, 1, 5, 5, false, {5, -0x52504}},
        {"CREATE SEQUENCE h START 7 CYCLE", 0, 7, 1, 1, kMax, true, {7, 8}},
        {"CREATE SEQUENCE i NO MINVALUE NO MAXVALUE", 0, 1, 1, 1, kMax, false, {1}},
        {"CREATE SEQUENCE j MINVALUE -9223372036854775808 MAXVALUE 9223372036854775807 START -9223372036854775808", 0,
         LLONG_MIN, 1, LLONG_MIN, kMax, false, {LLONG_MIN, LLONG_MIN + 1}},
        {"CREATE SEQUENCE k INCREMENT 10 MINVALUE 9223372036854775800 START WITH 9223372036854775800", 0,
         9223372036854775800LL, 10, 9223372036854775800LL, kMax, false, {9223372036854775800LL, -0x52504}},
        {"CREATE TEMPORARY SEQUENCE t CYCLE WITH AUTO DROP", 0, 1, 1, 1, kMax, true, {1}},
        {"CREATE SEQUENCE x MINVALUE 6 MAXVALUE 5", 0x52505, 0, 0, 0, 0, false, {}},
        {"CREATE SEQUENCE x MAXVALUE 50 START WITH 100", 0x52506, 0, 0, 0, 0, false, {}},
        {"CREATE SEQUENCE x START WITH 100 MAXVALUE 50", 0x71000, 0, 0, 0, 0, false, {}},
        {"CREATE SEQUENCE x START WITH 9223372036854775808", 0x55502, 0, 0, 0, 0, false, {}},
        {"CREATE SEQUENCE x MINVALUE -9223372036854775809", 0x55502, 0, 0, 0, 0, false, {}},
        {"CREATE SEQUENCE x START WITH 0", 0x52506, 0, 0, 0, 0, false, {}},
        {"CREATE SEQUENCE x INCREMENT BY 0", 0x52507, 0, 0, 0, 0, false, {}},
        {"CREATE SEQUENCE a", 0x52502, 0, 0, 0, 0, false, {}},
        {"CREATE SEQUENCE \"1x\"", 0x52503, 0, 0, 0, 0, false, {}},
        {"CREATE SEQUENCE x START 1 INCREMENT 2", 0x71000, 0, 0, 0, 0, false, {}},
        {"CREATE SEQUENCE x MINVALUE 1.5", 0x71000, 0, 0, 0, 0, false, {}},
        {"CREATE SEQUENCE x WITH AUTO", 0x71000, 0, 0, 0, 0, false, {}},
        {"CREATE SEQUENCE x NO CYCLE CYCLE", 0x71000, 0, 0, 0, 0, false, {}},
        {"DROP SEQUENCE a, b", 0x71000, 0, 0, 0, 0, false, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Code(c.text), c.code);
        if (c.code) continue;
        std::string const name(1, std::string(c.text).find("TEMPORARY") != std::string::npos
                                      ? 't'
                                      : c.text[std::string("CREATE SEQUENCE ").size()]);
        smart_ptr<I_Sequence> s = Sequence(name.c_str());
        ASSERT_TRUE(s);
        EXPECT_EQ(s->get_StartValue(), c.start);
        EXPECT_EQ(s->get_IncrementValue(), c.increment);
        EXPECT_EQ(s->get_MinValue(), c.minimum);
        EXPECT_EQ(s->get_MaxValue(), c.maximum);
        EXPECT_EQ(s->get_IsCycled(), c.cycled);
        EXPECT_EQ(Next(name.c_str(), static_cast<int>(c.next.size())), c.next);
    }
    EXPECT_TRUE(Sequence("t")->get_IsTemporary());
    EXPECT_TRUE(Sequence("t")->get_IsAutoDropped());
    EXPECT_FALSE(Sequence("x"));
    // The values go on where they stood; the temporary sequence is gone.
    Reopen();
    EXPECT_EQ(Next("a", 2), (std::vector<long long>{4, 5}));
    EXPECT_EQ(Next("c", 2), (std::vector<long long>{5, 1}));
    EXPECT_FALSE(Sequence("t"));
    EXPECT_EQ(Code("DROP SEQUENCE a"), 0u);
    EXPECT_EQ(Code("DROP SEQUENCE a"), 0x52501u);
    EXPECT_FALSE(Sequence("a"));
    Reopen();
    EXPECT_FALSE(Sequence("a"));
    EXPECT_TRUE(Sequence("b"));
}

// Every statement that reads a sequence takes one value a record and no
// more: a SELECT over a table (run as text again and again, and prepared
// once and run twice), INSERT ... VALUES, INSERT ... SELECT and UPDATE SET;
// the values follow each other without a gap.
// A read-only database takes a temporary sequence, which lives in memory
// alone, and refuses a stored one, DROP of a stored one, and drawing from a
// stored one (its step could not be stored, so a reopen would hand the same
// values out again); the temporary one draws.
TEST_F(SequenceStatements, AReadOnlyDatabaseTakesOnlyTemporarySequences) {
    ASSERT_EQ(Code("CREATE SEQUENCE kept"), 0u);
    ASSERT_EQ(Code("SET PROPERTY ReadOnly OF DATABASE TO 1"), 0u);
    EXPECT_EQ(Code("CREATE TEMPORARY SEQUENCE mine"), 0u);
    EXPECT_TRUE(Sequence("mine"));
    EXPECT_EQ(Next("mine", 2), (std::vector<long long>{1, 2}));
    EXPECT_EQ(Code("CREATE SEQUENCE more"), 0x51503u);
    EXPECT_FALSE(Sequence("more"));
    EXPECT_EQ(Code("DROP SEQUENCE kept"), 0x51503u);
    EXPECT_TRUE(Sequence("kept"));
    EXPECT_EQ(Next("kept", 1), (std::vector<long long>{-0x51503}));
    ASSERT_EQ(Code("SET PROPERTY ReadOnly OF DATABASE TO 0"), 0u);
    EXPECT_EQ(Next("kept", 1), (std::vector<long long>{1}));
    Reopen();
    EXPECT_EQ(Next("kept", 1), (std::vector<long long>{2}));
}

TEST_F(SequenceStatements, EachRecordTakesOneValueWithoutGaps) {
    ASSERT_EQ(Code("CREATE SEQUENCE s"), 0u);
    ASSERT_EQ(Code("CREATE TABLE t (id LONG, v LLONG)"), 0u);
    for (int id = 1; id <= 3; ++id) ASSERT_EQ(Code("INSERT INTO t (id) VALUES (" + std::to_string(id) + ")"), 0u);
    auto column = [](Rows const& rows, std::size_t at = 0) {
        std::vector<long long> values;
        for (Row const& row : rows) values.push_back(row.at(at).i);
        return values;
    };
    using V = std::vector<long long>;
    EXPECT_EQ(column(RunOursListing("SELECT nextval('s') FROM t ORDER BY id")), (V{1, 2, 3}));
    EXPECT_EQ(column(RunOursListing("SELECT t.id, nextval('s') FROM t ORDER BY id"), 1), (V{4, 5, 6}));
    EXPECT_EQ(column(RunOursListing("SELECT nextval('s')")), (V{7}));
    {
        smart_ptr<I_SqlStatement> st = db->CreateStatement(String("SELECT nextval('s') FROM t"));
        for (V const& expected : {V{8, 9, 10}, V{11, 12, 13}}) {
            smart_ptr<I_Cursor> cursor = st->SqlSelect();
            ASSERT_TRUE(cursor);
            V got;
            for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord())
                got.push_back(cursor->get_FieldEx(1)->get_Value()->get_LLong());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected);
        }
        db->RemoveStatement(*st);
    }
    ASSERT_EQ(Code("CREATE TABLE w (n LLONG)"), 0u);
    ASSERT_EQ(Code("INSERT INTO w (n) VALUES (nextval('s'))"), 0u);
    ASSERT_EQ(Code("INSERT INTO w (n) VALUES (nextval('s')), (nextval('s'))"), 0u);
    EXPECT_EQ(column(RunOursListing("SELECT n FROM w ORDER BY n")), (V{14, 15, 16}));
    ASSERT_EQ(Code("INSERT INTO w (n) SELECT nextval('s') FROM t"), 0u);
    EXPECT_EQ(column(RunOursListing("SELECT n FROM w WHERE n > 16 ORDER BY n")), (V{17, 18, 19}));
    ASSERT_EQ(Code("UPDATE t SET v = nextval('s')"), 0u);
    EXPECT_EQ(column(RunOursListing("SELECT v FROM t ORDER BY v")), (V{20, 21, 22}));
    ASSERT_EQ(Code("UPDATE t SET v = nextval('s') WHERE id = 2"), 0u);
    EXPECT_EQ(column(RunOursListing("SELECT v FROM t WHERE id = 2")), (V{23}));
    EXPECT_EQ(Sequence("s")->get_CurrentValue(), 23);
}

// A query draws one value for each row it shows and none else: not for a
// row a LIMIT or OFFSET leaves out, nor again when ORDER BY or DISTINCT
// reads the row, nor for a run a scalar subquery makes to learn its type.
TEST_F(SequenceStatements, AQueryDrawsOneValueForEachRowItShows) {
    ASSERT_EQ(Code("CREATE TABLE t (id LONG)"), 0u);
    for (int id : {3, 1, 2}) ASSERT_EQ(Code("INSERT INTO t (id) VALUES (" + std::to_string(id) + ")"), 0u);
    struct Case {
        char const* query;  // over sequence s
        char const* shown;  // the rows, in order
        long long drawn;    // where s stands after the query (0: where it stood)
    } const cases[] = {
        {"SELECT nextval('s') FROM t LIMIT 1", "(1) ", 1},
        {"SELECT nextval('s') FROM t LIMIT 2 OFFSET 1", "(1) (2) ", 2},
        {"SELECT nextval('s') FROM t LIMIT 0", "", 0},
        {"SELECT nextval('s') AS n FROM t ORDER BY n DESC", "(3) (2) (1) ", 3},
        {"SELECT nextval('s') AS n FROM t ORDER BY n DESC LIMIT 2", "(3) (2) ", 3},
        {"SELECT id, nextval('s') AS n FROM t ORDER BY n", "(3, 1) (1, 2) (2, 3) ", 3},
        {"SELECT nextval('s') AS n FROM t ORDER BY id DESC LIMIT 1", "(1) ", 3},
        {"SELECT DISTINCT nextval('s') AS n FROM t ORDER BY n", "(1) (2) (3) ", 3},
        {"SELECT (SELECT nextval('s'))", "(1) ", 1},
        {"SELECT (SELECT nextval('s')) FROM t", "(1) (1) (1) ", 1},
        {"SELECT id FROM t WHERE id > (SELECT nextval('s')) ORDER BY id", "(2) (3) ", 1},
        {"SELECT nextval('s') FROM t WHERE id > 1 LIMIT 1", "(1) ", 1},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.query);
        std::string const name = "q" + std::to_string(++n);
        ASSERT_EQ(Code("CREATE SEQUENCE " + name), 0u);
        long long const fresh = Sequence(name.c_str())->get_CurrentValue();
        std::string query = c.query;
        for (std::size_t at; (at = query.find("'s'")) != std::string::npos;) query.replace(at, 3, "'" + name + "'");
        std::string shown;
        for (Row const& row : RunOursListing(query)) shown += Show(row) + " ";
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(Sequence(name.c_str())->get_CurrentValue(), c.drawn == 0 ? fresh : c.drawn);
    }
}

TEST_F(SequenceStatements, ThreadsDrawEveryValueOnce) {
    ASSERT_EQ(Code("CREATE SEQUENCE s"), 0u);
    ASSERT_EQ(Code("CREATE SEQUENCE r INCREMENT BY 3 MINVALUE 1 MAXVALUE 3000 CYCLE"), 0u);
    unsigned const machine = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned threads : {2u, machine + 4}) {
        for (char const* name : {"s", "r"}) {
            SCOPED_TRACE(std::to_string(threads) + " threads on " + name);
            int const each = 40;
            std::vector<std::vector<long long>> drawn(threads);
            std::vector<std::thread> workers;
            std::string const text = std::string("SELECT nextval('") + name + "')";
            for (unsigned t = 0; t < threads; ++t)
                workers.emplace_back([&, t] {
                    smart_ptr<I_SqlStatement> st = db->CreateStatement(String::fromUtf8(text));
                    for (int i = 0; i < each; ++i) {
                        smart_ptr<I_Cursor> cursor = st->SqlSelect();
                        if (cursor && cursor->FirstRecord()) drawn[t].push_back(cursor->get_FieldEx(1)->get_Value()->get_LLong());
                    }
                    db->RemoveStatement(*st);
                });
            for (std::thread& w : workers) w.join();
            std::set<long long> all;
            std::size_t count = 0;
            for (auto const& d : drawn) {
                count += d.size();
                all.insert(d.begin(), d.end());
                // Each thread sees its own values rise.
                EXPECT_TRUE(std::is_sorted(d.begin(), d.end()));
            }
            EXPECT_EQ(count, threads * each);
            EXPECT_EQ(all.size(), count);
        }
    }
}

}  // namespace
}  // namespace orx::zsql::test

namespace orx::zsql::test {
namespace {

// Sequences come back from an SQL dump where they stood: the next values of
// the loaded database are those of the dumped one, used-up sequences (whose
// next value lies past their bound) included.
TEST_F(SequenceStatements, AnSqlDumpLoadsThemBackWhereTheyStood) {
    for (char const* text : {"CREATE SEQUENCE up INCREMENT 5 MINVALUE -10 MAXVALUE 1000 START 0",
                             "CREATE SEQUENCE down INCREMENT -2 MINVALUE -9 MAXVALUE 9 START 9 CYCLE",
                             "CREATE SEQUENCE used MINVALUE 1 MAXVALUE 3 START 1",
                             "CREATE SEQUENCE usedDown INCREMENT -1 MINVALUE 1 MAXVALUE 3 START 3",
                             "CREATE SEQUENCE fresh"})
        db->SqlExecute(String(text));
    auto draw = [](I_DatabaseEx& base, char const* name, int n) {
        std::string s;
        smart_ptr<I_Sequence> seq = base.get_Sequence(String(name));
        if (!seq) return std::string("missing");
        for (int i = 0; i < n; ++i) {
            try {
                s += std::to_string(seq->get_NextValue()) + " ";
            } catch (xException const& e) {
                s += "refused " + std::to_string(e.get_ErrorCode());
                break;
            }
        }
        return s;
    };
    I_DatabaseEx& ours = *Ours()->get_BaseDatabaseEx();
    draw(ours, "up", 3);
    draw(ours, "down", 11);
    draw(ours, "used", 3);
    draw(ours, "usedDown", 3);
    std::filesystem::path const file = folder->path() / "seq.sql";
    db->get_BaseDatabase()->Dump(orx::test::At(file), kDumpKindSql, kDumpStructureAndRecords, false, kOsDefault, "UTF-8");
    // The whole dump, its CREATE DATABASE ... WITH SET PROPERTY and USE
    // included: they stand for the database it loads into.
    std::filesystem::path const target = folder->path() / "seq-loaded.zdb";
    smart_ptr<I_SqlDatabase> loaded = CreateSqlDatabase(kStorage_Default, false);
    smart_ptr<DumpResult> r = loaded->LoadDump(1, orx::test::At(file), orx::test::At(target), kDumpKindSql, "");
    EXPECT_EQ(r->get_FailedCount(), 0u);
    // The load logs its database's own opening too: only failed statements count.
    for (std::uint32_t i = 1; i <= r->get_Warnings()->get_Count(); ++i)
        EXPECT_EQ(r->get_Warnings()->get_ItemAt(i).toUtf8().find("exception"), std::string::npos)
            << r->get_Warnings()->get_ItemAt(i).toUtf8();
    // Nothing went to a database of the dumped name beside the program.
    for (char const* stray : {"seq", "seq-loaded"})
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(GetAppLocationPath()) / stray)) << stray;
    loaded->get_BaseDatabase()->Close();
    loaded->get_BaseDatabase()->Open();
    auto* got = static_cast<I_DatabaseEx*>(loaded->get_BaseDatabase()->QueryInterface(I_DatabaseEx::kIID));
    for (char const* name : {"up", "down", "used", "usedDown", "fresh"})
        EXPECT_EQ(draw(*got, name, 4), draw(ours, name, 4)) << name;
    loaded->get_BaseDatabase()->Close();
}

}  // namespace
}  // namespace orx::zsql::test
