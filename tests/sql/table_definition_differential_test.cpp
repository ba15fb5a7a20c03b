// Tables made by SQL on both sides, against SQLite: seeded random schemas
// (a parent, a child with a foreign key to it and a grandchild with one to
// the child; columns of the value types with NOT NULL, DEFAULT, UNIQUE,
// CHECK, a compound UNIQUE, indexes made by CREATE INDEX), then random
// INSERT, UPDATE and DELETE through SQL on both. Each definition and each
// change must be taken by both engines or refused by both; after each
// change every table holds the same rows; the schema read back through the
// host API is the one written; refused definitions leave nothing behind;
// the databases are closed and opened between rounds, and at the end the
// tables are dropped and our database diagnoses clean.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

enum Kind { kInt, kReal, kText, kBool, kOther };

// A column type both engines read, with literals it holds on both sides:
// each integer width at its ends, reals a float keeps exactly, texts at and
// past the lengths where storage changes (the one-byte length, the BLOB
// segment, the longest VARCHAR), dates, times and bytes.
struct TypeDef {
    char const* type;
    std::uint32_t code;
    Kind kind;
    std::vector<std::string> literals;
};

std::string Quoted(std::string const& text) { return "'" + text + "'"; }

std::vector<TypeDef> const& Types() {
    static std::vector<TypeDef> const types = {
        {"INTEGER", kTypeLong, kInt, {"-2", "0", "3", "7", "2147483647", "-2147483648"}},
        {"BIGINT", kTypeLLong, kInt, {"-1", "5", "4294967296", "9223372036854775807", "-9223372036854775808"}},
        {"SMALLINT", kTypeShort, kInt, {"-3", "2", "32767", "-32768"}},
        {"TINYINT", kTypeByte, kInt, {"0", "1", "100", "127"}},
        {"MEDIUMINT", kTypeMedium, kInt, {"-4", "6", "8388607", "-8388608"}},
        {"INT UNSIGNED", kTypeULong, kInt, {"0", "2", "4294967295"}},
        {"BIGINT UNSIGNED", kTypeULLong, kInt, {"0", "3", "9223372036854775807"}},
        {"USHORT", kTypeUShort, kInt, {"0", "4", "65535"}},
        {"DOUBLE", kTypeDouble, kReal, {"-0.5", "1.5", "2.5", "1e300", "-2.2250738585072014e-308"}},
        {"DOUBLE PRECISION", kTypeDouble, kReal, {"0.25", "3.5"}},
        {"FLOAT", kTypeFloat, kReal, {"-0.5", "1.5", "2.25", "1024.125"}},
        {"REAL", kTypeDouble, kReal, {"0.5", "-7.75"}},
        {"DECIMAL(10,2)", kTypeDouble, kReal, {"12.25", "-3.5", "99999999.75"}},
        {"NUMERIC(8,3)", kTypeDouble, kReal, {"1.125", "-0.5", "12345.875"}},
        {"VARCHAR(12)", kTypeVarChar, kText, {"'a'", "'cc'", "'é'", "''", "'dd d'", "'abcdefghijkl'", "'éééééééééééé'"}},
        {"VARCHAR(300)", kTypeVarChar, kText,
         {Quoted(std::string(255, 'a')), Quoted(std::string(256, 'a')), Quoted(std::string(254, 'a') + "é"),
          Quoted(std::string(300, 'b')), "'x'"}},
        {"VARCHAR(2044)", kTypeVarChar, kText, {Quoted(std::string(2044, 'c')), Quoted(std::string(2043, 'c')), "'y'"}},
        {"TEXT", kTypeText, kText,
         {"'a'", "''", "'é'", Quoted(std::string(511, 't')), Quoted(std::string(512, 't')), Quoted(std::string(513, 't')),
          Quoted(std::string(5000, 'u'))}},
        {"BOOLEAN", kTypeBoolean, kBool, {"0", "1"}},
        {"DATE", kTypeDate, kOther, {"'2024-02-29'", "'1999-12-31'", "'0001-01-01'"}},
        // Times in the form ours gives back, which SQLite keeps as written.
        {"TIME", kTypeTime, kOther, {"'13:45:10.000'", "'00:00:00.000'", "'23:59:59.250'"}},
        {"TIMESTAMP", kTypeDateTime, kOther, {"'2024-02-29 13:45:10.000'", "'1970-01-01 00:00:00.000'"}},
        {"BLOB", kTypeBLOB, kOther, {"X''", "X'00FF10'", "X'" + std::string(1100, 'A') + "'"}},
        {"VARBINARY(100)", kTypeVarBinary, kOther, {"X'01'", "X'DEADBEEF'"}},
    };
    return types;
}

