// ALTER TABLE by SQL: each action's effect read back through SQL and the
// host API, before and after a reopen; the errors of each action, which
// leave the table as it was; statements of several actions, which change
// the table whole or not at all; the SQL dump of a database with foreign
// keys loaded back through SQL.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "database/database_imp.h"
#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/dump_kinds.h"
#include "database/dump_result.h"
#include "fields/field_imp.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/process_settings.h"
#include "links/i_link.h"
#include "links/i_link_on_values.h"
#include "schema/i_constraint.h"
#include "sql/create_sql_database.h"
#include "sql_differential.h"
#include "support/diagnose_report.h"
#include "support/error_of.h"
#include "support/file_bytes.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/table.h"
#include "zshared/system/property_container.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

class AlterTable : public SqlDifferential {
protected:
    // 0 when the text runs; else the error's code.
    std::uint32_t Run(std::string const& text) {
        try {
            db->SqlExecute(String::fromUtf8(text));
        } catch (xException const& e) {
            return e.get_ErrorCode();
        }
        return 0;
    }
    void Script(std::string const& text) {
        std::stringstream lines(text);
        std::string statement;
        while (std::getline(lines, statement, ';')) {
            if (statement.find_first_not_of(" \n") != std::string::npos) {
                ASSERT_EQ(Run(statement), 0u) << statement;
            }
        }
    }
    // The rows of a query as one line.
    std::string Rows(std::string const& text) {
        std::string s;
        for (Row const& row : RunOursText(text)) s += Show(row);
        return s;
    }
    I_Database* Base() const { return db->get_BaseDatabase().get(); }
    I_TableEx* Table(char const* name) const { return Base()->get_Table(String(name)).get(); }
    // 0 when r.pid is converted into the type, by the host's ConvertField,
    // or by the ALTER TABLE text when there is one; else the error's code.
    std::uint32_t ConvertPid(char const* sql, std::uint32_t type, smart_ptr<I_PropertyContainer> props = nullptr) {
        if (sql) return Run(sql);
        auto* r = dynamic_cast<orx::Table*>(Table("r"));
        if (!r) return 1;
        return orx::test::ErrorOf(
            [&] { r->ConvertField(smart_ptr<I_FieldEx>(r->get_Field(String("pid"))), type, kFieldNullable, props); });
    }
    // A table's columns (name, type, nullable, indexed, unique, default) and
    // constraints (kind and name), in one line.
    std::string Shape(char const* name) const {
        I_TableEx* t = Table(name);
        if (!t) return "none";
        std::string s = t->get_Name().toUtf8() + "(";
        for (std::uint16_t k = 1; k <= t->get_FieldCount(); ++k) {
            I_FieldEx* f = t->get_FieldEx(k);
            s += f->get_Name().toUtf8() + ":" + std::to_string(f->get_Type());
            if (!f->get_Nullable()) s += " nn";
            if (f->get_Unique()) {
                s += " u";
            } else if (f->get_Indexed()) {
                s += " i";
            }
            if (smart_ptr<I_Value> v = f->get_DefaultValue()) s += " d=" + v->get_String().toUtf8();
            if (auto* imp = dynamic_cast<Field_Imp*>(f); imp && !imp->get_DefaultExpression().isEmpty())
                s += " e=" + imp->get_DefaultExpression().toUtf8();
            s += ", ";
        }
        s += ")";
        auto* c = static_cast<I_Constrainable*>(t->QueryInterface(I_Constrainable::kIID));
        for (std::uint16_t i = 1; c && i <= c->get_ConstraintCount(); ++i)
            s += " k" + std::to_string(c->get_Constraint(i)->get_Kind()) + ":" + c->get_Constraint(i)->get_Name().toUtf8();
        for (std::uint32_t i = 1; i <= t->get_CompoundIndexCount(); ++i)
            s += " compound:" + t->get_CompoundIndex(i)->get_Name().toUtf8();
        return s;
    }
    // A shape with its constraints by name: a reopen may list them in
    // another order.
    static std::string SortedConstraints(std::string const& shape) {
        std::size_t const end = shape.find(')') + 1;
        std::vector<std::string> names;
        std::stringstream rest(shape.substr(end));
        for (std::string name; rest >> name;) names.push_back(name);
        std::sort(names.begin(), names.end());
        std::string s = shape.substr(0, end);
        for (std::string const& name : names) s += " " + name;
        return s;
    }
    // With the database's links: a foreign key over several columns is one
    // without a constraint.
    std::string AllShapes() const {
        std::string s;
        for (std::uint32_t i = 1; i <= Base()->get_TableCount(); ++i)
            s += Shape(Base()->get_TableEx(i)->get_Name().toUtf8().c_str()) + "; ";
        s += "links:";
        for (std::uint32_t i = 1; i <= Base()->get_LinkCount(); ++i) s += " " + Base()->get_Link(i)->get_LinkName().toUtf8();
        return s;
    }
};

// t(id, a, b) with three rows, u(k) empty, before each case.
char const* const kSetUp =
    "CREATE TABLE t (id INTEGER, a VARCHAR(20), b INTEGER DEFAULT 7);"
    "INSERT INTO t (id, a, b) VALUES (1, 'x', 10), (2, NULL, 20), (3, 'zz', NULL);"
    "CREATE TABLE u (k INTEGER)";

struct ActionCase {
    char const* statement;
    std::uint32_t code;       // 0: it runs
    char const* query;        // read after it (and after a reopen); may be empty
    char const* rows;
    char const* shape;        // t's shape after it; empty: not checked
};

TEST_F(AlterTable, EachActionAsATableOfCases) {
    ActionCase const cases[] = {
        // ADD of columns
        {"ALTER TABLE t ADD c INTEGER DEFAULT 5", 0, "SELECT id, c FROM t ORDER BY id", "(1, 5)(2, 5)(3, 5)", ""},
        {"ALTER TABLE t ADD COLUMN c VARCHAR(10)", 0, "SELECT c FROM t", "(NULL)(NULL)(NULL)", ""},
        {"ALTER TABLE t ADD (c INTEGER, d DOUBLE DEFAULT 1.5)", 0, "SELECT c, d FROM t WHERE id = 1", "(NULL, 1.5)", ""},
        {"ALTER TABLE t ADD COLUMN (c INTEGER UNIQUE)", 0, "", "", "t(id:8, a:20, b:8 d=7, c:8 u, ) k1:"},
        {"ALTER TABLE t ADD c INTEGER NOT NULL", 0x23511, "", "", ""},
        {"ALTER TABLE u ADD c INTEGER NOT NULL", 0, "SELECT COUNT(*) FROM u", "(0)", ""},
        {"ALTER TABLE t ADD c INTEGER NOT NULL DEFAULT 0", 0, "SELECT SUM(c) FROM t", "(0)", ""},
        {"ALTER TABLE t ADD a INTEGER", 0x80501, "", "", ""},
        {"ALTER TABLE t ADD A INTEGER", 0x80501, "", "", ""},
        {"ALTER TABLE t ADD (c INTEGER, c INTEGER)", 0x80501, "", "", ""},
        {"ALTER TABLE nosuch ADD c INTEGER", 0x70503, "", "", ""},
        // table constraints
        {"ALTER TABLE t ADD CONSTRAINT ua UNIQUE (a)", 0, "", "", "t(id:8, a:20 u, b:8 d=7, ) k1:ua"},
        {"ALTER TABLE t ADD PRIMARY KEY (id)", 0, "", "", ""},
        {"ALTER TABLE t ADD CONSTRAINT ch CHECK (b IS NULL OR b > 0)", 0, "", "", "t(id:8, a:20, b:8 d=7, ) k2:ch"},
        {"ALTER TABLE t ADD CONSTRAINT ch CHECK (b IS NULL OR b > 15)", 0x23504, "", "", ""},
        {"ALTER TABLE t ADD CONSTRAINT cc UNIQUE (id, a)", 0, "", "", "t(id:8, a:20, b:8 d=7, ) k1:cc compound:cc"},
        {"ALTER TABLE t ADD UNIQUE (nosuch)", 0x8050B, "", "", ""},
        // ALTER COLUMN
        {"ALTER TABLE t ALTER COLUMN b SET DEFAULT 9", 0, "", "", "t(id:8, a:20, b:8 d=9, )"},
        {"ALTER TABLE t ALTER a SET DEFAULT 'q'", 0, "", "", "t(id:8, a:20 d=q, b:8 d=7, )"},
        {"ALTER TABLE t ALTER b DROP DEFAULT", 0, "", "", "t(id:8, a:20, b:8, )"},
        {"ALTER TABLE t ALTER a DROP DEFAULT", 0x23506, "", "", ""},
        {"ALTER TABLE t ALTER nosuch DROP DEFAULT", 0x8050B, "", "", ""},
        {"ALTER TABLE t ALTER nosuch SET DEFAULT 1", 0x8050B, "", "", ""},
        {"ALTER TABLE t ALTER a RENAME TO aa", 0x71000, "", "", ""},
        {"ALTER TABLE t ALTER COLUMN a RENAME AS aa", 0, "SELECT aa FROM t ORDER BY id", "('x')(NULL)('zz')", ""},
        {"ALTER TABLE t ALTER a RENAME b", 0x80501, "", "", ""},
        {"ALTER TABLE t ALTER a RENAME A", 0, "", "", "t(id:8, a:20, b:8 d=7, )"},
        {"ALTER TABLE t ALTER nosuch RENAME x", 0x8050B, "", "", ""},
        // DROP COLUMN
        {"ALTER TABLE t DROP a", 0, "SELECT * FROM t ORDER BY id", "(1, 10)(2, 20)(3, NULL)", ""},
        {"ALTER TABLE t DROP COLUMN a RESTRICT", 0, "", "", "t(id:8, b:8 d=7, )"},
        {"ALTER TABLE t DROP COLUMN nosuch", 0x8050B, "", "", ""},
        {"ALTER TABLE t DROP COLUMN IF EXISTS nosuch CASCADE", 0, "", "", "t(id:8, a:20, b:8 d=7, )"},
        // DROP CONSTRAINT, INDEX, PRIMARY KEY
        {"ALTER TABLE t DROP CONSTRAINT nosuch", 0x2350C, "", "", ""},
        {"ALTER TABLE t DROP CONSTRAINT IF EXISTS nosuch", 0, "", "", "t(id:8, a:20, b:8 d=7, )"},
        {"ALTER TABLE t DROP PRIMARY KEY", 0, "", "", "t(id:8, a:20, b:8 d=7, )"},
        {"ALTER TABLE t DROP INDEX nosuch", 0x83507, "", "", ""},
        // RENAME of the table
        {"ALTER TABLE t RENAME TO t2", 0x71000, "", "", ""},
        {"ALTER TABLE t RENAME AS t2", 0, "SELECT COUNT(*) FROM t2", "(3)", ""},
        {"ALTER TABLE t RENAME u", 0x70506, "", "", ""},
        {"ALTER TABLE t RENAME t", 0x70506, "", "", ""},
        // a view's name: the table would answer to no statement
        {"ALTER TABLE t RENAME AS uv", 0x51508, "", "", ""},
        {"ALTER TABLE t RENAME AS UV", 0x51508, "", "", ""},
        // CHANGE and MODIFY
        {"ALTER TABLE t MODIFY b BIGINT", 0, "SELECT b FROM t ORDER BY id", "(10)(20)(NULL)", "t(id:8, a:20, b:10, )"},
        {"ALTER TABLE t MODIFY COLUMN a VARCHAR(40)", 0, "SELECT a FROM t ORDER BY id", "('x')(NULL)('zz')", ""},
        {"ALTER TABLE t CHANGE a c VARCHAR(40)", 0, "SELECT c FROM t ORDER BY id", "('x')(NULL)('zz')", ""},
        {"ALTER TABLE t CHANGE COLUMN b b DOUBLE", 0, "SELECT b FROM t ORDER BY id", "(10)(20)(NULL)", ""},
        {"ALTER TABLE t CHANGE a b INTEGER", 0x80501, "", "", ""},
        {"ALTER TABLE t MODIFY nosuch INTEGER", 0x8050B, "", "", ""},
        {"ALTER TABLE t MODIFY a INTEGER", 0x62509, "", "", ""},
        {"ALTER TABLE t MODIFY a VARCHAR(1)", 0x62509, "", "", ""},
        {"ALTER TABLE t MODIFY b INTEGER NOT NULL", 0x62509, "", "", ""},
        {"ALTER TABLE t MODIFY id INTEGER NOT NULL", 0, "", "", "t(id:8 nn, a:20, b:8 d=7, )"},
        {"ALTER TABLE t MODIFY b VARCHAR(5)", 0, "SELECT b FROM t ORDER BY id", "('10')('20')(NULL)", ""},
        {"ALTER TABLE t MODIFY b INTEGER UNIQUE", 0, "", "", "t(id:8, a:20, b:8 u, ) k1:"},
    };
    for (ActionCase const& c : cases) {
        SCOPED_TRACE(c.statement);
        DropLoaded();
        Run("DROP VIEW IF EXISTS uv");
        for (char const* name : {"t", "t2", "u"}) Run(std::string("DROP TABLE IF EXISTS ") + name);
        Script(kSetUp);
        // A view's name, which a table never takes.
        Script("CREATE VIEW uv AS SELECT k FROM u");
        std::string const before = AllShapes();
        std::string const rowsBefore = Rows("SELECT * FROM t ORDER BY id");
        EXPECT_EQ(Run(c.statement), c.code);
        if (c.code != 0) {
            // A refused statement changes nothing.
            EXPECT_EQ(AllShapes(), before);
            EXPECT_EQ(Rows("SELECT * FROM t ORDER BY id"), rowsBefore);
            continue;
        }
        for (int round = 0; round < 2; ++round) {
            if (*c.query) {
                EXPECT_EQ(Rows(c.query), c.rows) << "round " << round;
            }
            if (*c.shape) {
                std::string shape = Shape("t");
                EXPECT_EQ(shape.substr(0, std::strlen(c.shape)), c.shape) << "round " << round << ": " << shape;
            }
            Reopen();
        }
    }
}

// A stored text longer than a column's new length by spaces only is cut to
// the length, as INSERT cuts such a text (the standard's rule for a text
// stored into a shorter column); anything else past the length refuses
// the statement, which changes nothing. The cut values are searched by the
// column's index as they are stored, after a reopen too.
TEST_F(AlterTable, ANewTextLengthCutsOnlySpacesPastIt) {
    struct Case {
        char const* values;     // into s (id, v VARCHAR(8)), v indexed
        char const* statement;
        std::uint32_t code;
        char const* rows;       // SELECT id, '[' || w || ']' ... afterwards (w: the column's name then)
    } const cases[] = {
        {"(1, 'abc  '), (2, 'ab'), (3, 'abcd'), (4, NULL), (5, ''), (6, '    ')", "ALTER TABLE s MODIFY v VARCHAR(4)", 0,
         "(1, '[abc ]')(2, '[ab]')(3, '[abcd]')(4, NULL)(5, '[]')(6, '[    ]')"},
        {"(1, 'abc     '), (2, 'a')", "ALTER TABLE s MODIFY v VARCHAR(3)", 0, "(1, '[abc]')(2, '[a]')"},
        {"(1, 'ab  '), (2, 'a')", "ALTER TABLE s MODIFY v CHAR(2)", 0, "(1, '[ab]')(2, '[a]')"},
        {"(1, 'ab   ')", "ALTER TABLE s CHANGE v w VARCHAR(3)", 0, "(1, '[ab ]')"},
        {"(1, '      ')", "ALTER TABLE s MODIFY v VARCHAR(1)", 0, "(1, '[ ]')"},
        {"(1, 'abc  '), (2, 'abcde')", "ALTER TABLE s MODIFY v VARCHAR(4)", 0x62509, ""},
        {"(1, 'abc x')", "ALTER TABLE s MODIFY v VARCHAR(4)", 0x62509, ""},
        {"(1, 'abc \t')", "ALTER TABLE s MODIFY v VARCHAR(4)", 0x62509, ""},
        {"(1, 'ab  '), (2, 'ab ')", "ALTER TABLE s MODIFY v VARCHAR(3) UNIQUE", 0x23503, ""},
        {"(1, '12  ')", "ALTER TABLE s MODIFY v INTEGER", 0x62509, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.values) + " " + c.statement);
        Run("DROP TABLE IF EXISTS s");
        ASSERT_EQ(Run("CREATE TABLE s (id INTEGER PRIMARY KEY, v VARCHAR(8))"), 0u);
        ASSERT_EQ(Run("CREATE INDEX s_v ON s (v)"), 0u);
        ASSERT_EQ(Run(std::string("INSERT INTO s VALUES ") + c.values), 0u);
        std::string const before = Rows("SELECT id, '[' || v || ']' FROM s ORDER BY id");
        std::string const shape = Shape("s");
        EXPECT_EQ(Run(c.statement), c.code);
        if (c.code != 0) {
            EXPECT_EQ(Rows("SELECT id, '[' || v || ']' FROM s ORDER BY id"), before);
            EXPECT_EQ(Shape("s"), shape);
            continue;
        }
        std::string const column = std::string(c.statement).find("CHANGE") != std::string::npos ? "w" : "v";
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(Rows("SELECT id, '[' || " + column + " || ']' FROM s ORDER BY id"), c.rows) << "round " << round;
            // Each row found by the value it now holds, by the index and row by row.
            for (Row const& row : RunOursText("SELECT id, " + column + " FROM s WHERE " + column + " IS NOT NULL")) {
                std::string const value = row[1].text;
                std::string const id = std::to_string(row[0].i);
                EXPECT_EQ(Rows("SELECT id FROM s WHERE " + column + " = '" + value + "'"), "(" + id + ")") << value;
                EXPECT_EQ(Rows("SELECT id FROM s WHERE " + column + " || '' = '" + value + "'"), "(" + id + ")") << value;
            }
            Reopen();
        }
    }
}

struct StatementCase {
    char const* statement;
    std::uint32_t code;
    char const* shape;  // t's (or t2's) shape after it, when it runs
};

// Several actions: every one is prepared against the table as it was, and
// a failure while one runs puts back the ones before it, so that the
// statement changes the table whole or not at all.
// A one-column primary key or unique constraint and its column's index are
// one thing: dropping either takes both, and the column reads not indexed;
// a plain index takes only the index.
TEST_F(AlterTable, AOneColumnKeyAndItsIndexGoTogether) {
    struct Case {
        char const* made;     // after kSetUp
        char const* action;
        std::uint32_t code;
        char const* before;   // t's shape before the action
        char const* after;    // and after it, and after a reopen
    } const cases[] = {
        {"ALTER TABLE t ADD PRIMARY KEY (id)", "ALTER TABLE t DROP PRIMARY KEY", 0,
         "t(id:8 nn u, a:20, b:8 d=7, ) k0:PK_t_id", "t(id:8 nn, a:20, b:8 d=7, )"},
        {"ALTER TABLE t ADD CONSTRAINT ua UNIQUE (a)", "DROP INDEX ua ON t", 0,
         "t(id:8, a:20 u, b:8 d=7, ) k1:ua", "t(id:8, a:20, b:8 d=7, )"},
        {"ALTER TABLE t ADD CONSTRAINT ua UNIQUE (a)", "ALTER TABLE t DROP INDEX ua", 0,
         "t(id:8, a:20 u, b:8 d=7, ) k1:ua", "t(id:8, a:20, b:8 d=7, )"},
        {"ALTER TABLE t ADD CONSTRAINT ua UNIQUE (a)", "ALTER TABLE t DROP CONSTRAINT ua", 0,
         "t(id:8, a:20 u, b:8 d=7, ) k1:ua", "t(id:8, a:20, b:8 d=7, )"},
        {"CREATE UNIQUE INDEX ub ON t (b)", "DROP INDEX ub ON t", 0,
         "t(id:8, a:20, b:8 u d=7, ) k1:ub", "t(id:8, a:20, b:8 d=7, )"},
        {"CREATE INDEX ib ON t (b)", "DROP INDEX ib ON t", 0,
         "t(id:8, a:20, b:8 i d=7, ) k4:ib", "t(id:8, a:20, b:8 d=7, )"},
        {"CREATE UNIQUE INDEX ub ON t (b)", "DROP INDEX ub ON u", 0x83507,
         "t(id:8, a:20, b:8 u d=7, ) k1:ub", "t(id:8, a:20, b:8 u d=7, ) k1:ub"},
        {"CREATE UNIQUE INDEX ub ON t (b)", "DROP INDEX UB ON t", 0,
         "t(id:8, a:20, b:8 u d=7, ) k1:ub", "t(id:8, a:20, b:8 d=7, )"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.made) + "; " + c.action);
        DropLoaded();
        for (char const* name : {"t", "t2", "u"}) Run(std::string("DROP TABLE IF EXISTS ") + name);
        Script(kSetUp);
        ASSERT_EQ(Run(c.made), 0u);
        EXPECT_EQ(Shape("t"), c.before);
        EXPECT_EQ(Run(c.action), c.code);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(Shape("t"), c.after) << "round " << round;
            EXPECT_EQ(Rows("SELECT * FROM t ORDER BY id"), "(1, 'x', 10)(2, NULL, 20)(3, 'zz', NULL)");
            EXPECT_EQ(orx::test::DiagnoseReport(*Base()), "") << "round " << round;
            Reopen();
        }
        // The column takes repeats again once its key is gone.
        if (c.code == 0) {
            EXPECT_EQ(Run("INSERT INTO t (id, a, b) VALUES (1, 'x', 10)"), 0u);
        }
    }
}

