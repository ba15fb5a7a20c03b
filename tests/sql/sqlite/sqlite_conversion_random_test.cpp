// Random SQLite databases converted into ours and compared row by row with
// the source through SQL on both sides: every declared-type affinity, each
// form of primary key (the rowid, none, one column of any kind, several
// columns, with and without a rowid), indexes, CHECK constraints, foreign
// keys, views (queried on both sides), texts in the three SQLite encodings,
// values around the VarChar limit, empty texts and BLOBs, dates in
// SQLite's text and number forms; a reopen between the conversion and a
// second comparison.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "database/i_database.h"
#include "kernel/objects/i_trigger.h"
#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

enum class Kind { kInteger, kReal, kText, kBlob, kNumeric, kDate, kDateTime, kUntypedInt, kUntypedText, kTimestamp };

struct Col {
    std::string name;
    Kind kind;
    std::string declared;
    bool notNull = false;
};

struct Tab {
    std::string name;
    std::vector<Col> cols;
    bool rowidKey = false;  // column 0 is INTEGER PRIMARY KEY
    bool withoutRowid = false;
};

class Generator {
public:
    // With extras, the database also holds what a second stream of the seed
    // picks: triggers on the first table writing into a table, and tables
    // whose foreign key over two columns names a compound key.
    explicit Generator(unsigned seed, bool extras = false) : mRng(seed), mExtraRng(seed + 7919), mExtras(extras) {}

    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(mRng); }
    bool Chance(int percent) { return Int(1, 100) <= percent; }

    std::string Declared(Kind k) {
        auto pick = [&](std::vector<char const*> const& names) { return std::string(names[Int(0, int(names.size()) - 1)]); };
        switch (k) {
            case Kind::kInteger: return pick({"INTEGER", "INT", "BIGINT", "SMALLINT"});
            case Kind::kReal: return pick({"REAL", "DOUBLE", "FLOAT", "DOUBLE PRECISION"});
            case Kind::kText: return pick({"TEXT", "VARCHAR(30)", "CLOB", "NVARCHAR(5)"});
            case Kind::kBlob: return "BLOB";
            case Kind::kNumeric: return pick({"NUMERIC", "DECIMAL(10,2)"});
            case Kind::kDate: return "DATE";
            case Kind::kDateTime: return "DATETIME";
            case Kind::kTimestamp: return pick({"TIMESTAMP", "DATE TIME"});
            default: return "";
        }
    }

    std::string Text() {
        static char32_t const pieces[] = {U'a', U'b', U'Z', U' ', U'\'', U'"', U'é', U'ß', U'中', U'😀', U'\n', U'0'};
        if (Chance(6)) return "''";
        int n = Chance(5) ? Int(2040, 2100) : Int(0, 24);
        std::u32string s;
        for (int i = 0; i < n; ++i) s += pieces[Int(0, int(std::size(pieces)) - 1)];
        std::string utf8;
        for (char32_t c : s) {
            if (c < 0x80) {
                utf8 += static_cast<char>(c);
            } else if (c < 0x800) {
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                utf8 += static_cast<char>(0xE0 | (c >> 12));
                utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                utf8 += static_cast<char>(0xF0 | (c >> 18));
                utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        std::string lit = "'";
        for (char c : utf8) lit += c == '\'' ? std::string("''") : std::string(1, c);
        return lit + "'";
    }

    std::string Value(Kind k) {
        if (Chance(12)) return "NULL";
        switch (k) {
            case Kind::kInteger:
            case Kind::kUntypedInt: {
                static long long const edges[] = {0, 1, -1, 2147483647LL, -2147483648LL, 9223372036854775807LL,
                                                  -9223372036854775807LL - 1, 4294967296LL};
                if (Chance(25)) return std::to_string(edges[Int(0, 7)]);
                return std::to_string(Int(-100000, 100000));
            }
            case Kind::kReal: {
                if (Chance(20)) return std::to_string(Int(-50, 50)) + ".0";
                char b[64];
                std::snprintf(b, sizeof b, "%.17g", std::uniform_real_distribution<double>(-1e6, 1e6)(mRng));
                return b;
            }
            case Kind::kNumeric:
                return Chance(50) ? std::to_string(Int(-1000, 1000)) : std::to_string(Int(-1000, 1000)) + ".25";
            case Kind::kText:
            case Kind::kUntypedText: return Text();
            case Kind::kBlob: {
                if (Chance(8)) return "x''";
                std::string hex = "x'";
                int n = Int(1, Chance(10) ? 3000 : 20);
                for (int i = 0; i < n; ++i) {
                    char b[3];
                    std::snprintf(b, sizeof b, "%02X", Int(0, 255));
                    hex += b;
                }
                return hex + "'";
            }
            case Kind::kTimestamp: {
                char b[64];
                std::snprintf(b, sizeof b, "'%04d-%02d-%02d %02d:%02d:%02d'", Int(1900, 2100), Int(1, 12), Int(1, 28),
                              Int(0, 23), Int(0, 59), Int(0, 59));
                return b;
            }
            case Kind::kDate:
            case Kind::kDateTime: {
                // A date field keeps no time of day: a DATE column holds
                // midnights (whole days of Unix time), a DATETIME one any time.
                bool const day = k == Kind::kDate;
                int const year = Int(1900, 2100), month = Int(1, 12), dayOfMonth = Int(1, 28);
                char b[64];
                switch (Int(0, 3)) {
                    case 0: std::snprintf(b, sizeof b, "'%04d-%02d-%02d'", year, month, dayOfMonth); break;
                    case 1: {
                        int const h = Int(0, 23), m = Int(0, 59), s = Int(0, 59);
                        std::snprintf(b, sizeof b, "'%04d-%02d-%02d %02d:%02d:%02d'", year, month, dayOfMonth, day ? 0 : h,
                                      day ? 0 : m, day ? 0 : s);
                        break;
                    }
                    case 2:
                        if (day)
                            std::snprintf(b, sizeof b, "%lld", Int(-20000, 20000) * 86400LL);
                        else
                            std::snprintf(b, sizeof b, "%d", Int(-2000000000, 2000000000));
                        break;
                    default: std::snprintf(b, sizeof b, "%d.5", Int(2415021, 2488069)); break;
                }
                return b;
            }
        }
        return "NULL";
    }

    // The value of a single-column key in row r, other in every row: texts
    // that differ only in case, accents or a trailing blank, the empty
    // text, long texts that differ only past their first 500 to 2100
    // characters (across the key's and the VarChar's length limits);
    // reals, NUMERIC values and integers of both signs.
    std::string KeyValue(Kind k, int r, bool nearTwins) {
        std::string const sign = r % 2 ? "-" : "";
        switch (k) {
            case Kind::kText: {
                static char const* twins[] = {"''", "'a'", "'A'", "'a '", "' a'", "'é'", "'É'", "'e'", "'ß'", "'ss'", "'0'", "'00'"};
                if (nearTwins && r <= int(std::size(twins))) return twins[r - 1];
                if (Chance(8)) return "'" + std::string(Int(500, 2100), Chance(50) ? 'x' : 'y') + "#" + std::to_string(r) + "'";
                std::string v = Text();
                return v.insert(v.size() - 1, "#" + std::to_string(r));
            }
            case Kind::kReal: {
                if (Chance(20)) return sign + std::to_string(r) + ".0";
                char b[64];
                std::snprintf(b, sizeof b, "%s%.17g", sign.c_str(), r + std::uniform_real_distribution<double>(0.01, 0.99)(mRng));
                return b;
            }
            case Kind::kNumeric: return sign + std::to_string(r) + (Chance(50) ? ".25" : "");
            default: {
                if (nearTwins && r == 1) return "9223372036854775807";
                if (nearTwins && r == 2) return "-9223372036854775808";
                return sign + std::to_string(r * 7919LL);
            }
        }
    }

    // The DDL and rows of a random database, and its tables; with views,
    // also the views over them (each one's columns and their kinds).
    std::vector<Tab> Make(std::string& sql, std::vector<Tab>* views = nullptr) {
        static char const* encodings[] = {"UTF-8", "UTF-16le", "UTF-16be"};
        sql = "PRAGMA encoding = '" + std::string(encodings[Int(0, 2)]) + "'; BEGIN;";
        std::vector<Tab> tables;
        int const n = Int(1, 4);
        for (int t = 0; t < n; ++t) {
            Tab tab;
            tab.name = "t" + std::to_string(t);
            tab.rowidKey = t == 0 || Chance(40);
            if (tab.rowidKey) tab.cols.push_back({"id", Kind::kInteger, "INTEGER"});
            int const cols = Int(1, 6);
            for (int c = 0; c < cols; ++c) {
                auto kind = static_cast<Kind>(Int(0, 9));
                Col col{"c" + std::to_string(c), kind, Declared(kind)};
                tab.cols.push_back(col);
            }
            std::string ddl = "CREATE TABLE " + tab.name + "(";
            for (std::size_t c = 0; c < tab.cols.size(); ++c) {
                Col const& col = tab.cols[c];
                ddl += (c ? ", " : "") + col.name + " " + col.declared;
                if (c == 0 && tab.rowidKey) ddl += " PRIMARY KEY";
                if (col.kind == Kind::kInteger && Chance(30)) ddl += " CHECK (" + col.name + " IS NULL OR " + col.name + " = " + col.name + ")";
            }
            // A foreign key to the first table's key, its values taken from it.
            bool const fk = t > 0 && Chance(50);
            if (fk) ddl += ", rf INTEGER REFERENCES t0(id) ON DELETE " + std::string(Chance(50) ? "CASCADE" : "SET NULL");
            if (fk) tab.cols.push_back({"rf", Kind::kInteger, "INTEGER"});
            bool const compound = !tab.rowidKey && Chance(40);
            if (compound) ddl += ", k1 INTEGER NOT NULL, k2 TEXT NOT NULL, PRIMARY KEY (k2, k1)";
            if (compound) {
                tab.cols.push_back({"k1", Kind::kInteger, "INTEGER", true});
                tab.cols.push_back({"k2", Kind::kText, "TEXT", true});
            }
            // One key column of another kind: a text, a real, a NUMERIC or an
            // integer that is not the rowid (INT, or any integer type
            // without a rowid); in the column or as a table constraint.
            bool const single = !tab.rowidKey && !compound && Chance(65);
            tab.withoutRowid = (compound || single) && Chance(50);
            bool const nearTwins = Chance(40);
            if (single) {
                static Kind const kinds[] = {Kind::kText, Kind::kReal, Kind::kNumeric, Kind::kInteger};
                Kind const kind = kinds[Int(0, 3)];
                std::string declared = kind == Kind::kInteger ? (tab.withoutRowid ? Declared(kind) : "INT") : Declared(kind);
                if (Chance(50))
                    ddl += ", pk " + declared + " PRIMARY KEY";
                else
                    ddl += ", pk " + declared + " NOT NULL, PRIMARY KEY (pk)";
                tab.cols.push_back({"pk", kind, declared, true});
            }
            sql += ddl + (tab.withoutRowid ? ") WITHOUT ROWID;" : ");");
            for (Col const& col : tab.cols)
                if (col.name[0] == 'c' && Chance(25) && col.kind != Kind::kBlob)
                    sql += "CREATE INDEX " + tab.name + "_" + col.name + " ON " + tab.name + "(" + col.name + ");";
            // A view of every column, or of some in another order, of all
            // rows or those where one column holds a value.
            if (Chance(45)) {
                Tab view{"v" + std::to_string(t), tab.cols};
                std::string text = "CREATE VIEW " + view.name + " AS SELECT *";
                if (Chance(50)) {
                    std::shuffle(view.cols.begin(), view.cols.end(), mRng);
                    view.cols.resize(Int(1, int(view.cols.size())));
                    text = "CREATE VIEW " + view.name + " AS SELECT ";
                    for (std::size_t c = 0; c < view.cols.size(); ++c) text += (c ? ", " : "") + view.cols[c].name;
                }
                text += " FROM " + tab.name;
                if (Chance(40)) text += " WHERE " + tab.cols[Int(0, int(tab.cols.size()) - 1)].name + " IS NOT NULL";
                sql += text + ";";
                if (views) views->push_back(view);
            }
            int const rows = Int(0, 40);
            for (int r = 1; r <= rows; ++r) {
                std::string values;
                for (std::size_t c = 0; c < tab.cols.size(); ++c) {
                    Col const& col = tab.cols[c];
                    std::string v;
                    if (c == 0 && tab.rowidKey)
                        v = std::to_string(r);
                    else if (col.name == "rf")
                        v = Chance(30) ? "NULL" : std::to_string(Int(1, mFirstRows > 0 ? mFirstRows : 1));
                    else if (col.name == "k1")
                        v = std::to_string(r);
                    else if (col.name == "k2")
                        v = "'k" + std::to_string(r % 3) + "'";
                    else if (col.name == "pk")
                        v = KeyValue(col.kind, r, nearTwins);
                    else
                        v = Value(col.kind);
                    if (col.name == "rf" && mFirstRows == 0) v = "NULL";
                    values += (c ? ", " : "") + v;
                }
                sql += "INSERT INTO " + tab.name + " VALUES(" + values + ");";
            }
            if (t == 0) mFirstRows = rows;
            if (compound) mCompound.push_back({tab.name, rows});
            tables.push_back(tab);
        }
        if (mExtras) sql += Extras(tables);
        sql += "COMMIT;";
        return tables;
    }

private:
    int Extra(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(mExtraRng); }

    std::string Extras(std::vector<Tab>& tables) {
        std::string sql = "CREATE TABLE trail(tab TEXT, n INTEGER, what TEXT);";
        tables.push_back({"trail", {{"tab", Kind::kText, "TEXT"}, {"n", Kind::kInteger, "INTEGER"}, {"what", Kind::kText, "TEXT"}}});
        if (Extra(0, 1))
            sql += "CREATE TRIGGER t0_gone AFTER DELETE ON t0 BEGIN INSERT INTO trail VALUES('t0', OLD.id, 'gone'); END;";
        if (Extra(0, 1))
            sql += "CREATE TRIGGER t0_new BEFORE INSERT ON t0 WHEN NEW.id % 2 = 0 BEGIN "
                   "INSERT INTO trail VALUES('t0', NEW.id, 'even'); END;";
        for (auto const& [name, rows] : mCompound) {
            std::string const child = "c_" + name;
            bool const cascade = Extra(0, 1) != 0;
            sql += "CREATE TABLE " + child + "(id INTEGER PRIMARY KEY, a INTEGER, b TEXT, FOREIGN KEY(a, b) REFERENCES " +
                   name + "(k1, k2) ON DELETE " + (cascade ? "CASCADE" : "SET NULL") + ");";
            tables.push_back({child, {{"id", Kind::kInteger, "INTEGER"}, {"a", Kind::kInteger, "INTEGER"},
                                      {"b", Kind::kText, "TEXT"}}, true});
            int const n = Extra(0, 30);
            for (int r = 1; r <= n; ++r) {
                int const k = rows > 0 && Extra(0, 4) ? Extra(1, rows) : 0;
                sql += "INSERT INTO " + child + " VALUES(" + std::to_string(r) + ", " +
                       (k ? std::to_string(k) + ", 'k" + std::to_string(k % 3) + "'" : std::string("NULL, 'k1'")) + ");";
            }
        }
        return sql;
    }

    std::mt19937 mRng;
    std::mt19937 mExtraRng;
    bool mExtras;
    int mFirstRows = 0;
    std::vector<std::pair<std::string, int>> mCompound;  // tables keyed on (k2, k1), their rows
};

// The SQLite expression that gives a column's value as ours holds it.
std::string Expected(Col const& c) {
    if (c.kind == Kind::kTimestamp) return "strftime('%Y-%m-%d %H:%M:%f', " + c.name + ")";
    if (c.kind != Kind::kDate && c.kind != Kind::kDateTime) return c.name;
    std::string const f = c.kind == Kind::kDate ? "'%Y-%m-%d'" : "'%Y-%m-%d %H:%M:%f'";
    return "CASE typeof(" + c.name + ") WHEN 'integer' THEN strftime(" + f + ", " + c.name +
           ", 'unixepoch') ELSE strftime(" + f + ", " + c.name + ") END";
}

class SqliteConversionRandom : public SqlDifferential {
protected:
    // An empty SQLite file and an empty database of ours, then the seed's
    // database made in SQLite and converted; its tables.
    std::vector<Tab> MakeAndConvert(unsigned seed, bool extras = false, std::vector<Tab>* views = nullptr) {
        sqlite3_close(peer);
        std::filesystem::remove(peerPath);
        sqlite3_open(peerPath.c_str(), &peer);
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        while (base->get_TriggerCount() > 0) base->DropTrigger(base->get_Trigger(1u));
        while (base->get_LinkCount() > 0) base->DropLink(base->get_Link(1u));
        while (base->get_ViewCount() > 0) base->DropView(base->get_View(1u));
        while (base->get_TableCount() > 0) base->DropTable(base->get_TableEx(1u));
        Generator g(seed, extras);
        std::string sql;
        std::vector<Tab> tables = g.Make(sql, views);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(peer, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        EXPECT_NO_THROW(ConvertPeerIntoOurs());
        return tables;
    }
    // The table's rows on both sides: the difference, or empty.
    std::string Compared(Tab const& t) {
        std::string ours = "SELECT ", theirs = "SELECT ";
        for (std::size_t c = 0; c < t.cols.size(); ++c) {
            ours += (c ? ", " : "") + t.cols[c].name;
            theirs += (c ? ", " : "") + Expected(t.cols[c]);
        }
        return DiffersAsText(ours + " FROM " + t.name, (theirs + " FROM " + t.name).c_str(), Compare::kMultiset);
    }
    // The view's rows on both sides, ordered by all its columns: in order
    // where both engines order alike (numbers), else as multisets.
    std::string ComparedView(Tab const& v) {
        std::string ours = "SELECT ", theirs = "SELECT ", order;
        bool numbers = true;
        for (std::size_t c = 0; c < v.cols.size(); ++c) {
            ours += (c ? ", " : "") + v.cols[c].name;
            theirs += (c ? ", " : "") + Expected(v.cols[c]);
            order += (c ? ", " : "") + v.cols[c].name;
            Kind const k = v.cols[c].kind;
            numbers = numbers && (k == Kind::kInteger || k == Kind::kReal || k == Kind::kNumeric || k == Kind::kUntypedInt);
        }
        std::string const sqlite = theirs + " FROM " + v.name + " ORDER BY " + order;
        return DiffersAsText(ours + " FROM " + v.name + " ORDER BY " + order, sqlite.c_str(),
                             numbers ? Compare::kOrdered : Compare::kMultiset);
    }
};

TEST_F(SqliteConversionRandom, ConvertedDatabasesAnswerAsTheirSource) {
    int views = 0, keyed = 0, withoutRowid = 0;
    unsigned const first = DifferentialFirstSeed();
    for (unsigned seed = first; seed < first + unsigned(DifferentialSeeds(100)); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<Tab> viewList;
        std::vector<Tab> const tables = MakeAndConvert(seed, false, &viewList);
        if (::testing::Test::HasFailure()) return;
        for (int round = 0; round < 2; ++round) {
            for (Tab const& t : tables) ASSERT_EQ(Compared(t), "") << t.name;
            for (Tab const& v : viewList) ASSERT_EQ(ComparedView(v), "") << v.name << " round " << round;
            Reopen();
        }
        views += int(viewList.size());
        for (Tab const& t : tables) {
            withoutRowid += t.withoutRowid ? 1 : 0;
            for (Col const& c : t.cols) keyed += c.name == "pk" ? 1 : 0;
        }
    }
    // The seeds reach what they are for.
    EXPECT_GT(views, 30);
    EXPECT_GT(keyed, 30);
    EXPECT_GT(withoutRowid, 20);
}

// Converted, the database takes changes as its source does: deletions that
// cascade or set NULL through foreign keys of one and two columns (SQLite's
// foreign keys on), inserts that fire triggers, refusals of pointers
// without a key; the tables compared after the changes and after a reopen.
TEST_F(SqliteConversionRandom, ConvertedDatabasesTakeChangesAsTheirSource) {
    int children = 0, fired = 0;
    unsigned const first = DifferentialFirstSeed();
    for (unsigned seed = first; seed < first + unsigned(DifferentialSeeds(60)); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<Tab> viewList;
        std::vector<Tab> const tables = MakeAndConvert(seed, true, &viewList);
        if (::testing::Test::HasFailure()) return;
        ASSERT_EQ(ExecSqlite("PRAGMA foreign_keys = ON"), SQLITE_OK);
        std::vector<std::string> changes = {"DELETE FROM t0 WHERE id % 3 = 0", "INSERT INTO t0(id) VALUES(1000)",
                                            "INSERT INTO t0(id) VALUES(1001)"};
        for (Tab const& t : tables) {
            if (t.name.rfind("c_", 0) == 0) {
                changes.push_back("INSERT INTO " + t.name + " VALUES(500, 999999, 'k0')");  // no such key
                changes.push_back("INSERT INTO " + t.name + " VALUES(501, NULL, 'k0')");
                changes.push_back("DELETE FROM " + t.name.substr(2) + " WHERE k1 % 2 = 0");
            }
            for (Col const& c : t.cols)
                if (c.name == "rf" && t.rowidKey)
                    changes.push_back("INSERT INTO " + t.name + "(id, rf) VALUES(100000, 999999)");  // no such key
        }
        for (std::string const& change : changes) ASSERT_EQ(DiffersAsChange(change), "") << change;
        for (Tab const& t : tables) children += t.name.rfind("c_", 0) == 0 ? 1 : 0;
        fired += RunSqlite("SELECT 1 FROM trail").empty() ? 0 : 1;
        for (int round = 0; round < 2; ++round) {
            for (Tab const& t : tables) ASSERT_EQ(Compared(t), "") << t.name << " round " << round;
            for (Tab const& v : viewList) ASSERT_EQ(ComparedView(v), "") << v.name << " round " << round;
            Reopen();
        }
    }
    // The seeds reach what they are for.
    EXPECT_GT(children, 5);
    EXPECT_GT(fired, 10);
}

// The comparison is no formality: a source row changed after the conversion,
// in any column of any kind, shows as a difference.
TEST_F(SqliteConversionRandom, AChangedSourceRowIsCaught) {
    int caught = 0, tried = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::vector<Tab> const tables = MakeAndConvert(seed);
        Tab const& t = tables.back();
        Col const& c = t.cols.back();
        if (sqlite3_exec(peer, ("UPDATE " + t.name + " SET " + c.name + " = NULL WHERE rowid = (SELECT min(rowid) FROM " +
                                t.name + " WHERE " + c.name + " IS NOT NULL)")
                                   .c_str(),
                         nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_changes(peer) == 0)
            continue;
        ++tried;
        if (!Compared(t).empty()) ++caught;
    }
    EXPECT_GT(tried, 5);
    EXPECT_EQ(caught, tried);
}

}  // namespace
}  // namespace orx::zsql::test