struct ColumnDef {
    ColumnDef(std::string n, TypeDef const& t) : name(std::move(n)), type(t.type), code(t.code), kind(t.kind), of(&t) {}
    ColumnDef(std::string n, std::string t, std::uint32_t c, Kind k)
        : name(std::move(n)), type(std::move(t)), code(c), kind(k) {}
    std::string name;
    std::string type;  // as both engines read it
    std::uint32_t code;
    Kind kind;
    TypeDef const* of = nullptr;  // the literals of its type; none for the keys
    bool notNull = false;
    bool unique = false;
    std::string check;     // a condition, empty for none
    std::string defaultLit;
};

struct TableDef {
    std::string name;
    std::vector<ColumnDef> columns;  // the first is the primary key "id"
    std::string parent;              // the table the column "pref" refers to, or empty
    std::string onDelete, onUpdate;
    bool tableLevelKey = false;
    std::vector<std::string> compoundUnique;  // two column names, or empty
};

// Types whose values a unique or plain index keeps by their whole value.
bool Indexable(ColumnDef const& c) {
    return c.kind == kInt || c.kind == kReal || (c.code == kTypeVarChar && c.type != "VARCHAR(2044)") ||
           c.code == kTypeDate || c.code == kTypeTime || c.code == kTypeDateTime;
}

class Generator {
public:
    explicit Generator(unsigned seed) : mRandom(seed) {}

    int Pick(int n) { return static_cast<int>(mRandom() % static_cast<unsigned>(n)); }
    bool Chance(int percent) { return Pick(100) < percent; }

    ColumnDef Column(std::string name) {
        std::vector<TypeDef> const& types = Types();
        TypeDef const& t = types[static_cast<std::size_t>(Pick(static_cast<int>(types.size())))];
        ColumnDef c{std::move(name), t};
        c.notNull = Chance(20);
        c.unique = Indexable(c) && Chance(15);
        // A BLOB column keeps no DEFAULT yet (it fills NULL): left out.
        if (t.code != kTypeBLOB && Chance(30)) c.defaultLit = Literal(c);
        if ((t.kind == kInt || t.kind == kReal) && Chance(25)) {
            // A NULL passes a CHECK (unknown is not false) in both engines;
            // half the conditions say so themselves.
            std::string const bound = t.kind == kInt ? std::to_string(Pick(4)) : "1.5";
            c.check = c.name + (Chance(50) ? " > " : " <> ") + bound;
            if (Chance(50)) c.check = c.name + " IS NULL OR " + c.check;
        }
        return c;
    }

    std::string Literal(ColumnDef const& c) {
        if (!c.of) return std::to_string(1 + Pick(14));
        std::vector<std::string> const& l = c.of->literals;
        return l[static_cast<std::size_t>(Pick(static_cast<int>(l.size())))];
    }

    // A value for an INSERT or UPDATE: a literal, sometimes NULL.
    std::string Value(ColumnDef const& c) { return Chance(12) ? "NULL" : Literal(c); }

    char const* Action() {
        static char const* const actions[] = {"CASCADE", "SET NULL", "RESTRICT", "NO ACTION"};
        return actions[Pick(4)];
    }

    TableDef Table(std::string name, std::string parent) {
        TableDef t;
        t.name = std::move(name);
        t.columns.push_back({"id", "INTEGER PRIMARY KEY", kTypeLong, kInt});
        if (!parent.empty()) {
            t.parent = std::move(parent);
            t.onDelete = Action();
            t.onUpdate = Chance(50) ? Action() : "";
            t.tableLevelKey = Chance(50);
            t.columns.push_back({"pref", "INTEGER", kTypeLong, kInt});
        }
        int const extra = 1 + Pick(4);
        for (int i = 0; i < extra; ++i) t.columns.push_back(Column("c" + std::to_string(i + 1)));
        std::size_t const own = t.parent.empty() ? 1 : 2;  // the first column that is no key
        std::size_t const a = t.columns.size() - 1;
        if (t.columns.size() >= own + 2 && Indexable(t.columns[a - 1]) && Indexable(t.columns[a]) && Chance(25)) {
            t.compoundUnique = {t.columns[a - 1].name, t.columns[a].name};
            // NULLs in a compound key: SQLite takes them as all different.
            t.columns[a - 1].notNull = t.columns[a].notNull = true;
        }
        return t;
    }

private:
    std::mt19937 mRandom;
};

std::string ColumnText(ColumnDef const& c) {
    std::string s = c.name + " " + c.type;
    if (c.notNull) s += " NOT NULL";
    if (!c.defaultLit.empty()) s += " DEFAULT " + c.defaultLit;
    if (c.unique) s += " UNIQUE";
    if (!c.check.empty()) s += " CHECK (" + c.check + ")";
    return s;
}