TEST_F(AlterTable, AStatementOfSeveralActionsChangesTheTableWholeOrNotAtAll) {
    StatementCase const cases[] = {
        {"ALTER TABLE t ADD c INTEGER DEFAULT 1, ALTER b SET DEFAULT 3, DROP a", 0, "t(id:8, b:8 d=3, c:8 d=1, )"},
        {"ALTER TABLE t ALTER a RENAME AS aa, ALTER b RENAME AS bb, RENAME AS t2", 0, "t2(id:8, aa:20, bb:8 d=7, )"},
        // a later action finds what an earlier one made or left
        {"ALTER TABLE t ADD c INTEGER, ALTER c SET DEFAULT 1", 0, "t(id:8, a:20, b:8 d=7, c:8 d=1, )"},
        {"ALTER TABLE t MODIFY b BIGINT, DROP COLUMN b", 0, "t(id:8, a:20, )"},
        // refused in preparation
        {"ALTER TABLE t DROP a, ALTER a SET DEFAULT 'x'", 0x8050B, ""},
        {"ALTER TABLE t ALTER a RENAME AS aa, DROP a", 0x8050B, ""},
        {"ALTER TABLE t ADD c INTEGER, MODIFY a INTEGER", 0x62509, ""},
        {"ALTER TABLE t RENAME AS t2, DROP CONSTRAINT nosuch", 0x2350C, ""},
        {"ALTER TABLE t RENAME AS t2, ALTER b DROP DEFAULT, ADD CONSTRAINT k UNIQUE (a), ADD c INTEGER, ADD c INTEGER", 0x80501, ""},
        // refused while running: what ran before is undone
        {"ALTER TABLE t ALTER a RENAME AS aa, ADD c INTEGER DEFAULT 1, ALTER b SET DEFAULT 9, ADD CONSTRAINT k CHECK (b IS NULL OR b > 15)",
         0x23504, ""},
        {"ALTER TABLE t RENAME AS t2, ALTER b DROP DEFAULT, ADD CONSTRAINT k UNIQUE (a), ADD c INTEGER DEFAULT 1 UNIQUE", 0x23503, ""},
        {"ALTER TABLE t ADD CONSTRAINT k UNIQUE (b), ADD CONSTRAINT j CHECK (b > 15)", 0x23504, ""},
    };
    for (StatementCase const& c : cases) {
        SCOPED_TRACE(c.statement);
        for (char const* name : {"t", "t2", "u"}) Run(std::string("DROP TABLE IF EXISTS ") + name);
        Script(kSetUp);
        std::string const before = AllShapes();
        std::string const rowsBefore = Rows("SELECT * FROM t ORDER BY id");
        EXPECT_EQ(Run(c.statement), c.code);
        for (int round = 0; round < 2; ++round) {
            if (c.code != 0) {
                EXPECT_EQ(AllShapes(), before) << "round " << round;
                EXPECT_EQ(Rows("SELECT * FROM t ORDER BY id"), rowsBefore) << "round " << round;
            } else {
                std::string const all = AllShapes();
                EXPECT_NE(all.find(c.shape), std::string::npos) << "round " << round << ": " << all;
            }
            Reopen();
        }
    }
}

// A column dropped and one of its name added by the same statement: the
// ADD finds the name free, and the new column is empty (or holds its
// default) without the old one's index or key, whose names are free again;
// a column added and dropped by one statement leaves nothing; a later
// action over the new column finds it. A second action over a column an
// earlier one dropped is refused when prepared; a refusal while the
// statement runs (a unique key the new column's default breaks) leaves
// the old column with its values. All of it again after a reopen.
TEST_F(AlterTable, AColumnDroppedAndAddedByOneStatementIsANewColumn) {
    char const* const setUp = "CREATE INDEX ia ON t (a); CREATE UNIQUE INDEX ub ON t (b)";
    char const* const oldRows = "(1, 'x', 10)(2, NULL, 20)(3, 'zz', NULL)";
    char const* const oldShape = "t(id:8, a:20 i, b:8 u d=7, ) k1:ub k4:ia";
    struct Case {
        char const* statement;
        std::uint32_t code;
        char const* rows;   // SELECT * FROM t ORDER BY id after it
        char const* shape;  // t's shape after it
    } const cases[] = {
        {"ALTER TABLE t DROP a, ADD a INTEGER DEFAULT 4", 0, "(1, 10, 4)(2, 20, 4)(3, NULL, 4)",
         "t(id:8, b:8 u d=7, a:8 d=4, ) k1:ub"},
        {"ALTER TABLE t DROP COLUMN b, ADD COLUMN b VARCHAR(5)", 0, "(1, 'x', NULL)(2, NULL, NULL)(3, 'zz', NULL)",
         "t(id:8, a:20 i, b:20, ) k4:ia"},
        {"ALTER TABLE t DROP a, ADD A VARCHAR(20) UNIQUE", 0, "(1, 10, NULL)(2, 20, NULL)(3, NULL, NULL)",
         "t(id:8, b:8 u d=7, A:20 u, ) k1:U_t_A k1:ub"},
        {"ALTER TABLE t DROP a, ADD (c INTEGER, a INTEGER DEFAULT 2)", 0, "(1, 10, NULL, 2)(2, 20, NULL, 2)(3, NULL, NULL, 2)",
         "t(id:8, b:8 u d=7, c:8, a:8 d=2, ) k1:ub"},
        {"ALTER TABLE t ADD c INTEGER DEFAULT 1, DROP c", 0, oldRows, oldShape},
        {"ALTER TABLE t ADD c INTEGER, DROP COLUMN c RESTRICT, ADD c VARCHAR(3) DEFAULT 'q'", 0,
         "(1, 'x', 10, 'q')(2, NULL, 20, 'q')(3, 'zz', NULL, 'q')", "t(id:8, a:20 i, b:8 u d=7, c:20 d=q, ) k1:ub k4:ia"},
        {"ALTER TABLE t DROP a, ADD a INTEGER, DROP a, ADD a DOUBLE DEFAULT 0.5", 0,
         "(1, 10, 0.5)(2, 20, 0.5)(3, NULL, 0.5)", "t(id:8, b:8 u d=7, a:13 d=0.5, ) k1:ub"},
        // the dropped column's name taken by another column
        {"ALTER TABLE t DROP a, ALTER b RENAME AS a", 0, "(1, 10)(2, 20)(3, NULL)", "t(id:8, a:8 u d=7, ) k1:ub"},
        {"ALTER TABLE t DROP a, CHANGE b a BIGINT", 0, "(1, 10)(2, 20)(3, NULL)", "t(id:8, a:10, )"},
        // a later action over the new column
        {"ALTER TABLE t DROP a, ADD a INTEGER, ALTER a SET DEFAULT 1", 0, "(1, 10, NULL)(2, 20, NULL)(3, NULL, NULL)",
         "t(id:8, b:8 u d=7, a:8 d=1, ) k1:ub"},
        {"ALTER TABLE t DROP a, ADD a INTEGER, MODIFY a BIGINT", 0, "(1, 10, NULL)(2, 20, NULL)(3, NULL, NULL)",
         "t(id:8, b:8 u d=7, a:10, ) k1:ub"},
        {"ALTER TABLE t ADD c INTEGER, ALTER c RENAME AS d", 0, "(1, 'x', 10, NULL)(2, NULL, 20, NULL)(3, 'zz', NULL, NULL)",
         "t(id:8, a:20 i, b:8 u d=7, d:8, ) k1:ub k4:ia"},
        {"ALTER TABLE t DROP COLUMN IF EXISTS c, ADD c INTEGER", 0, "(1, 'x', 10, NULL)(2, NULL, 20, NULL)(3, 'zz', NULL, NULL)",
         "t(id:8, a:20 i, b:8 u d=7, c:8, ) k1:ub k4:ia"},
        // refused when prepared
        {"ALTER TABLE t DROP a, DROP a", 0x8050B, oldRows, oldShape},
        {"ALTER TABLE t DROP a, DROP COLUMN IF EXISTS a", 0x8050B, oldRows, oldShape},
        {"ALTER TABLE t ADD c INTEGER, DROP c, DROP c", 0x8050B, oldRows, oldShape},
        {"ALTER TABLE t DROP a, ADD a INTEGER, ADD a INTEGER", 0x80501, oldRows, oldShape},
        {"ALTER TABLE t DROP a, ADD a INTEGER, ADD (c INTEGER, A INTEGER)", 0x80501, oldRows, oldShape},
        {"ALTER TABLE t DROP a, ADD b INTEGER", 0x80501, oldRows, oldShape},
        {"ALTER TABLE t ADD c INTEGER, ALTER a RENAME AS c", 0x80501, oldRows, oldShape},
        {"ALTER TABLE t ADD c INTEGER, CHANGE b c BIGINT", 0x80501, oldRows, oldShape},
        {"ALTER TABLE t DROP a, ALTER b RENAME AS id", 0x80501, oldRows, oldShape},
        // refused while it runs, after the drop
        {"ALTER TABLE t DROP a, ADD a INTEGER DEFAULT 1 UNIQUE", 0x23503, oldRows, oldShape},
        {"ALTER TABLE t DROP b, ADD b INTEGER DEFAULT 1, ADD CONSTRAINT k CHECK (b > 1)", 0x23504, oldRows, oldShape},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.statement);
        for (char const* name : {"t", "t2", "u"}) Run(std::string("DROP TABLE IF EXISTS ") + name);
        Script(kSetUp);
        Script(setUp);
        ASSERT_EQ(SortedConstraints(Shape("t")), oldShape);
        std::string const others = Shape("u");
        EXPECT_EQ(Run(c.statement), c.code);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(Rows("SELECT * FROM t ORDER BY id"), c.rows) << "round " << round;
            EXPECT_EQ(SortedConstraints(Shape("t")), c.shape) << "round " << round;
            EXPECT_EQ(Shape("u"), others) << "round " << round;
            EXPECT_EQ(orx::test::DiagnoseReport(*Base()), "") << "round " << round;
            Reopen();
        }
        // The dropped index's name is free; a kept one still refuses.
        if (std::strstr(c.shape, "k4:ia") == nullptr) {
            EXPECT_EQ(Run("CREATE INDEX ia ON t (id)"), 0u);
        }
        if (std::strstr(c.shape, "b:8 u")) {
            EXPECT_EQ(Run("INSERT INTO t (id, b) VALUES (9, 10)"), 0x23503u);
        }
    }
}

// The actions of one statement do what the same actions do as statements
// of their own, one after the other: a later action finds a column an
// earlier ADD made or an earlier rename named, a name a rename freed, a
// constraint name a drop freed and a constraint an earlier ADD made. Where
// one of the statements in a row is refused, the statement of all of them
// is refused with its code and leaves nothing, the ones known from the
// names before anything runs (in a READ ONLY transaction too), the others
// undone; and inside a transaction its ROLLBACK leaves the table as it was,
// its COMMIT as the statements in a row leave it. Each also after a
// reopen.
TEST_F(AlterTable, TheActionsOfOneStatementDoWhatTheyDoAsStatementsInARow) {
    char const* const setUp = "ALTER TABLE t ADD CONSTRAINT k_key UNIQUE (a, b); CREATE INDEX ib ON t (b)";
    struct Case {
        std::vector<char const*> actions;
        bool knownFromNames = false;  // a refusal comes before the first action runs
    } const cases[] = {
        // a column an earlier ADD made
        {{"ADD c INTEGER", "ALTER c SET DEFAULT 1"}},
        {{"ADD c INTEGER DEFAULT 2", "ALTER c DROP DEFAULT"}},
        {{"ADD c INTEGER", "ALTER c RENAME AS d"}},
        {{"ADD c INTEGER", "ALTER c RENAME AS C", "ALTER C SET DEFAULT 3"}},
        {{"ADD c INTEGER DEFAULT 2", "MODIFY c BIGINT"}},
        {{"ADD c VARCHAR(5) DEFAULT '12'", "CHANGE c d INTEGER NOT NULL"}},
        {{"DROP a", "ADD a INTEGER", "ALTER a SET DEFAULT 1"}},
        {{"DROP a", "ADD a INTEGER", "MODIFY a BIGINT"}},
        {{"ADD c INTEGER", "ALTER c RENAME AS d", "ALTER d SET DEFAULT 5", "DROP d"}},
        {{"ADD c INTEGER DEFAULT 4", "ADD CONSTRAINT ck CHECK (c > 3)"}},
        {{"ADD c INTEGER", "ALTER c RENAME AS d", "ADD CONSTRAINT u UNIQUE (d, a)"}},
        // a name an earlier rename gave or freed
        {{"ALTER b RENAME AS x", "ALTER x SET DEFAULT 8"}},
        {{"ALTER b RENAME AS x", "MODIFY x BIGINT"}},
        {{"ALTER b RENAME AS x", "ADD b VARCHAR(3) DEFAULT 'n'"}},
        {{"ALTER a RENAME AS s", "ALTER b RENAME AS a", "ALTER s RENAME AS b"}},
        {{"CHANGE b x BIGINT", "ADD b INTEGER DEFAULT 6"}},
        {{"MODIFY b BIGINT", "DROP COLUMN b"}},
        {{"ALTER b RENAME AS x", "ADD x INTEGER"}, true},
        {{"ALTER b RENAME AS x", "ALTER a RENAME AS x"}, true},
        {{"ALTER b RENAME AS x", "CHANGE a x INTEGER"}, true},
        {{"ADD c INTEGER", "ALTER c RENAME AS a"}, true},
        {{"ADD c INTEGER", "ALTER c RENAME AS b", "ADD b INTEGER"}, true},
        {{"ADD c INTEGER DEFAULT 2", "ALTER c RENAME AS x", "DROP x", "ADD x INTEGER DEFAULT 1"}},
        // a constraint name an earlier drop freed, a constraint an earlier ADD made
        {{"DROP CONSTRAINT k_key", "ADD CONSTRAINT k_key UNIQUE (b, a)"}},
        {{"DROP INDEX ib", "ADD CONSTRAINT ib CHECK (b > 0)"}},
        {{"DROP CONSTRAINT k_key", "ADD CONSTRAINT k_key CHECK (b > 0)", "DROP CONSTRAINT k_key"}},
        {{"ADD CONSTRAINT q UNIQUE (id)", "DROP CONSTRAINT q"}},
        {{"ADD CONSTRAINT q UNIQUE (id)", "ADD CONSTRAINT q CHECK (id > 0)"}, true},
        {{"DROP CONSTRAINT k_key", "ADD CONSTRAINT k_key UNIQUE (a, b)", "ADD CONSTRAINT k_key CHECK (b > 0)"}, true},
        {{"ADD CONSTRAINT k_key CHECK (b > 0)"}, true},
        // refused while running, over what the earlier actions made
        {{"ADD c VARCHAR(5) DEFAULT 'x'", "MODIFY c INTEGER"}},
        {{"DROP COLUMN id", "ADD c VARCHAR(5) DEFAULT 'x'", "MODIFY c INTEGER"}},
        {{"DROP INDEX ib", "ADD c INTEGER", "ALTER c DROP DEFAULT"}},
        {{"DROP INDEX ib", "ADD c INTEGER DEFAULT 1", "ALTER c DROP DEFAULT", "ALTER c DROP DEFAULT"}},
        {{"DROP INDEX ib", "ALTER b DROP DEFAULT", "ALTER b RENAME AS x", "ALTER x DROP DEFAULT"}},
        {{"DROP INDEX ib", "ALTER a RENAME AS x", "ALTER x SET DEFAULT 'q'", "ALTER x DROP DEFAULT"}},
        {{"DROP INDEX ib", "ALTER b RENAME AS x", "ALTER x DROP DEFAULT"}},
        {{"DROP INDEX ib", "ADD c INTEGER", "MODIFY c BIGINT DEFAULT 3", "ALTER c DROP DEFAULT"}},
        {{"DROP CONSTRAINT k_key", "ADD c INTEGER DEFAULT 1", "ALTER c RENAME AS d", "ADD CONSTRAINT u UNIQUE (d)"}},
        {{"ALTER b RENAME AS x", "MODIFY x INTEGER NOT NULL"}},
    };
    auto fresh = [&] {
        for (char const* name : {"t", "t2", "u"}) Run(std::string("DROP TABLE IF EXISTS ") + name);
        Script(kSetUp);
        Script(setUp);
    };
    auto state = [&] {
        return SortedConstraints(Shape("t")) + " " + Rows("SELECT * FROM t ORDER BY id") + " " + Shape("u");
    };
    for (Case const& c : cases) {
        std::string statement = "ALTER TABLE t ";
        for (std::size_t i = 0; i < c.actions.size(); ++i) statement += (i ? ", " : "") + std::string(c.actions[i]);
        SCOPED_TRACE(statement);
        // The statements in a row, up to the first refused.
        fresh();
        std::string const before = state();
        std::uint32_t code = 0;
        for (char const* action : c.actions)
            if ((code = Run(std::string("ALTER TABLE t ") + action)) != 0) break;
        std::string const inARow = code == 0 ? state() : before;
        for (int form = 0; form < 4; ++form) {
            SCOPED_TRACE("form " + std::to_string(form));
            fresh();
            bool const readOnly = form == 3;
            if (readOnly) {
                ASSERT_EQ(Run("SET TRANSACTION READ ONLY"), 0u);
            }
            if (form != 0) {
                ASSERT_EQ(Run("BEGIN TRANSACTION"), 0u);
            }
            std::uint32_t const got = Run(statement);
            if (readOnly) {
                EXPECT_EQ(got, c.knownFromNames ? code : 0x51503u);
            } else {
                EXPECT_EQ(got, code);
            }
            EXPECT_EQ(state(), readOnly || got != 0 ? before : inARow) << "inside";
            if (form != 0) {
                ASSERT_EQ(Run(form == 1 ? "COMMIT" : "ROLLBACK"), 0u);
            }
            std::string const after = form == 1 && got == 0 ? inARow : form == 0 && got == 0 ? inARow : before;
            for (int round = 0; round < 2; ++round) {
                EXPECT_EQ(state(), after) << "round " << round;
                EXPECT_EQ(orx::test::DiagnoseReport(*Base()), "") << "round " << round;
                Reopen();
            }
        }
    }
}

// A column converted to or from a BLOB is tried by its bytes, in the same
// action or by a later one of the statement: a check over the converted
// column judges the bytes the conversion gives, and a refusal leaves the
// table as it was.
TEST_F(AlterTable, AColumnConvertedToOrFromABlobIsTriedByItsBytes) {
    struct Case {
        char const* statement;
        std::uint32_t code;
        char const* rows;  // SELECT id, HEX(v), HEX(b) after it, when it runs
    } const cases[] = {
        {"ALTER TABLE t MODIFY v BLOB CHECK (LENGTH(v) < 2)", 0x23504, ""},
        {"ALTER TABLE t MODIFY v BLOB, ADD CONSTRAINT k CHECK (LENGTH(v) < 2)", 0x23504, ""},
        {"ALTER TABLE t MODIFY v BLOB, MODIFY n BIGINT CHECK (LENGTH(v) < 2 AND n > 0)", 0x23504, ""},
        {"ALTER TABLE t MODIFY b VARBINARY(10) CHECK (LENGTH(b) < 3)", 0x23504, ""},
        {"ALTER TABLE t MODIFY b VARBINARY(10), ADD CONSTRAINT k CHECK (LENGTH(b) < 3)", 0x23504, ""},
        {"ALTER TABLE t MODIFY b PICTURE, ADD CONSTRAINT k CHECK (LENGTH(b) < 3)", 0x23504, ""},
        {"ALTER TABLE t MODIFY v BLOB, ADD CONSTRAINT k CHECK (v <> x'0102')", 0x23504, ""},
        {"ALTER TABLE t MODIFY v BLOB, ADD CONSTRAINT k CHECK (LENGTH(v) < 3 AND v <> x'0103')", 0,
         "(1, '0102', '010203')(2, NULL, NULL)(3, '', '')"},
        {"ALTER TABLE t MODIFY b VARBINARY(10), ADD CONSTRAINT k CHECK (LENGTH(b) < 4)", 0,
         "(1, '0102', '010203')(2, NULL, NULL)(3, '', '')"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.statement);
        Run("DROP TABLE IF EXISTS t");
        ASSERT_EQ(Run("CREATE TABLE t (id INTEGER, n INTEGER, v VARBINARY(10), b BLOB)"), 0u);
        ASSERT_EQ(Run("INSERT INTO t VALUES (1, 1, x'0102', x'010203'), (2, 2, NULL, NULL), (3, 3, x'', x'')"), 0u);
        std::string const before = AllShapes();
        std::string const rowsBefore = Rows("SELECT id, n, HEX(v), HEX(b) FROM t ORDER BY id");
        EXPECT_EQ(Run(c.statement), c.code);
        for (int round = 0; round < 2; ++round) {
            if (c.code != 0) {
                EXPECT_EQ(AllShapes(), before) << "round " << round;
                EXPECT_EQ(Rows("SELECT id, n, HEX(v), HEX(b) FROM t ORDER BY id"), rowsBefore) << "round " << round;
            } else {
                EXPECT_EQ(Rows("SELECT id, HEX(v), HEX(b) FROM t ORDER BY id"), c.rows) << "round " << round;
            }
            Reopen();
        }
    }
}

// RESTRICT refuses a column that more than its own one-column constraints
// need; CASCADE drops those with it.
TEST_F(AlterTable, DropColumnRestrictRefusesAColumnOthersNeed) {
    Script("CREATE TABLE p (id INTEGER UNIQUE, x INTEGER, y INTEGER);"
           "CREATE TABLE c (pid INTEGER REFERENCES p (id), z INTEGER);"
           "CREATE INDEX xy ON p (x, y)");
    StatementCase const cases[] = {
        {"ALTER TABLE p DROP x RESTRICT", 0x23001, ""},
        {"ALTER TABLE p DROP id RESTRICT", 0x23001, ""},
        {"ALTER TABLE c DROP pid RESTRICT", 0x23001, ""},
        {"ALTER TABLE c DROP z RESTRICT", 0, "c(pid:8"},
        {"ALTER TABLE p DROP x CASCADE", 0, "p(id:8 u, y:8, ) k1:"},
    };
    for (StatementCase const& c : cases) {
        SCOPED_TRACE(c.statement);
        std::string const before = AllShapes();
        EXPECT_EQ(Run(c.statement), c.code);
        if (c.code != 0) {
            EXPECT_EQ(AllShapes(), before);
        } else {
            EXPECT_NE(AllShapes().find(c.shape), std::string::npos) << AllShapes();
        }
    }
}

