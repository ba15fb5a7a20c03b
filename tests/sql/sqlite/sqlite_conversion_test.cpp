// The conversion of an SQLite file into a database of this engine: fields
// by declared type, dates, keys and indexes, CHECK constraints, foreign
// keys as links, views and triggers, the log and the progress calls; a
// failure leaves the target as it was; hostile files end in coded errors.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "database/i_database.h"
#include "database/i_view.h"
#include "fields/field_imp.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_blob.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/i_trigger.h"
#include "links/i_link.h"
#include "links/i_link_on_values.h"
#include "schema/i_constraint.h"
#include "sql/sql_differential.h"
#include "sql/sqlite/sqlite_conversion.h"
#include "support/child_process.h"
#include "support/error_of.h"
#include "tables/constraints/i_constrainable.h"
#include "zshared/streams/disk_location.h"
#include "zshared/system/database_manager.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

class SqliteConversion : public SqlDifferential {
protected:
    void Peer(std::string const& sql) {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(peer, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
    }
    I_Database& Base() const { return *db->get_BaseDatabase(); }
    I_FieldEx* Field(char const* table, char const* field) const {
        smart_ptr<I_TableEx> t = Base().get_Table(String(table));
        return t ? t->get_Field(String(field)) : nullptr;
    }
    std::string Log() const {
        std::ifstream in(folder->str() + "/Log_ConvertSQLiteToZDB.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The failure's step and reason, "" when the conversion succeeds.
    std::string ConvertFails() {
        try {
            ConvertPeerIntoOurs();
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x68503u);
            EXPECT_EQ(e.get_ErrorString().toUtf8(), "SQLite conversion not completed at " + String(e.get_Arg(0)).toUtf8() +
                                                        ": " + String(e.get_Arg(1) ? e.get_Arg(1) : u"").toUtf8());
            return String(e.get_Arg(0)).toUtf8() + " | " + String(e.get_Arg(1) ? e.get_Arg(1) : u"").toUtf8();
        }
        return "";
    }
};

TEST_F(SqliteConversion, FieldsTakeTheirTypeFromTheDeclaredType) {
    // SQLite's NUMERIC affinity: a field of the second double code, which
    // reports itself as a double.
    constexpr std::uint32_t kNumeric = kTypeDouble;
    struct Case {
        char const* declared;
        std::uint32_t type;
    } const cases[] = {
        {"BIGINT", kTypeLLong},          {"INTEGER", kTypeLLong},      {"\"FLOATING POINT\"", kTypeLLong},
        {"FLOAT", kTypeDouble},          {"DOUBLE", kTypeDouble},      {"REAL", kTypeDouble},
        {"VARCHAR(20)", kTypeVarChar},   {"TEXT", kTypeVarChar},       {"CLOB", kTypeVarChar},
        {"CHARINT", kTypeLLong},         {"DATE", kTypeDate},          {"date", kTypeDate},
        {"DATETIME", kTypeDateTime},     {"TIMESTAMP", kNumeric},      {"\"DECIMAL(10,2)\"", kNumeric},
        {"\"date time\"", kNumeric}, {"BLOB", kTypeBLOB},          {"", kTypeBLOB},
    };
    std::string sql = "CREATE TABLE t(";
    for (std::size_t i = 0; i < std::size(cases); ++i) sql += (i ? ", c" : "c") + std::to_string(i) + " " + cases[i].declared;
    Peer(sql + ")");
    ConvertPeerIntoOurs();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        I_FieldEx* f = Field("t", ("c" + std::to_string(i)).c_str());
        ASSERT_NE(f, nullptr) << cases[i].declared;
        EXPECT_EQ(f->get_Type(), cases[i].type) << cases[i].declared;
        EXPECT_TRUE(f->get_Nullable()) << cases[i].declared;
    }
}

TEST_F(SqliteConversion, AColumnWithoutTypeTakesTheClassItHolds) {
    Peer("CREATE TABLE t(i, r, s, b, n, word NOT NULL DEFAULT 'x''y', big VARCHAR(10));"
         "INSERT INTO t VALUES(1, 1.5, 'a', x'01', NULL, 'z', NULL), (2, 2, 'b', x'02', NULL, 'w', NULL);"
         "INSERT INTO t VALUES(3, 3.25, 'c', x'03', NULL, 'v', printf('%.*c', 2045, 'q'));");
    ConvertPeerIntoOurs();
    EXPECT_EQ(Field("t", "i")->get_Type(), kTypeLLong);
    EXPECT_EQ(Field("t", "r")->get_Type(), kTypeDouble);
    EXPECT_EQ(Field("t", "s")->get_Type(), kTypeVarChar);
    EXPECT_EQ(Field("t", "b")->get_Type(), kTypeBLOB);
    EXPECT_EQ(Field("t", "n")->get_Type(), kTypeBLOB);
    EXPECT_FALSE(Field("t", "word")->get_Nullable());
    EXPECT_EQ(Field("t", "word")->get_DefaultValue()->get_String().toUtf8(), "x'y");
    // A text longer than a VarChar holds makes the column a Text.
    EXPECT_EQ(Field("t", "big")->get_Type(), kTypeText);
    EXPECT_EQ(DiffersAsText("SELECT i, r, s, word, big FROM t", nullptr, Compare::kMultiset), "");
}

TEST_F(SqliteConversion, DefaultsThatMeanHereWhatTheyMeanInSqliteAreKept) {
    enum Kept { kValue, kExpression, kClock, kLeftOut };
    struct Case {
        char const* declared;
        char const* clause;
        Kept kept;
    } const cases[] = {
        {"INTEGER", "5", kValue},
        {"INTEGER", "-7", kValue},
        {"REAL", "(2.5)", kValue},
        {"TEXT", "('it''s')", kValue},
        {"INTEGER", "(2 * 3 + 1)", kExpression},
        {"INTEGER", "(7 - -2)", kExpression},
        {"INTEGER", "((1 + 2) * (3 + 4))", kExpression},
        {"REAL", "(1.5 * 2)", kExpression},
        {"NUMERIC", "(1.25 + 1)", kExpression},
        {"DATETIME", "CURRENT_TIMESTAMP", kClock},
        {"DATETIME", "(CURRENT_TIMESTAMP)", kClock},
        // A NUMERIC column without values that names a time.
        {"TIMESTAMP", "CURRENT_TIMESTAMP", kClock},
        {"DATE", "CURRENT_DATE", kClock},
        {"DATE", "CURRENT_TIMESTAMP", kClock},
        {"DATETIME", "CURRENT_DATE", kLeftOut},
        {"DATETIME", "CURRENT_TIME", kLeftOut},
        // SQLite keeps the fraction an integer field drops.
        {"INTEGER", "(1.5 * 3)", kLeftOut},
        // Integer division in SQLite.
        {"INTEGER", "(7 / 2)", kLeftOut},
        {"INTEGER", "(abs(-3))", kLeftOut},
        {"TEXT", "(lower('ABC'))", kLeftOut},
        // SQLite's text of the time, no date-time of ours.
        {"TEXT", "CURRENT_TIMESTAMP", kLeftOut},
        {"TEXT", "(1 + 1)", kLeftOut},
        {"DATETIME", "(datetime('now', '+1 day'))", kLeftOut},
    };
    std::string sql = "CREATE TABLE t(id INTEGER PRIMARY KEY";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        sql += ", c" + std::to_string(i) + " " + cases[i].declared + " DEFAULT " + cases[i].clause;
    Peer(sql + ")");
    ConvertPeerIntoOurs();
    std::string const log = Log();
    std::string compared;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Case const& c = cases[i];
        std::string const name = "c" + std::to_string(i);
        SCOPED_TRACE(name + " " + c.declared + " DEFAULT " + c.clause);
        I_FieldEx* f = Field("t", name.c_str());
        ASSERT_NE(f, nullptr);
        auto* own = dynamic_cast<Field_Imp*>(f);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(f->get_DefaultValue() != nullptr, c.kept == kValue);
        EXPECT_EQ(!own->get_DefaultExpression().isEmpty(), c.kept == kExpression || c.kept == kClock);
        EXPECT_EQ(log.find("default of " + name + " left out: ") != std::string::npos, c.kept == kLeftOut)
            << log;
        if (c.kept == kValue || c.kept == kExpression) compared += ", " + name;
    }
    // A row that takes every default, on both sides, after a reopen.
    Reopen();
    Peer("INSERT INTO t(id) VALUES(1)");
    ASSERT_EQ(ExecOurs("INSERT INTO t(id) VALUES(1)"), 0u);
    EXPECT_EQ(DiffersAsText("SELECT id" + compared + " FROM t", nullptr, Compare::kMultiset), "");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].kept != kClock) continue;
        std::string const name = "c" + std::to_string(i);
        Rows ours = RunOursText("SELECT " + name + " FROM t");
        ASSERT_EQ(ours.size(), 1u);
        ASSERT_EQ(ours[0][0].kind, Cell::kText) << name;
        // The two clocks read within seconds of each other (a date the
        // same, but across midnight).
        bool const date = std::string(cases[i].declared) == "DATE";
        EXPECT_EQ(Field("t", name.c_str())->get_Type(), date ? kTypeDate : kTypeDateTime) << name;
        Rows near = RunSqlite(date ? "SELECT abs(julianday('" + ours[0][0].text + "') - julianday(date(" + name + "))) <= 1 FROM t"
                                   : "SELECT abs(julianday('" + ours[0][0].text + "') - julianday(" + name + ")) * 86400 < 10 FROM t");
        ASSERT_EQ(near.size(), 1u);
        EXPECT_EQ(near[0][0].i, 1) << name << " " << ours[0][0].text;
    }
}

TEST_F(SqliteConversion, ANumericColumnOfTextsKeepsThem) {
    Peer("CREATE TABLE t(n INTEGER, ts TIMESTAMP, \"created at\" \"date time\", d DECIMAL(5,2), m NUMERIC, w TIMESTAMP);"
         "INSERT INTO t VALUES(1, '2021-03-04 05:06:07', '2021-03-04', 'n/a', 5, 'soon'),"
         "(2, NULL, '2020-01-02T03:04:05', 'x', 2.5, '2021-01-01');");
    ConvertPeerIntoOurs();
    EXPECT_EQ(Field("t", "ts")->get_Type(), kTypeDateTime);
    EXPECT_EQ(Field("t", "created at")->get_Type(), kTypeDateTime);
    EXPECT_EQ(Field("t", "d")->get_Type(), kTypeVarChar);
    EXPECT_EQ(Field("t", "m")->get_Type(), kTypeDouble);
    EXPECT_EQ(Field("t", "w")->get_Type(), kTypeVarChar);  // 'soon' is no date
    EXPECT_EQ(DiffersAsText("SELECT n, ts, d, m, w FROM t",
                            "SELECT n, strftime('%Y-%m-%d %H:%M:%f', ts), d, m, w FROM t", Compare::kMultiset),
              "");
}

// What a DATE and a DATETIME column make of each value; null where the
// field would not keep it (SqliteStoredValues holds those refusals).
TEST_F(SqliteConversion, DatesAreReadAsSqliteReadsThem) {
    struct Case {
        char const* value;  // an SQLite literal
        char const* date;   // in a DATE column
        char const* time;   // in a DATETIME column
    } const cases[] = {
        {"'2021-03-04'", "'2021-03-04'", "'2021-03-04 00:00:00.000'"},
        {"'2021-03-04 05:06:07'", nullptr, "'2021-03-04 05:06:07.000'"},
        {"'2021-03-04T05:06:07.250'", nullptr, "'2021-03-04 05:06:07.250'"},
        {"'2021-03-04 00:00:00.000000'", "'2021-03-04'", "'2021-03-04 00:00:00.000'"},
        {"'2021-03-04 05:06:07.123000 '", nullptr, "'2021-03-04 05:06:07.123'"},
        {"0", "'1970-01-01'", "'1970-01-01 00:00:00.000'"},
        {"86400", "'1970-01-02'", "'1970-01-02 00:00:00.000'"},
        {"20210304", nullptr, "'1970-08-22 21:58:24.000'"},
        {"2440587.5", "'1970-01-01'", "'1970-01-01 00:00:00.000'"},
        {"2440587.75", nullptr, "'1970-01-01 06:00:00.000'"},
        {"NULL", "NULL", "NULL"},
    };
    Peer("CREATE TABLE d(n INTEGER, v DATE); CREATE TABLE t(n INTEGER, v DATETIME)");
    int n = 0;
    for (Case const& c : cases) {
        std::string const row = "(" + std::to_string(++n) + ", " + c.value + ")";
        if (c.date) Peer("INSERT INTO d VALUES" + row);
        if (c.time) Peer("INSERT INTO t VALUES" + row);
    }
    ConvertPeerIntoOurs();
    for (char const* table : {"d", "t"}) {
        bool const date = table[0] == 'd';
        Rows const rows = RunOursText(std::string("SELECT n, v FROM ") + table);
        std::size_t kept = 0;
        for (Case const& c : cases) kept += (date ? c.date : c.time) ? 1 : 0;
        ASSERT_EQ(rows.size(), kept) << table;
        for (Row const& r : rows) {
            Case const& c = cases[static_cast<std::size_t>(r[0].i - 1)];
            EXPECT_EQ(Show(r[1]), date ? c.date : c.time) << c.value << " in " << table;
        }
    }
}