std::string CreateText(TableDef const& t) {
    std::string s = "CREATE TABLE " + t.name + " (";
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        ColumnDef const& c = t.columns[i];
        s += (i ? ", " : "") + ColumnText(c);
        if (c.name == "pref" && !t.tableLevelKey) {
            s += " REFERENCES " + t.parent + " (id) ON DELETE " + t.onDelete;
            if (!t.onUpdate.empty()) s += " ON UPDATE " + t.onUpdate;
        }
    }
    if (t.tableLevelKey) {
        s += ", CONSTRAINT fk_" + t.name + " FOREIGN KEY (pref) REFERENCES " + t.parent + " (id) ON DELETE " + t.onDelete;
        if (!t.onUpdate.empty()) s += " ON UPDATE " + t.onUpdate;
    }
    if (!t.compoundUnique.empty())
        s += ", CONSTRAINT uq_" + t.name + " UNIQUE (" + t.compoundUnique[0] + ", " + t.compoundUnique[1] + ")";
    return s + ")";
}

class TableDefinitionDifferential : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        Peer("PRAGMA foreign_keys = ON");
    }

    // Our error code for the statement, 0 when it ran.
    std::uint32_t Ours(std::string const& text) {
        try {
            db->SqlExecute(String::fromUtf8(text));
        } catch (xException const& e) {
            ourError = e.get_ErrorString().toUtf8();
            return e.get_ErrorCode();
        }
        return 0;
    }
    // Whether SQLite ran it.
    bool Peer(std::string const& text) {
        char* message = nullptr;
        int const rc = sqlite3_exec(peer, text.c_str(), nullptr, nullptr, &message);
        if (message) {
            peerError = message;
            sqlite3_free(message);
        }
        return rc == SQLITE_OK;
    }
    // Empty when both take the statement or both refuse it.
    std::string Both(std::string const& text) {
        std::uint32_t const ours = Ours(text);
        peerError.clear();
        bool const theirs = Peer(text);
        if ((ours == 0) == theirs) return "";
        char code[16];
        std::snprintf(code, sizeof code, "0x%X", ours);
        return text + ": ours " + (ours ? std::string("refused ") + code + " (" + ourError + ")" : "took it") + ", SQLite " +
               (theirs ? "took it" : "refused (" + peerError + ")");
    }
    std::string SameRows(TableDef const& t) {
        std::string columns;
        for (std::size_t i = 0; i < t.columns.size(); ++i) columns += (i ? ", " : "") + t.columns[i].name;
        std::string const text = "SELECT " + columns + " FROM " + t.name;
        Rows ours;
        try {
            ours = RunOursText(text);
        } catch (xException const& e) {
            return text + ": ours refused " + std::to_string(e.get_ErrorCode());
        }
        std::string const d = DiffRows(ours, RunSqlite(text), Compare::kMultiset);
        return d.empty() ? d : t.name + ": " + d;
    }
    // The schema read back through the host API against the definition.
    std::string SchemaDiffers(TableDef const& t) {
        smart_ptr<I_TableEx> table = db->get_BaseDatabase()->get_Table(String::fromUtf8(t.name));
        if (!table) return t.name + " is missing";
        if (table->get_FieldCount() != t.columns.size()) return t.name + ": field count";
        for (ColumnDef const& c : t.columns) {
            I_FieldEx* f = table->get_Field(String::fromUtf8(c.name));
            if (!f) return t.name + "." + c.name + " is missing";
            if (f->get_Type() != c.code) return t.name + "." + c.name + ": type " + std::to_string(f->get_Type());
            bool const key = c.name == "id";
            // A text or BLOB kept in segments stays nullable; its NOT NULL is a check.
            bool const segments = c.code == kTypeText || c.code == kTypeBLOB;
            if (!key && !segments && f->get_Nullable() == c.notNull) return t.name + "." + c.name + ": nullable";
            if ((c.unique || key) != f->get_Unique()) return t.name + "." + c.name + ": unique";
        }
        smart_ptr<I_Constraint> pk = table->get_PrimaryKey();
        if (!pk || pk->get_FieldEx(1)->get_Name().toUtf8() != "id") return t.name + ": primary key";
        return "";
    }

    std::string peerError;
    std::string ourError;
};