// A column that another foreign key's key is made of, over one column or
// several, of another table or of its own, is refused its drop before
// anything goes (the key's link would be left over a field that is gone):
// by SQL, with RESTRICT or CASCADE or neither, and by the host's
// DropField. The foreign keys still check their rows afterwards.
TEST_F(AlterTable, AColumnAForeignKeyRefersToRefusesItsDrop) {
    Script("CREATE TABLE k (id INTEGER, u INTEGER UNIQUE, v INTEGER, w INTEGER, n INTEGER);"
           "CREATE UNIQUE INDEX k_vw ON k (v, w);"
           "CREATE INDEX k_n ON k (n);"
           "CREATE TABLE g (id INTEGER, gv INTEGER, gw INTEGER, gu INTEGER REFERENCES k (u),"
           " CONSTRAINT g_k FOREIGN KEY (gv, gw) REFERENCES k (v, w));"
           "CREATE TABLE s (id INTEGER, a INTEGER, up INTEGER, ua INTEGER);"
           "CREATE UNIQUE INDEX s_ia ON s (id, a);"
           "ALTER TABLE s ADD CONSTRAINT s_up FOREIGN KEY (up, ua) REFERENCES s (id, a);"
           "INSERT INTO k VALUES (1, 10, 100, 1000, 5), (2, 20, 200, 2000, 6);"
           "INSERT INTO g VALUES (1, 100, 1000, 10), (2, NULL, NULL, 20);"
           "INSERT INTO s VALUES (1, 10, NULL, NULL), (2, 20, 1, 10)");
    struct Drop {
        char const* table;
        char const* column;
        char const* behaviour;
        char const* refused;  // a row the foreign key still refuses, with
        std::uint32_t refusal;  // the code of a key over one column or several
        std::uint32_t code = 0x2350F;
    };
    Drop const drops[] = {
        {"k", "v", "", "INSERT INTO g VALUES (3, 5, 5, NULL)", 0x81521},
        {"k", "w", " CASCADE", "INSERT INTO g VALUES (3, 100, 5, NULL)", 0x81521},
        // RESTRICT refuses first, as for any column others need.
        {"k", "v", " RESTRICT", "INSERT INTO g VALUES (3, 200, 1000, NULL)", 0x81521, 0x23001},
        {"k", "u", "", "INSERT INTO g VALUES (3, NULL, NULL, 30)", 0x23502},
        {"k", "u", " CASCADE", "INSERT INTO g VALUES (3, NULL, NULL, 30)", 0x23502},
        {"s", "a", "", "INSERT INTO s VALUES (3, 30, 2, 10)", 0x81521},
        {"s", "id", " CASCADE", "INSERT INTO s VALUES (3, 30, 9, 10)", 0x81521},
    };
    for (Drop const& d : drops) {
        for (bool const host : {false, true}) {
            SCOPED_TRACE(std::string(d.table) + "." + d.column + d.behaviour + (host ? ", by the host" : ""));
            if (host && *d.behaviour) continue;
            std::string const before = AllShapes();
            std::string const rows = Rows("SELECT * FROM k") + Rows("SELECT * FROM g") + Rows("SELECT * FROM s");
            if (host) {
                I_TableEx* table = Table(d.table);
                ASSERT_TRUE(table);
                EXPECT_EQ(orx::test::ErrorOf([&] { table->DropField(table->get_Field(String(d.column))); }), d.code);
            } else {
                EXPECT_EQ(Run(std::string("ALTER TABLE ") + d.table + " DROP COLUMN " + d.column + d.behaviour),
                          d.code);
            }
            EXPECT_EQ(AllShapes(), before);
            EXPECT_EQ(Rows("SELECT * FROM k") + Rows("SELECT * FROM g") + Rows("SELECT * FROM s"), rows);
            EXPECT_EQ(Run(d.refused), d.refusal) << d.refused;
        }
    }
    Reopen();
    EXPECT_EQ(Run("INSERT INTO g VALUES (3, 5, 5, NULL)"), 0x81521u) << "after a reopen";
    EXPECT_EQ(orx::test::DiagnoseReport(*Base(), kVerbose_Low), "");
}

// A key that another table's foreign key refers to refuses its drop, over
// one column or several, unique or primary, through each statement that
// drops it, with the same code and text; outside a transaction, inside
// one that commits and inside one that rolls back. The refusal leaves the
// tables as they were and the foreign key refusing a row with no parent,
// after a reopen too. A key no foreign key refers to goes (a foreign key
// over other columns of the table keeps its own key).
TEST_F(AlterTable, AKeyAForeignKeyRefersToRefusesItsDropOverOneColumnOrSeveral) {
    struct Case {
        char const* key;    // k's keys, clauses of CREATE TABLE
        char const* index;  // a statement after it; may be empty
        char const* child;  // g's foreign key; empty: g refers to nothing
        char const* drop;
        std::uint32_t code;  // 0: the key goes
        char const* orphan = "INSERT INTO g VALUES (3, 5, 5)";
        std::uint32_t refusal = 0x81521;  // the orphan's refusal while the key stands
    } const cases[] = {
        {", CONSTRAINT k_key UNIQUE (v)", "", "FOREIGN KEY (gv) REFERENCES k (v)", "ALTER TABLE k DROP CONSTRAINT k_key",
         0x2350F, "INSERT INTO g VALUES (3, 5, NULL)", 0x23502},
        {", CONSTRAINT k_key PRIMARY KEY (v)", "", "FOREIGN KEY (gv) REFERENCES k (v)",
         "ALTER TABLE k DROP CONSTRAINT k_key", 0x2350F, "INSERT INTO g VALUES (3, 5, NULL)", 0x23502},
        {", CONSTRAINT k_key PRIMARY KEY (v)", "", "FOREIGN KEY (gv) REFERENCES k (v)", "ALTER TABLE k DROP PRIMARY KEY",
         0x2350F, "INSERT INTO g VALUES (3, 5, NULL)", 0x23502},
        {", CONSTRAINT k_key UNIQUE (v, w)", "", "FOREIGN KEY (gv, gw) REFERENCES k (v, w)",
         "ALTER TABLE k DROP CONSTRAINT k_key", 0x2350F},
        {", CONSTRAINT k_key UNIQUE (v, w)", "", "FOREIGN KEY (gv, gw) REFERENCES k (v, w)", "DROP INDEX k_key ON k",
         0x2350F},
        {", CONSTRAINT k_key UNIQUE (v, w)", "", "FOREIGN KEY (gw, gv) REFERENCES k (w, v)",
         "ALTER TABLE k DROP CONSTRAINT k_key", 0x2350F, "INSERT INTO g VALUES (3, 100, 2000)"},
        {"", "CREATE UNIQUE INDEX k_key ON k (v, w)", "FOREIGN KEY (gv, gw) REFERENCES k (v, w)",
         "ALTER TABLE k DROP CONSTRAINT k_key", 0x2350F},
        {"", "CREATE UNIQUE INDEX k_key ON k (v, w)", "FOREIGN KEY (gv, gw) REFERENCES k (v, w)",
         "DROP INDEX k_key ON k", 0x2350F},
        // The refusal comes before the statement's earlier action runs.
        {", CONSTRAINT k_key UNIQUE (v, w)", "", "FOREIGN KEY (gv, gw) REFERENCES k (v, w)",
         "ALTER TABLE k ADD n INTEGER, DROP CONSTRAINT k_key", 0x2350F},
        {", CONSTRAINT k_key PRIMARY KEY (v)", "", "FOREIGN KEY (gv) REFERENCES k (v)",
         "ALTER TABLE k ADD n INTEGER, DROP PRIMARY KEY", 0x2350F, "INSERT INTO g VALUES (3, 5, NULL)", 0x23502},
        // No foreign key refers to the key dropped.
        {", CONSTRAINT k_key UNIQUE (v)", "", "", "ALTER TABLE k DROP CONSTRAINT k_key", 0},
        {", CONSTRAINT k_key UNIQUE (v, w)", "", "", "ALTER TABLE k DROP CONSTRAINT k_key", 0},
        {", CONSTRAINT k_key PRIMARY KEY (v)", "", "", "ALTER TABLE k DROP PRIMARY KEY", 0},
        {", CONSTRAINT k_key UNIQUE (v, w), CONSTRAINT k_other UNIQUE (u, v)", "", "FOREIGN KEY (gv, gw) REFERENCES k (v, w)",
         "ALTER TABLE k DROP CONSTRAINT k_other", 0},
        {", CONSTRAINT k_key UNIQUE (v, w), CONSTRAINT k_other PRIMARY KEY (u)", "",
         "FOREIGN KEY (gv, gw) REFERENCES k (v, w)", "ALTER TABLE k DROP PRIMARY KEY", 0},
        {", CONSTRAINT k_key UNIQUE (v, w)", "CREATE UNIQUE INDEX k_other ON k (u, v, w)",
         "FOREIGN KEY (gv, gw) REFERENCES k (v, w)", "DROP INDEX k_other ON k", 0},
    };
    auto message = [this](std::string const& text) -> std::string {
        try {
            db->SqlExecute(String::fromUtf8(text));
        } catch (xException const& e) {
            return e.what();
        }
        return "";
    };
    enum class Around { kOutside, kCommit, kRollback };
    for (Case const& c : cases) {
        for (Around around : {Around::kOutside, Around::kCommit, Around::kRollback}) {
            SCOPED_TRACE(std::string(c.key) + c.index + " / " + c.child + " / " + c.drop + " / " +
                         std::to_string(static_cast<int>(around)));
            for (char const* name : {"g", "k"}) Run(std::string("DROP TABLE IF EXISTS ") + name);
            Script(std::string("CREATE TABLE k (id INTEGER, u INTEGER, v INTEGER NOT NULL, w INTEGER NOT NULL") + c.key +
                   ");" + c.index + ";CREATE TABLE g (id INTEGER, gv INTEGER, gw INTEGER" +
                   (*c.child ? std::string(", CONSTRAINT g_k ") + c.child : std::string()) + ");"
                   "INSERT INTO k VALUES (1, 10, 100, 1000), (2, 20, 200, 2000);"
                   "INSERT INTO g VALUES (1, 100, 1000), (2, NULL, NULL)");
            std::string const before = AllShapes();
            std::string const rows = Rows("SELECT * FROM k ORDER BY id") + Rows("SELECT * FROM g ORDER BY id");
            if (around != Around::kOutside) {
                ASSERT_EQ(Run("BEGIN TRANSACTION"), 0u);
                ASSERT_EQ(Run("INSERT INTO k VALUES (3, 30, 300, 3000)"), 0u);
            }
            std::string const inside = AllShapes();
            std::string const rowsInside = Rows("SELECT * FROM k ORDER BY id") + Rows("SELECT * FROM g ORDER BY id");
            std::string const text = message(c.drop);
            if (c.code == 0) {
                EXPECT_EQ(text, "");
                EXPECT_NE(AllShapes(), inside) << "the key went";
            } else {
                // Named as the drop of a key over one column is.
                EXPECT_EQ(Run(c.drop), c.code);
                EXPECT_NE(text.find("k_key"), std::string::npos) << text;
                EXPECT_NE(text.find("g_k"), std::string::npos) << text;
                EXPECT_EQ(AllShapes(), inside);
                EXPECT_EQ(Rows("SELECT * FROM k ORDER BY id") + Rows("SELECT * FROM g ORDER BY id"), rowsInside);
                EXPECT_EQ(Run(c.orphan), c.refusal) << c.orphan;
            }
            if (around != Around::kOutside) {
                ASSERT_EQ(Run(around == Around::kRollback ? "ROLLBACK" : "COMMIT"), 0u);
            }
            std::string const after = AllShapes();
            if (c.code != 0 || around == Around::kRollback) {
                EXPECT_EQ(after, before);
            }
            if (around == Around::kRollback) {
                EXPECT_EQ(Rows("SELECT * FROM k ORDER BY id") + Rows("SELECT * FROM g ORDER BY id"), rows);
            }
            Reopen();
            EXPECT_EQ(AllShapes(), after) << "after a reopen";
            if (*c.child) {
                EXPECT_EQ(Run(c.orphan), c.refusal) << "after a reopen: " << c.orphan;
            }
            EXPECT_EQ(orx::test::DiagnoseReport(*Base(), kVerbose_Low), "");
        }
    }
}

// DROP TABLE of a table another table's foreign key refers to does the
// same over one column or several: by default and with CASCADE the
// foreign key goes first and the referring table stays with its rows,
// taking rows the key refused; RESTRICT refuses (0x23001) and leaves both
// tables and the foreign key at work. A ROLLBACK gives all of it back;
// what stands is what a reopen finds.
TEST_F(AlterTable, DropTableOfAReferredTableTakesTheForeignKeyOverOneColumnOrSeveral) {
    struct Child {
        char const* key;
        char const* orphan;
        std::uint32_t refusal;
    } const children[] = {
        {"FOREIGN KEY (gv) REFERENCES k (v)", "INSERT INTO g VALUES (3, 5, NULL)", 0x23502},
        {"FOREIGN KEY (gv, gw) REFERENCES k (v, w)", "INSERT INTO g VALUES (3, 5, 5)", 0x81521},
        {"FOREIGN KEY (gw, gv) REFERENCES k (w, v)", "INSERT INTO g VALUES (3, 100, 2000)", 0x81521},
    };
    enum class Around { kOutside, kCommit, kRollback };
    for (Child const& child : children) {
        for (char const* drop : {"DROP TABLE k", "DROP TABLE k CASCADE", "DROP TABLE k RESTRICT"}) {
            for (Around around : {Around::kOutside, Around::kCommit, Around::kRollback}) {
                SCOPED_TRACE(std::string(child.key) + " / " + drop + " / " + std::to_string(static_cast<int>(around)));
                for (char const* name : {"g", "k"}) Run(std::string("DROP TABLE IF EXISTS ") + name);
                Script(std::string("CREATE TABLE k (id INTEGER, v INTEGER NOT NULL, w INTEGER NOT NULL,"
                                   " CONSTRAINT k_v UNIQUE (v), CONSTRAINT k_key UNIQUE (v, w));"
                                   "CREATE TABLE g (id INTEGER, gv INTEGER, gw INTEGER, CONSTRAINT g_k ") +
                       child.key + ");"
                       "INSERT INTO k VALUES (1, 100, 1000), (2, 200, 2000);"
                       "INSERT INTO g VALUES (1, 100, 1000), (2, NULL, NULL)");
                std::string const before = AllShapes();
                std::string const rows = Rows("SELECT * FROM g ORDER BY id");
                if (around != Around::kOutside) {
                    ASSERT_EQ(Run("BEGIN TRANSACTION"), 0u);
                }
                bool const restrict = std::string(drop).find("RESTRICT") != std::string::npos;
                EXPECT_EQ(Run(drop), restrict ? 0x23001u : 0u);
                EXPECT_EQ(Rows("SELECT * FROM g ORDER BY id"), rows);
                if (restrict) {
                    EXPECT_EQ(AllShapes(), before);
                    EXPECT_EQ(Run(child.orphan), child.refusal);
                } else {
                    EXPECT_FALSE(Table("k"));
                    std::string const shapes = AllShapes();
                    EXPECT_EQ(shapes.find("g_k"), std::string::npos) << shapes;
                    EXPECT_EQ(Run(child.orphan), 0u) << "no key checks g's rows";
                }
                if (around != Around::kOutside) {
                    ASSERT_EQ(Run(around == Around::kRollback ? "ROLLBACK" : "COMMIT"), 0u);
                }
                if (around == Around::kRollback || restrict) {
                    EXPECT_EQ(AllShapes(), before);
                    EXPECT_EQ(Rows("SELECT * FROM g ORDER BY id"), rows);
                }
                std::string const after = AllShapes();
                Reopen();
                EXPECT_EQ(AllShapes(), after) << "after a reopen";
                EXPECT_EQ(Run(child.orphan), after == before ? child.refusal : 0u) << "after a reopen";
                EXPECT_EQ(orx::test::DiagnoseReport(*Base(), kVerbose_Low), "");
            }
        }
    }
}

// The host's drop of a compound key that a foreign key over its columns
// refers to is refused as the SQL one is (0x2350F, naming the key, its
// table and the foreign key), by each call that drops it, inside a
// transaction or out, and leaves everything as it was: the key refusing a
// repeated pair, the foreign key refusing an orphan, after a reopen too. A
// reindex, which drops the key and makes it again, still runs; a compound
// key no foreign key refers to still goes.
TEST_F(AlterTable, TheHostsDropOfACompoundKeyAForeignKeyRefersToIsRefused) {
    enum class Call { kConstraintByName, kConstraint, kCompoundIndex };
    struct Case {
        char const* key;    // a clause of k or a statement after it
        char const* child;  // g's foreign key
        Call call;
        char const* dropped = "k_key";
        std::uint32_t code = 0x2350F;  // 0: it goes
    } const cases[] = {
        {", CONSTRAINT k_key UNIQUE (v, w)", "FOREIGN KEY (gv, gw) REFERENCES k (v, w)", Call::kConstraintByName},
        {", CONSTRAINT k_key UNIQUE (v, w)", "FOREIGN KEY (gv, gw) REFERENCES k (v, w)", Call::kConstraint},
        {", CONSTRAINT k_key UNIQUE (v, w)", "FOREIGN KEY (gv, gw) REFERENCES k (v, w)", Call::kCompoundIndex},
        {", CONSTRAINT k_key UNIQUE (v, w)", "FOREIGN KEY (gw, gv) REFERENCES k (w, v)", Call::kCompoundIndex},
        {";CREATE UNIQUE INDEX k_key ON k (w, v)", "FOREIGN KEY (gv, gw) REFERENCES k (v, w)", Call::kConstraintByName},
        {";CREATE UNIQUE INDEX k_key ON k (v, w)", "FOREIGN KEY (gv, gw) REFERENCES k (v, w)", Call::kCompoundIndex},
        {", CONSTRAINT k_key UNIQUE (v, w), CONSTRAINT k_other UNIQUE (u, v)", "FOREIGN KEY (gv, gw) REFERENCES k (v, w)",
         Call::kConstraintByName, "k_other", 0},
        {", CONSTRAINT k_key UNIQUE (v, w);CREATE UNIQUE INDEX k_other ON k (u, v, w)",
         "FOREIGN KEY (gv, gw) REFERENCES k (v, w)", Call::kCompoundIndex, "k_other", 0},
    };
    auto constraints = [this] { return static_cast<I_Constrainable*>(Table("k")->QueryInterface(I_Constrainable::kIID)); };
    auto drop = [&](Case const& c) -> std::string {
        try {
            switch (c.call) {
                case Call::kConstraintByName: constraints()->DropConstraint(String(c.dropped)); break;
                case Call::kConstraint: constraints()->DropConstraint(constraints()->get_Constraint(String(c.dropped))); break;
                case Call::kCompoundIndex: {
                    I_Index* index = nullptr;
                    for (std::uint32_t i = 1; i <= Table("k")->get_CompoundIndexCount(); ++i)
                        if (Table("k")->get_CompoundIndex(i)->get_Name().toUtf8() == c.dropped)
                            index = Table("k")->get_CompoundIndex(i);
                    if (!index) return "no index";
                    Table("k")->DropCompoundIndex(index);
                    break;
                }
            }
        } catch (xException const& e) {
            return std::to_string(e.get_ErrorCode()) + " " + e.what();
        }
        return "0";
    };
    // What the key and the foreign key refuse, with the codes.
    std::pair<char const*, std::uint32_t> const refused[] = {
        {"INSERT INTO g VALUES (3, 5, 5)", 0x81521},
        {"INSERT INTO g VALUES (3, 100, 2000)", 0x81521},
        {"INSERT INTO k VALUES (3, 30, 100, 1000)", 0x23503},
        {"DELETE FROM k WHERE id = 1", 0x81521},
    };
    auto refusing = [&](std::string const& when) {
        for (auto const& [text, code] : refused) EXPECT_EQ(Run(text), code) << when << ": " << text;
    };
    for (Case const& c : cases) {
        for (bool const inside : {false, true}) {
            SCOPED_TRACE(std::string(c.key) + " / " + c.child + " / call " + std::to_string(static_cast<int>(c.call)) +
                         (inside ? ", inside a transaction" : ""));
            for (char const* name : {"g", "k"}) Run(std::string("DROP TABLE IF EXISTS ") + name);
            std::string const key = c.key;
            std::size_t const statement = std::min(key.find(';'), key.size());
            Script("CREATE TABLE k (id INTEGER, u INTEGER, v INTEGER NOT NULL, w INTEGER NOT NULL" +
                   key.substr(0, statement) + ")" + key.substr(statement) + ";" +
                   "CREATE TABLE g (id INTEGER, gv INTEGER, gw INTEGER, CONSTRAINT g_k " + c.child + ");"
                   "INSERT INTO k VALUES (1, 10, 100, 1000), (2, 20, 200, 2000);"
                   "INSERT INTO g VALUES (1, 100, 1000), (2, NULL, NULL)");
            std::string const before = AllShapes();
            std::string const rows = Rows("SELECT * FROM k ORDER BY id") + Rows("SELECT * FROM g ORDER BY id");
            if (inside) {
                ASSERT_EQ(Run("BEGIN TRANSACTION"), 0u);
            }
            std::string const answer = drop(c);
            if (c.code == 0) {
                EXPECT_EQ(answer, "0");
                EXPECT_NE(AllShapes(), before) << "the key went";
            } else {
                EXPECT_EQ(answer.substr(0, answer.find(' ')), std::to_string(c.code));
                EXPECT_NE(answer.find("k_key"), std::string::npos) << answer;
                EXPECT_NE(answer.find("g_k"), std::string::npos) << answer;
                EXPECT_EQ(AllShapes(), before);
            }
            EXPECT_EQ(Rows("SELECT * FROM k ORDER BY id") + Rows("SELECT * FROM g ORDER BY id"), rows);
            refusing("after the drop");
            if (inside) {
                ASSERT_EQ(Run("COMMIT"), 0u);
            }
            std::string const after = AllShapes();
            Reopen();
            EXPECT_EQ(AllShapes(), after) << "after a reopen";
            refusing("after a reopen");
            EXPECT_EQ(orx::test::DiagnoseReport(*Base(), kVerbose_Low), "");
        }
    }
    // A reindex drops the key and makes it again: it is no drop.
    Script("DROP TABLE IF EXISTS g;DROP TABLE IF EXISTS k;"
           "CREATE TABLE k (id INTEGER, v INTEGER NOT NULL, w INTEGER NOT NULL, CONSTRAINT k_key UNIQUE (v, w));"
           "CREATE TABLE g (id INTEGER, gv INTEGER, gw INTEGER, CONSTRAINT g_k FOREIGN KEY (gv, gw) REFERENCES k (v, w));"
           "INSERT INTO k VALUES (1, 100, 1000), (2, 200, 2000);"
           "INSERT INTO g VALUES (1, 100, 1000), (2, NULL, NULL)");
    std::pair<char const*, std::uint32_t> const refusedToo[] = {
        {"INSERT INTO g VALUES (3, 5, 5)", 0x81521},
        {"INSERT INTO k VALUES (3, 100, 1000)", 0x23503},
        {"DELETE FROM k WHERE id = 1", 0x81521},
    };
    std::string const shapes = AllShapes();
    for (char const* reindex : {"REINDEX TABLE k", "REINDEX DATABASE"}) {
        EXPECT_EQ(Run(reindex), 0u) << reindex;
        EXPECT_EQ(AllShapes(), shapes) << reindex;
        for (auto const& [text, code] : refusedToo) EXPECT_EQ(Run(text), code) << reindex << ": " << text;
    }
    Reopen();
    EXPECT_EQ(AllShapes(), shapes) << "after a reopen";
    for (auto const& [text, code] : refusedToo) EXPECT_EQ(Run(text), code) << "after a reopen: " << text;
    EXPECT_EQ(orx::test::DiagnoseReport(*Base(), kVerbose_Low), "");
}