TEST_F(SqliteConversion, KeysIndexesChecksLinksViewsAndTheLog) {
    Peer("CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT UNIQUE, CONSTRAINT positive CHECK (id > 0));"
         "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers(id) "
         "ON DELETE CASCADE ON UPDATE SET NULL, price REAL CHECK ((price + 1) > 0), "
         "a INTEGER, b INTEGER, UNIQUE(a, b));"
         "CREATE TABLE pairs(x INTEGER, y TEXT, PRIMARY KEY(y, x));"
         "CREATE TABLE pairs2(x INTEGER, y TEXT, PRIMARY KEY(x, y));"
         "CREATE INDEX by_price ON orders(price);"
         "CREATE UNIQUE INDEX by_ab ON orders(b, a);"
         "CREATE VIEW big AS SELECT * FROM orders WHERE price > 10;"
         "INSERT INTO customers VALUES(1, 'ann'), (2, 'bob');"
         // A NULL price passes its CHECK, as in SQLite, and is carried over.
         "INSERT INTO orders VALUES(1, 1, 5.5, 1, 1), (2, 2, 20, 1, 2), (3, NULL, 1, 2, 1), (4, NULL, NULL, 3, 3);"
         "INSERT INTO pairs VALUES(1, 'a'), (2, 'a');");
    std::vector<std::pair<int, int>> calls;
    ConvertPeerIntoOurs([&](std::int32_t i, std::int32_t n) { calls.emplace_back(i, n); });
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));

    smart_ptr<I_TableEx> customers = Base().get_Table(String("customers"));
    ASSERT_TRUE(customers);
    smart_ptr<I_Constraint> pk = customers->get_PrimaryKey();
    ASSERT_TRUE(pk);
    EXPECT_EQ(pk->get_Name().toUtf8(), "pk_id");
    EXPECT_TRUE(Field("customers", "name")->get_Unique());  // the UNIQUE constraint is kept
    EXPECT_TRUE(Field("orders", "price")->get_Indexed());
    EXPECT_TRUE(Field("orders", "customer_id")->get_Indexed());
    smart_ptr<I_TableEx> orders = Base().get_Table(String("orders"));
    std::vector<std::string> compound;
    for (std::uint32_t i = 1; i <= orders->get_CompoundIndexCount(); ++i)
        compound.push_back(orders->get_CompoundIndex(i)->get_Name().toUtf8());
    std::sort(compound.begin(), compound.end());
    EXPECT_EQ(compound, (std::vector<std::string>{"by_ab", "sqlite_autoindex_orders_1"}));
    smart_ptr<I_TableEx> pairs = Base().get_Table(String("pairs"));
    ASSERT_EQ(pairs->get_CompoundIndexCount(), 1u);
    EXPECT_EQ(pairs->get_CompoundIndex(1)->get_Name().toUtf8(), "idx_x_y_");
    // Index names are the database's: the second table keyed alike takes its own.
    smart_ptr<I_TableEx> pairs2 = Base().get_Table(String("pairs2"));
    ASSERT_EQ(pairs2->get_CompoundIndexCount(), 1u);
    EXPECT_EQ(pairs2->get_CompoundIndex(1)->get_Name().toUtf8(), "idx_pairs2_x_y_");

    std::vector<std::string> checks;
    for (char const* t : {"customers", "orders"}) {
        auto* c = static_cast<I_Constrainable*>(Base().get_Table(String(t))->QueryInterface(I_Constrainable::kIID));
        for (std::uint16_t i = 1; c && i <= c->get_ConstraintCount(); ++i)
            if (c->get_Constraint(i)->get_Kind() == kConstraint_Check)
                checks.push_back(c->get_Constraint(i)->get_Name().toUtf8());
    }
    EXPECT_EQ(checks, (std::vector<std::string>{"positive", "ck_orders_1"}));

    smart_ptr<I_Link> link = Base().get_Link(String("fk_orders:customer_id_customers"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->get_Kind(), 3u);
    EXPECT_TRUE(Field("customers", "id")->get_Unique());

    smart_ptr<I_View> view = Base().get_View(String("big"));
    ASSERT_TRUE(view);

    // A refused record shows the constraints are in force.
    customers->SetBlank(kValueAccessNew);
    Field("customers", "id")->get_Value(kValueAccessNew)->put_LLong(3);
    Field("customers", "name")->get_Value(kValueAccessNew)->put_String(String("ann"));
    EXPECT_NE(orx::test::ErrorOf([&] { customers->AddRecord(); }), 0u);
    EXPECT_EQ(DiffersAsText("SELECT id, customer_id, price, a, b FROM orders", nullptr, Compare::kMultiset), "");

    std::string const log = Log();
    EXPECT_EQ(log.substr(0, 62), "Convert Sqlite database to Zephrine database\nStatus:\n\tStart co");
    EXPECT_NE(log.find("\t\tTable customers copied\n\t\t\tCopying fields...\n\t\t\t\tCopying records...Done\n"
                       "\t\t\t\tCopying index...Done\n\t\t\tCopy fields completed successfully\n"
                       "\t\t\tCopying CHECK...Done\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\tCopy tables completed successfully\n\tCopying FK...Done\n\tCopying view...Done\n"
                       "\tCopying trigger...Done\nConversion completed successfully"),
              std::string::npos)
        << log;
}

// A foreign key over several columns is one link over the column pairs
// when the referenced columns are a unique key; then the converted database
// takes and refuses the changes SQLite (its foreign keys on) does, and its
// rules do what SQLite's actions do.
TEST_F(SqliteConversion, CompoundForeignKeysBecomeOneLinkOverTheirPairs) {
    // SQLite refuses rows under a foreign key without a unique key while
    // its foreign keys are on.
    Peer("PRAGMA foreign_keys = OFF;"
         "CREATE TABLE parent(a INTEGER, b TEXT, n INTEGER, PRIMARY KEY(a, b));"
         "CREATE TABLE twin(p INTEGER, q INTEGER, n INTEGER, UNIQUE(q, p));"
         "CREATE TABLE loose(p INTEGER, q INTEGER);"
         "CREATE TABLE child(id INTEGER PRIMARY KEY, x INTEGER, y TEXT,"
         " FOREIGN KEY(x, y) REFERENCES parent(a, b) ON DELETE CASCADE ON UPDATE CASCADE);"
         "CREATE TABLE bare(id INTEGER PRIMARY KEY, x INTEGER, y TEXT, FOREIGN KEY(x, y) REFERENCES parent);"
         "CREATE TABLE swapped(id INTEGER PRIMARY KEY, u INTEGER, v INTEGER,"
         " FOREIGN KEY(v, u) REFERENCES twin(q, p) ON DELETE SET NULL);"
         "CREATE TABLE stray(id INTEGER PRIMARY KEY, u INTEGER, v INTEGER, FOREIGN KEY(u, v) REFERENCES loose(p, q));"
         "INSERT INTO parent VALUES(1, 'a', 10), (1, 'b', 11), (2, 'a', 12);"
         "INSERT INTO twin VALUES(1, 1, 20), (1, 2, 21), (2, 1, 22);"
         "INSERT INTO loose VALUES(1, 1), (1, 1);"
         "INSERT INTO child VALUES(1, 1, 'a'), (2, 1, 'b'), (3, 2, 'a'), (4, NULL, 'a'), (5, 1, 'a');"
         "INSERT INTO bare VALUES(1, 1, 'b'), (2, 2, 'a');"
         "INSERT INTO swapped VALUES(1, 1, 2), (2, 2, 1), (3, 1, 1);"
         "INSERT INTO stray VALUES(1, 1, 1);");
    ConvertPeerIntoOurs();
    struct Case {
        char const* link;
        std::vector<char const*> keys, ptrs;  // empty: left out
    } const cases[] = {
        {"fk_child:x_y_parent", {"a", "b"}, {"x", "y"}},
        {"fk_bare:x_y_parent", {"a", "b"}, {"x", "y"}},
        {"fk_swapped:v_u_twin", {"q", "p"}, {"v", "u"}},
        {"fk_stray:u_v_loose", {}, {}},
    };
    std::string const log = Log();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.link);
        smart_ptr<I_Link> link = Base().get_Link(String(c.link));
        if (c.keys.empty()) {
            EXPECT_EQ(link, nullptr);
            EXPECT_NE(log.find(std::string("foreign key ") + c.link + " left out: its columns in loose are no unique key"),
                      std::string::npos)
                << log;
            continue;
        }
        ASSERT_NE(link, nullptr);
        auto* values = static_cast<I_LinkOnValues*>(link->QueryInterface(I_LinkOnValues::kIID));
        ASSERT_NE(values, nullptr);
        ASSERT_EQ(values->get_FieldCount(), c.keys.size());
        for (std::uint16_t i = 0; i < c.keys.size(); ++i) {
            EXPECT_EQ(values->get_PrimaryKeyField(i + 1)->get_Name().toUtf8(), c.keys[i]);
            EXPECT_EQ(values->get_ForeignKeyField(i + 1)->get_Name().toUtf8(), c.ptrs[i]);
        }
    }
    EXPECT_EQ(Base().get_Link(String("fk_child:x_y_parent"))->get_OnDelete(), kOnDelete_Cascade);
    EXPECT_EQ(Base().get_Link(String("fk_swapped:v_u_twin"))->get_OnDelete(), kOnDelete_SetNull);
    char const* const changes[] = {
        "INSERT INTO child VALUES(6, 2, 'b')",       // no such key: refused
        "INSERT INTO child VALUES(7, 2, NULL)",      // a NULL links nothing
        "INSERT INTO swapped VALUES(4, 2, 2)",       // no such key
        "UPDATE parent SET n = 13 WHERE a = 2",      // no key column changes
        "UPDATE parent SET a = 5 WHERE b = 'b'",     // cascades to child, bare refuses
        "UPDATE parent SET a = 7 WHERE a = 2",       // cascades to child; bare's (2, 'a') restricts
        "DELETE FROM bare WHERE id = 2",
        "UPDATE parent SET a = 7 WHERE a = 2",
        "DELETE FROM parent WHERE a = 1 AND b = 'a'",  // cascades to child 1 and 5
        "DELETE FROM twin WHERE n = 21",             // sets swapped 1's pair to NULL
        "UPDATE twin SET p = 9 WHERE n = 22",        // no action on a linked key: refused
        "DELETE FROM parent WHERE a = 7",
    };
    for (int round = 0; round < 2; ++round) {
        Peer("PRAGMA foreign_keys = ON");
        if (round == 0) {
            for (char const* change : changes) EXPECT_EQ(DiffersAsChange(change), "") << change;
        }
        for (char const* table : {"parent", "twin", "child", "bare", "swapped"})
            EXPECT_EQ(DiffersAsText(std::string("SELECT * FROM ") + table, nullptr, Compare::kMultiset), "") << table;
        Reopen();
    }
}

TEST_F(SqliteConversion, AUniqueColumnKeepsSeveralNulls) {
    Peer("CREATE TABLE t(a INTEGER UNIQUE, b TEXT); CREATE UNIQUE INDEX tb ON t(b);"
         "INSERT INTO t VALUES(NULL, NULL), (NULL, NULL), (1, 'x'), (2, NULL);");
    ConvertPeerIntoOurs();
    EXPECT_TRUE(Field("t", "a")->get_Unique());
    EXPECT_TRUE(Field("t", "b")->get_Unique());
    EXPECT_EQ(DiffersAsText("SELECT a, b FROM t", nullptr, Compare::kMultiset), "");
}

TEST_F(SqliteConversion, NamesWithQuotesAndSemicolonsPassWhole) {
    Peer("CREATE TABLE \"it's; \"\"x\"\"\"(\"a\"\"b\" INTEGER, \"c'; d\" TEXT);"
         "CREATE INDEX \"ix'\"\";\" ON \"it's; \"\"x\"\"\"(\"c'; d\");"
         "INSERT INTO \"it's; \"\"x\"\"\" VALUES(1, 'one'), (2, 'two');");
    ConvertPeerIntoOurs();
    smart_ptr<I_TableEx> t = Base().get_Table(String::fromUtf8("it's; \"x\""));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->get_RecordCount(), 2u);
    ASSERT_NE(t->get_Field(String::fromUtf8("a\"b")), nullptr);
    ASSERT_NE(t->get_Field(String::fromUtf8("c'; d")), nullptr);
    EXPECT_TRUE(t->get_Field(String::fromUtf8("c'; d"))->get_Indexed());
}

TEST_F(SqliteConversion, AVirtualTableIsCopiedAndItsShadowTablesAreNot) {
    Peer("CREATE VIRTUAL TABLE notes USING fts5(body, tag);"
         "INSERT INTO notes VALUES('some words', 'a'), ('more words', 'b');");
    ConvertPeerIntoOurs();
    EXPECT_EQ(Base().get_TableCount(), 1u);
    EXPECT_EQ(DiffersAsText("SELECT body, tag FROM notes", nullptr, Compare::kMultiset), "");
}

// A virtual table is a table to convert like any other: one whose module
// this SQLite lacks cannot be read, and the run fails naming it, the target
// as it was.
TEST_F(SqliteConversion, AVirtualTableOfAMissingModuleFailsTheRunNamingIt) {
    Peer("CREATE TABLE kept(a INTEGER); INSERT INTO kept VALUES(1);"
         "PRAGMA writable_schema = ON;"
         "INSERT INTO sqlite_master VALUES('table', 'gone', 'gone', 0, 'CREATE VIRTUAL TABLE gone USING nosuchmodule(a)');"
         "PRAGMA writable_schema = OFF;");
    sqlite3_close(peer);
    sqlite3_open(peerPath.c_str(), &peer);
    EXPECT_NE(ExecSqlite("SELECT * FROM gone"), SQLITE_OK);  // SQLite itself cannot read it
    std::string const failure = ConvertFails();
    EXPECT_NE(failure.find("(Table name: gone"), std::string::npos) << failure;
    EXPECT_NE(failure.find("no such module: nosuchmodule"), std::string::npos) << failure;
    EXPECT_NE(Log().find("Conversion not completed\nErrors:\n"), std::string::npos) << Log();
    EXPECT_EQ(Base().get_TableCount(), 0u);
}

// An empty BLOB is a value, not NULL: its field holds it as a value of no
// bytes, read back so after a reopen, and SQL answers it as SQLite does,
// also through a view (whose rows carry the bytes, not the source's own
// numbers of them).
TEST_F(SqliteConversion, AnEmptyBlobStaysAValueOfNoBytes) {
    Peer("CREATE TABLE t(id INTEGER PRIMARY KEY, b BLOB); INSERT INTO t VALUES(1, x''), (2, NULL), (3, x'00ff');"
         "CREATE VIEW v AS SELECT b, id FROM t;");
    ConvertPeerIntoOurs();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        smart_ptr<I_TableEx> t = Base().get_Table(String("t"));
        ASSERT_TRUE(t);
        I_FieldEx* b = t->get_Field(String("b"));
        auto* blob = static_cast<I_FldBlob*>(b->QueryInterface(I_FldBlob::kIID));
        ASSERT_NE(blob, nullptr);
        std::vector<std::pair<bool, std::uint32_t>> seen;  // NULL, bytes
        for (bool on = t->FirstRecord(); on; on = t->NextRecord()) seen.push_back({b->get_IsNull(), blob->get_DataSize()});
        EXPECT_EQ(seen, (std::vector<std::pair<bool, std::uint32_t>>{{false, 0}, {true, 0}, {false, 2}}));
        EXPECT_EQ(DiffersAsText("SELECT id, b FROM t", "SELECT id, b FROM t", Compare::kMultiset), "");
        EXPECT_EQ(DiffersAsText("SELECT id FROM t WHERE b IS NULL", "SELECT id FROM t WHERE b IS NULL", Compare::kMultiset), "");
        EXPECT_EQ(DiffersAsText("SELECT id, b FROM v ORDER BY id", "SELECT id, b FROM v ORDER BY id", Compare::kOrdered), "");
        Reopen();
    }
}

