// SHOW TABLES, SHOW COLUMNS and SHOW INDEXES against what SQLite's schema
// table and pragmas say of the same schemas: seeded random tables made by
// SQL on both sides (the value types, NOT NULL, DEFAULT, UNIQUE, indexes
// made by CREATE INDEX), some dropped again, the databases closed and
// opened between the rounds that make them and the listings that read them.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "sql_differential.h"

namespace orx::zsql::test {
namespace {

struct TypeForm {
    char const* sql;   // as both engines read it
    char const* ours;  // what SHOW COLUMNS calls it
    std::uint32_t maxLength;  // SHOW COLUMNS' maximum length, 0: not compared
    char kind;         // 'i' integer, 'r' real, 't' text, 'b' boolean, 'l' long text
};

TypeForm const kTypes[] = {
    {"INTEGER", "LONG", 0, 'i'},      {"BIGINT", "LLONG", 0, 'i'},   {"SMALLINT", "SHORT", 0, 'i'},
    {"DOUBLE", "DOUBLE", 0, 'r'},     {"VARCHAR(12)", "VARCHAR", 12, 't'}, {"VARCHAR(600)", "VARCHAR", 600, 't'},
    {"TEXT", "TEXT", 0, 'l'},         {"BOOLEAN", "BOOLEAN", 0, 'b'},
};

struct ColumnPlan {
    std::string name;
    TypeForm const* type = nullptr;
    bool notNull = false;
    bool unique = false;
    std::string defaultLiteral;  // as written, empty for none
};

struct TablePlan {
    std::string name;
    std::vector<ColumnPlan> columns;
    std::vector<std::string> indexed;  // columns given a CREATE INDEX
};

class SchemaGenerator {
public:
    explicit SchemaGenerator(unsigned seed) : mRandom(seed) {}
    int Pick(int n) { return static_cast<int>(mRandom() % static_cast<unsigned>(n)); }
    bool Chance(int percent) { return Pick(100) < percent; }

    TablePlan Table(std::string name) {
        TablePlan t;
        t.name = std::move(name);
        int const count = 1 + Pick(6);
        for (int i = 0; i < count; ++i) {
            ColumnPlan c;
            c.name = "c" + std::to_string(i);
            c.type = &kTypes[Pick(8)];
            char const kind = c.type->kind;
            c.notNull = Chance(25);
            // A Boolean keeps its values as bits, without an index file.
            c.unique = kind != 'b' && kind != 'l' && Chance(20);
            if (Chance(35)) c.defaultLiteral = Literal(kind);
            if (kind != 'b' && kind != 'l' && !c.unique && Chance(25)) t.indexed.push_back(c.name);
            t.columns.push_back(c);
        }
        return t;
    }