// A column that a foreign key's link is made of, on either side, is
// converted by CHANGE or MODIFY only where the link goes on over the new
// column (a one-column foreign key's own column): a key column others
// refer to is refused as its drop is (0x2350F), a column of a foreign key
// over several columns, whose link holds the column itself, 0xA000 (its
// drop too), before anything changes. The foreign keys then still check their rows, after a
// reopen too. Never a crash at the next write.
TEST_F(AlterTable, AColumnAForeignKeysLinkIsMadeOfIsConvertedOnlyWhereTheLinkFollows) {
    Script("CREATE TABLE k (id INTEGER, v INTEGER NOT NULL, w INTEGER NOT NULL, u INTEGER UNIQUE,"
           " CONSTRAINT k_key UNIQUE (v, w));"
           "CREATE TABLE g (id INTEGER, gv INTEGER, gw INTEGER, gu INTEGER REFERENCES k (u),"
           " CONSTRAINT g_k FOREIGN KEY (gv, gw) REFERENCES k (v, w));"
           "INSERT INTO k VALUES (1, 100, 1000, 10), (2, 200, 2000, 20);"
           "INSERT INTO g VALUES (1, 100, 1000, NULL), (2, NULL, NULL, 20)");
    struct Change {
        char const* statement;
        std::uint32_t code;
    } const changes[] = {
        {"ALTER TABLE k MODIFY v BIGINT NOT NULL", 0x2350F},
        {"ALTER TABLE k CHANGE w w2 INTEGER NOT NULL", 0x2350F},
        {"ALTER TABLE k MODIFY u BIGINT", 0x2350F},
        {"ALTER TABLE g MODIFY gv BIGINT", 0xA000},
        {"ALTER TABLE g CHANGE gw gw2 INTEGER", 0xA000},
        {"ALTER TABLE g ADD n INTEGER, MODIFY gv BIGINT", 0xA000},
        // Its drop likewise: the link would read a column that is gone.
        {"ALTER TABLE g DROP COLUMN gw", 0xA000},
        {"ALTER TABLE g DROP gv, ADD gv INTEGER", 0xA000},
        {"ALTER TABLE g ADD n INTEGER, DROP COLUMN gv CASCADE", 0xA000},
    };
    // Each a row the foreign keys refuse, with its code.
    std::pair<char const*, std::uint32_t> const refused[] = {
        {"INSERT INTO g VALUES (3, 5, 5, NULL)", 0x81521},
        {"INSERT INTO g VALUES (3, 100, 2000, NULL)", 0x81521},
        {"INSERT INTO g VALUES (3, NULL, NULL, 30)", 0x23502},
        {"DELETE FROM k WHERE id = 1", 0x81521},
        {"DELETE FROM k WHERE id = 2", 0x23502},
    };
    for (Change const& c : changes) {
        for (bool const inside : {false, true}) {
            SCOPED_TRACE(std::string(c.statement) + (inside ? ", inside a transaction" : ""));
            std::string const before = AllShapes();
            std::string const rows = Rows("SELECT * FROM k ORDER BY id") + Rows("SELECT * FROM g ORDER BY id");
            if (inside) {
                ASSERT_EQ(Run("BEGIN TRANSACTION"), 0u);
            }
            EXPECT_EQ(Run(c.statement), c.code);
            EXPECT_EQ(AllShapes(), before);
            EXPECT_EQ(Rows("SELECT * FROM k ORDER BY id") + Rows("SELECT * FROM g ORDER BY id"), rows);
            for (auto const& [text, code] : refused) EXPECT_EQ(Run(text), code) << text;
            EXPECT_EQ(Run("INSERT INTO g VALUES (4, 200, 2000, 20)"), 0u) << "a row with its parents";
            EXPECT_EQ(Run(inside ? "ROLLBACK" : "DELETE FROM g WHERE id = 4"), 0u);
            EXPECT_EQ(Rows("SELECT * FROM k ORDER BY id") + Rows("SELECT * FROM g ORDER BY id"), rows);
        }
    }
    Reopen();
    for (auto const& [text, code] : refused) EXPECT_EQ(Run(text), code) << "after a reopen: " << text;
    EXPECT_EQ(orx::test::DiagnoseReport(*Base(), kVerbose_Low), "");
}

// The column of a foreign key over one column converts and keeps the key:
// its link reads the new column from then on, so the next row written
// through it is checked against the key table (a row naming no key is
// refused, one naming a key taken), and a key row with rows referring to
// it stays, inside a transaction and after it, after a reopen too. The
// link read the old column, gone with the conversion, and the next write
// crashed the process. The new column is indexed, as a foreign key's
// column is when the key is made.
TEST_F(AlterTable, TheColumnOfAOneColumnForeignKeyConvertsAndTheKeyStillChecksItsRows) {
    struct Conversion {
        char const* statement;
        char const* column;  // the foreign key's column after it
    } const conversions[] = {
        {"ALTER TABLE r MODIFY pid BIGINT", "pid"},
        {"ALTER TABLE r CHANGE pid pk INTEGER", "pk"},
        {"ALTER TABLE r MODIFY pid SMALLINT", "pid"},
        {"ALTER TABLE r ADD n INTEGER, MODIFY pid BIGINT", "pid"},
    };
    for (Conversion const& c : conversions) {
        for (bool const inside : {false, true}) {
            SCOPED_TRACE(std::string(c.statement) + (inside ? ", inside a transaction" : ""));
            Script("CREATE TABLE k (id INTEGER PRIMARY KEY, v INTEGER);"
                   "CREATE TABLE r (id INTEGER, pid INTEGER REFERENCES k (id));"
                   "INSERT INTO k VALUES (1, 10), (2, 20), (3, 30);"
                   "INSERT INTO r VALUES (1, 1), (2, 2), (3, NULL)");
            if (inside) {
                ASSERT_EQ(Run("BEGIN TRANSACTION"), 0u);
            }
            ASSERT_EQ(Run(c.statement), 0u);
            std::string const column = c.column;
            auto checks = [&](char const* when) {
                SCOPED_TRACE(when);
                // The link searches its column by an index.
                EXPECT_TRUE(Table("r")->get_Field(String::fromUtf8(column))->get_Indexed());
                EXPECT_EQ(Run("INSERT INTO r (id, " + column + ") VALUES (4, 9)"), 0x23502u);
                EXPECT_EQ(Run("UPDATE r SET " + column + " = 8 WHERE id = 1"), 0x23502u);
                EXPECT_EQ(Run("DELETE FROM k WHERE id = 1"), 0x23502u);
                EXPECT_EQ(Run("INSERT INTO r (id, " + column + ") VALUES (5, 3)"), 0u);
                EXPECT_EQ(Rows("SELECT id, " + column + " FROM r ORDER BY id"), Rows("SELECT * FROM (VALUES (1, 1), "
                                                                                     "(2, 2), (3, NULL), (5, 3)) AS v"));
                EXPECT_EQ(Run("DELETE FROM r WHERE id = 5"), 0u);
            };
            checks("after the conversion");
            if (inside) {
                ASSERT_EQ(Run("COMMIT"), 0u);
                checks("after the commit");
            }
            Reopen();
            checks("after a reopen");
            EXPECT_EQ(orx::test::DiagnoseReport(*Base(), kVerbose_Low), "");
            ASSERT_EQ(Run("DROP TABLE r"), 0u);
            ASSERT_EQ(Run("DROP TABLE k"), 0u);
        }
    }
    // Into a type a foreign key to its key could not be made over (another
    // kind of value) the conversion is refused as that foreign key is, and the column stays as it was: over the new column
    // the key would no longer find its rows (7 as bytes, 1.5 as a number
    // taken for 1 or 2).
    struct Refused {
        char const* key;        // the referred column
        char const* statement;  // over r.pid, of the key's type
        std::uint32_t code;
    } const refused[] = {
        {"INTEGER", "ALTER TABLE r MODIFY pid BLOB", 0x81508},
        {"INTEGER", "ALTER TABLE r MODIFY pid DOUBLE", 0x81508},
        {"INTEGER", "ALTER TABLE r MODIFY pid VARCHAR(10)", 0x81508},
        {"INTEGER", "ALTER TABLE r MODIFY pid BOOLEAN", 0x81508},
        {"INTEGER", "ALTER TABLE r ADD n INTEGER, CHANGE pid pk DOUBLE", 0x81508},
        {"VARCHAR(10)", "ALTER TABLE r MODIFY pid INTEGER", 0x81508},
        // Shorter than its key, as that foreign key's making refuses it:
        // an update rule would write a longer key cut, naming none.
        {"VARCHAR(10)", "ALTER TABLE r MODIFY pid VARCHAR(3)", 0x81509},
        {"VARCHAR(10)", "ALTER TABLE r CHANGE pid pk CHAR(9)", 0x81509},
    };
    for (Refused const& c : refused) {
        SCOPED_TRACE(c.statement);
        Script(std::string("CREATE TABLE k (id ") + c.key + " PRIMARY KEY);CREATE TABLE r (id INTEGER, pid " + c.key +
               " REFERENCES k (id));INSERT INTO k VALUES (1), (2);INSERT INTO r VALUES (1, 1), (2, NULL)");
        std::string const before = AllShapes();
        std::string const rows = Rows("SELECT id, pid FROM r ORDER BY id");
        EXPECT_EQ(Run(c.statement), c.code);
        Reopen();
        EXPECT_EQ(AllShapes(), before);
        EXPECT_EQ(Run("INSERT INTO r VALUES (3, 7)"), 0x23502u);
        EXPECT_EQ(Rows("SELECT id, pid FROM r ORDER BY id"), rows);
        EXPECT_EQ(orx::test::DiagnoseReport(*Base(), kVerbose_Low), "");
        ASSERT_EQ(Run("DROP TABLE r"), 0u);
        ASSERT_EQ(Run("DROP TABLE k"), 0u);
    }
}

// The host's conversion of a one-column foreign key's column follows the
// same rule as ALTER TABLE's: into another kind of value than the key's it
// is refused 0x81508 before anything changes (the key would take rows
// naming no parent: 7 as bytes or text, 1.5 as a number taken for 1 or 2,
// any number as a boolean), the table, its key and its rows as they were,
// after a reopen too; into a kind of the key's own it goes, and the key
// checks the rows written over the new column. A text converted into a
// TEXT, by the host or by ALTER TABLE, made its index file twice (the
// first when the new field took the old one's keys), and the first stayed
// behind in the volume once the table was dropped.
TEST_F(AlterTable, TheHostsConversionOfAForeignKeysColumnIsRefusedWhereTheKeyCouldNotFollow) {
    struct Case {
        char const* key;     // the referred column, and r.pid's type before
        std::uint32_t type;  // what the host converts r.pid into
        std::uint32_t code;
        char const* sql = nullptr;  // the conversion by ALTER TABLE instead
    } const cases[] = {
        {"INTEGER", kTypeBLOB, 0x81508},     {"INTEGER", kTypeDouble, 0x81508},
        {"INTEGER", kTypeVarChar, 0x81508},  {"INTEGER", kTypeBoolean, 0x81508},
        {"INTEGER", kTypeText, 0x81508},     {"INTEGER", kTypeObjectPtr, 0x81508},
        {"VARCHAR(10)", kTypeLong, 0x81508}, {"VARCHAR(10)", kTypeDouble, 0x81508},
        {"INTEGER", kTypeLLong, 0},          {"INTEGER", kTypeShort, 0},
        {"BIGINT", kTypeLong, 0},            {"VARCHAR(10)", kTypeVarChar, 0},
        {"INTEGER", kTypeMedium, 0},         {"VARCHAR(10)", kTypeString, 0},
        {"INTEGER", kTypeByte, 0x81508},     {"INTEGER", kTypeULong, 0x81508},
        {"VARCHAR(10)", kTypeText, 0},       {"VARCHAR(10)", kTypeText, 0, "ALTER TABLE r MODIFY pid TEXT"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " into type " + std::to_string(c.type) + (c.sql ? " by ALTER TABLE" : ""));
        Script(std::string("CREATE TABLE k (id ") + c.key + " PRIMARY KEY);CREATE TABLE r (id INTEGER, pid " + c.key +
               " REFERENCES k (id));INSERT INTO k VALUES (1), (2), (3);INSERT INTO r VALUES (1, 1), (2, NULL), (3, 2)");
        std::string const before = AllShapes();
        std::string const rows = Rows("SELECT id, pid FROM r ORDER BY id");
        EXPECT_EQ(ConvertPid(c.sql, c.type), c.code);
        auto checks = [&](char const* when) {
            SCOPED_TRACE(when);
            if (c.code != 0) {
                EXPECT_EQ(AllShapes(), before);
            }
            EXPECT_TRUE(Table("r")->get_Field(String("pid"))->get_Indexed());
            EXPECT_EQ(Rows("SELECT id, pid FROM r ORDER BY id"), rows);
            EXPECT_EQ(Run("INSERT INTO r VALUES (4, 7)"), 0x23502u) << "a row naming no parent";
            EXPECT_EQ(Run("UPDATE r SET pid = 8 WHERE id = 1"), 0x23502u);
            EXPECT_EQ(Run("DELETE FROM k WHERE id = 1"), 0x23502u) << "a parent rows name";
            EXPECT_EQ(Run("INSERT INTO r VALUES (5, 3)"), 0u);
            EXPECT_EQ(Run("DELETE FROM r WHERE id = 5"), 0u);
            EXPECT_EQ(Rows("SELECT COUNT(*) FROM k JOIN r ON r.pid = k.id"), Rows("SELECT 2"));
            EXPECT_EQ(orx::test::DiagnoseReport(*Base(), kVerbose_Low), "");
        };
        checks("after the conversion");
        Reopen();
        checks("after a reopen");
        ASSERT_EQ(Run("DROP TABLE r"), 0u);
        ASSERT_EQ(Run("DROP TABLE k"), 0u);
        EXPECT_EQ(orx::test::DiagnoseReport(*Base(), kVerbose_Low), "") << "the tables dropped leave no file";
    }
}

// The host's conversion of a text foreign key's column into a text shorter
// than its key is refused 0x81509 before anything changes, as ALTER TABLE's
// is: the column took it, and then cut the keys written into it, naming
// none ('abcdefgh' as 'abc', with 'abc' a key of its own: the wrong one).
TEST_F(AlterTable, TheHostsConversionOfATextForeignKeysColumnIntoAShorterTextIsRefused) {
    struct Case {
        std::uint32_t type;  // r.pid, a VARCHAR(10) under a VARCHAR(10) key, is converted into
        long long maxLen;    // 0: no length given, the column's own goes on
        std::uint32_t code;
        char const* sql = nullptr;  // the conversion by ALTER TABLE instead
    } const cases[] = {
        {kTypeVarChar, 3, 0x81509}, {kTypeVarChar, 9, 0x81509}, {kTypeString, 3, 0x81509},
        {kTypeVarChar, 10, 0},      {kTypeVarChar, 20, 0},      {kTypeString, 10, 0},
        {kTypeVarChar, 0, 0},       {kTypeString, 0, 0},
        {kTypeVarChar, 3, 0x81509, "ALTER TABLE r MODIFY pid VARCHAR(3)"},
        {kTypeVarChar, 20, 0, "ALTER TABLE r MODIFY pid VARCHAR(20)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("into type " + std::to_string(c.type) + " of length " + std::to_string(c.maxLen) +
                     (c.sql ? " by ALTER TABLE" : ""));
        Script("CREATE TABLE k (id VARCHAR(10) PRIMARY KEY);CREATE TABLE r (id INTEGER, pid VARCHAR(10) REFERENCES k (id));"
               "INSERT INTO k VALUES ('abc'), ('abcdefgh'), ('x');INSERT INTO r VALUES (1, 'abc'), (2, NULL)");
        std::string const before = AllShapes();
        smart_ptr<I_PropertyContainer> props;
        if (c.maxLen != 0) {
            props = smart_ptr<I_PropertyContainer>(new PropertyContainer);
            props->Add(new Prop_MaxLen(c.maxLen));
        }
        EXPECT_EQ(ConvertPid(c.sql, c.type, props), c.code);
        auto checks = [&](char const* when) {
            SCOPED_TRACE(when);
            if (c.code != 0) {
                EXPECT_EQ(AllShapes(), before);
            }
            EXPECT_EQ(Run("INSERT INTO r VALUES (3, 'abcdefgh')"), 0u);
            EXPECT_EQ(Run("INSERT INTO r VALUES (4, 'zz')"), 0x23502u) << "a row naming no parent";
            EXPECT_EQ(Rows("SELECT id, pid FROM r ORDER BY id"), "(1, 'abc')(2, NULL)(3, 'abcdefgh')");
            EXPECT_EQ(Rows("SELECT COUNT(*) FROM r JOIN k ON r.pid = k.id WHERE k.id = 'abcdefgh'"), "(1)");
            EXPECT_EQ(Rows("SELECT COUNT(*) FROM r LEFT JOIN k ON k.id = r.pid WHERE r.pid IS NOT NULL AND k.id IS NULL"),
                      "(0)");
            EXPECT_EQ(Run("DELETE FROM r WHERE id = 3"), 0u);
            EXPECT_EQ(orx::test::DiagnoseReport(*Base(), kVerbose_Low), "");
        };
        checks("after the conversion");
        Reopen();
        checks("after a reopen");
        ASSERT_EQ(Run("DROP TABLE r"), 0u);
        ASSERT_EQ(Run("DROP TABLE k"), 0u);
    }
}

// A foreign key's text column wider than its key names the key's rows: a
// search of the key by a value of the wider column took every such value
// for one longer than the key holds, so each row naming a key was refused.
TEST_F(AlterTable, AForeignKeysTextColumnWiderThanItsKeyNamesItsRows) {
    char const* const makings[] = {
        "CREATE TABLE r (id INTEGER, pid VARCHAR(20) REFERENCES k (id) ON UPDATE CASCADE)",
        "CREATE TABLE r (id INTEGER, pid VARCHAR(10) REFERENCES k (id) ON UPDATE CASCADE);"
        "ALTER TABLE r MODIFY pid VARCHAR(2044)",
        "CREATE TABLE r (id INTEGER, pid VARCHAR(20));"
        "ALTER TABLE r ADD FOREIGN KEY (pid) REFERENCES k (id) ON UPDATE CASCADE",
    };
    for (char const* making : makings) {
        SCOPED_TRACE(making);
        Script(std::string("CREATE TABLE k (id VARCHAR(10) PRIMARY KEY);") + making +
               ";INSERT INTO k VALUES ('abc'), ('abcdefghij')");
        EXPECT_EQ(Run("INSERT INTO r VALUES (1, 'abcdefghij'), (2, 'abc'), (3, NULL)"), 0u);
        EXPECT_EQ(Run("INSERT INTO r VALUES (4, 'abcdefghijk')"), 0x23502u) << "longer than any key";
        EXPECT_EQ(Run("INSERT INTO r VALUES (4, 'ab')"), 0x23502u);
        EXPECT_EQ(Run("UPDATE k SET id = 'xyz' WHERE id = 'abc'"), 0u);
        EXPECT_EQ(Run("DELETE FROM k WHERE id = 'abcdefghij'"), 0x23502u);
        Reopen();
        EXPECT_EQ(Rows("SELECT r.id, k.id FROM r JOIN k ON r.pid = k.id ORDER BY r.id"),
                  "(1, 'abcdefghij')(2, 'xyz')");
        EXPECT_EQ(orx::test::DiagnoseReport(*Base(), kVerbose_Low), "");
        ASSERT_EQ(Run("DROP TABLE r"), 0u);
        ASSERT_EQ(Run("DROP TABLE k"), 0u);
    }
}