// BLOBs copied by INSERT ... SELECT into a table that holds BLOBs of its
// own take their bytes with them, empty and NULL ones as they were; the
// copy stays after a reopen, and the source is untouched.
TEST_F(SqliteConversion, BlobsCopiedByInsertSelectKeepTheirBytes) {
    Peer("CREATE TABLE t(id INTEGER PRIMARY KEY, b BLOB);"
         "INSERT INTO t VALUES(1, x'0102'), (2, NULL), (3, x'00ff'), (4, x'');"
         "CREATE TABLE u(id INTEGER PRIMARY KEY, b BLOB); INSERT INTO u VALUES(9, x'abcdef');");
    ConvertPeerIntoOurs();
    EXPECT_EQ(DiffersAsChange("INSERT INTO u SELECT id, b FROM t"), "");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(DiffersAsText("SELECT id, b FROM u", "SELECT id, b FROM u", Compare::kMultiset), "");
        EXPECT_EQ(DiffersAsText("SELECT id, b FROM t", "SELECT id, b FROM t", Compare::kMultiset), "");
        Reopen();
    }
}

// ALTER TABLE tries a check on a copy of the records first: the copy
// takes each BLOB's own bytes (a chain number would name nothing in it),
// and is gone after the statement, taken or refused, however many times.
TEST_F(SqliteConversion, AlterTableTriesACheckBesideABlobOnACopyItLeavesNoTraceOf) {
    Peer("CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER, b BLOB);"
         "INSERT INTO t VALUES(1, 1, x'0102'), (2, 2, x'00ff00'), (3, 3, NULL), (4, 4, x'');");
    ConvertPeerIntoOurs();
    std::uint32_t const tables = db->get_BaseDatabase()->get_TableCount();
    struct Case {
        char const* statement;
        std::uint32_t code;
    } const cases[] = {
        {"ALTER TABLE t MODIFY n BIGINT CHECK (n < 4)", 0x23504},
        {"ALTER TABLE t MODIFY n BIGINT CHECK (n > 0)", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.statement);
        for (int i = 0; i < (c.code ? 20 : 1); ++i) EXPECT_EQ(ExecOurs(c.statement), c.code);
        EXPECT_EQ(db->get_BaseDatabase()->get_TableCount(), tables);
        EXPECT_EQ(DiffersAsText("SELECT id, n, b FROM t", "SELECT id, n, b FROM t", Compare::kMultiset), "");
    }
    Reopen();
    EXPECT_EQ(DiffersAsText("SELECT id, n, b FROM t", "SELECT id, n, b FROM t", Compare::kMultiset), "");
}

// The same into a binary or picture column, and from a picture column
// back into a BLOB one: the bytes go over, not the chain's number.
TEST_F(SqliteConversion, BlobsCopiedIntoBinaryAndPictureColumnsKeepTheirBytes) {
    Peer("CREATE TABLE t(id INTEGER PRIMARY KEY, b BLOB);"
         "INSERT INTO t VALUES(1, x'0102'), (2, NULL), (3, x'00ff'), (4, x'');");
    ConvertPeerIntoOurs();
    for (char const* statement :
         {"CREATE TABLE v (id INTEGER, b VARBINARY(20))", "CREATE TABLE p (id INTEGER, b PICTURE)",
          "CREATE TABLE w (id INTEGER, b BLOB)", "INSERT INTO v (id, b) VALUES (9, NULL)",
          "INSERT INTO p (id, b) VALUES (9, NULL)", "INSERT INTO v SELECT id, b FROM t",
          "INSERT INTO p SELECT id, b FROM t", "INSERT INTO w SELECT id, b FROM p WHERE id < 9"})
        ASSERT_EQ(ExecOurs(statement), 0u) << statement;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(DiffersAsText("SELECT id, b FROM v WHERE id < 9", "SELECT id, b FROM t", Compare::kMultiset), "");
        EXPECT_EQ(DiffersAsText("SELECT id, b FROM w", "SELECT id, b FROM t", Compare::kMultiset), "");
        Reopen();
    }
}

TEST_F(SqliteConversion, TriggersAreCarriedWithTheirTextAndRunWhenTheyCompile) {
    Peer("CREATE TABLE items(id INTEGER PRIMARY KEY, price REAL);"
         "CREATE TABLE audit(n INTEGER, what TEXT);"
         "CREATE VIEW cheap AS SELECT * FROM items WHERE price < 5;"
         "CREATE TRIGGER on_price AFTER UPDATE OF price ON items BEGIN INSERT INTO audit VALUES(NEW.id, 'price'); END;"
         "CREATE TRIGGER into_cheap INSTEAD OF INSERT ON cheap BEGIN INSERT INTO items VALUES(NEW.id, NEW.price); END;"
         "CREATE TRIGGER plain DELETE ON items BEGIN INSERT INTO audit VALUES(OLD.id, 'gone'); END;"
         "CREATE TRIGGER guarded BEFORE INSERT ON items WHEN NEW.price > 100 BEGIN INSERT INTO audit VALUES(NEW.id, 'dear'); END;"
         // SQLite takes a body over a table it does not have; ours cannot compile it.
         "CREATE TABLE other(x INTEGER);"
         "CREATE TRIGGER nowhere AFTER INSERT ON other BEGIN INSERT INTO missing VALUES(1); END;"
         "INSERT INTO items VALUES(1, 2.5);");
    ConvertPeerIntoOurs();
    struct Case {
        char const* name;
        std::uint32_t time;
        std::uint16_t events;
        bool enabled;
        char const* start;  // the start of its text
    } const cases[] = {
        {"on_price", kTriggerAfter, 4, true, "CREATE TRIGGER on_price AFTER UPDATE OF price ON items FOR EACH ROW BEGIN"},
        {"into_cheap", kTriggerInsteadOf, 1, true, "CREATE TRIGGER into_cheap INSTEAD OF INSERT ON cheap FOR EACH ROW"},
        {"plain", kTriggerBefore, 2, true, "CREATE TRIGGER plain BEFORE DELETE ON items FOR EACH ROW BEGIN"},
        {"guarded", kTriggerBefore, 1, true, "CREATE TRIGGER guarded BEFORE INSERT ON items FOR EACH ROW WHEN"},
        {"nowhere", kTriggerAfter, 1, false, "CREATE TRIGGER nowhere AFTER INSERT ON other"},
    };
    EXPECT_NE(Log().find("\tCopying trigger...\n\t\ttrigger nowhere kept disabled: "), std::string::npos) << Log();
    // The same changes on both sides: what the triggers did is the same.
    char const* const changes[] = {
        "UPDATE items SET price = 3 WHERE id = 1",
        "INSERT INTO cheap VALUES(2, 1.5)",
        "INSERT INTO items VALUES(3, 250)",
        "UPDATE items SET id = 30 WHERE id = 3",
        "DELETE FROM items WHERE id = 2",
    };
    for (int round = 0; round < 2; ++round) {
        for (Case const& c : cases) {
            smart_ptr<I_Trigger> t = Base().get_Trigger(String(c.name));
            ASSERT_TRUE(t) << c.name << " round " << round;
            EXPECT_EQ(t->get_TriggerTime(), c.time) << c.name;
            EXPECT_EQ(t->get_TriggerEvents(), c.events) << c.name;
            EXPECT_TRUE(t->get_ForEachRow()) << c.name;
            EXPECT_EQ(t->get_Enabled(), c.enabled) << c.name;
            EXPECT_EQ(t->get_Text().toUtf8().rfind(c.start, 0), 0u) << t->get_Text().toUtf8();
        }
        EXPECT_EQ(Base().get_Trigger(String("on_price"))->get_TriggeringTable(),
                  Base().get_Table(String("items")).get());
        if (round == 0) {
            // A trigger that is off does not stop the records it would fire on.
            smart_ptr<I_TableEx> audit = Base().get_Table(String("audit"));
            audit->SetBlank(kValueAccessNew);
            Field("audit", "n")->get_Value(kValueAccessNew)->put_LLong(0);
            Field("audit", "what")->get_Value(kValueAccessNew)->put_String(String("by hand"));
            EXPECT_NE(audit->AddRecord(), 0u);
            Peer("INSERT INTO audit VALUES(0, 'by hand')");
            Reopen();
            for (char const* change : changes) {
                SCOPED_TRACE(change);
                Peer(change);
                ExecOurs(change);
            }
        }
        EXPECT_EQ(DiffersAsText("SELECT id, price FROM items", nullptr, Compare::kMultiset), "");
        EXPECT_EQ(DiffersAsText("SELECT n, what FROM audit", nullptr, Compare::kMultiset), "");
        Reopen();
    }
}

// SQLite does not fire a trigger from within itself (recursive triggers are
// off unless asked for); here a trigger nests until a depth limit refuses the
// change. One whose body would fire it again stays off, with a log line.
TEST_F(SqliteConversion, ATriggerWhoseBodyWouldFireItAgainStaysOff) {
    Peer("CREATE TABLE t(id INTEGER PRIMARY KEY, price REAL, stamp INTEGER DEFAULT 0, note TEXT);"
         "CREATE TABLE u(id INTEGER PRIMARY KEY, price REAL, note TEXT);"
         "CREATE TABLE v(id INTEGER PRIMARY KEY, price REAL);"
         "CREATE TABLE w(id INTEGER PRIMARY KEY, price REAL);"
         "CREATE TABLE tally(x INTEGER);"
         "INSERT INTO tally VALUES(0);"
         "CREATE TRIGGER touch AFTER UPDATE ON t BEGIN UPDATE t SET stamp = stamp + 1 WHERE id = NEW.id; END;"
         "CREATE TRIGGER stamped AFTER INSERT ON t BEGIN UPDATE t SET note = 'new' WHERE id = NEW.id; END;"
         "CREATE TRIGGER guard BEFORE DELETE ON t BEGIN DELETE FROM T WHERE id = OLD.id + 100; END;"
         "CREATE TRIGGER swap AFTER DELETE ON t BEGIN REPLACE INTO t(id, price) VALUES(OLD.id + 50, 1); END;"
         "CREATE TRIGGER noted AFTER UPDATE OF price ON u BEGIN UPDATE \"u\" SET note = 'priced' WHERE id = NEW.id; END;"
         "CREATE TRIGGER counted AFTER INSERT ON u BEGIN UPDATE tally SET x = x + 1; END;"
         "CREATE TRIGGER spawn AFTER INSERT ON v WHEN NEW.id < 30 BEGIN INSERT INTO v(id, price) VALUES(NEW.id + 10, 0); END;"
         "CREATE TRIGGER priced AFTER UPDATE OF price ON w BEGIN UPDATE w SET price = 0 WHERE id = 99; END;"
         // Two that fire each other, and one whose change fires nothing.
         "CREATE TABLE p(id INTEGER PRIMARY KEY, n INTEGER);"
         "CREATE TABLE q(id INTEGER PRIMARY KEY, n INTEGER);"
         "CREATE TRIGGER ping AFTER UPDATE ON p BEGIN UPDATE q SET n = n + 1 WHERE id = NEW.id; END;"
         "CREATE TRIGGER pong BEFORE UPDATE ON q BEGIN UPDATE p SET n = n + 1 WHERE id = NEW.id; END;"
         "CREATE TRIGGER chain AFTER INSERT ON p BEGIN INSERT INTO q(id, n) VALUES(NEW.id, 0); END;"
         // A second trigger of one table, time and event: this engine keeps one.
         "CREATE TRIGGER again AFTER UPDATE ON t BEGIN UPDATE tally SET x = 0; END;");
    ConvertPeerIntoOurs();
    struct Case {
        char const* name;
        char const* state;  // "on", "off" (kept disabled) or "out" (left out)
        char const* logged;
    } const cases[] = {
        {"touch", "off", "trigger touch kept disabled: its body changes t, which fires it again here"},
        {"stamped", "on", nullptr},
        {"guard", "off", "trigger guard kept disabled: its body changes t"},
        {"swap", "off", "trigger swap kept disabled: its body changes t"},
        {"noted", "on", nullptr},
        {"counted", "on", nullptr},
        {"spawn", "off", "trigger spawn kept disabled: its body changes v"},
        {"priced", "off", "trigger priced kept disabled: its body changes w"},
        {"ping", "off", "trigger ping kept disabled: its body changes q, which fires trigger pong, and so it again"},
        {"pong", "off", "trigger pong kept disabled: its body changes p, which fires trigger ping, and so it again"},
        {"chain", "on", nullptr},
        {"again", "out", "trigger again left out: "},
    };
    for (int round = 0; round < 2; ++round)
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            smart_ptr<I_Trigger> t = Base().get_Trigger(String(c.name));
            ASSERT_EQ(t != nullptr, std::string(c.state) != "out");
            if (t) {
                EXPECT_EQ(t->get_Enabled(), std::string(c.state) == "on");
            }
            EXPECT_EQ(c.logged != nullptr, Log().find(std::string("trigger ") + c.name + " ") != std::string::npos)
                << Log();
            if (c.logged) {
                EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
            }
            if (round == 0 && &c == &cases[std::size(cases) - 1]) Reopen();
        }
    // What stays on runs, and no change is refused for a trigger nesting.
    for (char const* change : {"INSERT INTO t(id, price) VALUES(1, 5)", "UPDATE t SET price = 7 WHERE id = 1",
                               "INSERT INTO u(id, price) VALUES(1, 5)", "UPDATE u SET price = 7 WHERE id = 1",
                               "INSERT INTO v(id, price) VALUES(1, 5)", "UPDATE w SET price = 7 WHERE id = 1",
                               "INSERT INTO p VALUES(1, 0)", "UPDATE p SET n = 1 WHERE id = 1",
                               "UPDATE q SET n = 1 WHERE id = 1"})
        EXPECT_EQ(ExecOurs(change), 0u) << change;
    EXPECT_EQ(Show(RunOursText("SELECT id, price, stamp, note FROM t").at(0)), "(1, 7, 0, 'new')");
    EXPECT_EQ(Show(RunOursText("SELECT id, price, note FROM u").at(0)), "(1, 7, 'priced')");
    EXPECT_EQ(Show(RunOursText("SELECT x FROM tally").at(0)), "(1)");
    EXPECT_EQ(Show(RunOursText("SELECT id, n FROM q").at(0)), "(1, 1)");
    EXPECT_EQ(ExecOurs("DELETE FROM t WHERE id = 1"), 0u);
    EXPECT_EQ(RunOursText("SELECT id FROM t").size(), 0u);
}