// Changes a round makes: rows inserted (some breaking a constraint), keys
// and values updated, rows deleted (cascading or restricted).
std::string Change(Generator& g, std::vector<TableDef> const& tables) {
    TableDef const& t = tables[static_cast<std::size_t>(g.Pick(static_cast<int>(tables.size())))];
    int const what = g.Pick(10);
    if (what < 6) {
        std::string names = "id", values = std::to_string(1 + g.Pick(12));
        for (ColumnDef const& c : t.columns) {
            if (c.name == "id") continue;
            if (!c.defaultLit.empty() && g.Chance(40)) continue;
            names += ", " + c.name;
            values += ", " + (c.name == "pref" ? (g.Chance(15) ? "NULL" : std::to_string(1 + g.Pick(14))) : g.Value(c));
        }
        return "INSERT INTO " + t.name + " (" + names + ") VALUES (" + values + ")";
    }
    if (what < 8) {
        ColumnDef const& c = t.columns[static_cast<std::size_t>(g.Pick(static_cast<int>(t.columns.size())))];
        std::string value = c.name == "id" ? std::to_string(1 + g.Pick(14))
                            : c.name == "pref" ? std::to_string(1 + g.Pick(14))
                                              : g.Value(c);
        return "UPDATE " + t.name + " SET " + c.name + " = " + value + " WHERE id = " + std::to_string(1 + g.Pick(12));
    }
    return "DELETE FROM " + t.name + " WHERE id " + (g.Chance(70) ? "= " : "< ") + std::to_string(1 + g.Pick(12));
}

// A text DEFAULT is the whole text after a reopen, at and past the
// length where the schema keeps it as a long text (504 UTF-16 units); a
// new row that takes it holds what SQLite's does (seed 141 of the random
// schemas met a default of 2043 characters read back as 504).
TEST_F(TableDefinitionDifferential, ALongTextDefaultComesBackWhole) {
    std::vector<int> const lengths = {0, 1, 503, 504, 505, 1021, 2043};
    for (int n : lengths) {
        std::string const t = "d" + std::to_string(n);
        std::string const text = "CREATE TABLE " + t + " (id INTEGER, s VARCHAR(2044) DEFAULT '" +
                                 std::string(static_cast<std::size_t>(n), 'c') + "', e VARCHAR(2044) DEFAULT '" +
                                 std::string(static_cast<std::size_t>(n / 2), 'e') + std::string(static_cast<std::size_t>(n - n / 2), 'f') + "')";
        EXPECT_EQ(Both(text), "") << n;
        EXPECT_EQ(Both("INSERT INTO " + t + " (id) VALUES (1)"), "") << n;
    }
    for (int round = 0; round < 2; ++round) {
        Reopen();
        for (int n : lengths) {
            std::string const t = "d" + std::to_string(n);
            EXPECT_EQ(Both("INSERT INTO " + t + " (id) VALUES (" + std::to_string(round + 2) + ")"), "") << n;
            EXPECT_EQ(DiffersAsText("SELECT id, s, e, LENGTH(s) FROM " + t, nullptr, Compare::kMultiset), "") << n;
        }
    }
}

TEST_F(TableDefinitionDifferential, RandomSchemasAndChangesAnswerAsSqlite) {
    int const seeds = DifferentialSeeds(60);
    unsigned const first = DifferentialFirstSeed();
    for (unsigned seed = first; seed < first + static_cast<unsigned>(seeds); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generator g(seed * 7919u);
        std::vector<TableDef> tables;
        std::string schemaTrace;
        tables.push_back(g.Table("p" + std::to_string(seed), ""));
        tables.push_back(g.Table("c" + std::to_string(seed), tables[0].name));
        if (g.Chance(50)) tables.push_back(g.Table("g" + std::to_string(seed), tables[1].name));
        for (TableDef const& t : tables) {
            std::string const text = CreateText(t);
            schemaTrace += text + "; ";
            ASSERT_EQ(Ours(text), 0u) << text << ": " << ourError;
            ASSERT_TRUE(Peer(text)) << text << ": " << peerError;
            EXPECT_EQ(SchemaDiffers(t), "") << text;
            // An index on a column of the table, by CREATE INDEX.
            ColumnDef const& c = t.columns[static_cast<std::size_t>(1 + g.Pick(static_cast<int>(t.columns.size()) - 1))];
            // A field keeps one index: not on a unique column, a boolean
            // (always indexed) or a foreign key's column (indexed by it).
            if (!c.unique && Indexable(c) && c.name != "pref" && g.Chance(50)) {
                std::string const index = "CREATE INDEX i_" + t.name + " ON " + t.name + " (" + c.name + ")";
                EXPECT_EQ(Both(index), "");
            }
        }
        // Definitions both refuse change nothing.
        std::string const refused[] = {
            "CREATE TABLE " + tables[0].name + " (a INT)",
            "CREATE TABLE x" + std::to_string(seed) + " (a INT, b INT, a INT)",
            "CREATE TABLE y" + std::to_string(seed) + " (a INT, CONSTRAINT u UNIQUE (a, nosuch))",
        };
        for (std::string const& text : refused) EXPECT_EQ(Both(text), "");
        EXPECT_FALSE(db->get_BaseDatabase()->get_Table(String::fromUtf8("x" + std::to_string(seed))));
        for (int step = 0; step < 40; ++step) {
            std::string const change = Change(g, tables);
            std::string const answer = Both(change);
            EXPECT_EQ(answer, "") << "in " << schemaTrace;
            for (TableDef const& t : tables) {
                std::string const rows = SameRows(t);
                EXPECT_EQ(rows, "") << "after " << change << " in " << schemaTrace;
                if (!rows.empty() || !answer.empty()) break;
            }
            if (step == 20) Reopen();
        }
        for (TableDef const& t : tables) EXPECT_EQ(SchemaDiffers(t), "") << "after a reopen";
        // Dropped children first: both take it, and the files stay sound.
        if (seed % 5 == 0) {
            for (auto t = tables.rbegin(); t != tables.rend(); ++t) EXPECT_EQ(Both("DROP TABLE " + t->name), "");
            Reopen();
            EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(nullptr, kVerbose_None));
            for (TableDef const& t : tables) EXPECT_FALSE(db->get_BaseDatabase()->get_Table(String::fromUtf8(t.name)));
        }
        if (HasFailure()) break;
    }
}