// A foreign key's column converted into a narrower type of its key's kind
// keeps the values it holds; its ON UPDATE CASCADE then refuses a new key
// the column cannot hold whole (0x81509, as a foreign key over such a
// pair is refused when made), where it wrote the key wrapped or cut: the
// row named no key (100000 as -31072), or the wrong one (65538 as 2). The
// refused UPDATE leaves every row, part way through its rows too.
TEST_F(AlterTable, ACascadeIntoANarrowerForeignKeyColumnRefusesAKeyItCannotHold) {
    struct Case {
        char const* type;  // the key's column, of k and of r before the conversion
        char const* modify;
        char const* update;
        std::uint32_t code;
        char const* rows;  // r's after it
    } const cases[] = {
        {"INTEGER", "ALTER TABLE r MODIFY pid SMALLINT", "UPDATE k SET id = 100000 WHERE id = 1", 0x81509,
         "(1, 1)(2, 2)(3, 3)"},
        {"INTEGER", "ALTER TABLE r MODIFY pid SMALLINT", "UPDATE k SET id = 65538 WHERE id = 2", 0x81509,
         "(1, 1)(2, 2)(3, 3)"},
        {"INTEGER", "ALTER TABLE r MODIFY pid SMALLINT", "UPDATE k SET id = id + 32765", 0x81509, "(1, 1)(2, 2)(3, 3)"},
        {"INTEGER", "ALTER TABLE r MODIFY pid SMALLINT", "UPDATE k SET id = id + 32764", 0,
         "(1, 32765)(2, 32766)(3, 32767)"},
        {"BIGINT", "ALTER TABLE r MODIFY pid INTEGER", "UPDATE k SET id = 4294967297 WHERE id = 1", 0x81509,
         "(1, 1)(2, 2)(3, 3)"},
        {"INTEGER", "ALTER TABLE r MODIFY pid SMALLINT", "UPDATE k SET id = -5 WHERE id = 3", 0, "(1, 1)(2, 2)(3, -5)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.modify) + ", " + c.update);
        Script(std::string("CREATE TABLE k (id ") + c.type + " PRIMARY KEY);CREATE TABLE r (id INTEGER, pid " + c.type +
               " REFERENCES k (id) ON UPDATE CASCADE);INSERT INTO k VALUES (1), (2), (3);"
               "INSERT INTO r VALUES (1, 1), (2, 2), (3, 3)");
        ASSERT_EQ(Run(c.modify), 0u);
        std::string const keys = Rows("SELECT id FROM k ORDER BY id");
        EXPECT_EQ(Run(c.update), c.code);
        Reopen();
        EXPECT_EQ(Rows("SELECT id, pid FROM r ORDER BY id"), c.rows);
        if (c.code != 0) {
            EXPECT_EQ(Rows("SELECT id FROM k ORDER BY id"), keys);
        }
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM r LEFT JOIN k ON k.id = r.pid WHERE k.id IS NULL"), "(0)");
        ASSERT_EQ(Run("DROP TABLE r"), 0u);
        ASSERT_EQ(Run("DROP TABLE k"), 0u);
    }
}

// A foreign key over two columns whose pointer columns hold more than the
// key's (BIGINT naming INTEGER, VARCHAR(20) naming VARCHAR(5)) takes no row
// that names a key only once wrapped or cut (4294967297 as 1, 'abcdefg' as
// 'abcde'), by INSERT, UPDATE or ALTER TABLE ADD FOREIGN KEY over the rows
// there, and the refused statement leaves every row, after a reopen too.
// Pointer columns narrower than the key, into which ON UPDATE CASCADE
// would write a new key wrapped or cut, cannot be made: not by CREATE
// TABLE or ADD FOREIGN KEY (0x81509, as over one column), nor by a MODIFY
// of a column of such a key.
TEST_F(AlterTable, ACompoundForeignKeyNamesNoKeyThroughAWrappedOrCutValue) {
    struct Case {
        char const* pointer;  // r's columns a and b (k's: INTEGER, VARCHAR(5))
        bool keyed;           // r made with the foreign key
        char const* before;   // run before the change (empty: none)
        char const* change;
        std::uint32_t code;
        char const* rows;  // r's after it
    } const cases[] = {
        {"BIGINT, b VARCHAR(20)", true, "", "INSERT INTO r VALUES (3, 4294967297, 'ab')", 0x81521,
         "(1, 1, 'ab')(2, 2, 'abcde')"},
        {"BIGINT, b VARCHAR(20)", true, "", "UPDATE r SET a = 4294967298 WHERE id = 2", 0x81521,
         "(1, 1, 'ab')(2, 2, 'abcde')"},
        {"BIGINT, b VARCHAR(20)", true, "", "INSERT INTO r VALUES (3, 2, 'abcdefg')", 0x81521,
         "(1, 1, 'ab')(2, 2, 'abcde')"},
        {"BIGINT, b VARCHAR(20)", true, "", "UPDATE r SET b = 'abcdefg' WHERE id = 2", 0x81521,
         "(1, 1, 'ab')(2, 2, 'abcde')"},
        {"BIGINT, b VARCHAR(20)", false, "INSERT INTO r VALUES (3, 4294967297, 'ab')",
         "ALTER TABLE r ADD CONSTRAINT r_k FOREIGN KEY (a, b) REFERENCES k (x, y)", 0x81524,
         "(1, 1, 'ab')(2, 2, 'abcde')(3, 4294967297, 'ab')"},
        {"BIGINT, b VARCHAR(20)", false, "INSERT INTO r VALUES (3, 2, 'abcdefg')",
         "ALTER TABLE r ADD CONSTRAINT r_k FOREIGN KEY (a, b) REFERENCES k (x, y)", 0x81524,
         "(1, 1, 'ab')(2, 2, 'abcde')(3, 2, 'abcdefg')"},
        // The same pointers whole are taken, and a key change cascades.
        {"BIGINT, b VARCHAR(20)", true, "", "INSERT INTO r VALUES (3, 2, 'abcde')", 0,
         "(1, 1, 'ab')(2, 2, 'abcde')(3, 2, 'abcde')"},
        {"BIGINT, b VARCHAR(20)", false, "INSERT INTO r VALUES (3, 2, 'abcde')",
         "ALTER TABLE r ADD CONSTRAINT r_k FOREIGN KEY (a, b) REFERENCES k (x, y) ON UPDATE CASCADE", 0,
         "(1, 1, 'ab')(2, 2, 'abcde')(3, 2, 'abcde')"},
        {"BIGINT, b VARCHAR(20)", true, "", "UPDATE k SET x = 2147483647, y = 'xyzuv' WHERE x = 2", 0,
         "(1, 1, 'ab')(2, 2147483647, 'xyzuv')"},
        // Narrower pointers.
        {"INTEGER, b VARCHAR(5)", true, "", "ALTER TABLE r MODIFY a SMALLINT", 0xA000, "(1, 1, 'ab')(2, 2, 'abcde')"},
        {"INTEGER, b VARCHAR(5)", true, "DELETE FROM r WHERE id = 2", "ALTER TABLE r MODIFY b VARCHAR(2)", 0xA000,
         "(1, 1, 'ab')"},
        {"SMALLINT, b VARCHAR(5)", false, "",
         "ALTER TABLE r ADD CONSTRAINT r_k FOREIGN KEY (a, b) REFERENCES k (x, y) ON UPDATE CASCADE", 0x81509,
         "(1, 1, 'ab')(2, 2, 'abcde')"},
        {"INTEGER, b VARCHAR(2)", false, "",
         "ALTER TABLE r ADD CONSTRAINT r_k FOREIGN KEY (a, b) REFERENCES k (x, y) ON UPDATE CASCADE", 0x81509,
         "(1, 1, 'ab')(2, 2, 'ab')"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.pointer) + ": " + c.before + "; " + c.change);
        Script(std::string("CREATE TABLE k (x INTEGER, y VARCHAR(5), CONSTRAINT k_xy UNIQUE (x, y));") +
               "CREATE TABLE r (id INTEGER, a " + c.pointer +
               (c.keyed ? ", CONSTRAINT r_k FOREIGN KEY (a, b) REFERENCES k (x, y) ON UPDATE CASCADE" : "") + ");" +
               "INSERT INTO k VALUES (1, 'ab'), (2, 'abcde');INSERT INTO r VALUES (1, 1, 'ab'), (2, 2, '" +
               (std::string(c.pointer).find("(2)") != std::string::npos ? "ab" : "abcde") + "')");
        if (*c.before) Script(c.before);
        std::string const keys = Rows("SELECT x, y FROM k ORDER BY x");
        EXPECT_EQ(Run(c.change), c.code);
        Reopen();
        EXPECT_EQ(Rows("SELECT id, a, b FROM r ORDER BY id"), c.rows);
        if (c.code != 0) {
            EXPECT_EQ(Rows("SELECT x, y FROM k ORDER BY x"), keys);
        }
        EXPECT_EQ(orx::test::DiagnoseReport(*Base(), kVerbose_Low), "");
        ASSERT_EQ(Run("DROP TABLE r"), 0u);
        ASSERT_EQ(Run("DROP TABLE k"), 0u);
    }
}

// A foreign key's column under SET NULL modified into NOT NULL cannot take
// the NULL its rule would write: a change of a key that rows name is then
// refused 0x23501 and leaves every row, on update as on deletion, where an
// UPDATE wrote the NULL as 0, a row naming no key. A key no row names
// changes, and without the modification the rows take their NULL.
TEST_F(AlterTable, ASetNullRuleOverAColumnMadeNotNullRefusesTheChangeItCannotWrite) {
    struct Case {
        char const* modify;  // empty: none
        char const* change;
        std::uint32_t code;
        char const* rows;  // r's after it
    } const cases[] = {
        {"ALTER TABLE r MODIFY pid INTEGER NOT NULL", "UPDATE k SET id = 11 WHERE id = 1", 0x23501, "(1, 1)(2, 2)"},
        {"ALTER TABLE r MODIFY pid INTEGER NOT NULL", "UPDATE k SET id = id + 10", 0x23501, "(1, 1)(2, 2)"},
        {"ALTER TABLE r MODIFY pid INTEGER NOT NULL", "DELETE FROM k WHERE id = 2", 0x23501, "(1, 1)(2, 2)"},
        {"ALTER TABLE r MODIFY pid INTEGER NOT NULL", "UPDATE k SET id = 13 WHERE id = 3", 0, "(1, 1)(2, 2)"},
        {"", "UPDATE k SET id = 11 WHERE id = 1", 0, "(1, NULL)(2, 2)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.modify) + ", " + c.change);
        Script("CREATE TABLE k (id INTEGER PRIMARY KEY);CREATE TABLE r (id INTEGER, pid INTEGER REFERENCES k (id) ON "
               "UPDATE SET NULL ON DELETE SET NULL);INSERT INTO k VALUES (1), (2), (3);INSERT INTO r VALUES (1, 1), (2, 2)");
        if (*c.modify) {
            ASSERT_EQ(Run(c.modify), 0u);
        }
        std::string const keys = Rows("SELECT id FROM k ORDER BY id");
        EXPECT_EQ(Run(c.change), c.code);
        for (bool reopened : {false, true}) {
            SCOPED_TRACE(reopened ? "reopened" : "");
            EXPECT_EQ(Rows("SELECT id, pid FROM r ORDER BY id"), c.rows);
            if (c.code != 0) {
                EXPECT_EQ(Rows("SELECT id FROM k ORDER BY id"), keys);
            }
            EXPECT_EQ(Rows("SELECT COUNT(*) FROM r LEFT JOIN k ON k.id = r.pid WHERE k.id IS NULL AND r.pid IS NOT NULL"),
                      "(0)");
            Reopen();
        }
        ASSERT_EQ(Run("DROP TABLE r"), 0u);
        ASSERT_EQ(Run("DROP TABLE k"), 0u);
    }
}

// The SQL dump writes foreign keys, unique and compound indexes and checks
// as ALTER TABLE statements after the tables: a database with them loads
// back through SQL with every constraint at work.
TEST_F(AlterTable, AnSqlDumpWithForeignKeysLoadsBackThroughSql) {
    Script("CREATE TABLE p (id INTEGER PRIMARY KEY, name VARCHAR(20) UNIQUE, n INTEGER,"
           " code INTEGER CONSTRAINT pcode UNIQUE, tag INTEGER, CONSTRAINT ptag UNIQUE ptag_index (tag));"
           "CREATE TABLE c (cid INTEGER, pid INTEGER REFERENCES p (id) ON DELETE CASCADE, note VARCHAR(10),"
           " q INTEGER, CONSTRAINT cq FOREIGN KEY (q) REFERENCES p (id),"
           " CONSTRAINT pos CHECK (cid IS NULL OR cid > 0));"
           "CREATE INDEX pn ON p (n);"
           "CREATE INDEX cn ON c (cid, note);"
           "INSERT INTO p (id, name, n) VALUES (1, 'one', 10), (2, 'two', 20), (3, 'three', NULL);"
           "INSERT INTO c (cid, pid, note) VALUES (1, 1, 'a'), (2, 1, 'b'), (3, 2, NULL), (4, NULL, 'd')");
    // Every constraint comes back under its name (a made-up one too), and
    // every field's index under its own.
    auto indexNames = [this] {
        std::string s;
        for (char const* table : {"p", "c"})
            for (std::uint16_t k = 1; Table(table) && k <= Table(table)->get_FieldCount(); ++k)
                if (I_FieldEx* f = Table(table)->get_FieldEx(k); f->get_Indexed())
                    s += f->get_Name().toUtf8() + ":" + f->get_IndexName().toUtf8() + " ";
        return s;
    };
    std::string const shapes = AllShapes();
    std::string const indexes = indexNames();
    EXPECT_NE(shapes.find("k1:U_p_name"), std::string::npos) << shapes;
    EXPECT_NE(shapes.find("k3:FK_c_pid"), std::string::npos) << shapes;
    std::filesystem::path const dump = folder->path() / "fk.sql";
    Base()->Dump(orx::test::At(dump), kDumpKindSql, kDumpStructureAndRecords, false, kOsDefault, "UTF-8");
    std::filesystem::path const target = folder->path() / "loaded.zdb";
    smart_ptr<I_SqlDatabase> loaded = CreateSqlDatabase(kStorage_Default, false);
    smart_ptr<DumpResult> r = loaded->LoadDump(1, orx::test::At(dump), orx::test::At(target), kDumpKindSql, "");
    EXPECT_EQ(r->get_FailedCount(), 0u);
    for (std::uint32_t i = 1; i <= r->get_Warnings()->get_Count(); ++i)
        ADD_FAILURE() << r->get_Warnings()->get_ItemAt(i).toUtf8();
    loaded->get_BaseDatabase()->Close();
    // Ours is now the loaded copy, read back from its files.
    Base()->Close();
    db = loaded;
    Base()->Open();
    EXPECT_EQ(AllShapes(), shapes);
    EXPECT_EQ(indexNames(), indexes);
    EXPECT_EQ(Rows("SELECT cid, pid, note FROM c ORDER BY cid"), "(1, 1, 'a')(2, 1, 'b')(3, 2, NULL)(4, NULL, 'd')");
    // The foreign key, the unique name and the check hold.
    EXPECT_NE(Run("INSERT INTO c (cid, pid) VALUES (5, 9)"), 0u);
    EXPECT_NE(Run("INSERT INTO p (id, name) VALUES (4, 'one')"), 0u);
    EXPECT_NE(Run("INSERT INTO c (cid, pid) VALUES (-1, 1)"), 0u);
    EXPECT_EQ(Run("DELETE FROM p WHERE id = 1"), 0u);
    EXPECT_EQ(Rows("SELECT cid FROM c ORDER BY cid"), "(3)(4)");
    // The names a user wrote or was given still drop what they named.
    EXPECT_EQ(Run("ALTER TABLE p DROP CONSTRAINT U_p_name"), 0u);
    EXPECT_EQ(Run("ALTER TABLE c DROP CONSTRAINT FK_c_pid"), 0u);
    EXPECT_EQ(Run("ALTER TABLE c DROP CONSTRAINT cq"), 0u);
    EXPECT_EQ(Run("ALTER TABLE p DROP CONSTRAINT ptag"), 0u);
    EXPECT_EQ(Run("INSERT INTO p (id, name, tag) VALUES (9, 'two', 1), (10, 'two', 1)"), 0u);
}

// A column modified into a pointer is a link of its two tables and of the
// database under the name its constraint gives, and a pointer modified into
// a number is one no longer; the values stay where the setting keeps them
// (as a dump's load does), and the rule holds after a reopen.
TEST_F(AlterTable, AColumnModifiedIntoAPointerIsALinkAndOneModifiedBackIsNone) {
    Script("CREATE TABLE p (k INTEGER);"
           "CREATE TABLE c (id INTEGER, up ULONG, was OBJECTPTR REFERENCES p ON DELETE SET NULL);"
           "INSERT INTO p (k) VALUES (1), (2);"
           "INSERT INTO c (id, up, was) VALUES (1, 2, 1), (2, 1, 2)");
    auto links = [this] {
        std::string s;
        for (std::uint32_t i = 1; i <= Base()->get_LinkCount(); ++i) {
            smart_ptr<I_Link> l = Base()->get_Link(i);
            auto name = [](I_TableEx* t) { return t ? t->get_Name().toUtf8() : std::string("none"); };
            s += l->get_LinkName().toUtf8() + " kind " + std::to_string(l->get_Kind()) + ": " + name(l->get_Table(1)) +
                 " <- " + name(l->get_Table(2)) + "; ";
        }
        for (char const* table : {"p", "c"}) s += table + std::string(" has ") + std::to_string(Table(table)->get_LinkCount()) + "; ";
        return s;
    };
    ASSERT_EQ(links(), "Link_1 kind 0: p <- c; p has 1; c has 1; ");
    struct StKeepPointers {
        bool saved = gOnChangeTypeZeroedObjectPtr.load();
        StKeepPointers() { gOnChangeTypeZeroedObjectPtr = false; }
        ~StKeepPointers() { gOnChangeTypeZeroedObjectPtr = saved; }
    } keep;
    ASSERT_EQ(Run("ALTER TABLE c MODIFY up OBJECTPTR CONSTRAINT \"up link\" REFERENCES p ON DELETE CASCADE"), 0u);
    ASSERT_EQ(Run("ALTER TABLE c MODIFY was INTEGER"), 0u);
    std::string const expected = "up link kind 0: p <- c; p has 1; c has 1; ";
    EXPECT_EQ(links(), expected);
    Reopen();
    EXPECT_EQ(links(), expected);
    EXPECT_EQ(Rows("SELECT id, up, was FROM c ORDER BY id"), "(1, 2, 1)(2, 1, 2)");
    EXPECT_EQ(Run("DELETE FROM p WHERE k = 2"), 0u);
    EXPECT_EQ(Rows("SELECT id, up, was FROM c ORDER BY id"), "(2, 1, 2)");
}

// CHANGE and MODIFY of one column: a constraint declared again without a
// name keeps the old one's name; a pointer column kept to the same table
// keeps its pointers with the process's zeroing setting on, and the
// setting is on after the statement, also after a failed one; a serial type
// makes the integer column ADD COLUMN makes, with its sequence's default;
// the statement counts every record it converted.
TEST_F(AlterTable, ChangeAndModifyKeepNamesPointersAndCountTheRecords) {
    Script(kSetUp);
    Script("ALTER TABLE t ADD CONSTRAINT u1 UNIQUE (b);"
           "INSERT INTO t (id, a, b) VALUES (4, 'q', 40), (5, 'r', 50), (6, 's', 60), (7, 't', 70)");
    EXPECT_EQ(db->SqlExecute(String("ALTER TABLE t MODIFY b BIGINT UNIQUE")), 7u);
    EXPECT_EQ(Shape("t"), "t(id:8, a:20, b:10 u, ) k1:u1");
    EXPECT_EQ(db->SqlExecute(String("ALTER TABLE t CHANGE b c BIGINT UNIQUE")), 7u);
    EXPECT_EQ(Shape("t"), "t(id:8, a:20, c:10 u, ) k1:u1");
    Reopen();
    EXPECT_EQ(Shape("t"), "t(id:8, a:20, c:10 u, ) k1:u1");

    // A serial column, as ADD COLUMN would make it: new rows draw the sequence.
    ASSERT_EQ(Run("ALTER TABLE u MODIFY k SERIAL32"), 0u);
    ASSERT_EQ(Run("ALTER TABLE u ADD s SERIAL32"), 0u);
    I_FieldEx* k = Table("u")->get_Field(String("k"));
    I_FieldEx* added = Table("u")->get_Field(String("s"));
    ASSERT_TRUE(k && added);
    EXPECT_EQ(k->get_Type(), added->get_Type());
    auto* kImp = dynamic_cast<Field_Imp*>(k);
    auto* addedImp = dynamic_cast<Field_Imp*>(added);
    ASSERT_TRUE(kImp && addedImp);
    EXPECT_FALSE(kImp->get_DefaultExpression().isEmpty());
    EXPECT_FALSE(addedImp->get_DefaultExpression().isEmpty());
    ASSERT_EQ(Run("INSERT INTO u (k, s) VALUES (DEFAULT, DEFAULT), (DEFAULT, DEFAULT)"), 0u);
    EXPECT_EQ(Rows("SELECT k, s FROM u ORDER BY k"), "(1, 1)(2, 2)");

    Script("CREATE TABLE p (n INTEGER);"
           "CREATE TABLE c (id INTEGER, up OBJECTPTR REFERENCES p ON DELETE SET NULL);"
           "INSERT INTO p (n) VALUES (1), (2);"
           "INSERT INTO c (id, up) VALUES (1, 2), (2, 1)");
    bool const saved = gOnChangeTypeZeroedObjectPtr.load();
    gOnChangeTypeZeroedObjectPtr = true;
    EXPECT_EQ(Run("ALTER TABLE c MODIFY up OBJECTPTR REFERENCES p ON DELETE CASCADE"), 0u);
    EXPECT_TRUE(gOnChangeTypeZeroedObjectPtr.load());
    EXPECT_EQ(Rows("SELECT id, up FROM c ORDER BY id"), "(1, 2)(2, 1)");
    EXPECT_NE(Run("ALTER TABLE c MODIFY up OBJECTPTR REFERENCES nosuch"), 0u);
    EXPECT_TRUE(gOnChangeTypeZeroedObjectPtr.load());
    EXPECT_EQ(Rows("SELECT id, up FROM c ORDER BY id"), "(1, 2)(2, 1)");
    // Into another type the setting zeroes the column.
    EXPECT_EQ(Run("ALTER TABLE c MODIFY up INTEGER"), 0u);
    EXPECT_EQ(Rows("SELECT id, up FROM c ORDER BY id"), "(1, NULL)(2, NULL)");
    gOnChangeTypeZeroedObjectPtr = saved;
}

// A foreign key named by the system keeps that name across a reopen: the
// link that stores it is named as the constraint shows, before and after.
TEST_F(AlterTable, AMadeUpForeignKeyNameIsTheStoredOne) {
    Script("CREATE TABLE p (id INTEGER PRIMARY KEY);"
           "CREATE TABLE ch (cid INTEGER, tid INTEGER REFERENCES p (id), uid INTEGER REFERENCES p(id))");
    std::string const shapes = AllShapes();
    EXPECT_NE(shapes.find(":FK_ch_tid"), std::string::npos) << shapes;
    EXPECT_NE(shapes.find(":FK_ch_uid"), std::string::npos) << shapes;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "after the reopen" : "before");
        if (round) Reopen();
        EXPECT_EQ(AllShapes(), shapes);
        for (char const* name : {"FK_ch_tid", "FK_ch_uid"}) {
            smart_ptr<I_Link> link = Base()->get_Link(String(name));
            ASSERT_TRUE(link) << name;
            EXPECT_EQ(link->get_LinkName().toUtf8(), name);
        }
    }
    EXPECT_NE(Run("INSERT INTO ch (cid, tid) VALUES (1, 9)"), 0u);
    EXPECT_EQ(Run("ALTER TABLE ch DROP CONSTRAINT FK_ch_tid"), 0u);
    EXPECT_FALSE(Base()->get_Link(String("FK_ch_tid")));
    EXPECT_EQ(Run("INSERT INTO ch (cid, tid) VALUES (1, 9)"), 0u);
}