TEST_F(SqliteConversion, AFailureLeavesTheTargetAsItWas) {
    struct Case {
        char const* what;
        char const* sql;
        char const* step;  // a part of the failure's text
    } const cases[] = {
        {"a text in an integer column", "CREATE TABLE t(a INTEGER); INSERT INTO t VALUES(1), ('one');",
         "Copying Records (Table name: t, Field name: a, Record number: 2)"},
        {"a real in an integer column", "CREATE TABLE t(a INTEGER); INSERT INTO t VALUES(1.5);",
         "Copying Records (Table name: t, Field name: a, Record number: 1)"},
        {"a BLOB in a text column", "CREATE TABLE t(a TEXT); INSERT INTO t VALUES(x'00');", "Field name: a"},
        {"text that is no date", "CREATE TABLE t(a DATE); INSERT INTO t VALUES('soon');", "is no SQLite date"},
        {"a table name the target holds", "CREATE TABLE pre(a);", "Copying Tables (Table name: pre)"},
        {"an orphan foreign key",
         "CREATE TABLE k(id INTEGER PRIMARY KEY); CREATE TABLE p(k INTEGER REFERENCES k(id));"
         "INSERT INTO p VALUES(7);",
         "Copying Foreign Keys (FK name: fk_p:k_k, key: k, ptr: k)"},
        {"a column name that is no field name", "CREATE TABLE t(\"1st\" INTEGER); INSERT INTO t VALUES(1);",
         "Field name: 1st"},
        {"a time of day in a DATE column", "CREATE TABLE t(a DATE); INSERT INTO t VALUES('2021-03-04'), ('2021-03-04 05:06');",
         "Copying Records (Table name: t, Field name: a, Record number: 2)"},
        {"a column named RecID", "CREATE TABLE t(a INTEGER, recid TEXT); INSERT INTO t VALUES(1, 'x');",
         "Copying Fields (Table name: t, Field name: recid"},
        {"a NOCASE text past ASCII", "CREATE TABLE t(a TEXT COLLATE NOCASE); INSERT INTO t VALUES('\xc3\xa9');",
         "Copying Fields (Table name: t, Field name: a"},
        {"a CHECK this engine cannot read",
         "CREATE TABLE t(a TEXT CHECK (a GLOB 'x*')); INSERT INTO t VALUES('xy');", "CHECK ck_t_1"},
        // An expression here names no collation: a COLLATE inside one fails
        // the run, naming the object, where the field's own stays a field's.
        {"a COLLATE inside a CHECK",
         "CREATE TABLE t(a TEXT CHECK (a COLLATE NOCASE <> 'x')); INSERT INTO t VALUES('y');",
         "CHECK ck_t_1 (a COLLATE NOCASE <> 'x' ): COLLATE NOCASE inside an expression"},
        {"a COLLATE inside a named table CHECK",
         "CREATE TABLE t(a TEXT COLLATE NOCASE, b TEXT, CONSTRAINT c1 CHECK (b <> a COLLATE BINARY));",
         "CHECK c1 (b <> a COLLATE BINARY ): COLLATE BINARY inside an expression"},
        {"a COLLATE inside a view's condition",
         "CREATE TABLE t(a TEXT); CREATE VIEW w AS SELECT a FROM t WHERE a = 'X' COLLATE NOCASE;",
         "view w: COLLATE NOCASE inside an expression"},
        {"a COLLATE inside a view's order",
         "CREATE TABLE t(a TEXT); CREATE VIEW w AS SELECT a FROM t ORDER BY a COLLATE \"nocase\" DESC;",
         "view w: COLLATE nocase inside an expression"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The target holds a table of its own, with a record, before each case.
        sqlite3_close(peer);
        std::filesystem::remove(peerPath);
        sqlite3_open(peerPath.c_str(), &peer);
        if (!Base().get_Table(String("pre"))) {
            smart_ptr<I_TableEx> pre = Base().CreateTable(String("pre"));
            pre->CreateField(String("v"), kTypeLLong, kFieldNullable, nullptr);
            ASSERT_EQ(Base().get_TableCount(), 1u);
            pre->SetBlank(kValueAccessNew);
            pre->get_Field(String("v"))->get_Value(kValueAccessNew)->put_LLong(42);
            pre->AddRecord();
        }
        Peer("CREATE TABLE first_ok(a INTEGER); INSERT INTO first_ok VALUES(1);");
        Peer(c.sql);
        std::string const failure = ConvertFails();
        EXPECT_NE(failure.find(c.step), std::string::npos) << failure;
        std::string const log = Log();
        EXPECT_NE(log.find("Conversion not completed\nErrors:\n"), std::string::npos) << log;
        EXPECT_NE(log.find(c.step), std::string::npos) << log;
        // Nothing of the conversion is left; what the target held stays.
        EXPECT_EQ(Base().get_TableCount(), 1u);
        EXPECT_EQ(Base().get_LinkCount(), 0u);
        EXPECT_EQ(DiffersAsText("SELECT v FROM pre", "SELECT 42", Compare::kOrdered), "");
    }
}

// The word in a text or a quoted name is no COLLATE: such a CHECK and such
// a view convert and answer as their source.
TEST_F(SqliteConversion, ACollateWordInATextOrANameIsNoCollation) {
    Peer("CREATE TABLE t(k INTEGER, \"collate\" TEXT, a TEXT CHECK (a <> 'x COLLATE NOCASE'));"
         "INSERT INTO t VALUES(1, 'nocase', 'a'), (2, 'b', 'A');"
         "CREATE VIEW w AS SELECT k, \"collate\" FROM t WHERE a <> 'COLLATE' ORDER BY k;");
    ConvertPeerIntoOurs();
    EXPECT_EQ(DiffersAsText("SELECT * FROM w", nullptr, Compare::kOrdered), "");
    EXPECT_EQ(DiffersAsChange("INSERT INTO t VALUES(3, 'c', 'x COLLATE NOCASE')"), "");
}

TEST_F(SqliteConversion, ACrashMidwayIsUndoneAtTheNextOpen) {
    smart_ptr<I_TableEx> pre = Base().CreateTable(String("pre"));
    pre->CreateField(String("v"), kTypeLLong, kFieldNullable, nullptr);
    pre->SetBlank(kValueAccessNew);
    pre->get_Field(String("v"))->get_Value(kValueAccessNew)->put_LLong(42);
    pre->AddRecord();
    Peer("CREATE TABLE a(x INTEGER); INSERT INTO a VALUES(1), (2);"
         "CREATE TABLE b(y TEXT PRIMARY KEY); INSERT INTO b VALUES('b');"
         "CREATE TABLE c(z INTEGER);");
    smart_ptr<I_Location> const where = Base().get_Location();
    Base().Close();
    sqlite3_close(peer);
    peer = nullptr;
    auto copies = [&] {
        std::vector<std::filesystem::path> found;
        for (auto const& e : std::filesystem::directory_iterator(folder->str()))
            if (e.path().filename().string().rfind(".kept_aside_", 0) == 0) found.push_back(e.path());
        return found;
    };
    auto bytes = [](std::filesystem::path const& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    // The process dies as the third table begins, the first two on disk
    // (flushed, as a long conversion's full caches would write them).
    int const rc = orx::test::RunInChild([&] {
        smart_ptr<I_SqliteDatabase> source = CreateSqliteDatabase(CreateDiskLocation(String::fromUtf8(peerPath)));
        ConvertSQLiteToZDB(source, where, [](std::int32_t i, std::int32_t) {
            if (i != 3) return;
            DatabaseManager& open = DatabaseManager::get_DatabaseManager();
            for (std::uint32_t d = 1; d <= open.get_DatabaseCount(); ++d) {
                smart_ptr<I_Unknown> one = open.get_Database(d);
                if (auto* target = static_cast<I_Database*>(one->QueryInterface(I_Database::kIID))) target->Flush();
            }
            ::_exit(7);
        });
    });
    ASSERT_EQ(rc, 7);
    ASSERT_EQ(copies().size(), 1u);
    // What the crash left on disk is not the target as it was.
    auto* disk = static_cast<I_Disk_Location*>(where->QueryInterface(I_Disk_Location::kIID));
    std::filesystem::path const description = disk->get_Path().toUtf8();
    bool changed = false;
    for (auto const& e : std::filesystem::directory_iterator(copies().front()))
        if (e.path().filename() == "file_0") changed = bytes(e.path()) != bytes(description);
    EXPECT_TRUE(changed);
    Base().Open();
    sqlite3_open(peerPath.c_str(), &peer);
    EXPECT_EQ(Base().get_TableCount(), 1u);
    EXPECT_FALSE(Base().get_Table(String("a")));
    EXPECT_EQ(DiffersAsText("SELECT v FROM pre", "SELECT 42", Compare::kOrdered), "");
    EXPECT_TRUE(copies().empty());
    // The same conversion then runs whole.
    ConvertPeerIntoOurs();
    EXPECT_EQ(Base().get_TableCount(), 4u);
    EXPECT_EQ(DiffersAsText("SELECT x FROM a", "SELECT x FROM a", Compare::kOrdered), "");
}

TEST_F(SqliteConversion, HostileFilesEndInCodedErrors) {
    Peer("CREATE TABLE t(a INTEGER, b TEXT); CREATE INDEX tb ON t(b);");
    Peer("BEGIN");
    for (int i = 0; i < 400; ++i) Peer("INSERT INTO t VALUES(" + std::to_string(i) + ", printf('%.*c', 300, 'x'))");
    Peer("COMMIT");
    sqlite3_close(peer);
    peer = nullptr;
    std::string good;
    {
        std::ifstream in(peerPath, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(good.size(), 8u * 4096);
    struct Case {
        char const* what;
        std::function<std::string()> bytes;
    } const cases[] = {
        {"a zero-length file", [] { return std::string(); }},
        {"a file that is not SQLite", [] { return std::string("this is only a text file\n", 25); }},
        {"a header with no pages", [&] { return good.substr(0, 100); }},
        {"a file cut in the middle", [&] { return good.substr(0, good.size() / 2); }},
        {"damaged pages",
         [&] {
             std::string b = good;
             for (std::size_t at = 4096; at < b.size(); at += 4096)
                 for (std::size_t k = 8; k < 200; ++k) b[at + k] = static_cast<char>(0xA5 ^ k);
             return b;
         }},
        {"a damaged header", [&] {
             std::string b = good;
             for (std::size_t k = 16; k < 100; ++k) b[k] = '\xff';
             return b;
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(peerPath, std::ios::binary | std::ios::trunc);
            out << c.bytes();
        }
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        base->Close();
        std::uint32_t code = 0;
        try {
            smart_ptr<I_SqliteDatabase> source = CreateSqliteDatabase(CreateDiskLocation(String::fromUtf8(peerPath)));
            ConvertSQLiteToZDB(source, base->get_Location());
        } catch (xException const& e) {
            code = e.get_ErrorCode();
        }
        base->Open();
        // An empty file is an empty SQLite database: nothing to convert.
        if (std::string(c.what) == "a zero-length file")
            EXPECT_EQ(code, 0u);
        else
            EXPECT_TRUE(code == 0x68503u || code == 0x68500u) << std::hex << code;
        EXPECT_EQ(base->get_TableCount(), 0u);
    }
    sqlite3_open(peerPath.c_str(), &peer);
}


// Each SQLite table of a case converted alone: the conversion refuses it
// with the reason given, or every row reads back as SQLite reads it, to
// the last bit of a real and the last byte of a text, after a reopen too.
class SqliteStoredValues : public SqliteConversion {
protected:
    struct Case {
        char const* what;
        char const* sql;      // makes and fills the table x
        char const* refused;  // a part of the failure's reason; null when kept
    };
    // A real equals an integer only when each is the other exactly.
    static bool Same(Cell const& a, Cell const& b) {
        if (a.kind == Cell::kInt && b.kind == Cell::kReal) return Same(b, a);
        if (a.kind == Cell::kReal && b.kind == Cell::kInt)
            return a.d == static_cast<double>(b.i) && a.d >= -0x1p63 && a.d < 0x1p63 && static_cast<long long>(a.d) == b.i;
        if (a.kind == Cell::kReal && b.kind == Cell::kReal) return std::memcmp(&a.d, &b.d, sizeof a.d) == 0;
        return SameCell(a, b);
    }
    std::string DiffersExactly(std::string const& query) {
        Rows const ours = RunOursText(query), theirs = RunSqlite(query);
        if (ours.size() != theirs.size())
            return std::to_string(ours.size()) + " rows against " + std::to_string(theirs.size());
        for (std::size_t r = 0; r < ours.size(); ++r) {
            bool same = ours[r].size() == theirs[r].size();
            for (std::size_t c = 0; same && c < ours[r].size(); ++c) same = Same(ours[r][c], theirs[r][c]);
            if (!same) return "row " + std::to_string(r) + ": " + Show(ours[r]) + " against " + Show(theirs[r]);
        }
        return "";
    }
    void Run(std::vector<Case> const& cases) {
        for (Case const& c : cases) {
            SCOPED_TRACE(c.what);
            Peer("DROP TABLE IF EXISTS x");
            Peer(c.sql);
            std::string const failure = ConvertFails();
            if (c.refused) {
                EXPECT_NE(failure.find(c.refused), std::string::npos) << failure;
                EXPECT_EQ(Base().get_TableCount(), 0u);
            } else {
                EXPECT_EQ(failure, "");
                EXPECT_EQ(DiffersExactly("SELECT * FROM x ORDER BY 1"), "");
                Reopen();
                EXPECT_EQ(DiffersExactly("SELECT * FROM x ORDER BY 1"), "");
            }
            if (Base().get_TableCount() != 0) ExecOurs("DROP TABLE x");
        }
    }
};

TEST_F(SqliteStoredValues, EachCellKeepsItsValueOrTheTableIsRefused) {
    char const* const kNoMeaning = "does not keep its meaning";
    Run({
        {"integers at the ends of 64 bits", "CREATE TABLE x(k INTEGER, a INTEGER);"
         "INSERT INTO x VALUES(1, 9223372036854775807), (2, -9223372036854775808), (3, NULL)", nullptr},
        {"-2^63 in a NUMERIC column", "CREATE TABLE x(k INTEGER, a NUMERIC);"
         "INSERT INTO x VALUES(1, -9223372036854775808), (2, 3)", nullptr},
        {"2^63 - 1 in a NUMERIC column", "CREATE TABLE x(k INTEGER, a NUMERIC); INSERT INTO x VALUES(1, 9223372036854775807)", kNoMeaning},
        {"2^53 + 1 in a NUMERIC column", "CREATE TABLE x(k INTEGER, a NUMERIC); INSERT INTO x VALUES(1, 9007199254740993)", kNoMeaning},
        {"2^53 + 1 untyped beside a real", "CREATE TABLE x(k INTEGER, a); INSERT INTO x VALUES(1, 9007199254740993), (2, 0.5)", kNoMeaning},
        {"-2^63 untyped beside a real", "CREATE TABLE x(k INTEGER, a); INSERT INTO x VALUES(1, -9223372036854775808), (2, 0.5)", nullptr},
        {"reals past 2^53, a negative zero, infinities", "CREATE TABLE x(k INTEGER, a REAL);"
         "INSERT INTO x VALUES(1, 9007199254740993.0), (2, 1e300), (3, -0.0), (4, 9e999), (5, -9e999), (6, 5e-324)", nullptr},
        {"a real in a TEXT column", "CREATE TABLE x(k INTEGER, a TEXT); INSERT INTO x VALUES(1, 1.5), (2, 7)", nullptr},
        {"a text in an INTEGER column", "CREATE TABLE x(k INTEGER, a INTEGER); INSERT INTO x VALUES(1, '12abc'), (2, 3)", kNoMeaning},
        {"a BLOB in a TEXT column", "CREATE TABLE x(k INTEGER, a TEXT); INSERT INTO x VALUES(1, x'0102')", kNoMeaning},
        {"a BLOB in an INTEGER column", "CREATE TABLE x(k INTEGER, a INTEGER); INSERT INTO x VALUES(1, x'0102')", kNoMeaning},
        {"a text in a BLOB column", "CREATE TABLE x(k INTEGER, a BLOB); INSERT INTO x VALUES(1, 'abc'), (2, x'')", kNoMeaning},
        {"a text in a NUMERIC column beside a number", "CREATE TABLE x(k INTEGER, a NUMERIC); INSERT INTO x VALUES(1, 'abc'), (2, 12)", kNoMeaning},
        {"untyped texts and numbers", "CREATE TABLE x(k INTEGER, a); INSERT INTO x VALUES(1, 'abc'), (2, 12)", kNoMeaning},
        {"untyped empty BLOBs", "CREATE TABLE x(k INTEGER, a); INSERT INTO x VALUES(1, x''), (2, NULL), (3, x'00')", nullptr},
        // A text here ends at its first NUL; SQLite's goes on past it.
        {"a text with a NUL", "CREATE TABLE x(k INTEGER, a TEXT); INSERT INTO x VALUES(1, 'a' || char(0) || 'b')", "NUL"},
        {"an untyped text of a NUL", "CREATE TABLE x(k INTEGER, a); INSERT INTO x VALUES(1, ''), (2, char(0))", "NUL"},
        {"a long text ending in a NUL", "CREATE TABLE x(k INTEGER, a CLOB);"
         "INSERT INTO x VALUES(1, printf('%.*c', 3000, 'q') || char(0))", "NUL"},
        {"NULs in BLOBs", "CREATE TABLE x(k INTEGER, a BLOB, b); INSERT INTO x VALUES(1, x'00', x'610062'), (2, x'', x'0000')", nullptr},
        // SQLite reads such bytes as U+FFFD: the text would change.
        {"a text of bytes that are no UTF-8", "CREATE TABLE x(k INTEGER, a TEXT); INSERT INTO x VALUES(1, CAST(x'61ff62' AS TEXT))", "no UTF-8"},
        {"an untyped text of a surrogate's bytes", "CREATE TABLE x(k INTEGER, a); INSERT INTO x VALUES(1, CAST(x'eda080' AS TEXT))", "no UTF-8"},
        {"a text of a noncharacter", "CREATE TABLE x(k INTEGER, a TEXT); INSERT INTO x VALUES(1, CAST(x'efbfbf' AS TEXT))", "no UTF-8"},
        {"a text of a cut sequence past a page", "CREATE TABLE x(k INTEGER, a TEXT);"
         "INSERT INTO x VALUES(1, CAST(CAST(printf('%.*c', 3000, 'q') AS BLOB) || x'e282' AS TEXT))", "no UTF-8"},
        {"U+FFFD itself", "CREATE TABLE x(k INTEGER, a TEXT, b); INSERT INTO x VALUES(1, 'a' || char(65533), char(65533))", nullptr},
        {"non-BMP texts past a page", "CREATE TABLE x(k INTEGER, a TEXT);"
         "INSERT INTO x VALUES(1, replace(printf('%.*c', 3000, 'q'), 'q', char(128512))), (2, char(128512))", nullptr},
        {"texts at a VarChar's length", "CREATE TABLE x(k INTEGER, a VARCHAR(10), b CLOB);"
         "INSERT INTO x VALUES(1, printf('%.*c', 2044, 'q'), replace(printf('%.*c', 1100, 'q'), 'q', char(233))),"
         "(2, printf('%.*c', 2043, 'q') || char(128512), replace(printf('%.*c', 600, 'q'), 'q', char(128512)))", nullptr},
        {"rowid gaps", "CREATE TABLE x(k INTEGER PRIMARY KEY, a TEXT);"
         "INSERT INTO x VALUES(-5, 'a'), (9223372036854775807, 'b'), (7, NULL)", nullptr},
        {"keys differing in case and blanks", "CREATE TABLE x(k TEXT PRIMARY KEY, a) WITHOUT ROWID;"
         "INSERT INTO x VALUES('a', 1), ('A', 2), ('a ', 3)", nullptr},
        {"a compound unique key with NULLs", "CREATE TABLE x(k INTEGER, a INTEGER, b INTEGER, UNIQUE(a, b));"
         "INSERT INTO x VALUES(1, 1, NULL), (2, 1, NULL), (3, NULL, NULL)", nullptr},
        // SQLite lets a primary key other than INTEGER PRIMARY KEY of a
        // table with a rowid hold NULLs.
        {"a text primary key with NULLs", "CREATE TABLE x(k TEXT PRIMARY KEY, a); INSERT INTO x VALUES(NULL, 1), (NULL, 2)", nullptr},
        {"an INT primary key with NULLs", "CREATE TABLE x(k INT PRIMARY KEY, a);"
         "INSERT INTO x VALUES(NULL, 1), (NULL, 2), (3, 3), (-4, 4)", nullptr},
        {"a compound primary key with NULLs", "CREATE TABLE x(k INTEGER, a INT, b TEXT, PRIMARY KEY (a, b));"
         "INSERT INTO x VALUES(1, NULL, 'x'), (2, NULL, 'x'), (3, 1, NULL), (4, 1, NULL), (5, 1, 'x')", nullptr},
        // Every table here has its own fields RecID and OID.
        {"a column named RecID", "CREATE TABLE x(k INTEGER, RecID INTEGER); INSERT INTO x VALUES(1, 7)", "record id"},
        {"a column named oid", "CREATE TABLE x(k INTEGER, \"oid\" TEXT); INSERT INTO x VALUES(1, 'a')", "object id"},
        {"columns named like them", "CREATE TABLE x(k INTEGER, recid2 INTEGER, \"o id\" TEXT, rowid_ TEXT);"
         "INSERT INTO x VALUES(1, 7, 'a', 'b')", nullptr},
        // A date field keeps a day, a date-time one a moment to the
        // millisecond without a zone: a value that would lose any of it.
        {"a DATE of a time of day", "CREATE TABLE x(k INTEGER, a DATE);"
         "INSERT INTO x VALUES(1, '2021-03-04'), (2, '2021-03-04 05:06:07')", "a time of day"},
        {"a DATE of the integer 20210304", "CREATE TABLE x(k INTEGER, a DATE); INSERT INTO x VALUES(1, 20210304)", "a time of day"},
        {"a DATE of a Julian day past midnight", "CREATE TABLE x(k INTEGER, a DATE); INSERT INTO x VALUES(1, 2440587.75)",
         "a time of day"},
        {"a DATETIME with a zone", "CREATE TABLE x(k INTEGER, a DATETIME); INSERT INTO x VALUES(1, '2021-03-04 05:06:07+02:00')",
         "a time zone"},
        {"a DATETIME in UTC by a Z", "CREATE TABLE x(k INTEGER, a DATETIME); INSERT INTO x VALUES(1, '2021-03-04T05:06:07Z')",
         "a time zone"},
        {"a DATE with a zone", "CREATE TABLE x(k INTEGER, a DATE); INSERT INTO x VALUES(1, '2021-03-04 00:00 -05:00')",
         "a time zone"},
        {"a DATETIME of microseconds", "CREATE TABLE x(k INTEGER, a DATETIME);"
         "INSERT INTO x VALUES(1, '2021-03-04 05:06:07.120'), (2, '2021-03-04 05:06:07.123456')", "past the millisecond"},
        {"a TIMESTAMP of zones and microseconds keeps its texts", "CREATE TABLE x(k INTEGER, a TIMESTAMP);"
         "INSERT INTO x VALUES(1, '2021-03-04 05:06:07+02:00'), (2, '2021-03-04 05:06:07.123456'), (3, '2021-03-04')", nullptr},
        // ANY in a STRICT table is no type: the column takes the class it holds.
        {"an ANY column of a STRICT table", "CREATE TABLE x(k INTEGER, a ANY, b ANY, c ANY) STRICT;"
         "INSERT INTO x VALUES(1, 'a', 1.5, 9007199254740993), (2, '', 2, -9223372036854775808), (3, NULL, -0.0, NULL)", nullptr},
        {"an ANY column of a STRICT table of two classes", "CREATE TABLE x(k INTEGER, a ANY) STRICT;"
         "INSERT INTO x VALUES(1, 'a'), (2, 3)", kNoMeaning},
        {"a column typed ANY out of a STRICT table", "CREATE TABLE x(k INTEGER, a ANY); INSERT INTO x VALUES(1, '12'), (2, 2.5)", nullptr},
        {"keyword names", "CREATE TABLE x(k INTEGER, \"select\" TEXT, \"from\" INTEGER, [a b] REAL);"
         "INSERT INTO x VALUES(1, 'a', 2, 3.5)", nullptr},
        // NOCASE folds ASCII letters alone and orders the rest by bytes; a
        // collator here folds every letter and orders by its own rules.
        {"a NOCASE text of ASCII letters, digits and blanks", "CREATE TABLE x(k INTEGER, a TEXT COLLATE NOCASE, b COLLATE NOCASE);"
         "INSERT INTO x VALUES(1, 'Ab 9', 'x-y.z/0'), (2, '', NULL)", nullptr},
        {"a NOCASE integer column", "CREATE TABLE x(k INTEGER, a INTEGER COLLATE NOCASE); INSERT INTO x VALUES(1, 5)", nullptr},
        {"a NOCASE text of a non-ASCII letter", "CREATE TABLE x(k INTEGER, a TEXT COLLATE NOCASE);"
         "INSERT INTO x VALUES(1, 'a'), (2, char(233))", "NOCASE"},
        {"a NOCASE text of an underscore", "CREATE TABLE x(k INTEGER, a VARCHAR(5) COLLATE NOCASE); INSERT INTO x VALUES(1, 'a_b')",
         "NOCASE"},
        {"an untyped NOCASE column of texts past ASCII", "CREATE TABLE x(k INTEGER, a COLLATE NOCASE); INSERT INTO x VALUES(1, 'É')",
         "NOCASE"},
        {"a NUMERIC NOCASE column of texts", "CREATE TABLE x(k INTEGER, a NUMERIC COLLATE NOCASE); INSERT INTO x VALUES(1, 'a@b')",
         "NOCASE"},
        {"an RTRIM text column", "CREATE TABLE x(k INTEGER, a TEXT COLLATE RTRIM); INSERT INTO x VALUES(1, 'a')", "RTRIM"},
        // A unique index keeps rows out by its own collation in SQLite.
        {"a unique index of another collation", "CREATE TABLE x(k INTEGER, a TEXT); CREATE UNIQUE INDEX xa ON x(a COLLATE NOCASE);"
         "INSERT INTO x VALUES(1, 'a'), (2, 'b')", "compares a by NOCASE, where its field compares as BINARY"},
        {"a UNIQUE constraint of another collation", "CREATE TABLE x(k INTEGER, a TEXT COLLATE NOCASE, b TEXT,"
         " UNIQUE (b, a COLLATE BINARY)); INSERT INTO x VALUES(1, 'a', 'b')", "compares a by BINARY, where its field compares as NOCASE"},
        // So does a primary key: SQLite refuses 'A' beside 'a' in it.
        {"a primary key of another collation", "CREATE TABLE x(k INTEGER, a TEXT, PRIMARY KEY (a COLLATE NOCASE));"
         "INSERT INTO x VALUES(1, 'a'), (2, 'b')", "the primary key compares a by NOCASE, where its field compares as BINARY"},
        {"a primary key of another collation without rowid", "CREATE TABLE x(a TEXT COLLATE NOCASE, k INTEGER,"
         " PRIMARY KEY (k, a COLLATE BINARY)) WITHOUT ROWID; INSERT INTO x VALUES('a', 1)",
         "the primary key compares a by BINARY, where its field compares as NOCASE"},
        {"a primary key of another collation holding a NULL", "CREATE TABLE x(k INTEGER, a TEXT, PRIMARY KEY (a COLLATE NOCASE));"
         "INSERT INTO x VALUES(1, NULL), (2, 'b')", "the primary key compares a by NOCASE"},
        {"primary keys of their columns' collations", "CREATE TABLE x(k INTEGER, a TEXT COLLATE NOCASE, b TEXT, n INTEGER,"
         " PRIMARY KEY (a COLLATE nocase, b COLLATE BINARY, n COLLATE NOCASE)); INSERT INTO x VALUES(1, 'a', 'b', 1), (2, 'B', 'b', 1)",
         nullptr},
        {"indexes of their columns' collations or of none that counts", "CREATE TABLE x(k INTEGER, a TEXT COLLATE NOCASE, n INTEGER);"
         "CREATE UNIQUE INDEX xa ON x(a COLLATE nocase); CREATE INDEX xb ON x(a COLLATE BINARY);"
         "CREATE UNIQUE INDEX xn ON x(n COLLATE NOCASE); INSERT INTO x VALUES(1, 'a', 1), (2, 'B', 2)", nullptr},
        {"an empty RTRIM text column", "CREATE TABLE x(k INTEGER, a TEXT COLLATE RTRIM)", "RTRIM"},
        {"collation words that name no collation", "CREATE TABLE x(k INTEGER, \"collate\" TEXT DEFAULT 'RTRIM', a TEXT);"
         "INSERT INTO x VALUES(1, 'É', '_'), (2, 'é', 'a ')", nullptr},
        // SQLite's date functions read 'now' as the moment they run.
        {"'now' in a DATETIME column", "CREATE TABLE x(k INTEGER, a DATETIME); INSERT INTO x VALUES(1, 'NOW')", "NOW is no SQLite date-time"},
        {"'now' in a DATE column", "CREATE TABLE x(k INTEGER, a DATE); INSERT INTO x VALUES(1, '2021-03-04'), (2, 'now')", "now is no SQLite date"},
        {"'now' in a TIMESTAMP column of date texts", "CREATE TABLE x(k INTEGER, a TIMESTAMP);"
         "INSERT INTO x VALUES(1, '2021-03-04 05:06:07'), (2, 'Now')", nullptr},
    });
}

// A generated column's values are data SQLite's SELECT * answers: they are
// copied (the expression is not kept, and the log says so).
TEST_F(SqliteStoredValues, AGeneratedColumnIsCopiedAsItsValues) {
    Run({
        {"a virtual generated column", "CREATE TABLE x(k INTEGER, a INTEGER, g INTEGER GENERATED ALWAYS AS (a * 2));"
         "INSERT INTO x(k, a) VALUES(1, 2), (2, 5)", nullptr},
        {"a stored generated column", "CREATE TABLE x(k INTEGER, a INTEGER, g TEXT AS (a || 'x') STORED);"
         "INSERT INTO x(k, a) VALUES(1, 2)", nullptr},
    });
    EXPECT_NE(Log().find("generated column g copied as its values"), std::string::npos) << Log();
}

// SQLite indexes a column of any class; no index here holds a BLOB field's
// values: such an index or key is left out with a log line, the rows kept.
TEST_F(SqliteStoredValues, AnIndexOverABlobFieldIsLeftOutWithALogLine) {
    Run({
        {"an index over a BLOB column", "CREATE TABLE x(k INTEGER, a BLOB); CREATE UNIQUE INDEX xa ON x(a);"
         "INSERT INTO x VALUES(1, x'01'), (2, NULL), (3, x'')", nullptr},
        {"an index over a column of NULLs", "CREATE TABLE x(k INTEGER, a); CREATE INDEX xa ON x(a);"
         "INSERT INTO x VALUES(1, NULL), (2, NULL)", nullptr},
    });
    EXPECT_NE(Log().find("index xa over a BLOB field left out"), std::string::npos) << Log();
    Run({{"a BLOB primary key", "CREATE TABLE x(a BLOB PRIMARY KEY, b INTEGER); INSERT INTO x VALUES(x'01', 2), (x'02', 3)",
          nullptr}});
    EXPECT_NE(Log().find("primary key over the BLOB field a left out"), std::string::npos) << Log();
}

// A primary key that holds NULLs keeps them and takes more as SQLite's
// does, refusing a second row of a key that is not NULL.
TEST_F(SqliteConversion, APrimaryKeyHoldingNullsTakesChangesAsItsSource) {
    Peer("CREATE TABLE x(k TEXT PRIMARY KEY, a); INSERT INTO x VALUES(NULL, 1), (NULL, 2), ('b', 3)");
    ConvertPeerIntoOurs();
    EXPECT_NE(Log().find("primary key over k holds NULLs: made a unique key"), std::string::npos) << Log();
    for (char const* change : {"INSERT INTO x VALUES(NULL, 4)", "INSERT INTO x VALUES('b', 5)", "INSERT INTO x VALUES('c', 6)",
                               "UPDATE x SET k = 'c' WHERE a = 1", "UPDATE x SET k = NULL WHERE a = 3"})
        EXPECT_EQ(DiffersAsChange(change), "") << change;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(DiffersAsText("SELECT k, a FROM x ORDER BY a", nullptr, Compare::kOrdered), "");
        Reopen();
    }
}

// A column declared COLLATE NOCASE compares, sorts, groups and keys its
// ASCII letters without case in SQLite; the converted field does so too,
// after a reopen as well.
TEST_F(SqliteConversion, ANoCaseColumnComparesAsInItsSource) {
    Peer("CREATE TABLE x(k INTEGER PRIMARY KEY, b TEXT COLLATE NOCASE, u VARCHAR(9) UNIQUE COLLATE \"nocase\","
         " c CLOB COLLATE NoCase); CREATE INDEX xb ON x(b);"
         "INSERT INTO x VALUES(1, 'a', 'Ab', 'a-b'), (2, 'B', 'ab.', 'A/B'), (3, 'A', 'b', 'a-B'), (4, 'b', NULL, NULL),"
         "(5, '', 'z9', 'Z'), (6, NULL, '9Z ', ''), (7, 'a ', 'A', 'a.b');"
         "CREATE TABLE y(n TEXT COLLATE NOCASE PRIMARY KEY, m) WITHOUT ROWID; INSERT INTO y VALUES('Ab', 1), ('b', 2), ('-', 3)");
    ConvertPeerIntoOurs();
    char const* const queries[] = {
        "SELECT k FROM x WHERE b = 'A' ORDER BY k",
        "SELECT k FROM x WHERE b > 'a' ORDER BY k",
        "SELECT k FROM x WHERE b IN ('A', 'b') ORDER BY k",
        "SELECT k FROM x WHERE b BETWEEN 'A' AND 'B' ORDER BY k",
        "SELECT k FROM x WHERE c = 'A-b' OR u = 'AB' ORDER BY k",
        "SELECT b, k FROM x ORDER BY b, k",
        "SELECT u, k FROM x ORDER BY u DESC, k",
        "SELECT c, k FROM x ORDER BY c, k",
        "SELECT count(DISTINCT b), count(DISTINCT c) FROM x",
        "SELECT count(*) FROM x GROUP BY b ORDER BY 1",
        "SELECT count(*) FROM x GROUP BY c ORDER BY 1",
        "SELECT k, m FROM x JOIN y ON u = n ORDER BY k",
        "SELECT n, m FROM y ORDER BY n",
        "SELECT m FROM y WHERE n = 'AB'",
    };
    for (int round = 0; round < 2; ++round) {
        for (char const* query : queries) EXPECT_EQ(DiffersAsText(query, nullptr, Compare::kOrdered), "") << query;
        // The unique key and the primary key refuse what SQLite's refuse.
        for (char const* change : {"INSERT INTO x(k, u) VALUES(8, 'aB')", "INSERT INTO y VALUES('B', 4)"})
            EXPECT_EQ(DiffersAsChange(change), "") << change;
        Reopen();
    }
}

// A set operation compares a column's texts by one collation: that of the
// leftmost operand whose column reads a field (a constant has none), as
// SQLite takes it; the spellings a NOCASE column ties are one row.
TEST_F(SqliteConversion, ASetOperationComparesTextsByItsColumnsCollation) {
    Peer("CREATE TABLE x(k INTEGER PRIMARY KEY, b TEXT COLLATE NOCASE, u TEXT COLLATE NOCASE, p TEXT);"
         "INSERT INTO x VALUES(1, 'a', 'A', 'a'), (2, 'A', 'b', 'A'), (3, 'B', 'B', 'b'), (4, NULL, 'a', NULL),"
         "(5, '', '', ''), (6, 'b', NULL, 'B'), (7, 'Zz', 'zZ', 'zz'), (8, 'c', 'C', 'Zz'), (9, NULL, NULL, 'c')");
    ConvertPeerIntoOurs();
    struct Case {
        char const* query;
        Compare mode;
    };
    // Where a field without a collation is the leftmost, texts compare by
    // their code units; lower() shows a row whose spelling SQLite and we may
    // take from different records.
    static Case const cases[] = {
        {"SELECT count(*) FROM (SELECT b FROM x UNION SELECT u FROM x)", Compare::kOrdered},
        {"SELECT lower(v) FROM (SELECT b AS v FROM x UNION SELECT u FROM x)", Compare::kMultiset},
        {"SELECT count(*) FROM (SELECT b FROM x UNION ALL SELECT u FROM x)", Compare::kOrdered},
        {"SELECT lower(v) FROM (SELECT b AS v FROM x UNION ALL SELECT p FROM x)", Compare::kMultiset},
        {"SELECT v FROM (SELECT p AS v FROM x UNION SELECT b FROM x)", Compare::kMultiset},
        {"SELECT lower(v) FROM (SELECT b AS v FROM x UNION SELECT p FROM x)", Compare::kMultiset},
        {"SELECT lower(v) FROM (SELECT b AS v FROM x INTERSECT SELECT p FROM x)", Compare::kMultiset},
        {"SELECT v FROM (SELECT p AS v FROM x INTERSECT SELECT b FROM x)", Compare::kMultiset},
        {"SELECT lower(v) FROM (SELECT u AS v FROM x INTERSECT SELECT b FROM x)", Compare::kMultiset},
        {"SELECT lower(v) FROM (SELECT b AS v FROM x EXCEPT SELECT p FROM x)", Compare::kMultiset},
        {"SELECT v FROM (SELECT p AS v FROM x EXCEPT SELECT u FROM x)", Compare::kMultiset},
        {"SELECT lower(v) FROM (SELECT u AS v FROM x EXCEPT SELECT b FROM x)", Compare::kMultiset},
        {"SELECT count(*) FROM (SELECT b, u FROM x UNION SELECT u, b FROM x)", Compare::kOrdered},
        // A constant takes the field's collation beside it, on either side.
        {"SELECT count(*) FROM (SELECT 'a' UNION SELECT b FROM x)", Compare::kOrdered},
        {"SELECT count(*) FROM (SELECT b FROM x UNION SELECT 'ZZ')", Compare::kOrdered},
        {"SELECT count(*) FROM (SELECT '' UNION SELECT b FROM x UNION SELECT 'C')", Compare::kOrdered},
        {"SELECT count(*) FROM (SELECT 'a' UNION SELECT p FROM x)", Compare::kOrdered},
        {"SELECT count(*) FROM (SELECT 'B' INTERSECT SELECT u FROM x)", Compare::kOrdered},
        {"SELECT count(*) FROM (SELECT 'zZ' EXCEPT SELECT b FROM x)", Compare::kOrdered},
        {"SELECT count(*) FROM (SELECT 'zZ' EXCEPT SELECT p FROM x)", Compare::kOrdered},
        {"SELECT count(*) FROM (SELECT NULL UNION SELECT b FROM x)", Compare::kOrdered},
        // An expression over a NOCASE field has no collation of its own, as
        // SQLite takes it: the column takes the next operand's, else none.
        {"SELECT count(*) FROM (SELECT b || '' FROM x UNION SELECT p FROM x)", Compare::kOrdered},
        {"SELECT lower(v) FROM (SELECT b || '' AS v FROM x UNION SELECT u FROM x)", Compare::kMultiset},
        {"SELECT count(*) FROM (SELECT b || '' FROM x UNION SELECT 'A')", Compare::kOrdered},
        {"SELECT count(*) FROM (SELECT upper(b) FROM x UNION SELECT lower(u) FROM x)", Compare::kOrdered},
        {"SELECT count(*) FROM (SELECT upper(b) FROM x INTERSECT SELECT p FROM x)", Compare::kOrdered},
        {"SELECT count(*) FROM (SELECT b || '' FROM x EXCEPT SELECT u FROM x)", Compare::kOrdered},
        {"SELECT v FROM (SELECT b || '' AS v FROM x UNION SELECT p FROM x) ORDER BY 1", Compare::kOrdered},
        {"SELECT v FROM (SELECT b || '' AS v FROM x UNION SELECT 'A') WHERE v = 'a'", Compare::kOrdered},
        // Under ORDER BY and LIMIT, and joined to a table.
        {"SELECT count(*) FROM (SELECT b FROM x UNION SELECT u FROM x ORDER BY 1 LIMIT 8)", Compare::kOrdered},
        {"SELECT lower(v) FROM (SELECT b AS v FROM x UNION SELECT u FROM x ORDER BY 1 LIMIT 4)", Compare::kMultiset},
        {"SELECT lower(v) FROM (SELECT u AS v FROM x EXCEPT SELECT p FROM x ORDER BY 1 DESC LIMIT 3)", Compare::kMultiset},
        {"SELECT v FROM (SELECT p AS v FROM x INTERSECT SELECT b FROM x) ORDER BY 1", Compare::kOrdered},
        {"SELECT lower(v) FROM (SELECT 'B' AS v UNION SELECT b FROM x) ORDER BY 1", Compare::kOrdered},
        {"SELECT count(*) FROM x JOIN (SELECT b AS v FROM x UNION SELECT u FROM x) d ON d.v = x.b", Compare::kOrdered},
        {"SELECT x.k, lower(d.v) FROM x LEFT JOIN (SELECT b AS v FROM x INTERSECT SELECT u FROM x) d ON x.u = d.v",
         Compare::kMultiset},
    };
    for (int round = 0; round < 2; ++round) {
        for (Case const& c : cases) EXPECT_EQ(DiffersAsText(c.query, nullptr, c.mode), "") << c.query;
        Reopen();
    }
}

// A derived table, a view or a common table expression copied into a
// result table keeps each column's collation as SQLite does: a column that
// reads a NOCASE field orders, groups, DISTINCTs, compares and joins
// without case; a column that is an expression over one has no collation
// of its own and compares by code units (SQLite: BINARY).
TEST_F(SqliteConversion, AResultTableKeepsTheCollationOfTheColumnItReads) {
    Peer("CREATE TABLE x(k INTEGER PRIMARY KEY, b TEXT COLLATE NOCASE, u TEXT COLLATE NOCASE, p TEXT);"
         "INSERT INTO x VALUES(1, 'a', 'A', 'a'), (2, 'A', 'b', 'A'), (3, 'B', 'B', 'b'), (4, NULL, 'a', NULL),"
         "(5, '', '', ''), (6, 'b', NULL, 'B'), (7, 'Zz', 'zZ', 'zz'), (8, 'c', 'C', 'Zz'), (9, NULL, NULL, 'c'),"
         "(10, 'C', 'a', 'C'), (11, 'zZ', 'Zz', 'a')");
    ConvertPeerIntoOurs();
    for (char const* view : {"CREATE VIEW w AS SELECT b AS v, k FROM x ORDER BY k LIMIT 100",
                             "CREATE VIEW we AS SELECT b || '' AS v, k FROM x ORDER BY k LIMIT 100"}) {
        ASSERT_EQ(ExecOurs(view), 0u) << view;
        Peer(view);
    }
    struct Case {
        char const* query;
        Compare mode;
    };
    // lower() shows a group or a distinct row whose spelling SQLite and we
    // may take from different records.
    static Case const cases[] = {
        {"SELECT v, k FROM (SELECT b AS v, k FROM x ORDER BY b, k LIMIT 7) ORDER BY v, k", Compare::kOrdered},
        {"SELECT v, k FROM (SELECT b AS v, k FROM x ORDER BY k LIMIT 100) ORDER BY v DESC, k", Compare::kOrdered},
        {"SELECT count(DISTINCT v) FROM (SELECT b AS v FROM x LIMIT 100)", Compare::kOrdered},
        {"SELECT count(*) FROM (SELECT DISTINCT v FROM (SELECT u AS v FROM x LIMIT 100))", Compare::kOrdered},
        {"SELECT lower(v), count(*) FROM (SELECT b AS v FROM x LIMIT 100) GROUP BY v ORDER BY 1", Compare::kOrdered},
        {"SELECT k FROM (SELECT b AS v, k FROM x LIMIT 100) WHERE v = 'A' ORDER BY k", Compare::kOrdered},
        {"SELECT k FROM (SELECT b AS v, k FROM x LIMIT 100) WHERE v > 'b' ORDER BY k", Compare::kOrdered},
        {"SELECT k FROM (SELECT b AS v, k FROM x LIMIT 100) WHERE v IN ('c', 'ZZ') ORDER BY k", Compare::kOrdered},
        {"SELECT min(v), max(v) FROM (SELECT p AS v FROM x LIMIT 100)", Compare::kOrdered},
        // A view with LIMIT, alone and joined to a table on its column.
        {"SELECT v, k FROM w ORDER BY v, k", Compare::kOrdered},
        {"SELECT count(DISTINCT v) FROM w", Compare::kOrdered},
        {"SELECT x.k, w.k FROM x JOIN w ON w.v = x.u ORDER BY 1, 2", Compare::kOrdered},
        {"SELECT x.k, w.k FROM x LEFT JOIN w ON w.v = x.b ORDER BY 1, 2", Compare::kOrdered},
        {"SELECT k FROM w WHERE v = 'zz' ORDER BY k", Compare::kOrdered},
        // A common table expression, read once and twice.
        {"WITH c AS (SELECT b AS v, k FROM x ORDER BY k LIMIT 100) SELECT v, k FROM c ORDER BY v, k", Compare::kOrdered},
        {"WITH c AS (SELECT u AS v, k FROM x ORDER BY k LIMIT 100) SELECT a.k, d.k FROM c a JOIN c d ON a.v = d.v"
         " ORDER BY 1, 2", Compare::kOrdered},
        {"WITH c AS (SELECT b AS v FROM x LIMIT 100) SELECT lower(v), count(*) FROM c GROUP BY v ORDER BY 1",
         Compare::kOrdered},
        // An expression over a NOCASE field has no collation: code units.
        {"SELECT v, k FROM (SELECT b || '' AS v, k FROM x ORDER BY k LIMIT 100) ORDER BY v, k", Compare::kOrdered},
        {"SELECT count(DISTINCT v) FROM (SELECT b || '' AS v FROM x LIMIT 100)", Compare::kOrdered},
        {"SELECT k FROM we WHERE v = 'a' ORDER BY k", Compare::kOrdered},
        {"SELECT v, count(*) FROM we GROUP BY v ORDER BY 1", Compare::kOrdered},
        // Read without a copy (no LIMIT), alike.
        {"SELECT k FROM (SELECT b AS v, k FROM x) WHERE v = 'a' ORDER BY k", Compare::kOrdered},
        {"SELECT v, k FROM (SELECT b AS v, k FROM x) ORDER BY v, k", Compare::kOrdered},
        {"SELECT k FROM (SELECT b || '' AS v, k FROM x) WHERE v = 'a' ORDER BY k", Compare::kOrdered},
        {"SELECT v, k FROM (SELECT b || '' AS v, k FROM x) ORDER BY v, k", Compare::kOrdered},
        {"SELECT count(DISTINCT v) FROM (SELECT b || '' AS v FROM x)", Compare::kOrdered},
        // A field without a collation stays one.
        {"SELECT v, k FROM (SELECT p AS v, k FROM x ORDER BY k LIMIT 100) ORDER BY v, k", Compare::kOrdered},
        {"SELECT count(DISTINCT v) FROM (SELECT p AS v FROM x LIMIT 100)", Compare::kOrdered},
    };
    // CREATE TABLE AS gives its table the fields' language settings, as a
    // copy of the fields does; SQLite's table of a query compares by BINARY.
    ASSERT_EQ(ExecOurs("CREATE TABLE t2 AS SELECT k, b, b || '' AS e FROM x"), 0u);
    struct Kept {
        char const* ours;
        char const* sqlite;
    } const kept[] = {
        {"SELECT k FROM t2 WHERE b = 'a' ORDER BY k", "SELECT k FROM x WHERE b = 'a' ORDER BY k"},
        {"SELECT count(DISTINCT b), count(DISTINCT e) FROM t2", "SELECT count(DISTINCT b), count(DISTINCT b || '') FROM x"},
        {"SELECT k FROM t2 WHERE e = 'a' ORDER BY k", "SELECT k FROM x WHERE b || '' = 'a' ORDER BY k"},
    };
    for (int round = 0; round < 2; ++round) {
        for (Case const& c : cases) EXPECT_EQ(DiffersAsText(c.query, nullptr, c.mode), "") << c.query;
        for (Kept const& c : kept) EXPECT_EQ(DiffersAsText(c.ours, c.sqlite, Compare::kOrdered), "") << c.ours;
        Reopen();
    }
}

// Two tables of text fields, one that ignores case (NOCASE), one that
// names no collation, over which equalities are checked.
class CollationMix : public SqliteConversion {
protected:
    struct Case {
        std::string text;
        std::size_t rows;   // by code units: 'a' meets 'a', '' meets ''
        bool sqliteAgrees;  // SQLite's rule gives the same rows
    };
    // Each case over tables cx0/cw0 (no index), cx1/cw1 (an index on cx1.u)
    // and cx2/cw2 (one on cw2.v), and over cx0/cw0 again after a reopen.
    void Check(std::vector<Case> const& cases) {
        for (std::string const n : {"0", "1", "2"}) {
            Peer("CREATE TABLE cx" + n + " (k INTEGER, u VARCHAR(10) COLLATE NOCASE); CREATE TABLE cw" + n +
                 " (k INTEGER, v VARCHAR(10)); INSERT INTO cx" + n +
                 " VALUES (1, 'a'), (2, 'A'), (3, 'b'), (4, NULL), (5, '');"
                 "INSERT INTO cw" + n + " VALUES (10, 'a'), (20, 'A'), (30, 'B'), (40, NULL), (50, '');");
        }
        Peer("CREATE INDEX xu ON cx1 (u); CREATE INDEX wv ON cw2 (v)");
        ConvertPeerIntoOurs();
        for (std::string const n : {"0", "1", "2", "0"}) {
            SCOPED_TRACE("tables cx" + n + ", cw" + n);
            auto named = [&](std::string text) {
                for (std::string const t : {"cx", "cw"}) {
                    for (std::size_t at = text.find(t); at != std::string::npos; at = text.find(t, at + 3))
                        text.insert(at + 2, n);
                }
                return text;
            };
            for (Case const& c : cases) {
                SCOPED_TRACE(c.text);
                std::string const text = named(c.text);
                Rows const ours = RunOursText(text);
                EXPECT_EQ(ours.size(), c.rows);
                // The same equality judged pair by pair (under an OR no key serves).
                std::string judged = text;
                std::size_t const on = judged.find(" ON ");
                std::size_t const at = on != std::string::npos ? on + 4 : judged.find(" WHERE ") + 7;
                judged.insert(at, "(");
                // An OR joins no list of tables: the list becomes a CROSS JOIN.
                if (std::size_t const comma = judged.find(", c", judged.find(" FROM ")); comma < at) {
                    judged.replace(comma, 2, " CROSS JOIN ");
                }
                judged += judged.find("cx" + n + ".k") != std::string::npos ? ") OR cx" + n + ".k < 0" : ") OR k < 0";
                if (judged.find(" IN (") == std::string::npos) {
                    EXPECT_EQ(DiffRows(ours, RunOursText(judged), Compare::kMultiset), "") << judged;
                }
                if (c.sqliteAgrees) {
                    EXPECT_EQ(DiffRows(ours, RunSqlite(text), Compare::kMultiset), "");
                }
            }
            if (n == "2") Reopen();
        }
    }
};

// An equality of two fields of different collations (one ignores case,
// the other names none) compares by neither, by code units, as it does
// judged pair by pair: every way the planner meets the two tables (a
// hashed key, an index on either side, a merge, the WHERE form) answers
// the same pairs. SQLite takes the left operand's collation; where that is
// the field that names none both rules agree and SQLite's answer is
// checked too; where the left one ignores case, our rule (neither) decides.
TEST_F(CollationMix, AnEqualityOfFieldsOfDifferentCollationsComparesByCodeUnitsOnEveryPath) {
    Check({
        {"SELECT cx.k, cw.k FROM cx JOIN cw ON cw.v = cx.u", 3, true},
        {"SELECT cx.k, cw.k FROM cx JOIN cw ON cx.u = cw.v", 3, false},
        {"SELECT cx.k, cw.k FROM cw JOIN cx ON cw.v = cx.u", 3, true},
        {"SELECT cx.k, cw.k FROM cx LEFT JOIN cw ON cw.v = cx.u", 5, true},
        {"SELECT cx.k, cw.k FROM cw LEFT JOIN cx ON cw.v = cx.u", 5, true},
        {"SELECT cx.k, cw.k FROM cx, cw WHERE cw.v = cx.u", 3, true},
        {"SELECT cx.k, cw.k FROM cw, cx WHERE cx.u = cw.v", 3, false},
        {"SELECT cx.k, cw.k FROM cx JOIN cw ON cw.v = cx.u AND cw.k > cx.k", 3, true},
        {"SELECT cx.k, cw.k FROM cx JOIN cw ON cw.v = cx.u || ''", 3, true},
        {"SELECT k FROM cw WHERE v IN (SELECT u FROM cx)", 3, true},
    });
}

// A field tested against a query's column that reads a field of another
// collation compares by neither, by code units, as the equality of the two
// fields does: IN, NOT IN, = ANY, <> ALL, a row IN, a row against the
// query's one row, a correlated EXISTS over the equality, and two rows
// compared. SQLite takes the left operand's collation (NOCASE
// where that is u): where the rules differ, ours (neither) decides.
TEST_F(CollationMix, AFieldTestedAgainstAQueryOfAnotherCollationComparesByCodeUnits) {
    Check({
        {"SELECT k FROM cx WHERE u IN (SELECT v FROM cw)", 3, false},
        {"SELECT k FROM cx WHERE u NOT IN (SELECT v FROM cw WHERE v IS NOT NULL)", 1, false},
        {"SELECT k FROM cx WHERE u = ANY (SELECT v FROM cw)", 3, false},
        {"SELECT k FROM cx WHERE u <> ALL (SELECT v FROM cw WHERE v IS NOT NULL)", 1, false},
        {"SELECT k FROM cx WHERE (u, k) IN (SELECT v, k / 10 FROM cw)", 3, false},
        {"SELECT k FROM cx WHERE u IN (SELECT v || '' FROM cw)", 3, false},
        {"SELECT k FROM cw WHERE v || '' IN (SELECT u FROM cx)", 3, false},
        {"SELECT k FROM cw WHERE v NOT IN (SELECT u FROM cx WHERE u IS NOT NULL)", 1, true},
        {"SELECT k FROM cx WHERE EXISTS (SELECT 1 FROM cw WHERE cx.u = cw.v)", 3, false},
        {"SELECT k FROM cx WHERE EXISTS (SELECT 1 FROM cw WHERE cw.v = cx.u)", 3, true},
        {"SELECT k FROM cx WHERE NOT EXISTS (SELECT 1 FROM cw WHERE cx.u = cw.v)", 2, false},
        {"SELECT k FROM cx WHERE (u, k) = (SELECT v, 2 FROM cw WHERE k = 20)", 1, true},
        {"SELECT k FROM cx WHERE (u, k) = (SELECT v, 3 FROM cw WHERE k = 30)", 0, false},
        // Rows compared pair by pair take the same rule.
        {"SELECT cx.k FROM cx JOIN cw ON (cx.u, cx.k) = (cw.v, cw.k / 10)", 3, false},
        {"SELECT cx.k FROM cx JOIN cw ON (cw.v, cw.k / 10) = (cx.u, cx.k)", 3, true},
    });
}

// In a comparison an expression over a field compares by the field's
// collation: a function takes that of its first argument that has one, a
// constant argument leaves it, a field of another collation leaves none.
// SQLite gives an expression no collation (code units); where the rules
// differ, ours decides. A parenthesised field, a unary plus and CAST keep
// the field's collation in both.
TEST_F(CollationMix, AnExpressionOverAFieldComparesByTheFieldsCollation) {
    Check({
        {"SELECT k FROM cx WHERE u || '' = 'a'", 2, false},
        {"SELECT k FROM cx WHERE upper(u) = 'a'", 2, false},
        {"SELECT k FROM cx WHERE coalesce(u, 'z') = 'A'", 2, false},
        {"SELECT k FROM cx WHERE CASE WHEN k > 0 THEN u END = 'a'", 2, false},
        {"SELECT k FROM cx WHERE u || '' BETWEEN 'A' AND 'A'", 2, false},
        {"SELECT k FROM cx WHERE u || '' IN ('a', 'q')", 2, false},
        {"SELECT k FROM cx WHERE u || '' > 'a'", 1, true},
        {"SELECT k FROM cx WHERE (u) = 'a'", 2, true},
        {"SELECT k FROM cx WHERE +u = 'a'", 2, true},
        {"SELECT k FROM cx WHERE CAST(u AS VARCHAR(10)) = 'a'", 2, true},
        {"SELECT cx.k, cw.k FROM cx JOIN cw ON cx.u || '' = cw.v", 3, true},
        {"SELECT cx.k, cw.k FROM cx JOIN cw ON upper(cx.u) = cw.v", 4, true},
        {"SELECT cx.k, cw.k FROM cw JOIN cx ON cw.v = upper(cx.u)", 4, true},
    });
}

// Texts of a NOCASE column drawn from the characters a collator here
// orders as SQLite's NOCASE does, and constants drawn alike: every
// comparison, order, group and join answers as over the source.
TEST_F(SqliteConversion, ANoCaseColumnOfRandomTextsAnswersAsItsSource) {
    static char const alphabet[] = "aAbBzZ09 -./";
    unsigned const first = DifferentialFirstSeed();
    for (unsigned seed = first; seed < first + unsigned(DifferentialSeeds(40)); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto text = [&] {
            std::string t = "'";
            for (int n = std::uniform_int_distribution<int>(0, 5)(rng); n > 0; --n)
                t += alphabet[std::uniform_int_distribution<int>(0, int(sizeof alphabet) - 2)(rng)];
            return t + "'";
        };
        sqlite3_close(peer);
        std::filesystem::remove(peerPath);
        ASSERT_EQ(sqlite3_open(peerPath.c_str(), &peer), SQLITE_OK);
        while (Base().get_ViewCount() > 0) Base().DropView(Base().get_View(1u));
        while (Base().get_TableCount() > 0) Base().DropTable(Base().get_TableEx(1u));
        // p names no collation: indexed on odd seeds.
        std::string sql = "CREATE TABLE x(k INTEGER PRIMARY KEY, b TEXT COLLATE NOCASE, u TEXT COLLATE NOCASE UNIQUE,"
                          " p TEXT); CREATE INDEX xb ON x(b);";
        if (seed % 2) sql += "CREATE INDEX xp ON x(p);";
        for (int r = 1; r <= 30; ++r) {
            std::string const b = r % 9 ? text() : "NULL", u = text(), p = r % 7 ? text() : "NULL";
            sql += "INSERT OR IGNORE INTO x VALUES(" + std::to_string(r) + ", " + b + ", " + u + ", " + p + ");";
        }
        // Views whose rows are copied (a LIMIT): their columns keep the
        // collation of the field they read, an expression's none.
        int const cut = std::uniform_int_distribution<int>(1, 30)(rng);
        sql += "CREATE VIEW wv AS SELECT b AS v, u, k FROM x ORDER BY k DESC LIMIT " + std::to_string(cut) + ";"
               "CREATE VIEW we AS SELECT b || '' AS v, k FROM x ORDER BY k LIMIT " + std::to_string(cut) + ";";
        Peer(sql);
        ConvertPeerIntoOurs();
        std::vector<std::string> queries = {"SELECT b, k FROM x ORDER BY b, k", "SELECT u, k FROM x ORDER BY u DESC",
                                            "SELECT count(DISTINCT b) FROM x", "SELECT count(*) FROM x GROUP BY b ORDER BY 1",
                                            "SELECT l.k, r.k FROM x l JOIN x r ON l.b = r.u ORDER BY 1, 2",
                                            "SELECT b, k FROM x ORDER BY b DESC, k LIMIT 7",
                                            "SELECT count(*) FROM (SELECT DISTINCT b FROM x)",
                                            "SELECT k FROM x WHERE b IN (SELECT u FROM x) ORDER BY k",
                                            "SELECT count(*), count(DISTINCT u) FROM x GROUP BY b ORDER BY 1, 2",
                                            "SELECT count(*) FROM (SELECT b FROM x UNION SELECT u FROM x)",
                                            "SELECT count(*) FROM (SELECT u FROM x INTERSECT SELECT b FROM x)",
                                            "SELECT count(*) FROM (SELECT b FROM x EXCEPT SELECT u FROM x)"};
        std::string const limit = " LIMIT " + std::to_string(std::uniform_int_distribution<int>(1, 30)(rng));
        for (std::string const& q :
             {"SELECT v, k FROM (SELECT b AS v, k FROM x ORDER BY k" + limit + ") ORDER BY v, k",
              "SELECT v, k FROM (SELECT u AS v, k FROM x ORDER BY b, k" + limit + ") ORDER BY v DESC, k" + limit,
              "SELECT count(DISTINCT v), count(*) FROM (SELECT b AS v FROM x ORDER BY k" + limit + ")",
              "SELECT count(*) FROM (SELECT DISTINCT v FROM (SELECT u AS v FROM x ORDER BY k" + limit + "))",
              "SELECT count(*), count(DISTINCT k) FROM (SELECT b AS v, k FROM x ORDER BY k" + limit + ") GROUP BY v ORDER BY 1, 2",
              std::string("SELECT v, k FROM wv ORDER BY v, k"), std::string("SELECT count(DISTINCT v) FROM wv"),
              std::string("SELECT count(*) FROM wv GROUP BY v ORDER BY 1"),
              std::string("SELECT x.k, wv.k FROM x JOIN wv ON wv.v = x.u ORDER BY 1, 2"),
              std::string("SELECT x.k, wv.k FROM x LEFT JOIN wv ON wv.u = x.b ORDER BY 1, 2"),
              std::string("SELECT l.k, r.k FROM wv l JOIN wv r ON l.v = r.u ORDER BY 1, 2"),
              std::string("SELECT k FROM x WHERE b IN (SELECT v FROM wv) ORDER BY k"),
              std::string("SELECT v, k FROM we ORDER BY v, k"), std::string("SELECT count(DISTINCT v) FROM we"),
              std::string("SELECT l.k, r.k FROM we l JOIN we r ON l.v = r.v ORDER BY 1, 2"),
              "WITH c AS (SELECT u AS v, k FROM x ORDER BY k" + limit + ") SELECT a.k, d.k FROM c a LEFT JOIN c d"
              " ON a.v = d.v AND a.k < d.k ORDER BY 1, 2",
              "WITH c AS (SELECT b AS v, k FROM x ORDER BY k" + limit + ") SELECT count(*), min(k) FROM c GROUP BY v ORDER BY 2",
              "WITH c AS (SELECT b AS v FROM x ORDER BY k" + limit + ") SELECT count(DISTINCT v) FROM c"})
            queries.push_back(q);
        for (int q = 0; q < 6; ++q) {
            std::string const a = text(), b = text();
            queries.push_back("SELECT k FROM wv WHERE v = " + a + " OR v > " + b + " ORDER BY k");
            queries.push_back("SELECT k FROM (SELECT b AS v, k FROM x ORDER BY k" + limit + ") WHERE v <= " + a + " ORDER BY k");
            queries.push_back("SELECT k FROM we WHERE v = " + a + " OR v < " + b + " ORDER BY k");
            queries.push_back("SELECT count(*) FROM (SELECT " + a + " UNION SELECT b FROM x UNION SELECT " + b + ")");
            queries.push_back("SELECT k FROM x WHERE b = " + a + " OR u = " + b + " ORDER BY k");
            queries.push_back("SELECT k FROM x WHERE b < " + a + " AND u >= " + b + " ORDER BY k");
            queries.push_back("SELECT k FROM x WHERE b BETWEEN " + a + " AND " + b + " ORDER BY k");
            queries.push_back("SELECT k FROM x WHERE u IN (" + a + ", " + b + ") ORDER BY k");
        }
        // Forms that mix the rules, each beside the SQLite text that names
        // our rule: a field of no collation beside a NOCASE one compares
        // by code units (SQLite: by the left operand's, BINARY written
        // where that is the NOCASE one); an expression over a NOCASE field
        // compares by NOCASE in a comparison (SQLite: by none, NOCASE
        // written), its values as a column by code units in both.
        std::vector<std::pair<std::string, std::string>> mixed = {
            {"SELECT k FROM x WHERE b IN (SELECT p FROM x) ORDER BY k",
             "SELECT k FROM x WHERE b COLLATE BINARY IN (SELECT p FROM x) ORDER BY k"},
            {"SELECT k FROM x WHERE b NOT IN (SELECT p FROM x WHERE p IS NOT NULL) ORDER BY k",
             "SELECT k FROM x WHERE b COLLATE BINARY NOT IN (SELECT p FROM x WHERE p IS NOT NULL) ORDER BY k"},
            {"SELECT k FROM x WHERE p IN (SELECT u FROM x) ORDER BY k", ""},
            {"SELECT k FROM x WHERE u IN (SELECT p || '' FROM x) ORDER BY k",
             "SELECT k FROM x WHERE u COLLATE BINARY IN (SELECT p || '' FROM x) ORDER BY k"},
            {"SELECT k FROM x WHERE (b, k % 3) IN (SELECT p, k % 3 FROM x) ORDER BY k",
             "SELECT k FROM x WHERE (b COLLATE BINARY, k % 3) IN (SELECT p, k % 3 FROM x) ORDER BY k"},
            {"SELECT l.k FROM x l WHERE EXISTS (SELECT 1 FROM x r WHERE l.b = r.p) ORDER BY 1",
             "SELECT l.k FROM x l WHERE EXISTS (SELECT 1 FROM x r WHERE l.b COLLATE BINARY = r.p) ORDER BY 1"},
            {"SELECT l.k FROM x l WHERE NOT EXISTS (SELECT 1 FROM x r WHERE r.p = l.u) ORDER BY 1", ""},
            {"SELECT k FROM x WHERE b = p ORDER BY k", "SELECT k FROM x WHERE b COLLATE BINARY = p ORDER BY k"},
            {"SELECT l.k, r.k FROM x l JOIN x r ON l.b = r.p ORDER BY 1, 2",
             "SELECT l.k, r.k FROM x l JOIN x r ON l.b COLLATE BINARY = r.p ORDER BY 1, 2"},
            {"SELECT l.k, r.k FROM x l LEFT JOIN x r ON r.p = l.u || '' ORDER BY 1, 2", ""},
            {"SELECT l.k, r.k FROM x l JOIN x r ON (l.b, l.k % 2) = (r.p, r.k % 2) ORDER BY 1, 2",
             "SELECT l.k, r.k FROM x l JOIN x r ON (l.b COLLATE BINARY, l.k % 2) = (r.p, r.k % 2) ORDER BY 1, 2"},
            {"SELECT b || '' AS e, k FROM x ORDER BY e, k", ""},
            {"SELECT upper(u) AS e, count(*) FROM x GROUP BY e ORDER BY e", ""},
            {"SELECT coalesce(b, '') AS e, count(*) FROM x GROUP BY e ORDER BY e", ""},
            {"SELECT count(DISTINCT b || ''), count(DISTINCT coalesce(b, '')) FROM x", ""},
            {"SELECT min(b || ''), max(b || ''), min(coalesce(b, 'z')), max(CASE WHEN k > 10 THEN u END) FROM x", ""},
            {"SELECT DISTINCT CASE WHEN k > 10 THEN u ELSE b END AS e FROM x ORDER BY e", ""},
        };
        for (int q = 0; q < 4; ++q) {
            std::string const a = text(), c = text();
            mixed.push_back({"SELECT k FROM x WHERE b || '' = " + a + " ORDER BY k",
                             "SELECT k FROM x WHERE b || '' = " + a + " COLLATE NOCASE ORDER BY k"});
            mixed.push_back({"SELECT k FROM x WHERE upper(b) >= " + a + " ORDER BY k",
                             "SELECT k FROM x WHERE upper(b) >= " + a + " COLLATE NOCASE ORDER BY k"});
            mixed.push_back({"SELECT k FROM x WHERE coalesce(b, " + a + ") < " + c + " ORDER BY k",
                             "SELECT k FROM x WHERE coalesce(b, " + a + ") < " + c + " COLLATE NOCASE ORDER BY k"});
            mixed.push_back({"SELECT k FROM x WHERE CASE WHEN k > 10 THEN u ELSE b END = " + a + " ORDER BY k",
                             "SELECT k FROM x WHERE CASE WHEN k > 10 THEN u ELSE b END = " + a +
                                 " COLLATE NOCASE ORDER BY k"});
            mixed.push_back({"SELECT k FROM x WHERE u || '' IN (" + a + ", " + c + ") ORDER BY k",
                             "SELECT k FROM x WHERE (u || '') COLLATE NOCASE IN (" + a + ", " + c + ") ORDER BY k"});
            mixed.push_back({"SELECT k FROM x WHERE b || '' BETWEEN " + a + " AND " + c + " ORDER BY k",
                             "SELECT k FROM x WHERE (b || '') COLLATE NOCASE BETWEEN " + a + " AND " + c + " ORDER BY k"});
            mixed.push_back({"SELECT k FROM x WHERE p = " + a + " OR b = p || " + c + " ORDER BY k",
                             "SELECT k FROM x WHERE p = " + a + " OR b COLLATE BINARY = p || " + c + " ORDER BY k"});
        }
        for (int round = 0; round < 2; ++round) {
            for (std::string const& query : queries)
                ASSERT_EQ(DiffersAsText(query, nullptr, Compare::kOrdered), "") << query;
            for (auto const& [ours, theirs] : mixed)
                ASSERT_EQ(DiffersAsText(ours, theirs.empty() ? nullptr : theirs.c_str(), Compare::kOrdered), "") << ours;
            Reopen();
        }
    }
}

// A UTF-16 database's texts are read as they are stored: one with a NUL or
// a surrogate without its pair is refused, the others kept.
TEST_F(SqliteStoredValues, AUtf16TextKeepsItsCharactersOrTheTableIsRefused) {
    for (bool const little : {true, false}) {
        char const* const encoding = little ? "UTF-16le" : "UTF-16be";
        SCOPED_TRACE(encoding);
        std::string const high = std::string("CREATE TABLE x(k INTEGER, a TEXT); INSERT INTO x VALUES(1, ''), (2, CAST(") +
                                 (little ? "x'00d8'" : "x'd800'") + " AS TEXT))";
        sqlite3_close(peer);
        std::filesystem::remove(peerPath);
        ASSERT_EQ(sqlite3_open(peerPath.c_str(), &peer), SQLITE_OK);
        Peer(std::string("PRAGMA encoding = '") + encoding + "'");
        Run({
            {"texts of every plane", "CREATE TABLE x(k INTEGER, a TEXT, b);"
             "INSERT INTO x VALUES(1, 'a' || char(233, 20013, 128512), ''), (2, '', char(65533)), (3, NULL, 'z')", nullptr},
            {"a high surrogate alone", high.c_str(), "surrogate"},
            {"a low surrogate inside", "CREATE TABLE x(k INTEGER, a); INSERT INTO x VALUES(1, 'x' || "
             "CAST(substr(CAST(char(128512) AS BLOB), 3, 2) AS TEXT) || 'y')", "surrogate"},
            {"a NUL", "CREATE TABLE x(k INTEGER, a TEXT); INSERT INTO x VALUES(1, 'a' || char(0) || 'b')", "NUL"},
        });
    }
}

}  // namespace
}  // namespace orx::zsql::test