// A NOT NULL text column whose DEFAULT is the empty text takes it wherever
// its value is left out or asked for: the schema keeps that default as the
// expression that gives it, and the NOT NULL check and DEFAULT in VALUES and
// SET saw only plain default values (seed 20097 of the random schemas:
// every INSERT leaving the column out was refused 0x23504).
TEST_F(TableDefinitionDifferential, AnEmptyTextDefaultFillsANotNullColumnWhereverItIsLeftOut) {
    std::vector<std::string> const types = {"VARCHAR(12)", "VARCHAR(300)", "TEXT"};
    for (std::size_t k = 0; k < types.size(); ++k) {
        std::string const t = "e" + std::to_string(k);
        SCOPED_TRACE(types[k]);
        EXPECT_EQ(Both("CREATE TABLE " + t + " (id INTEGER PRIMARY KEY, n INTEGER NOT NULL, s " + types[k] +
                       " NOT NULL DEFAULT '', CONSTRAINT uq_" + t + " UNIQUE (n, s))"), "");
        EXPECT_EQ(Both("INSERT INTO " + t + " (id, n) VALUES (1, 1)"), "");
        EXPECT_EQ(Both("INSERT INTO " + t + " (id, n, s) VALUES (2, 2, 'x')"), "");
        // The unique key holds the default as a value: a second (1, '') clashes.
        EXPECT_EQ(Both("INSERT INTO " + t + " (id, n) VALUES (3, 1)"), "");
        EXPECT_EQ(Both("ALTER TABLE " + t + " ADD COLUMN a " + types[k] + " NOT NULL DEFAULT ''"), "");
        // DEFAULT in VALUES and SET is this dialect's (SQLite has neither):
        // SQLite is given the value they stand for.
        EXPECT_EQ(Ours("INSERT INTO " + t + " (id, n, s, a) VALUES (4, 4, DEFAULT, DEFAULT)"), 0u) << ourError;
        EXPECT_TRUE(Peer("INSERT INTO " + t + " (id, n, s, a) VALUES (4, 4, '', '')")) << peerError;
        EXPECT_EQ(Ours("UPDATE " + t + " SET s = DEFAULT WHERE id = 2"), 0u) << ourError;
        EXPECT_TRUE(Peer("UPDATE " + t + " SET s = '' WHERE id = 2")) << peerError;
    }
    for (int round = 0; round < 2; ++round) {
        if (round == 1) Reopen();
        for (std::size_t k = 0; k < types.size(); ++k) {
            std::string const t = "e" + std::to_string(k);
            SCOPED_TRACE(types[k] + " round " + std::to_string(round));
            EXPECT_EQ(Both("INSERT INTO " + t + " (id, n) VALUES (" + std::to_string(10 + round) + ", " +
                           std::to_string(10 + round) + ")"), "");
            EXPECT_EQ(DiffersAsText("SELECT id, n, s, a, LENGTH(s), s IS NULL FROM " + t, nullptr, Compare::kMultiset), "");
        }
    }
    EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(nullptr, kVerbose_None));
}

}  // namespace
}  // namespace orx::zsql::test
