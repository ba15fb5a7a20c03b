// User types made and edited by SQL, read back through the host API before
// and after a reopen: CREATE TYPE with its value lists per locale, ALTER
// TYPE's edits, DROP TYPE; refused forms give their codes and leave the
// types as they were; the fields of a type keep their values across edits
// and reopens.
#include <gtest/gtest.h>

#include <string>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_type.h"
#include "sql/query_result.h"
#include "sql_differential.h"

namespace orx::zsql::test {
namespace {

// Runs type statements and compares the outcome with short texts built from the host API, so a
// test can state what it expects as a string such as "255: a b | de: x y". Exec serves statements
// that must succeed, ExecOurs those whose code is itself under test. Describe and TypeNames read
// the live database, and tests call them on both sides of Reopen to see that an edit was stored. A
// type name is free for the next case only once its type is dropped, and a type used by a table's
// field can go only after that table.
class TypeStatements : public SqlDifferential {
protected:
    // An xException becomes a non-fatal failure carrying the statement, the code in hex and the
    // message, so the test runs on and later expectations may fail as a consequence.
    void Exec(std::string const& text) {
        try {
            db->SqlExecute(String::fromUtf8(text));
        } catch (xException const& e) {
            ADD_FAILURE() << text << ": " << std::hex << e.get_ErrorCode() << " " << e.get_ErrorString().toUtf8();
        }
    }
    // The raw pointer owns nothing. Callers ask again each time instead of keeping it, which
    // matters because Reopen comes between many of the calls.
    I_Database* Base() const { return db->get_BaseDatabase().get(); }
    // The type in one line: its limit, the default list, then each locale's.
    std::string Describe(char const* name) const {
        // An unknown name gives "none", so a comparison with a description fails readably instead
        // of dereferencing null.
        smart_ptr<I_Type> type = Base()->get_Type(String(name));
        if (!type) return "none";
        auto* e = static_cast<I_Type_Enumerated*>(type->QueryInterface(IID_I_Type_Enumerated));
        if (!e) return "not an enumeration";
        // The limit shows the width of the enumeration: 255 for ENUM and ENUM8, 65535 for ENUM16.
        // With no identifiers the text ends at the colon, as in "255:".
        std::string s = std::to_string(e->get_MaxIdentCount()) + ":";
        // Identifiers, locales and types are all numbered from 1 in this API, hence the inclusive
        // upper bounds.
        for (std::uint16_t i = 1; i <= e->get_IdentCount(); ++i) s += " " + e->get_IdentAsString(i).toUtf8();
        if (smart_ptr<StringList> locales = e->get_LocaleList())
            for (std::uint32_t l = 1; l <= locales->get_Count(); ++l) {
                String const locale = locales->get_ItemAt(l);
                s += " | " + locale.toUtf8() + ":";
                // Runs to the count of the default list, not of the locale's own, so a value the
                // locale was never given a word for still shows whatever the type answers for it.
                for (std::uint16_t i = 1; i <= e->get_IdentCount(); ++i)
                    s += " " + e->get_LocaleIdentAsString(locale, i).toUtf8();
            }
        // The suffixes have a fixed order, and the ordinary state (instantiable, not final, no
        // base) adds nothing. Expected texts must keep that order, as in "255: q (not
        // instantiable) (final)".
        if (!type->get_IsInstantiable()) s += " (not instantiable)";
        if (type->get_IsFinal()) s += " (final)";
        if (smart_ptr<I_Type> base = type->get_BaseType()) s += " (under " + base->get_TypeName().toUtf8() + ")";
        return s;
    }
    // Lists only enumerations, which keeps the built-in types out, in the order of the type index.
    // Each name is followed by a space, so two types read "t u " and none reads "".
    std::string TypeNames() const {
        std::string s;
        for (std::uint32_t i = 1; i <= Base()->get_TypeCount(); ++i) {
            smart_ptr<I_Type> t = Base()->get_Type(i);
            if (t && t->get_Category() == tcEnumeratedType) s += t->get_TypeName().toUtf8() + " ";
        }
        return s;
    }
    // Builds a value list of n distinct identifiers for the limit cases: Idents(3) gives ('v1',
    // 'v2', 'v3').
    static std::string Idents(int n) {
        std::string s = "(";
        for (int i = 1; i <= n; ++i) s += (i > 1 ? ", 'v" : "'v") + std::to_string(i) + "'";
        return s + ")";
    }
};

struct CreateCase {
    std::string sql;
    // Null where the description is too long to write out; such a case checks only that the
    // description survives the reopen.
    char const* described;
};

// Every case makes t anew, so each must end with t dropped. The expected texts also show that
// locales are listed in name order, not statement order: 'fr' before 'de' in the SQL reads back as
// de, then fr.
TEST_F(TypeStatements, CreateTypeMakesTheEnumeration) {
    CreateCase const cases[] = {
        {"CREATE TYPE t AS ENUM8 ('a', 'b')", "255: a b"},
        {"CREATE TYPE t AS ENUM ('a', 'b'), 'de' : ('x', 'y')", "255: a b | de: x y"},
        {"CREATE TYPE t AS ENUM ('a', 'b'), 'fr' : ('u', 'v'), 'de' : ('x', 'y')", "255: a b | de: x y | fr: u v"},
        {"CREATE TYPE t AS ENUM16 ('a')", "65535: a"},
        // Adjacent literals are one identifier; an identifier may begin with a digit.
        {"CREATE TYPE t AS ENUM ('1a', 'b' 'c')", "255: 1a bc"},
        {"CREATE TYPE IF NOT EXISTS t AS ENUM8 ()", "255:"},
        {"CREATE OR REPLACE TYPE t AS ENUM ('z')", "255: z"},
        {"CREATE TYPE s.t AS ENUM ('q') NOT FINAL", "255: q"},
        {"CREATE TYPE t AS ENUM ('q') FINAL", "255: q (final)"},
        {"CREATE TYPE t AS ENUM ('q') NOT INSTANTIABLE", "255: q (not instantiable)"},
        {"CREATE TYPE t AS ENUM ('q') NOT INSTANTIABLE FINAL", "255: q (not instantiable) (final)"},
        {"CREATE OR REPLACE TYPE t AS ENUM ('q') INSTANTIABLE NOT FINAL", "255: q"},
        // A later option of a kind overrides an earlier one.
        {"CREATE TYPE t AS ENUM ('q') FINAL NOT INSTANTIABLE NOT FINAL INSTANTIABLE", "255: q"},
        {"CREATE TYPE t AS ENUM ('q') NOT FINAL FINAL", "255: q (final)"},
        // The type takes nothing from its method specifications.
        {"CREATE TYPE t AS ENUM ('q') METHOD m(a INT) RETURNS INT, STATIC METHOD n() RETURNS VARCHAR(5)", "255: q"},
        {"CREATE TYPE t AS ENUM16 " + Idents(256), nullptr},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.sql);
        Exec(c.sql);
        // Taken before the reopen and used as the reference after it, so even a case without an
        // expected text compares two real readings.
        std::string const made = Describe("t");
        if (c.described) {
            EXPECT_EQ(made, c.described);
        }
        Reopen();
        EXPECT_EQ(Describe("t"), made) << "after the reopen";
        // The drop comes after the reopen, so it acts on the type as loaded from storage, and the
        // empty name list proves the next case starts clean.
        Exec("DROP TYPE t");
        EXPECT_EQ(TypeNames(), "");
    }
}

struct RefusedCase {
    std::string sql;
    // The exact code expected from ExecOurs; 0 means the statement is accepted and yet must change
    // nothing.
    std::uint32_t code;
};

TEST_F(TypeStatements, RefusedStatementsChangeNothing) {
    Exec("CREATE TYPE t AS ENUM ('a', 'b'), 'de' : ('x', 'y')");
    Exec("CREATE TYPE u AS ENUM ('p')");
    // The field c makes u a type in use, which is what the cases on replacing and dropping u rely
    // on.
    Exec("CREATE TABLE used (id INTEGER, c u)");
    std::string const t = Describe("t"), u = Describe("u");
    // Cases on t count from its two values. Idents(254) would make 2 + 254 = 256, one over the
    // limit of 255. A new locale must name all three values after 'c' is added, so 'fr' : ('c1')
    // is refused, while 'de' needs exactly one more. Adding 'x' is refused though only the 'de'
    // list has it, since a value without a 'de' word shows there under its default identifier.
    RefusedCase const cases[] = {
        {"CREATE TYPE n AS ENUM " + Idents(256), 0x96512},
        {"CREATE TYPE n AS ENUM8 " + Idents(256), 0x96512},
        {"CREATE TYPE n AS ENUM ('a', 'a')", 0x51508},
        {"CREATE TYPE n AS ENUM ('a:b')", 0x62509},
        {"CREATE TYPE n AS ENUM ('a', 'b\"c')", 0x62509},
        {"CREATE TYPE n AS ENUM ('a'), 'de' : ('x', 'y')", 0x96514},
        {"CREATE TYPE n AS ENUM ('a'), 'de' : ('x'), 'de' : ('y')", 0x96513},
        {"CREATE TYPE n AS ENUM ('a'), 'de' : ('a:')", 0x62509},
        {"CREATE TYPE t AS ENUM ('c')", 0x96502},
        {"CREATE TYPE n AS INTEGER", 0xA000},
        {"CREATE TYPE n", 0xA000},
        {"CREATE TYPE n AS ENUM ('a'), 'de' ('x')", 0x71000},
        {"CREATE TYPE n AS ENUM 'a'", 0x71000},
        // A type a field uses is neither replaced nor dropped.
        {"CREATE OR REPLACE TYPE u AS ENUM ('q')", 0x96509},
        {"DROP TYPE u", 0x96509},
        {"DROP TYPE u RESTRICT", 0x96509},
        {"DROP TYPE nosuch", 0x96501},
        // The built-in types are not the statements' to drop, replace or edit.
        {"DROP TYPE \"Integer\"", 0x96508},
        // INTEGER unquoted is the keyword, not a type name.
        {"DROP TYPE Integer", 0x71000},
        {"DROP TYPE IF EXISTS \"Integer\" RESTRICT", 0x96508},
        {"CREATE OR REPLACE TYPE \"Integer\" AS ENUM ('a')", 0x96508},
        {"CREATE TYPE IF NOT EXISTS \"Integer\" AS ENUM ('a')", 0},
        {"CREATE TYPE \"Integer\" AS ENUM ('a')", 0x96502},
        {"ALTER TYPE \"Integer\" ADD VALUE 'x'", 0x96511},
        {"ALTER TYPE \"Integer\" CHANGE VALUE 'a' TO 'b'", 0x96511},
        {"ALTER TYPE \"Integer\" DROP VALUES 'de'", 0x96511},
        {"ALTER TYPE \"Integer\" RENAME TO n", 0x96508},
        {"DROP TYPE IF NOT EXISTS t", 0x71000},
        {"ALTER TYPE nosuch RENAME TO n", 0x96501},
        {"ALTER TYPE t RENAME TO u", 0x96502},
        {"ALTER TYPE t RENAME n", 0x71000},
        {"ALTER TYPE t CHANGE VALUE 'zz' TO 'q'", 0x51500},
        {"ALTER TYPE t CHANGE VALUE 'a' TO 'b'", 0x51508},
        {"ALTER TYPE t CHANGE VALUE 'a' TO 'x:y'", 0x62509},
        {"ALTER TYPE t CHANGE VALUE 'de' : 'zz' TO 'q'", 0x51500},
        {"ALTER TYPE t CHANGE VALUE 'fr' : 'a' TO 'q'", 0x96515},
        {"ALTER TYPE t ADD VALUE 'a'", 0x51508},
        {"ALTER TYPE t ADD VALUE 'x'", 0x51508},
        {"ALTER TYPE t ADD VALUE 'c', 'de' : 'y'", 0x51508},
        {"ALTER TYPE t ADD VALUES ('c', 'c')", 0x51508},
        {"ALTER TYPE t ADD VALUES ('c'), 'fr' : ('c1')", 0x96514},
        {"ALTER TYPE t ADD VALUES ('c'), 'de' : ('c1', 'c2')", 0x96514},
        {"ALTER TYPE t ADD VALUES ('c'), 'en' : ('a1', 'b1', 'c1')", 0x96513},
        {"ALTER TYPE t ADD VALUES ('c'), 'de' : ('c1'), 'de' : ('c2')", 0x96513},
        {"ALTER TYPE t ADD VALUES " + Idents(254), 0x96512},
        {"ALTER TYPE t ADD 'c'", 0x71000},
        {"ALTER TYPE t DROP VALUES 'fr'", 0x96515},
        {"ALTER TYPE t DROP VALUES 'en'", 0x96515},
        {"ALTER TYPE t DROP VALUE 'de'", 0x71000},
    };
    // Counts the built-in types too, so a stray type that is not an enumeration, which TypeNames
    // would skip, is still noticed.
    std::uint32_t const types = Base()->get_TypeCount();
    for (auto const& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(ExecOurs(c.sql), c.code);
        EXPECT_EQ(Base()->get_TypeCount(), types);
        // Fatal, because the next line dereferences the same lookup. Together they show that the
        // cases naming "Integer" neither removed it nor turned it into an enumeration.
        ASSERT_TRUE(Base()->get_Type(String("Integer")));
        EXPECT_EQ(Base()->get_Type(String("Integer"))->get_Category(), tcIntegerType);
        EXPECT_EQ(TypeNames(), "t u ");
        EXPECT_EQ(Describe("t"), t);
        EXPECT_EQ(Describe("u"), u);
    }
    Reopen();
    EXPECT_EQ(Describe("t"), t);
    // The same absent name without IF EXISTS is refused with 0x96501 in the table above.
    EXPECT_EQ(ExecOurs("DROP TYPE IF EXISTS nosuch"), 0u);
    // The table must go first: while its field uses u, the drop on the next line would be refused
    // with 0x96509.
    EXPECT_EQ(ExecOurs("DROP TABLE used"), 0u);
    EXPECT_EQ(ExecOurs("DROP TYPE u"), 0u);
    EXPECT_EQ(TypeNames(), "t ");
}

// Follows one type through a chain of edits, each building on the last, so the order of the
// statements matters. The rows are inserted between edits to show that a stored value follows its
// place in the list and not the text it was inserted with.
TEST_F(TypeStatements, AlterTypeEditsTheListsAndFieldsKeepTheirValues) {
    Exec("CREATE TYPE color AS ENUM ('red', 'green'), 'de' : ('rot', 'gruen')");
    Exec("CREATE TABLE p (id INTEGER, c color)");
    Exec("INSERT INTO p VALUES (1, 'red')");
    Exec("INSERT INTO p VALUES (2, 'green')");
    Exec("INSERT INTO p VALUES (3, NULL)");
    Exec("ALTER TYPE color ADD VALUE 'blue', 'de' : 'blau'");
    EXPECT_EQ(Describe("color"), "255: red green blue | de: rot gruen blau");
    Exec("INSERT INTO p VALUES (4, 'blue')");
    // Row 1 was inserted as 'red' and is expected to read 'crimson' later, with no update of the
    // table.
    Exec("ALTER TYPE color CHANGE VALUE 'red' TO 'crimson'");
    // With a locale in front, only that locale's word changes; the default list keeps 'green'.
    Exec("ALTER TYPE color CHANGE VALUE 'de' : 'gruen' TO 'grün'");
    // A locale the type has not yet names every value; one it has, the new ones only.
    Exec("ALTER TYPE color ADD VALUES ('white'), 'fr' : ('rouge', 'vert', 'bleu', 'blanc')");
    // 'fr' was new and so named all four values, three old and one added. 'de' was given nothing
    // for 'white' and shows the default identifier in that place.
    EXPECT_EQ(Describe("color"), "255: crimson green blue white | de: rot grün blau white | fr: rouge vert bleu blanc");
    // Without a default list the statement adds no value, only a locale, which must then cover the
    // four values already there.
    Exec("ALTER TYPE color ADD VALUES 'it' : ('rosso', 'verde', 'blu', 'bianco')");
    // One new value, so each locale gives one word, in any order of locales. 'schwarz' lands in
    // fifth place and the 'white' gap in 'de' stays as it was.
    Exec("ALTER TYPE color ADD VALUES ('black'), 'de' : ('schwarz'), 'it' : ('nero'), 'fr' : ('noir')");
    std::string const described =
        "255: crimson green blue white black | de: rot grün blau white schwarz | fr: rouge vert bleu blanc noir | "
        "it: rosso verde blu bianco nero";
    EXPECT_EQ(Describe("color"), described);
    Exec("INSERT INTO p VALUES (5, 'black')");
    // Read before the reopen and kept as the reference for the later reads, after the reopen and
    // after the rename.
    Rows const before = RunOursText("SELECT id, c FROM p");
    auto texts = [](Rows const& rows) {
        std::string s;
        for (Row const& r : rows) s += Show(r) + " ";
        return s;
    };
    EXPECT_EQ(texts(before), "(1, 'crimson') (2, 'green') (3, NULL) (4, 'blue') (5, 'black') ");
    Reopen();
    EXPECT_EQ(Describe("color"), described);
    EXPECT_EQ(texts(RunOursText("SELECT id, c FROM p")), texts(before));
    // Dropping a locale leaves the values themselves alone, so the rows must read the same
    // afterwards.
    Exec("ALTER TYPE color DROP VALUES 'fr'");
    Exec("ALTER TYPE color RENAME TO colour");
    Reopen();
    EXPECT_EQ(TypeNames(), "colour ");
    EXPECT_EQ(Describe("colour"), "255: crimson green blue white black | de: rot grün blau white schwarz | it: rosso "
                                  "verde blu bianco nero");
    EXPECT_EQ(texts(RunOursText("SELECT id, c FROM p")), texts(before));
    // The field still holds the type under its new name. A plain drop cascades to derived types
    // but not to a table's field, so p has to be dropped first.
    EXPECT_EQ(ExecOurs("DROP TYPE colour"), 0x96509u);
    Exec("DROP TABLE p");
    Exec("DROP TYPE colour CASCADE");
    EXPECT_EQ(TypeNames(), "");
}

// A query whose rows are copied into a result table first (a view, a
// derived table, a WITH query, a UNION, a grouping) keeps an enumeration
// column as its identifiers, NULL as NULL, before and after a reopen.
TEST_F(TypeStatements, QueriesThatCopyTheirRowsKeepEnumerationColumns) {
    Exec("CREATE TYPE color AS ENUM ('red', 'green')");
    Exec("CREATE TYPE wide AS ENUM16 ('a', 'b')");
    Exec("CREATE TABLE p (id INTEGER, c color, w wide)");
    Exec("INSERT INTO p VALUES (1, 'red', 'b'), (2, 'green', NULL), (3, NULL, 'a'), (4, 'green', 'a')");
    Exec("CREATE VIEW v AS SELECT id, c, w FROM p WHERE id > 1");
    struct QueryCase {
        char const* sql;
        char const* rows;
    };
    // In the UNION the first half gives 'red' and 'green', the second NULL and 'green' twice, and
    // duplicates merge into three rows. In the grouping NULL forms a group of its own, and 'green'
    // counts rows 2 and 4.
    QueryCase const cases[] = {
        {"SELECT id, c, w FROM v ORDER BY id", "(2, 'green', NULL) (3, NULL, 'a') (4, 'green', 'a') "},
        {"SELECT id, c FROM (SELECT id, c FROM p) AS d ORDER BY id", "(1, 'red') (2, 'green') (3, NULL) (4, 'green') "},
        {"WITH q AS (SELECT w FROM p WHERE id < 3) SELECT w FROM q ORDER BY w", "(NULL) ('b') "},
        {"SELECT c FROM p WHERE id < 3 UNION SELECT c FROM p WHERE id > 2 ORDER BY c", "(NULL) ('red') ('green') "},
        {"SELECT c, COUNT(*) FROM p GROUP BY c ORDER BY c", "(NULL, 1) ('red', 1) ('green', 2) "},
    };
    // The first round runs on the database as made, the second on the reopened one, with the same
    // expected rows.
    for (int round = 0; round < 2; ++round) {
        for (QueryCase const& c : cases) {
            std::string seen;
            try {
                for (Row const& r : RunOursText(c.sql)) seen += Show(r) + " ";
            } catch (xException const& e) {
                // A refusal becomes the text compared, so the mismatch shows its message and the
                // remaining queries still run.
                seen = "refused: " + e.get_ErrorString().toUtf8();
            }
            EXPECT_EQ(seen, c.rows) << c.sql;
        }
        Reopen();
    }
}

// A type derived from another through the host goes with its base by
// CASCADE (the default) and holds it against RESTRICT and OR REPLACE; a
// field of the derived type holds both.
TEST_F(TypeStatements, DerivedTypesGoWithTheirBaseByCascade) {
    // Links two existing types through the host, since UNDER in CREATE TYPE sets no base. Both
    // directions are registered: Describe reads the base from the derived type, while
    // get_DerivedTypeCount reads the other side.
    auto derive = [&](char const* name, char const* base) {
        smart_ptr<I_Type> d = Base()->get_Type(String(name));
        smart_ptr<I_Type> b = Base()->get_Type(String(base));
        d->RegisterBaseType(b);
        b->RegisterDerivedType(d);
    };
    Exec("CREATE TYPE base AS ENUM ('a', 'b')");
    Exec("CREATE TYPE mid AS ENUM ('c')");
    Exec("CREATE TYPE leaf AS ENUM ('d')");
    derive("mid", "base");
    derive("leaf", "mid");
    // The links were made outside SQL, so the reopen checks that they are stored before any case
    // depends on them.
    Reopen();
    EXPECT_EQ(TypeNames(), "base mid leaf ");
    EXPECT_EQ(Describe("leaf"), "255: d (under mid)");
    EXPECT_EQ(Describe("mid"), "255: c (under base)");
    Exec("CREATE TABLE used (id INTEGER, c leaf)");
    // With RESTRICT or OR REPLACE the derived type is what refuses (0x96506), even though the
    // field of leaf is there too. With CASCADE, stated or by default, derived types are no
    // obstacle, so the field decides (0x96509).
    RefusedCase const cases[] = {
        {"DROP TYPE base RESTRICT", 0x96506},
        {"DROP TYPE mid RESTRICT", 0x96506},
        {"CREATE OR REPLACE TYPE base AS ENUM ('z')", 0x96506},
        {"CREATE OR REPLACE TYPE mid AS ENUM ('z')", 0x96506},
        // The field of leaf holds every type above it.
        {"DROP TYPE base", 0x96509},
        {"DROP TYPE base CASCADE", 0x96509},
        {"DROP TYPE leaf", 0x96509},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(ExecOurs(c.sql), c.code);
        EXPECT_EQ(TypeNames(), "base mid leaf ");
        EXPECT_EQ(Describe("base"), "255: a b");
        EXPECT_EQ(Describe("mid"), "255: c (under base)");
        EXPECT_EQ(Describe("leaf"), "255: d (under mid)");
    }
    Exec("DROP TABLE used");
    // Dropping the leaf lets its base go alone: it holds no derived type then.
    Exec("DROP TYPE leaf RESTRICT");
    // Dropping leaf must also take it off the list kept by mid, or mid would still count a derived
    // type that is gone.
    EXPECT_EQ(Base()->get_Type(String("mid"))->get_DerivedTypeCount(), 0u);
    // Made and linked again so that the next drop has two levels to go through: base takes mid,
    // and mid takes leaf.
    Exec("CREATE TYPE leaf AS ENUM ('d')");
    derive("leaf", "mid");
    Exec("DROP TYPE base");
    EXPECT_EQ(TypeNames(), "");
    // Shows that the cascade reached storage and that no derived type comes back on loading.
    Reopen();
    EXPECT_EQ(TypeNames(), "");
}

// What CREATE TYPE reads and does not keep is the statement's warning; the
// statement is taken.
TEST_F(TypeStatements, WhatTheTypeDoesNotKeepIsAWarning) {
    struct WarnCase {
        char const* sql;
        char const* warnings;
    };
    WarnCase const cases[] = {
        {"CREATE TYPE t AS ENUM ('q')", ""},
        {"CREATE TYPE t AS ENUM ('q') NOT FINAL METHOD m(a INT) RETURNS INT, STATIC METHOD n() RETURNS VARCHAR(5)",
         "Create Type : Method specifications of type t are read and not kept.;"},
        {"CREATE TYPE t UNDER base AS ENUM ('q')", "Create Type : UNDER of type t is read and not applied.;"},
        {"CREATE TYPE t UNDER base AS ENUM ('q') OVERRIDEN METHOD m() RETURNS INT",
         "Create Type : UNDER of type t is read and not applied.;"
         "Create Type : Method specifications of type t are read and not kept.;"},
    };
    // Named by the UNDER cases below and kept for the whole loop; only t is dropped between cases.
    Exec("CREATE TYPE base AS ENUM ('a')");
    for (WarnCase const& c : cases) {
        SCOPED_TRACE(c.sql);
        smart_ptr<QueryResult> result = db->SqlQueryEx(String(c.sql), 7);
        // The list itself must exist even for a statement without warnings, where it is expected
        // to be empty and not null. The check is fatal because the loop below dereferences it.
        ASSERT_TRUE(result && result->get_Warnings());
        std::string seen;
        // Each warning is closed by a semicolon and the order counts: the one on UNDER comes
        // before the one on method specifications.
        for (std::uint32_t i = 1; i <= result->get_Warnings()->get_Count(); ++i)
            seen += result->get_Warnings()->get_ItemAt(i).toUtf8() + ";";
        EXPECT_EQ(seen, c.warnings);
        // All cases end in the same plain type, so neither UNDER nor the methods leave a trace in
        // it.
        EXPECT_EQ(Describe("t"), "255: q");
        Exec("DROP TYPE t");
    }
}

// UNDER is read and not applied: the type is made without a base.
TEST_F(TypeStatements, UnderMakesTheTypeWithoutABase) {
    Exec("CREATE TYPE base AS ENUM ('a')");
    Exec("CREATE TYPE t UNDER base AS ENUM ('q') NOT FINAL");
    Reopen();
    EXPECT_EQ(Describe("t"), "255: q");
    // Checks the other side of the link: Describe shows that t has no base, this shows that base
    // does not list t.
    EXPECT_EQ(Base()->get_Type(String("base"))->get_DerivedTypeCount(), 0u);
    // RESTRICT is the telling form here, as it is refused when a derived type exists. That it
    // succeeds and t remains confirms the two are unrelated.
    Exec("DROP TYPE base RESTRICT");
    EXPECT_EQ(TypeNames(), "t ");
}

}  // namespace
}  // namespace orx::zsql::test