// A foreign key over several columns is one link over the pairs: it
// refuses the orphans SQLite refuses and cascades or sets NULL as SQLite
// does. It comes back from an SQL dump, from an XML dump and from XML to
// SQL to XML with the same rules, each copy read back from its files.
TEST_F(AlterTable, AForeignKeyOverSeveralColumnsHoldsAsInSqliteAndThroughEveryDump) {
    ASSERT_EQ(ExecSqlite("PRAGMA foreign_keys = ON"), SQLITE_OK);
    struct Definition {
        char const* ours;
        char const* sqlite;
    } const schema[] = {
        {"CREATE TABLE p (a INTEGER, b VARCHAR(10), v INTEGER, UNIQUE (a, b))", nullptr},
        {"CREATE TABLE c (id INTEGER, x INTEGER, y VARCHAR(10), CONSTRAINT ck FOREIGN KEY (x, y) REFERENCES p (a, b)"
         " ON DELETE CASCADE)",
         nullptr},
        {"CREATE TABLE d (id INTEGER, x INTEGER, y VARCHAR(10))",
         "CREATE TABLE d (id INTEGER, x INTEGER, y VARCHAR(10), FOREIGN KEY (x, y) REFERENCES p (a, b)"
         " ON DELETE SET NULL)"},
        {"ALTER TABLE d ADD FOREIGN KEY (x, y) REFERENCES p (a, b) ON DELETE SET NULL", nullptr},
    };
    for (Definition const& d : schema) {
        ASSERT_EQ(ExecOurs(d.ours), 0u) << d.ours;
        if (d.sqlite || std::string(d.ours).rfind("ALTER", 0) != 0) {
            ASSERT_EQ(ExecSqlite(d.sqlite ? d.sqlite : d.ours), SQLITE_OK) << d.ours;
        }
    }
    char const* const filling[] = {
        "INSERT INTO p VALUES (1, 'a', 10), (1, 'b', 11), (2, 'a', 20), (3, 'c', 30)",
        "INSERT INTO c VALUES (1, 1, 'a'), (2, 1, 'b'), (3, NULL, 'z'), (4, 2, 'a')",
        "INSERT INTO d VALUES (1, 2, 'a'), (2, 3, 'c')",
        "INSERT INTO c VALUES (9, 2, 'b')",
        "INSERT INTO d VALUES (9, 1, 'c')",
        "UPDATE c SET y = 'c' WHERE id = 2",
    };
    for (char const* change : filling) EXPECT_EQ(DiffersAsChange(change), "") << change;
    EXPECT_EQ(DiffEveryTable(), "");
    ASSERT_TRUE(Base()->get_Link(String("ck")));
    ASSERT_TRUE(Base()->get_Link(String("fk_d_x_y_p")));
    std::string const rows = Rows("SELECT id, x, y FROM c ORDER BY id") + Rows("SELECT id, x, y FROM d ORDER BY id");

    // The database copied through the dumps of the kinds in turn, opened
    // again from its files.
    int copies = 0;
    auto copy = [&](std::vector<std::uint8_t> const& kinds) {
        smart_ptr<I_SqlDatabase> from = db;
        for (std::uint8_t kind : kinds) {
            ++copies;
            std::string const n = std::to_string(copies);
            std::filesystem::path const dump = folder->path() / ("several" + n + (kind == kDumpKindSql ? ".sql" : ".xml"));
            from->get_BaseDatabase()->Dump(orx::test::At(dump), kind, kDumpStructureAndRecords, false, kOsDefault,
                                           "UTF-8");
            std::filesystem::path const target = folder->path() / ("several" + n + ".zdb");
            smart_ptr<I_SqlDatabase> loaded = CreateSqlDatabase(kStorage_Default, false);
            if (kind == kDumpKindSql) {
                smart_ptr<DumpResult> r = loaded->LoadDump(1, orx::test::At(dump), orx::test::At(target), kind, "");
                EXPECT_EQ(r->get_FailedCount(), 0u);
                for (std::uint32_t i = 1; i <= r->get_Warnings()->get_Count(); ++i)
                    ADD_FAILURE() << r->get_Warnings()->get_ItemAt(i).toUtf8();
            } else {
                loaded->get_BaseDatabase()->LoadDump(orx::test::At(dump), orx::test::At(target), kind, "");
            }
            loaded->get_BaseDatabase()->Close();
            loaded->get_BaseDatabase()->Open();
            if (from != db) from->get_BaseDatabase()->Close();
            from = loaded;
        }
        return from;
    };
    std::vector<std::vector<std::uint8_t>> const roads = {
        {kDumpKindSql}, {kDumpKindXml}, {kDumpKindXml, kDumpKindSql, kDumpKindXml}};
    smart_ptr<I_SqlDatabase> const original = db;
    for (auto const& road : roads) {
        SCOPED_TRACE("copy " + std::to_string(copies + 1) + ", " + std::to_string(road.size()) + " dumps");
        db = copy(road);
        EXPECT_EQ(Rows("SELECT id, x, y FROM c ORDER BY id") + Rows("SELECT id, x, y FROM d ORDER BY id"), rows);
        smart_ptr<I_Link> ck = Base()->get_Link(String("ck"));
        auto* pairs = ck ? static_cast<I_LinkOnValues*>(ck->QueryInterface(I_LinkOnValues::kIID)) : nullptr;
        ASSERT_TRUE(pairs);
        EXPECT_EQ(pairs->get_FieldCount(), 2u);
        EXPECT_TRUE(Base()->get_Link(String("fk_d_x_y_p")));
        EXPECT_NE(Run("INSERT INTO c VALUES (9, 3, 'a')"), 0u);
        EXPECT_EQ(Run("DELETE FROM p WHERE a = 1 AND b = 'a'"), 0u);
        EXPECT_EQ(Run("DELETE FROM p WHERE a = 2"), 0u);
        EXPECT_EQ(Rows("SELECT id, x, y FROM c ORDER BY id") + Rows("SELECT id, x, y FROM d ORDER BY id"),
                  "(2, 1, 'b')(3, NULL, 'z')(1, NULL, NULL)(2, 3, 'c')");
        Base()->Close();
        db = original;
    }
    // The same deletions on both sides, the source against SQLite.
    EXPECT_EQ(DiffersAsChange("DELETE FROM p WHERE a = 1 AND b = 'a'"), "");
    EXPECT_EQ(DiffersAsChange("DELETE FROM p WHERE a = 2"), "");
    EXPECT_EQ(DiffEveryTable(), "");
    Reopen();
    EXPECT_EQ(DiffersAsChange("INSERT INTO c VALUES (9, 3, 'a')"), "");
    EXPECT_EQ(DiffEveryTable(), "");
    // The key is a link: DROP LINK takes it away, and with it the rule.
    EXPECT_EQ(Run("DROP LINK ck"), 0u);
    EXPECT_EQ(Run("INSERT INTO c VALUES (9, 3, 'a')"), 0u);
    // A key whose referenced columns are not unique together, or that
    // names a column twice, is refused and leaves no index or table behind.
    ASSERT_EQ(Run("CREATE TABLE q (m INTEGER, n INTEGER)"), 0u);
    std::string const before = AllShapes();
    struct Refused {
        char const* text;
        std::uint32_t code;
    } const refused[] = {
        {"CREATE TABLE e (x INTEGER, y INTEGER, FOREIGN KEY (x, y) REFERENCES q (m, n))", 0x81511},
        {"ALTER TABLE d ADD FOREIGN KEY (id, x) REFERENCES q (m, n)", 0x81511},
        {"ALTER TABLE d ADD FOREIGN KEY (id, x) REFERENCES p (a, a)", 0xA000},
        {"ALTER TABLE d ADD FOREIGN KEY (id, x) REFERENCES p (a)", 0xA000},
    };
    for (Refused const& r : refused) {
        EXPECT_EQ(Run(r.text), r.code) << r.text;
        EXPECT_EQ(AllShapes(), before) << r.text;
    }
}

// A foreign key's refusal says what it refuses. Over one column the key
// refuses a change either way as a reference it violates (0x23502, naming
// the table and the key); over several columns the link refuses it
// (0x81521, naming the link), for a child row naming no parent as for a
// parent row that children still name, and its text says both. Each
// refusal leaves the rows as they were, after a reopen too.
TEST_F(AlterTable, AForeignKeysRefusalSaysWhatItRefusesOverOneColumnOrSeveral) {
    Script("CREATE TABLE p (id INTEGER PRIMARY KEY, a INTEGER, b INTEGER, CONSTRAINT p_ab UNIQUE (a, b));"
           "CREATE TABLE c1 (id INTEGER, p INTEGER, CONSTRAINT c1_p FOREIGN KEY (p) REFERENCES p (id));"
           "CREATE TABLE c2 (id INTEGER, a INTEGER, b INTEGER, CONSTRAINT c2_ab FOREIGN KEY (a, b) REFERENCES p (a, b));"
           "CREATE TABLE s (id INTEGER, a INTEGER, up INTEGER, ua INTEGER, CONSTRAINT s_ia UNIQUE (id, a));"
           "ALTER TABLE s ADD CONSTRAINT s_up FOREIGN KEY (up, ua) REFERENCES s (id, a);"
           "INSERT INTO p VALUES (1, 1, 1), (2, 2, 2), (3, 3, 3);"
           "INSERT INTO c1 VALUES (1, 1); INSERT INTO c2 VALUES (1, 2, 2);"
           "INSERT INTO s VALUES (1, 10, NULL, NULL), (2, 20, 1, 10)");
    struct Case {
        char const* statement;
        char const* message;  // the error's text after its code
    } const cases[] = {
        {"INSERT INTO c1 VALUES (2, 9)", "Record of table 'c1' violates the reference 'c1_p'."},
        {"UPDATE c1 SET p = 9", "Record of table 'c1' violates the reference 'c1_p'."},
        {"INSERT INTO c2 VALUES (2, 9, 9)", "Link 'c2_ab' does not allow this: the linked record is missing, or linked records exist."},
        {"INSERT INTO c2 VALUES (2, 2, 1)", "Link 'c2_ab' does not allow this: the linked record is missing, or linked records exist."},
        {"UPDATE c2 SET a = 9", "Link 'c2_ab' does not allow this: the linked record is missing, or linked records exist."},
        {"UPDATE c2 SET a = 3", "Link 'c2_ab' does not allow this: the linked record is missing, or linked records exist."},
        {"DELETE FROM p WHERE id = 1", "Record of table 'p' violates the reference 'c1_p'."},
        {"UPDATE p SET id = 7 WHERE id = 1", "Record of table 'p' violates the reference 'c1_p'."},
        {"DELETE FROM p WHERE id = 2", "Link 'c2_ab' does not allow this: the linked record is missing, or linked records exist."},
        {"UPDATE p SET b = 7 WHERE id = 2", "Link 'c2_ab' does not allow this: the linked record is missing, or linked records exist."},
        // A table that refers to itself.
        {"INSERT INTO s VALUES (3, 30, 9, 9)", "Link 's_up' does not allow this: the linked record is missing, or linked records exist."},
        {"UPDATE s SET ua = 99 WHERE id = 2", "Link 's_up' does not allow this: the linked record is missing, or linked records exist."},
        {"DELETE FROM s WHERE id = 1", "Link 's_up' does not allow this: the linked record is missing, or linked records exist."},
        {"UPDATE s SET a = 11 WHERE id = 1", "Link 's_up' does not allow this: the linked record is missing, or linked records exist."},
    };
    auto all = [this] {
        return Rows("SELECT * FROM p ORDER BY id") + Rows("SELECT * FROM c1 ORDER BY id") +
               Rows("SELECT * FROM c2 ORDER BY id") + Rows("SELECT * FROM s ORDER BY id");
    };
    std::string const rows = all();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "made" : "after a reopen");
        for (Case const& c : cases) {
            std::string answer = "0";
            try {
                db->SqlExecute(String::fromUtf8(c.statement));
            } catch (xException const& e) {
                answer = e.what();
            }
            std::string const code = std::string(c.message).rfind("Link", 0) == 0 ? "0x81521" : "0x23502";
            EXPECT_EQ(answer, "error " + code + ": " + c.message) << c.statement;
            EXPECT_EQ(all(), rows) << c.statement;
        }
        Reopen();
    }
}

// MODIFY across every pair of scalar types, over values of the old type
// at and past the bounds of the others, which some new types hold and
// others do not (a number past the range, of the other sign, with digits
// the type drops; a text too long or no number; a number into a date). A
// taken conversion keeps every value: MODIFY back to the old type gives
// the rows as they were, after a reopen; a value the new type would not
// keep refuses the statement, which leaves the table as it was. The
// table: from each type and values (a row) to each type (a column, in the
// order of kTypes), k kept, r refused.
TEST_F(AlterTable, ModifyAcrossEveryPairOfScalarTypesKeepsOrRefuses) {
    struct TypeValues {
        char const* type;
        char const* values;  // for INSERT ... VALUES
        char const* outcome;
    };
    static char const* const kTypes[] = {"BOOLEAN", "TINYINT",  "SMALLINT", "USHORT", "MEDIUMINT", "UMEDIUM",
                                         "INTEGER", "ULONG",    "BIGINT",   "ULLONG", "FLOAT",     "DOUBLE",
                                         "MONEY",   "CHAR(6)",  "VARCHAR(20)", "TEXT", "DATE",     "TIME",
                                         "TIMESTAMP"};
    TypeValues const cases[] = {
        {"BOOLEAN", "(1, TRUE), (2, FALSE), (3, NULL)", "kkkkkkkkkkkkkkkkrrr"},
        {"TINYINT", "(1, 0), (2, 255)", "rkkkkkkkkkkkkkkkrrr"},
        {"SMALLINT", "(1, 0), (2, 255)", "rkkkkkkkkkkkkkkkrrr"},
        {"SMALLINT", "(1, -32768), (2, 32767), (3, NULL)", "rrkrkrkrkrkkkkkkrrr"},
        {"USHORT", "(1, 0), (2, 65535)", "rrrkkkkkkkkkkkkkrrr"},
        // MEDIUMINT and UMEDIUM hold the 32-bit ranges.
        {"MEDIUMINT", "(1, -2147483648), (2, 2147483647)", "rrrrkrkrkrrkkrkkrrr"},
        {"UMEDIUM", "(1, 0), (2, 4294967295)", "rrrrrkrkkkrkkrkkrrr"},
        {"INTEGER", "(1, -32768), (2, 32767)", "rrkrkrkrkrkkkkkkrrr"},
        {"INTEGER", "(1, 0), (2, 65535)", "rrrkkkkkkkkkkkkkrrr"},
        {"INTEGER", "(1, -5), (2, 1)", "rrkrkrkrkrkkkkkkrrr"},
        {"INTEGER", "(1, -2147483648), (2, 2147483647)", "rrrrkrkrkrrkkrkkrrr"},
        {"ULONG", "(1, 0), (2, 4294967295)", "rrrrrkrkkkrkkrkkrrr"},
        {"BIGINT", "(1, 0), (2, 4294967295)", "rrrrrkrkkkrkkrkkrrr"},
        {"BIGINT", "(1, -1), (2, 0)", "rrkrkrkrkrkkkkkkrrr"},
        {"BIGINT", "(1, -9223372036854775807), (2, 9223372036854775807)", "rrrrrrrrkrrrrrkkrrr"},
        {"BIGINT", "(1, 9007199254740993)", "rrrrrrrrkkrrrrkkrrr"},
        {"ULLONG", "(1, 0), (2, 9223372036854775807)", "rrrrrrrrkkrrrrkkrrr"},
        {"FLOAT", "(1, 0.5), (2, -2.25)", "rrrrrrrrrrkkkkkkrrr"},
        {"DOUBLE", "(1, 2.5), (2, -1.25), (3, NULL)", "rrrrrrrrrrkkkkkkrrr"},
        {"DOUBLE", "(1, 0.1)", "rrrrrrrrrrrkkkkkrrr"},
        {"MONEY", "(1, 1.25), (2, -3.5)", "rrrrrrrrrrkkkkkkrrr"},
        {"VARCHAR(20)", "(1, 'abc'), (2, '12'), (3, NULL)", "rrrrrrrrrrrrrkkkrrr"},
        {"VARCHAR(20)", "(1, '12'), (2, '-7')", "rrkrkrkrkrkkkkkkrrr"},
        {"VARCHAR(20)", "(1, 'abcdefg')", "rrrrrrrrrrrrrrkkrrr"},
        {"TEXT", "(1, 'twenty-one characters')", "rrrrrrrrrrrrrrrkrrr"},
        {"DATE", "(1, '2024-02-29'), (2, '1999-12-31'), (3, NULL)", "rrrrrrrrrrrrrrkkkrk"},
        {"TIME", "(1, '23:59:59'), (2, '00:00:00')", "rrrrrrrrrrrrrrkkrkr"},
        {"TIMESTAMP", "(1, '2024-02-29 23:59:59'), (2, '1970-01-01 00:00:00')", "rrrrrrrrrrrrrrkkrrk"},
    };
    std::string got;
    for (TypeValues const& from : cases) {
        SCOPED_TRACE(std::string(from.type) + " " + from.values);
        // One column of the old type for each new type, each holding the
        // values.
        std::string columns, copies;
        for (std::size_t k = 0; k < std::size(kTypes); ++k) {
            columns += ", v" + std::to_string(k) + " " + from.type;
            copies += std::string(k ? ", " : "") + "v" + std::to_string(k) + " = v0";
        }
        Run("DROP TABLE IF EXISTS m");
        Script("CREATE TABLE m (id INTEGER" + columns + ");INSERT INTO m (id, v0) VALUES " + from.values +
               ";UPDATE m SET " + copies);
        auto column = [](std::size_t k) { return "SELECT id, v" + std::to_string(k) + " FROM m ORDER BY id"; };
        std::string const before = Rows(column(0));
        std::vector<bool> kept;
        for (std::size_t k = 0; k < std::size(kTypes); ++k) {
            SCOPED_TRACE(kTypes[k]);
            std::string const shape = Shape("m");
            std::uint32_t const code = Run("ALTER TABLE m MODIFY v" + std::to_string(k) + " " + kTypes[k]);
            got += code == 0 ? 'k' : 'r';
            kept.push_back(code == 0);
            if (code != 0) {
                EXPECT_EQ(code, 0x62509u);
                EXPECT_EQ(Shape("m"), shape);
                EXPECT_EQ(Rows(column(k)), before);
            }
        }
        got += ' ';
        Reopen();
        for (std::size_t k = 0; k < std::size(kTypes); ++k) {
            if (!kept[k]) continue;
            SCOPED_TRACE(kTypes[k]);
            EXPECT_EQ(Run("ALTER TABLE m MODIFY v" + std::to_string(k) + " " + from.type), 0u);
            EXPECT_EQ(Rows(column(k)), before);
        }
    }
    std::string expected;
    for (TypeValues const& from : cases) expected += std::string(from.outcome) + " ";
    EXPECT_EQ(got, expected);
}