    std::string Literal(char kind) {
        switch (kind) {
            case 'i': return std::to_string(Pick(2000) - 1000);
            case 'r': return std::to_string(Pick(100)) + ".25";
            case 'b': return Chance(50) ? "TRUE" : "FALSE";
            default: return "'d" + std::to_string(Pick(50)) + "'";
        }
    }

private:
    std::mt19937 mRandom;
};

std::string CreateText(TablePlan const& t) {
    std::string s = "CREATE TABLE " + t.name + " (";
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        ColumnPlan const& c = t.columns[i];
        s += (i ? ", " : "") + c.name + " " + c.type->sql;
        if (c.notNull) s += " NOT NULL";
        if (c.unique) s += " UNIQUE";
        if (!c.defaultLiteral.empty()) s += " DEFAULT " + c.defaultLiteral;
    }
    return s + ")";
}

// A default as both sides show it: SQLite keeps the literal as written.
std::string DefaultText(Cell const& c) {
    if (c.kind == Cell::kNull) return "NULL";
    std::string text = c.kind == Cell::kText ? c.text : Show(c);
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') text = text.substr(1, text.size() - 2);
    if (text == "TRUE" || text == "true") return "1";
    if (text == "FALSE" || text == "false") return "0";
    // Reals: one spelling of the number.
    char* end = nullptr;
    double const d = std::strtod(text.c_str(), &end);
    if (!text.empty() && end && *end == 0 && text.find('.') != std::string::npos) return std::to_string(d);
    return text;
}

class ShowSchemaDifferential : public SqlDifferential {
protected:
    int Column(char const* name) const {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i] == name) return static_cast<int>(i);
        ADD_FAILURE() << "no column " << name;
        return 0;
    }

    // The user tables SHOW TABLES lists, as a set of names.
    std::set<std::string> OurTables() {
        std::set<std::string> names;
        Rows rows = RunOursListing("SHOW TABLES");
        int const name = Column("fld_name"), kind = Column("fld_kind");
        for (Row const& row : rows)
            if (row[kind].i == 0) names.insert(row[name].text);
        return names;
    }
    std::set<std::string> PeerTables() {
        std::set<std::string> names;
        for (Row const& row : RunSqlite("SELECT name FROM sqlite_master WHERE type = 'table'")) names.insert(row[0].text);
        return names;
    }

    // (name, declared type, nullable, default) per column, in order.
    // A long text keeps NULL whatever its flags say: its NOT NULL is a check
    // of the table, which SHOW CHECKS lists.
    std::set<std::string> OurNotNullChecks(std::string const& table) {
        std::set<std::string> held;
        Rows rows = RunOursListing("SHOW CHECKS OF " + table);
        int const text = Column("fld_text");
        for (Row const& row : rows) {
            std::string const& condition = row[text].text;
            std::size_t const at = condition.find(" IS NOT NULL");
            if (at == std::string::npos) continue;
            std::string name = condition.substr(0, at);
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
            held.insert(name);
        }
        return held;
    }

    std::vector<std::string> OurColumns(std::string const& table) {
        std::vector<std::string> out;
        std::set<std::string> const checked = OurNotNullChecks(table);
        Rows rows = RunOursListing("SHOW COLUMNS OF " + table);
        int const name = Column("fld_name"), type = Column("fld_type"), length = Column("fld_max_length"),
                  nullable = Column("fld_nullable"), def = Column("fld_default_value");
        for (Row const& row : rows) {
            std::string declared;
            for (TypeForm const& t : kTypes)
                if (row[type].text == t.ours && (t.maxLength == 0 || row[length].i == t.maxLength)) declared = t.sql;
            if (declared.empty()) declared = row[type].text + "/" + Show(row[length]);
            bool const holdsNull = row[nullable].i != 0 && !checked.count(row[name].text);
            out.push_back(row[name].text + " " + declared + (holdsNull ? " null" : " not null") + " default " +
                          DefaultText(row[def]));
        }
        return out;
    }
    std::vector<std::string> PeerColumns(std::string const& table) {
        std::vector<std::string> out;
        for (Row const& row : RunSqlite("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info('" + table +
                                        "') ORDER BY cid"))
            out.push_back(row[0].text + " " + row[1].text + (row[2].i ? " not null" : " null") + " default " +
                          DefaultText(row[3]));
        return out;
    }

    // Per indexed column: whether an index of it is unique.
    std::map<std::string, bool> OurIndexes(std::string const& table) {
        std::map<std::string, bool> out;
        Rows rows = RunOursListing("SHOW INDEXES OF " + table);
        int const field = Column("fld_field_name"), unique = Column("fld_unique");
        for (Row const& row : rows) out[row[field].text] = out[row[field].text] || row[unique].i != 0;
        return out;
    }
    std::map<std::string, bool> PeerIndexes(std::string const& table) {
        std::map<std::string, bool> out;
        for (Row const& row :
             RunSqlite("SELECT ii.name, il.\"unique\" FROM pragma_index_list('" + table + "') AS il, "
                       "pragma_index_info(il.name) AS ii"))
            out[row[0].text] = out[row[0].text] || row[1].i != 0;
        return out;
    }
};

TEST_F(ShowSchemaDifferential, RandomSchemasListAsSqliteDescribesThem) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SchemaGenerator gen(seed);
        std::vector<std::string> alive;
        for (int round = 0; round < 3; ++round) {
            int const count = 1 + gen.Pick(3);
            for (int k = 0; k < count; ++k) {
                TablePlan t = gen.Table("s" + std::to_string(seed) + "_" + std::to_string(round) + "_" + std::to_string(k));
                std::string const create = CreateText(t);
                ASSERT_EQ(ExecOurs(create), 0u) << create;
                ASSERT_EQ(ExecSqlite(create), SQLITE_OK) << create;
                for (std::string const& column : t.indexed) {
                    std::string const index =
                        "CREATE INDEX ix_" + t.name + "_" + column + " ON " + t.name + " (" + column + ")";
                    ASSERT_EQ(ExecOurs(index), 0u) << index;
                    ASSERT_EQ(ExecSqlite(index), SQLITE_OK) << index;
                }
                alive.push_back(t.name);
            }
            if (alive.size() > 2 && gen.Chance(40)) {
                std::string const gone = alive[static_cast<std::size_t>(gen.Pick(static_cast<int>(alive.size())))];
                ASSERT_EQ(ExecOurs("DROP TABLE " + gone), 0u);
                ASSERT_EQ(ExecSqlite("DROP TABLE " + gone), SQLITE_OK);
                alive.erase(std::find(alive.begin(), alive.end(), gone));
            }
            // What the listings read was read back from the files.
            Reopen();
            EXPECT_EQ(OurTables(), PeerTables());
            for (std::string const& table : alive) {
                SCOPED_TRACE(table);
                EXPECT_EQ(OurColumns(table), PeerColumns(table));
                EXPECT_EQ(OurIndexes(table), PeerIndexes(table));
            }
        }
        for (std::string const& table : alive) {
            ExecOurs("DROP TABLE " + table);
            ExecSqlite("DROP TABLE " + table);
        }
        EXPECT_TRUE(OurTables().empty());
    }
}

}  // namespace
}  // namespace orx::zsql::test