// A column's checks last through RENAME, CHANGE and MODIFY of the column
// and a reopen: each still refuses what it refused, over the column's new
// name (the stored texts name it so), a CHANGE that writes a check of its
// own replaces the old one of its kind, and a statement undone gives the
// texts back. Each case on a fresh table: the statement, the columns of the
// inserts after it, inserts each check refuses, one that is taken.
TEST_F(AlterTable, ChecksOverAColumnLastThroughRenameChangeAndModify) {
    struct Case {
        char const* statement;
        std::uint32_t code;
        char const* table;  // the table's name after it
        char const* columns;
        std::vector<char const*> refused;
        char const* taken;
    } const cases[] = {
        {"ALTER TABLE t ALTER a RENAME AS aa", 0, "t", "id, aa, b, s", {"(9, -1, 5, 'x')", "(9, 7, 5, 'x')", "(9, 99, 100, 'x')", "(9, 1, 5, 'a')"}, "(9, 1, 5, 'x')"},
        {"ALTER TABLE t ALTER s RENAME AS \"S 2\"", 0, "t", "id, a, b, \"S 2\"", {"(9, -1, 5, 'x')", "(9, 1, 5, 'a')"}, "(9, 1, 5, 'b')"},
        {"ALTER TABLE t MODIFY a BIGINT", 0, "t", "id, a, b, s", {"(9, -1, 5, 'x')", "(9, 7, 5, 'x')", "(9, 99, 100, 'x')"}, "(9, 1, 5, 'x')"},
        {"ALTER TABLE t MODIFY s VARCHAR(20)", 0, "t", "id, a, b, s", {"(9, 1, 5, 'a')", "(9, -1, 5, 'x')"}, "(9, 1, 5, 'x')"},
        {"ALTER TABLE t CHANGE a c BIGINT", 0, "t", "id, c, b, s", {"(9, -1, 5, 'x')", "(9, 7, 5, 'x')", "(9, 99, 100, 'x')"}, "(9, 1, 5, 'x')"},
        {"ALTER TABLE t CHANGE a c BIGINT CHECK (c < 50)", 0, "t", "id, c, b, s", {"(9, 60, 100, 'x')", "(9, 7, 5, 'x')"}, "(9, -1, 5, 'x')"},
        {"ALTER TABLE t ALTER a RENAME AS aa, MODIFY b BIGINT", 0, "t", "id, aa, b, s", {"(9, -1, 5, 'x')", "(9, 7, 5, 'x')"}, "(9, 1, 5, 'x')"},
        {"ALTER TABLE t RENAME AS t2", 0, "t2", "id, a, b, s", {"(9, -1, 5, 'x')", "(9, 7, 5, 'x')", "(9, 99, 100, 'x')", "(9, 1, 5, 'a')"}, "(9, 1, 5, 'x')"},
        // Undone: the rename and the texts go back.
        {"ALTER TABLE t RENAME AS t2, ALTER a RENAME AS aa, ADD CONSTRAINT z UNIQUE (b)", 0x23503, "t", "id, a, b, s", {"(9, -1, 5, 'x')", "(9, 7, 5, 'x')", "(9, 99, 100, 'x')"}, "(9, 1, 5, 'x')"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.statement);
        Run("DROP TABLE IF EXISTS t");
        Run("DROP TABLE IF EXISTS t2");
        Script("CREATE TABLE t (id INTEGER, a INTEGER CHECK (a > 0), b INTEGER, s VARCHAR(10),"
               " CONSTRAINT ab CHECK (a < b), CONSTRAINT sx CHECK (\"s\" <> 'a' AND t.a <> 99));"
               "INSERT INTO t (id, a, b, s) VALUES (1, 1, 2, 'x'), (2, 3, 4, NULL), (3, NULL, 4, 's')");
        EXPECT_EQ(Run(c.statement), c.code);
        std::string const table = c.table;
        std::string const rows = Rows("SELECT * FROM " + table + " ORDER BY id");
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            for (char const* values : c.refused)
                EXPECT_NE(Run("INSERT INTO " + table + " (" + c.columns + ") VALUES " + values), 0u) << values;
            EXPECT_EQ(Rows("SELECT * FROM " + table + " ORDER BY id"), rows);
            Reopen();
        }
        std::string const shape = Shape(c.table);
        EXPECT_NE(shape.find("k2:ab"), std::string::npos) << shape;
        EXPECT_NE(shape.find("k2:sx"), std::string::npos) << shape;
        EXPECT_NE(shape.find("k2:CK_t_a"), std::string::npos) << shape;
        EXPECT_EQ(Run("INSERT INTO " + table + " (" + c.columns + ") VALUES " + c.taken), 0u) << c.taken;
    }
}

// A check that CHANGE or MODIFY makes again over the new column but that
// the converted values would fail (a text compared as a number once the
// column holds numbers) refuses the statement before anything changes: the
// table as before, its check enforced, also after a reopen; an action
// written before it is not left done either.
TEST_F(AlterTable, AKeptCheckThatTheConvertedValuesFailRefusesTheStatementWhole) {
    for (char const* statement : {"ALTER TABLE t MODIFY a INTEGER", "ALTER TABLE t CHANGE a c INTEGER",
                                  "ALTER TABLE t ADD COLUMN z INTEGER DEFAULT 1, MODIFY a INTEGER",
                                  "ALTER TABLE t ALTER b RENAME AS bb, CHANGE a c BIGINT",
                                  "ALTER TABLE t RENAME AS t2, MODIFY a INTEGER"}) {
        SCOPED_TRACE(statement);
        Run("DROP TABLE IF EXISTS t");
        Run("DROP TABLE IF EXISTS t2");
        Script("CREATE TABLE t (id INTEGER, a VARCHAR(10), b INTEGER, CONSTRAINT q CHECK (a > '10' AND t.b > 0));"
               "INSERT INTO t (id, a, b) VALUES (1, '9', 1), (2, '50', 2), (3, NULL, 3)");
        std::string const rows = Rows("SELECT * FROM t ORDER BY id");
        std::string const shape = Shape("t");
        EXPECT_EQ(Run(statement), 0x23504u);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            EXPECT_EQ(Shape("t"), shape);
            EXPECT_EQ(Rows("SELECT * FROM t ORDER BY id"), rows);
            EXPECT_EQ(Run("INSERT INTO t (id, a, b) VALUES (9, '50', 0)"), 0x23504u);
            Reopen();
        }
        // The same statement over values that the check still takes.
        Run("DELETE FROM t WHERE id = 1");
        EXPECT_EQ(Run(statement), 0u);
    }
}

// The same for the constraints the new definition writes: a check, a
// unique key or a foreign key that the records would fail refuses the
// statement first.
TEST_F(AlterTable, ANewConstraintTheRecordsFailRefusesTheChangeWhole) {
    struct Case {
        char const* statement;
        std::uint32_t code;
        std::uint32_t codeAfter = 0;  // once only the record of a = 30 is left
    } const cases[] = {
        {"ALTER TABLE t MODIFY a INTEGER CHECK (a < 40)", 0x23504},
        {"ALTER TABLE t CHANGE a c BIGINT CHECK (c < 40 AND t.b > 0)", 0x23504},
        {"ALTER TABLE t ADD COLUMN z INTEGER, MODIFY a INTEGER UNIQUE", 0x23503},
        {"ALTER TABLE t CHANGE a c VARCHAR(20) UNIQUE", 0x23503},
        // A foreign key: a converted value no record of the key holds, or a
        // referenced table without a key.
        {"ALTER TABLE t MODIFY a BIGINT REFERENCES p (id)", 0x23502},
        {"ALTER TABLE t CHANGE a c INTEGER REFERENCES p", 0x23502},
        {"ALTER TABLE t ADD COLUMN z INTEGER, MODIFY a INTEGER REFERENCES p (id) ON DELETE CASCADE", 0x23502},
        {"ALTER TABLE t MODIFY a INTEGER CONSTRAINT fk_a REFERENCES p (id) ON DELETE SET NULL", 0x23502},
        {"ALTER TABLE t MODIFY a INTEGER REFERENCES q (n)", 0x23508, 0x23508},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.statement);
        Run("DROP TABLE IF EXISTS t");
        Run("DROP TABLE IF EXISTS p");
        Run("DROP TABLE IF EXISTS q");
        Script("CREATE TABLE p (id INTEGER PRIMARY KEY, s VARCHAR(10));"
               "CREATE TABLE q (n INTEGER);"
               "INSERT INTO p (id, s) VALUES (30, 'x'), (60, 'y');"
               "INSERT INTO q (n) VALUES (30), (50);"
               "CREATE TABLE t (id INTEGER, a INTEGER, b INTEGER);"
               "INSERT INTO t (id, a, b) VALUES (1, 50, 1), (2, 30, 2), (3, NULL, 3), (4, 50, 4)");
        std::string const rows = Rows("SELECT * FROM t ORDER BY id");
        std::string const shape = Shape("t");
        EXPECT_EQ(Run(c.statement), c.code);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            EXPECT_EQ(Shape("t"), shape);
            EXPECT_EQ(Rows("SELECT * FROM t ORDER BY id"), rows);
            EXPECT_EQ(Run("INSERT INTO t (id, a, b) VALUES (9, 77, 9)"), 0u);
            EXPECT_EQ(Run("DELETE FROM t WHERE id = 9"), 0u);
            Reopen();
        }
        Run("DELETE FROM t WHERE id <> 2");
        EXPECT_EQ(Run(c.statement), c.codeAfter);
    }
}

// A compound index over the column comes back over the new column under
// its name, UNIQUE or not, through MODIFY, CHANGE's rename and a reopen,
// and still refuses a repeated key; one that cannot be made over the new
// type refuses the statement before anything changes.
TEST_F(AlterTable, ACompoundIndexOverTheColumnLastsThroughChangeAndModify) {
    Script("CREATE TABLE t (id INTEGER, a INTEGER, b INTEGER, CONSTRAINT ab UNIQUE (a, b));"
           "CREATE INDEX bi ON t (b, id);"
           "INSERT INTO t (id, a, b) VALUES (1, 1, 1), (2, 1, 2), (3, 2, 1)");
    struct Step {
        char const* statement;
        char const* shape;
    } const steps[] = {
        {"ALTER TABLE t MODIFY a BIGINT", "t(id:8, a:10, b:8, ) k1:ab k4:bi compound:ab compound:bi"},
        {"ALTER TABLE t CHANGE b c INTEGER", "t(id:8, a:10, c:8, ) k1:ab k4:bi compound:ab compound:bi"},
        {"ALTER TABLE t MODIFY id VARCHAR(10)", "t(id:20, a:10, c:8, ) k1:ab k4:bi compound:ab compound:bi"},
    };
    // The compound indexes in the order of their names (a remade one is
    // listed last until a reopen reads them in their stored order).
    auto shape = [this] {
        std::string s = Shape("t");
        std::size_t at = s.find(" compound:");
        std::vector<std::string> names;
        for (std::size_t next; at != std::string::npos; at = next) {
            next = s.find(" compound:", at + 1);
            names.push_back(s.substr(at, next == std::string::npos ? std::string::npos : next - at));
        }
        s = s.substr(0, s.find(" compound:"));
        std::sort(names.begin(), names.end());
        for (std::string const& n : names) s += n;
        return s;
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.statement);
        ASSERT_EQ(Run(step.statement), 0u);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(shape(), step.shape);
            Reopen();
        }
    }
    EXPECT_EQ(Rows("SELECT id, a, c FROM t ORDER BY id"), "('1', 1, 1)('2', 1, 2)('3', 2, 1)");
    EXPECT_EQ(Run("INSERT INTO t (id, a, c) VALUES ('4', 2, 1)"), 0x23503u);
    EXPECT_EQ(Run("INSERT INTO t (id, a, c) VALUES ('4', 2, 2)"), 0u);
    // Into each type in turn: both compound indexes stay over the column,
    // or the statement is refused with the table as it was.
    struct Into {
        char const* type;
        std::uint32_t code;
    } const intos[] = {{"BLOB", 0x80508}, {"TEXT", 0}, {"DOUBLE", 0}, {"VARCHAR(3)", 0}, {"BOOLEAN", 0x62509}};
    for (Into const& into : intos) {
        SCOPED_TRACE(into.type);
        // A reopen lists the constraints in their stored order.
        Reopen();
        std::string const before = shape(), rows = Rows("SELECT * FROM t ORDER BY id");
        EXPECT_EQ(Run(std::string("ALTER TABLE t MODIFY a ") + into.type), into.code);
        Reopen();
        if (into.code != 0) {
            EXPECT_EQ(shape(), before);
            EXPECT_EQ(Rows("SELECT * FROM t ORDER BY id"), rows);
        }
        std::string const now = shape();
        EXPECT_NE(now.find("compound:ab compound:bi"), std::string::npos) << now;
    }
    EXPECT_EQ(Run("INSERT INTO t (id, a, c) VALUES ('5', '2', 2)"), 0x23503u);
}

// A compound index keeps its columns by their names: a column renamed,
// in a transaction committed or rolled back or outside one, leaves the
// index and its key over the column after a reopen, where the reopen found
// no column of the old name and the index and its key were gone (a
// foreign key over the pair then refused every row).
TEST_F(AlterTable, ACompoundIndexOverTheColumnLastsThroughItsRename) {
    struct Case {
        char const* begin;
        char const* rename;
        char const* end;
        char const* column;  // b's name after the case
    } const cases[] = {
        {nullptr, "ALTER TABLE t ALTER b RENAME AS c", nullptr, "c"},
        {"BEGIN TRANSACTION", "ALTER TABLE t ALTER b RENAME AS c", "COMMIT", "c"},
        {"BEGIN TRANSACTION", "ALTER TABLE t ALTER b RENAME AS c", "ROLLBACK", "b"},
        {nullptr, "ALTER TABLE t ALTER id RENAME AS n, ALTER b RENAME AS c", nullptr, "c"},
        {nullptr, "ALTER TABLE t ALTER b RENAME AS c; ALTER TABLE t ALTER c RENAME AS d", nullptr, "d"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.rename);
        Script("DROP TABLE IF EXISTS g; DROP TABLE IF EXISTS t;"
               "CREATE TABLE t (id INTEGER, a INTEGER, b INTEGER, CONSTRAINT ab UNIQUE (a, b));"
               "CREATE INDEX bi ON t (b, id);"
               "INSERT INTO t (id, a, b) VALUES (1, 1, 1), (2, 1, 2), (3, 2, 1);"
               "CREATE TABLE g (id INTEGER, ga INTEGER, gb INTEGER, CONSTRAINT g_ab FOREIGN KEY (ga, gb) "
               "REFERENCES t (a, b));"
               "INSERT INTO g VALUES (1, 1, 2)");
        if (c.begin) {
            ASSERT_EQ(Run(c.begin), 0u);
        }
        Script(c.rename);
        if (c.end) {
            ASSERT_EQ(Run(c.end), 0u);
        }
        std::string const b = c.column;
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            std::string const now = Shape("t");
            EXPECT_NE(now.find("compound:ab"), std::string::npos) << now;
            EXPECT_NE(now.find("compound:bi"), std::string::npos) << now;
            EXPECT_EQ(Run("INSERT INTO t (a, " + b + ") VALUES (2, 1)"), 0x23503u);
            EXPECT_EQ(Rows("SELECT COUNT(*) FROM t WHERE " + b + " = 1"), "(2)");
            // The foreign key over the pair still finds its parents.
            EXPECT_EQ(Run("INSERT INTO g VALUES (2, 1, 9)"), 0x81521u);
            EXPECT_EQ(Run("DELETE FROM t WHERE a = 1 AND " + b + " = 2"), 0x81521u);
            EXPECT_EQ(orx::test::DiagnoseReport(*Base(), kVerbose_Low), "");
            Reopen();
        }
        EXPECT_EQ(Run("DROP INDEX bi ON t"), 0u);
    }
}

// A key or index over several columns that a transaction's DROP COLUMN
// took, after a rename of one of its columns there, comes back with the
// ROLLBACK over the columns it had, checking its rows as before, and after
// a reopen too; a foreign key over the pair that the transaction dropped
// first comes back over it.
TEST_F(AlterTable, ACompoundKeyOverARenamedColumnDroppedInATransactionComesBackWithTheRollback) {
    struct Case {
        char const* committed;  // run before the BEGIN, may be empty
        char const* inside;     // rolled back
        bool foreignKey = false;
        char const* column = "b";  // b's name at the BEGIN
    } const cases[] = {
        {"", "ALTER TABLE t ALTER b RENAME AS x; ALTER TABLE t DROP x"},
        {"", "ALTER TABLE t ALTER b RENAME AS x; ALTER TABLE t ALTER x RENAME AS y; ALTER TABLE t DROP y"},
        {"", "ALTER TABLE t ALTER b RENAME AS x, DROP x"},
        {"", "ALTER TABLE t ALTER a RENAME AS z; ALTER TABLE t DROP b"},
        {"", "ALTER TABLE t ALTER b RENAME AS x; ALTER TABLE t DROP x; ALTER TABLE t ADD b INTEGER"},
        {"", "ALTER TABLE t ALTER b RENAME AS x; ALTER TABLE t DROP x; ALTER TABLE t ALTER a RENAME AS b"},
        {"", "ALTER TABLE t ALTER b RENAME AS x; UPDATE t SET x = 5 WHERE id = 2; ALTER TABLE t DROP x"},
        {"ALTER TABLE t ALTER b RENAME AS x", "ALTER TABLE t DROP x", false, "x"},
        {"ALTER TABLE t DROP CONSTRAINT k_key", "ALTER TABLE t ALTER b RENAME AS x; ALTER TABLE t DROP x"},
        {"", "DROP LINK g_k; ALTER TABLE t ALTER b RENAME AS x; ALTER TABLE t DROP x", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.committed) + " / " + c.inside);
        Script("DROP TABLE IF EXISTS g; DROP TABLE IF EXISTS t;"
               "CREATE TABLE t (id INTEGER, a INTEGER, b INTEGER, CONSTRAINT k_key UNIQUE (a, b));"
               "CREATE INDEX bi ON t (b, id);"
               "INSERT INTO t (id, a, b) VALUES (1, 1, 1), (2, 1, 2)");
        if (c.foreignKey) {
            Script("CREATE TABLE g (id INTEGER, ga INTEGER, gb INTEGER, CONSTRAINT g_k FOREIGN KEY (ga, gb) "
                   "REFERENCES t (a, b));"
                   "INSERT INTO g VALUES (1, 1, 2)");
        }
        Script(c.committed);
        std::string const shape = SortedConstraints(Shape("t"));
        std::string const b = c.column;
        bool const unique = shape.find("k_key") != std::string::npos;
        std::string const rows = Rows("SELECT * FROM t ORDER BY id");
        auto* imp = dynamic_cast<Database_imp*>(Base());
        ASSERT_TRUE(imp);
        std::uint32_t const reloads = imp->get_ReloadCount();
        ASSERT_EQ(Run("BEGIN TRANSACTION"), 0u);
        Script(c.inside);
        ASSERT_EQ(Run("ROLLBACK"), 0u);
        EXPECT_EQ(imp->get_ReloadCount(), reloads) << "undone in place";
        for (char const* when : {"after the rollback", "after a reopen"}) {
            SCOPED_TRACE(when);
            EXPECT_EQ(SortedConstraints(Shape("t")), shape);
            EXPECT_EQ(Rows("SELECT * FROM t ORDER BY id"), rows);
            EXPECT_EQ(Rows("SELECT id FROM t WHERE " + b + " = 2 AND id > 0"), "(2)");
            EXPECT_EQ(Run("INSERT INTO t VALUES (3, 1, 1)"), unique ? 0x23503u : 0u);
            if (c.foreignKey) {
                EXPECT_EQ(Run("INSERT INTO g VALUES (2, 1, 9)"), 0x81521u);
                EXPECT_EQ(Run("DELETE FROM t WHERE a = 1 AND " + b + " = 2"), 0x81521u);
            }
            EXPECT_EQ(orx::test::DiagnoseReport(*Base(), kVerbose_Low), "");
            if (!unique) Script("DELETE FROM t WHERE id = 3");
            Reopen();
        }
    }
}

// A number does not become a date or a time, nor the other way round, also
// where the stored forms would carry the value over unchanged; a column
// with no value but NULL converts. A refusal leaves the table as it was.
TEST_F(AlterTable, NumbersAndDatesDoNotConvertIntoEachOther) {
    struct Case {
        char const* from;
        char const* values;
        char const* to;
        std::uint32_t code;
    } const cases[] = {
        {"SMALLINT", "(1, 5)", "DATE", 0x62509},
        {"INTEGER", "(1, 20240229), (2, NULL)", "DATE", 0x62509},
        {"INTEGER", "(1, 3600)", "TIME", 0x62509},
        {"BIGINT", "(1, 1)", "TIMESTAMP", 0x62509},
        {"DOUBLE", "(1, 1.0)", "DATE", 0x62509},
        {"BOOLEAN", "(1, TRUE)", "TIME", 0x62509},
        {"DATE", "(1, '2024-02-29')", "INTEGER", 0x62509},
        {"TIMESTAMP", "(1, '2024-02-29 10:00:00')", "BIGINT", 0x62509},
        {"TIME", "(1, '10:00:00')", "INTEGER", 0x62509},
        {"INTEGER", "(1, NULL), (2, NULL)", "DATE", 0},
        {"INTEGER", "", "DATE", 0},
        {"VARCHAR(20)", "(1, '2024-02-29')", "DATE", 0},
        {"DATE", "(1, '2024-02-29')", "VARCHAR(20)", 0},
        {"DATE", "(1, '2024-02-29')", "TIMESTAMP", 0},
    };
    for (Case const& c : cases) {
        std::string const text = std::string("ALTER TABLE m MODIFY v ") + c.to;
        SCOPED_TRACE(std::string(c.from) + " " + c.values + " to " + c.to);
        Run("DROP TABLE IF EXISTS m");
        Script(std::string("CREATE TABLE m (id INTEGER, v ") + c.from + ")" +
               (*c.values ? std::string(";INSERT INTO m (id, v) VALUES ") + c.values : std::string()));
        std::string const before = Rows("SELECT id, v FROM m ORDER BY id");
        std::string const shape = Shape("m");
        EXPECT_EQ(Run(text), c.code);
        if (c.code != 0) {
            EXPECT_EQ(Shape("m"), shape);
            EXPECT_EQ(Rows("SELECT id, v FROM m ORDER BY id"), before);
            Reopen();
            EXPECT_EQ(Shape("m"), shape);
            EXPECT_EQ(Rows("SELECT id, v FROM m ORDER BY id"), before);
        } else {
            EXPECT_NE(Shape("m"), shape);
        }
    }
}

// A constraint that an earlier action drops with its column (DROP COLUMN,
// or CHANGE and MODIFY, whose conversion drops the column's constraints but
// its checks and foreign keys) is no longer there for a later action:
// refused in preparation. A check that MODIFY keeps is still there.
TEST_F(AlterTable, AConstraintAnEarlierActionDropsIsGoneForALaterOne) {
    Script(std::string(kSetUp) + ";ALTER TABLE t ADD CONSTRAINT k CHECK (b IS NULL OR b > 0)" +
           ";ALTER TABLE t ADD CONSTRAINT u UNIQUE (b)");
    std::string const before = AllShapes();
    for (char const* statement : {"ALTER TABLE t MODIFY b BIGINT, DROP CONSTRAINT u",
                                  "ALTER TABLE t DROP COLUMN b, DROP CONSTRAINT k",
                                  "ALTER TABLE t DROP CONSTRAINT k, DROP CONSTRAINT k"}) {
        EXPECT_EQ(Run(statement), 0x2350Cu) << statement;
        EXPECT_EQ(AllShapes(), before) << statement;
    }
    EXPECT_EQ(Run("ALTER TABLE t MODIFY b BIGINT, DROP CONSTRAINT k"), 0u);
    EXPECT_EQ(Shape("t"), "t(id:8, a:20, b:10, )");
    EXPECT_EQ(Run("ALTER TABLE t DROP CONSTRAINT u"), 0x2350Cu);
}


struct LaterFailureCase {
    char const* refused;   // its last action fails over the records
    std::uint32_t code;
    char const* taken;     // the same with a last action that holds
    char const* shape;     // t's shape after it
};

// A drop or a conversion cannot be undone: when a later action of the
// statement would fail over the records (a check, a unique or a foreign
// key, over columns the earlier actions made, renamed or converted), or
// over a name one of them takes, the statement is refused before its
// first action, and the table keeps its columns, rows, indexes and
// constraints, also after a reopen. The same statements with a last
// action that holds run whole.
TEST_F(AlterTable, ALaterActionThatWouldFailRefusesTheStatementBeforeAnActionWithoutUndo) {
    char const* const setUp =
        "CREATE TABLE p (id INTEGER UNIQUE);"
        "INSERT INTO p (id) VALUES (1), (2), (3);"
        "CREATE TABLE t (id INTEGER PRIMARY KEY, a VARCHAR(20), b INTEGER DEFAULT 7, c INTEGER);"
        "INSERT INTO t (id, a, b, c) VALUES (1, 'x', 10, 1), (2, NULL, 20, 1), (3, 'zz', NULL, 4);"
        "ALTER TABLE t ADD CONSTRAINT pos CHECK (id > 0);"
        "ALTER TABLE t ADD CONSTRAINT ua UNIQUE (a);"
        "CREATE INDEX ib ON t (b)";
    LaterFailureCase const cases[] = {
        {"ALTER TABLE t DROP COLUMN a, ADD CONSTRAINT k CHECK (b > 15)", 0x23504,
         "ALTER TABLE t DROP COLUMN a, ADD CONSTRAINT k CHECK (b > 5)", "t(id:8 nn u, b:8 i d=7, c:8, )"},
        {"ALTER TABLE t MODIFY b BIGINT, ADD CONSTRAINT q UNIQUE (c)", 0x23503,
         "ALTER TABLE t MODIFY b BIGINT, ADD CONSTRAINT q UNIQUE (b)", "t(id:8 nn u, a:20 u, b:10 u, c:8, )"},
        {"ALTER TABLE t DROP CONSTRAINT pos, ADD CONSTRAINT f FOREIGN KEY (c) REFERENCES p (id)", 0x81524,
         "ALTER TABLE t DROP CONSTRAINT pos, ADD CONSTRAINT f FOREIGN KEY (id) REFERENCES p (id)", ""},
        {"ALTER TABLE t DROP PRIMARY KEY, ADD CONSTRAINT k CHECK (c < 3)", 0x23504,
         "ALTER TABLE t DROP PRIMARY KEY, ADD CONSTRAINT k CHECK (c < 5)", "t(id:8 nn, a:20 u, b:8 i d=7, c:8, )"},
        // over a column an earlier action makes, renames or converts
        {"ALTER TABLE t DROP INDEX ib, ADD d INTEGER DEFAULT 1, ADD CONSTRAINT k CHECK (d > 1)", 0x23504,
         "ALTER TABLE t DROP INDEX ib, ADD d INTEGER DEFAULT 1, ADD CONSTRAINT k CHECK (d > 0)",
         "t(id:8 nn u, a:20 u, b:8 d=7, c:8, d:8 d=1, )"},
        {"ALTER TABLE t DROP COLUMN c, ADD d INTEGER DEFAULT 1 UNIQUE", 0x23503,
         "ALTER TABLE t DROP COLUMN c, ADD d INTEGER DEFAULT 1", ""},
        {"ALTER TABLE t ALTER a RENAME AS aa, DROP COLUMN c, ADD CONSTRAINT k CHECK (aa <> 'x')", 0x23504,
         "ALTER TABLE t ALTER a RENAME AS aa, DROP COLUMN c, ADD CONSTRAINT k CHECK (aa <> 'y')",
         "t(id:8 nn u, aa:20 u, b:8 i d=7, )"},
        {"ALTER TABLE t MODIFY b VARCHAR(5), ADD CONSTRAINT k CHECK (b <> '10')", 0x23504,
         "ALTER TABLE t MODIFY b VARCHAR(5), ADD CONSTRAINT k CHECK (b <> '11')", ""},
        {"ALTER TABLE t DROP COLUMN c, ADD CONSTRAINT k FOREIGN KEY (b) REFERENCES p (id)", 0x81524,
         "ALTER TABLE t DROP COLUMN c, ADD CONSTRAINT k FOREIGN KEY (id) REFERENCES p (id)", ""},
        // a default the column cannot hold, the column's own, one an
        // earlier action makes, or the new type's
        {"ALTER TABLE t DROP COLUMN c, ALTER b SET DEFAULT 'abc'", 0x22018,
         "ALTER TABLE t DROP COLUMN c, ALTER b SET DEFAULT 8", "t(id:8 nn u, a:20 u, b:8 i d=8, )"},
        {"ALTER TABLE t DROP COLUMN c, ALTER b SET DEFAULT 99999999999", 0x22003,
         "ALTER TABLE t DROP COLUMN c, ALTER b SET DEFAULT -9", ""},
        {"ALTER TABLE t ADD d INTEGER, DROP COLUMN c, ALTER d SET DEFAULT 'abc'", 0x22018,
         "ALTER TABLE t ADD d INTEGER, DROP COLUMN c, ALTER d SET DEFAULT 3", ""},
        {"ALTER TABLE t DROP COLUMN c, MODIFY b SMALLINT DEFAULT 'abc'", 0x22018,
         "ALTER TABLE t DROP COLUMN c, MODIFY b SMALLINT DEFAULT 9", ""},
        {"ALTER TABLE t MODIFY a VARCHAR(5) DEFAULT 'abcdefgh'", 0x22001, "ALTER TABLE t MODIFY a VARCHAR(5) DEFAULT 'abc'",
         ""},
        {"ALTER TABLE t CHANGE c cc TINYINT DEFAULT 300", 0x22003, "ALTER TABLE t CHANGE c cc TINYINT DEFAULT 30", ""},
        // a name an earlier action takes
        {"ALTER TABLE t DROP COLUMN a, ADD d INTEGER, ADD d INTEGER", 0x80501,
         "ALTER TABLE t DROP COLUMN a, ADD d INTEGER, ADD e INTEGER", "t(id:8 nn u, b:8 i d=7, c:8, d:8, e:8, )"},
        {"ALTER TABLE t CHANGE b bb BIGINT, ALTER a RENAME AS bb", 0x80501,
         "ALTER TABLE t CHANGE b bb BIGINT, ALTER a RENAME AS aa", "t(id:8 nn u, aa:20 u, bb:10, c:8, )"},
    };
    for (LaterFailureCase const& c : cases) {
        SCOPED_TRACE(c.refused);
        for (char const* name : {"t", "p"}) Run(std::string("DROP TABLE IF EXISTS ") + name);
        Script(setUp);
        std::string const before = AllShapes();
        std::string const rowsBefore = Rows("SELECT * FROM t ORDER BY id");
        EXPECT_EQ(Run(c.refused), c.code);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(AllShapes(), before) << "round " << round;
            EXPECT_EQ(Rows("SELECT * FROM t ORDER BY id"), rowsBefore) << "round " << round;
            Reopen();
        }
        // The check, key or name the refused action would have made is
        // still free for the statement that holds.
        ASSERT_EQ(Run(c.taken), 0u) << c.taken;
        Reopen();
        if (*c.shape) {
            std::string const shape = Shape("t");
            EXPECT_EQ(shape.substr(0, std::strlen(c.shape)), c.shape) << shape;
        }
    }
    // A key another table's foreign key refers to cannot be dropped: known
    // before the column before it goes.
    for (char const* name : {"ch", "t", "p"}) Run(std::string("DROP TABLE IF EXISTS ") + name);
    Script(std::string(setUp) + ";CREATE TABLE ch (tid INTEGER REFERENCES t (id))");
    Reopen();
    std::string const before = AllShapes();
    EXPECT_EQ(Run("ALTER TABLE t DROP COLUMN c, DROP PRIMARY KEY"), 0x2350Fu);
    Reopen();
    EXPECT_EQ(AllShapes(), before);
    // A column the drop of which its keys refuse (a primary key over it, a
    // key another table's foreign key refers to, a foreign key over it and
    // others) refuses the statement before an earlier drop has run, where
    // the earlier column went with its values.
    for (char const* name : {"ch", "t", "p"}) Run(std::string("DROP TABLE IF EXISTS ") + name);
    Script(std::string(setUp) +
           ";ALTER TABLE t ADD d INTEGER DEFAULT 5;ALTER TABLE t ADD CONSTRAINT ubc UNIQUE (b, c);"
           "CREATE TABLE ch (id INTEGER, ta VARCHAR(20) REFERENCES t (a), e INTEGER DEFAULT 6, x INTEGER, y INTEGER,"
           " CONSTRAINT fxy FOREIGN KEY (x, y) REFERENCES t (b, c));"
           "INSERT INTO ch VALUES (1, 'x', 6, 10, 1)");
    std::pair<char const*, std::uint32_t> const drops[] = {
        {"ALTER TABLE t DROP COLUMN d, DROP COLUMN id", 0x23508},
        {"ALTER TABLE t DROP COLUMN d, DROP COLUMN a", 0x2350F},
        {"ALTER TABLE t DROP COLUMN d, DROP COLUMN c", 0x2350F},
        {"ALTER TABLE ch DROP COLUMN e, DROP COLUMN y", 0xA000},
    };
    for (auto const& [text, code] : drops) {
        SCOPED_TRACE(text);
        std::string const shapes = AllShapes();
        std::string const rows = Rows("SELECT * FROM t ORDER BY id") + Rows("SELECT * FROM ch ORDER BY id");
        EXPECT_EQ(Run(text), code);
        Reopen();
        EXPECT_EQ(AllShapes(), shapes);
        EXPECT_EQ(Rows("SELECT * FROM t ORDER BY id") + Rows("SELECT * FROM ch ORDER BY id"), rows);
    }
}

// A default or a type refused before the statement runs (tried on a
// column made apart, or on the statement's copy of the table) names the
// table's column, under its new name for a CHANGE, as the same value put
// into the column itself is named: never the column made apart.
TEST_F(AlterTable, AValueRefusedBeforeTheStatementRunsNamesTheTablesColumn) {
    Script("CREATE TABLE p (id INTEGER PRIMARY KEY);"
           "CREATE TABLE t (id INTEGER, a VARCHAR(10), b INTEGER, k INTEGER, CONSTRAINT t_k FOREIGN KEY (k) REFERENCES p (id));"
           "INSERT INTO p VALUES (1); INSERT INTO t VALUES (1, 'abc', 2, 1), (2, NULL, NULL, NULL)");
    struct Case {
        char const* statement;
        char const* message;
    } const cases[] = {
        {"ALTER TABLE t MODIFY a VARCHAR(5) DEFAULT 'abcdef'",
         "String data, right truncation: t.a: 'abcdef' has 6 characters, 5 fit"},
        {"ALTER TABLE t CHANGE a aa VARCHAR(3) DEFAULT 'abcd'",
         "String data, right truncation: t.aa: 'abcd' has 4 characters, 3 fit"},
        {"ALTER TABLE t MODIFY b SMALLINT DEFAULT 99999",
         "Numeric value out of range: t.b: 99999 (SHORT holds -32768 to 32767)"},
        {"ALTER TABLE t MODIFY b INTEGER DEFAULT 'abc'", "Invalid character value for cast: t.b: 'abc' is no number for LONG"},
        {"ALTER TABLE t ADD z INTEGER, MODIFY z DATE DEFAULT 'abc'",
         "Invalid datetime format: DATE 'abc' for column 't.z': expected YYYY-MM-DD"},
        {"ALTER TABLE t CHANGE b bb VARCHAR(3) DEFAULT 'abc', ALTER bb SET DEFAULT 'abcd'",
         "String data, right truncation: t.bb: 'abcd' has 4 characters, 3 fit"},
        {"ALTER TABLE t ADD z INTEGER, ALTER z SET DEFAULT 'abc'",
         "Invalid character value for cast: t.z: 'abc' is no number for LONG"},
        {"ALTER TABLE t MODIFY k DOUBLE", "Pointer field 'k' and key field 'id' have different kinds of values."},
        {"ALTER TABLE t CHANGE k kk BLOB", "Pointer field 'kk' and key field 'id' have different kinds of values."},
        // The same values put into the table's own column.
        {"ALTER TABLE t ALTER a SET DEFAULT 'abcdefghijk'",
         "String data, right truncation: t.a: 'abcdefghijk' has 11 characters, 10 fit"},
        {"ALTER TABLE t ALTER b SET DEFAULT 'abc'", "Invalid character value for cast: t.b: 'abc' is no number for LONG"},
    };
    std::string const before = AllShapes();
    std::string const rows = Rows("SELECT * FROM t ORDER BY id");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(MessageOf(c.statement), c.message);
        EXPECT_EQ(AllShapes(), before);
        EXPECT_EQ(Rows("SELECT * FROM t ORDER BY id"), rows);
    }
}

// How a refused statement meets a transaction: outside one; inside one
// that commits or rolls back; inside one whose change before it took the
// NULLs out of a column (so that a primary key over it holds); inside a
// read-only one, which refuses the first change.
enum class AroundRefusal { kOutside, kCommit, kRollback, kNullsTakenCommit, kNullsTakenRollback, kReadOnlyCommit,
                           kReadOnlyRollback };

// A statement of several actions whose later action (or later constraint
// of one ADD) refuses over the records, after an earlier one made a
// primary key over a column that took NULLs, a check, a unique key or a
// foreign key over two columns:
// what the refused statement leaves is what was there before it, the
// columns' nullability included (through the host API and SHOW COLUMNS),
// inside a transaction or out, after its COMMIT or ROLLBACK and after a
// reopen; the column takes NULLs again.
TEST_F(AlterTable, ARefusedStatementLeavesNothingInsideATransactionOrOut) {
    char const* const setUp =
        "CREATE TABLE p (id INTEGER UNIQUE);"
        "INSERT INTO p (id) VALUES (1), (2), (3);"
        "CREATE TABLE q (m INTEGER, n INTEGER, UNIQUE (m, n));"
        "INSERT INTO q VALUES (1, 1), (2, 1), (3, 4);"
        "CREATE TABLE t (id INTEGER, a VARCHAR(20), b INTEGER DEFAULT 7, c INTEGER);"
        "INSERT INTO t (id, a, b, c) VALUES (1, 'x', 10, 1), (2, NULL, 20, 1), (3, 'zz', NULL, 4)";
    char const* const initialRows = "(1, 'x', 10, 1)(2, NULL, 20, 1)(3, 'zz', NULL, 4)";
    struct Case {
        char const* statement;
        std::uint32_t code;  // outside a read-only transaction
        bool inPreparation = false;  // refused so, in a read-only transaction too
    } const cases[] = {
        {"ALTER TABLE t ADD PRIMARY KEY (id), ADD CONSTRAINT q UNIQUE (c)", 0x23503},
        {"ALTER TABLE t ADD CONSTRAINT pk PRIMARY KEY (id), ADD CONSTRAINT k CHECK (b > 15)", 0x23504},
        {"ALTER TABLE t ADD PRIMARY KEY (id), ADD d INTEGER DEFAULT 1 UNIQUE", 0x23503},
        // the second ADD finds the name the first takes when prepared
        {"ALTER TABLE t ADD PRIMARY KEY (id), ADD d INTEGER, ADD d INTEGER", 0x80501, true},
        {"ALTER TABLE t ADD PRIMARY KEY (id), ADD CONSTRAINT f FOREIGN KEY (c) REFERENCES p (id)", 0x81524},
        // a foreign key over two columns is a link of its own
        {"ALTER TABLE t ADD CONSTRAINT g FOREIGN KEY (id, c) REFERENCES q (m, n), ADD CONSTRAINT u UNIQUE (c)",
         0x23503},
        {"ALTER TABLE t ADD PRIMARY KEY (id), MODIFY c BIGINT UNIQUE", 0x23503, true},
        {"ALTER TABLE t ADD PRIMARY KEY (id), ALTER a RENAME AS aa, ADD CONSTRAINT q UNIQUE (c)", 0x23503},
        {"ALTER TABLE t ADD CONSTRAINT u UNIQUE (id), ADD PRIMARY KEY (id), ADD CONSTRAINT q UNIQUE (c)", 0x23503},
        {"ALTER TABLE t ADD PRIMARY KEY (id), ADD PRIMARY KEY (c)", 0x23509},
        // a's NULL refuses the key itself, unless the transaction took it out
        {"ALTER TABLE t ADD PRIMARY KEY (a), ADD CONSTRAINT q UNIQUE (c)", 0x23508},
        {"ALTER TABLE t ADD PRIMARY KEY (c)", 0x23508},
        // the later constraint of one ADD
        {"ALTER TABLE t ADD (PRIMARY KEY (id), CONSTRAINT q UNIQUE (c))", 0x23503},
        {"ALTER TABLE t ADD (CONSTRAINT k CHECK (b > 0), CONSTRAINT q UNIQUE (c))", 0x23503},
        {"ALTER TABLE t ALTER a RENAME AS aa, ADD (UNIQUE (id), CHECK (c > 1))", 0x23504},
        {"CREATE UNIQUE INDEX q ON t (c)", 0x23503},
    };
    using A = AroundRefusal;
    for (Case const& c : cases) {
        for (A around : {A::kOutside, A::kCommit, A::kRollback, A::kNullsTakenCommit, A::kNullsTakenRollback,
                         A::kReadOnlyCommit, A::kReadOnlyRollback}) {
            SCOPED_TRACE(std::string(c.statement) + " / " + std::to_string(static_cast<int>(around)));
            for (char const* name : {"t", "p", "q"}) Run(std::string("DROP TABLE IF EXISTS ") + name);
            Script(setUp);
            std::string const shapeAtBegin = AllShapes();
            std::string const columnsAtBegin = Rows("SHOW COLUMNS FROM t");
            bool const readOnly = around == A::kReadOnlyCommit || around == A::kReadOnlyRollback;
            bool const nullsTaken = around == A::kNullsTakenCommit || around == A::kNullsTakenRollback;
            bool const rollback =
                around == A::kRollback || around == A::kNullsTakenRollback || around == A::kReadOnlyRollback;
            if (readOnly) {
                ASSERT_EQ(Run("SET TRANSACTION READ ONLY"), 0u);
            }
            if (around != A::kOutside) {
                ASSERT_EQ(Run("BEGIN TRANSACTION"), 0u);
            }
            if (nullsTaken) {
                ASSERT_EQ(Run("UPDATE t SET a = 'w' WHERE a IS NULL"), 0u);
            }
            std::string const shape = AllShapes();
            std::string const rows = Rows("SELECT * FROM t ORDER BY id");
            std::string const columns = Rows("SHOW COLUMNS FROM t");
            std::uint32_t const code = Run(c.statement);
            if (readOnly) {
                EXPECT_EQ(code, c.inPreparation ? c.code : 0x51503u) << "refused before its first action";
            } else if (nullsTaken && std::string(c.statement).find("KEY (a)") != std::string::npos) {
                EXPECT_EQ(code, 0x23503u) << "the later action refuses";
            } else {
                EXPECT_EQ(code, c.code);
            }
            EXPECT_EQ(AllShapes(), shape) << "inside";
            EXPECT_EQ(Rows("SHOW COLUMNS FROM t"), columns) << "inside";
            EXPECT_EQ(Rows("SELECT * FROM t ORDER BY id"), rows) << "inside";
            if (around != A::kOutside) {
                ASSERT_EQ(Run(rollback ? "ROLLBACK" : "COMMIT"), 0u);
            }
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(round);
                EXPECT_EQ(AllShapes(), shapeAtBegin);
                EXPECT_EQ(Rows("SHOW COLUMNS FROM t"), columnsAtBegin);
                EXPECT_EQ(Rows("SELECT * FROM t ORDER BY id"), nullsTaken && !rollback ? rows : initialRows);
                EXPECT_EQ(orx::test::DiagnoseReport(*Base()), "");
                Reopen();
            }
            EXPECT_EQ(Run("INSERT INTO t (id, a, b, c) VALUES (NULL, NULL, 1, 1)"), 0u);
            EXPECT_EQ(Rows("SELECT COUNT(*) FROM t WHERE id IS NULL AND a IS NULL"), "(1)");
        }
    }
}


}  // namespace
}  // namespace orx::zsql::test
