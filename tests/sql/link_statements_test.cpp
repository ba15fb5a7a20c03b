// Links made, changed and filled by SQL, read back through the host API
// before and after a reopen: CREATE BINARY LINK in its forms, DROP LINK,
// ALTER LINK, LINK and UNLINK RECORDS; refused forms give their codes and
// leave the links and their pairs as they were.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "links/i_link2.h"
#include "links/i_link2_with_order.h"
#include "sql/i_sql_statement.h"
#include "sql_differential.h"

namespace orx::zsql::test {
namespace {

using Pairs = std::set<std::pair<RecID, RecID>>;

class LinkStatements : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        for (char const* t : {"a", "b", "c"}) {
            Exec(std::string("CREATE TABLE ") + t + " (id INTEGER)");
            for (int i = 1; i <= 6; ++i) Exec(std::string("INSERT INTO ") + t + " VALUES (" + std::to_string(i) + ")");
        }
    }
    std::uint32_t Exec(std::string const& text) {
        std::uint32_t count = 0;
        try {
            count = db->SqlExecute(String::fromUtf8(text));
        } catch (xException const& e) {
            ADD_FAILURE() << text << ": " << std::hex << e.get_ErrorCode() << " " << e.get_ErrorString().toUtf8();
        }
        return count;
    }
    I_Database* Base() const { return db->get_BaseDatabase().get(); }
    smart_ptr<I_Link> Link(char const* name) const { return Base()->get_Link(String(name)); }
    std::string TableName(I_TableEx* t) const { return t ? t->get_Name().toUtf8() : "-"; }
    // The link as one line: left, right, their types, order, rule, temporary.
    std::string Shape(char const* name) const {
        smart_ptr<I_Link> l = Link(name);
        if (!l) return "none";
        auto* two = static_cast<I_Link2*>(l->QueryInterface(I_Link2::kIID));
        bool const ordered = l->QueryInterface(I_Link2_WithOrder::kIID) != nullptr;
        return TableName(l->get_Table(1)) + " " + TableName(l->get_Table(2)) + " " +
               (two ? std::to_string(two->get_LeftType()) + std::to_string(two->get_RightType()) : "??") +
               (ordered ? " ordered" : "") + " rule " + std::to_string(l->get_OnDelete()) +
               (l->get_IsTemporary() ? " temporary" : "") + (l->get_IsSystem() ? " system" : "");
    }
    // Every pair of the link, walked from its first table, as (first, second).
    Pairs PairsOf(char const* name) const {
        Pairs pairs;
        smart_ptr<I_Link> l = Link(name);
        if (!l) return pairs;
        I_TableEx* first = l->get_Table(1);
        I_TableEx* second = l->get_Table(2);
        for (RecID r = 1; r <= first->get_RecordCount(); ++r) {
            smart_ptr<ArraySet> set = l->FindLinked(r, first, second, kFromParentToChild);
            for (RecID k = 1; set && k <= set->get_Count(); ++k) pairs.insert({r, set->get_ItemAt(k)});
        }
        return pairs;
    }
    // Each record's pointer in an ObjectPtr column, "N" where it is NULL.
    std::string Pointers(char const* table, char const* column) const {
        smart_ptr<I_TableEx> t = Base()->get_Table(String(table));
        std::string s;
        for (bool more = t->FirstRecord(); more; more = t->NextRecord()) {
            I_FieldEx* f = t->get_Field(String(column));
            s += f->get_IsNull() ? "N " : std::to_string(f->get_Value()->get_ULong()) + " ";
        }
        return s;
    }
    std::string LinkNames() const {
        std::string s;
        for (std::uint32_t i = 1; i <= Base()->get_LinkCount(); ++i) s += Base()->get_Link(i)->get_LinkName().toUtf8() + " ";
        return s;
    }
};

struct CreateCase {
    char const* sql;
    char const* shape;  // left right types [ordered] rule [temporary]
};

TEST_F(LinkStatements, CreateBinaryLinkMakesTheLinkItSays) {
    CreateCase const cases[] = {
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY", "a b 10 rule 3"},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS 1 TO 0", "a b 10 rule 3"},
        // MANY TO ONE is kept as ONE TO MANY with the ONE table on the left.
        {"CREATE BINARY LINK l ON TABLES (a, b) AS MANY TO ONE", "b a 10 rule 3"},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS MANY TO MANY ON DELETE SET NULL", "a b 00 rule 1"},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO ONE ON DELETE CASCADE OWNER b", "b a 11 rule 2"},
        // The owner is always on the left; the types follow their tables.
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY OWNER b", "b a 01 rule 3"},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY OWNER a", "a b 10 rule 3"},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY ON DELETE SET DEFAULT", "a b 10 rule 4"},
        {"CREATE BINARY LINK WITH ORDER l ON TABLES (a, b) AS ONE TO MANY", "a b 10 ordered rule 3"},
        {"CREATE BINARY LINK WITH ORDER l ON TABLES (a, b) AS MANY TO MANY ON DELETE NO ACTION",
         "a b 00 ordered rule 3"},
        {"CREATE BINARY LINK IF NOT EXISTS l ON TABLES (a, a) AS ONE TO MANY", "a a 10 rule 3"},
        {"CREATE OR REPLACE BINARY LINK l ON TABLES (c, b) AS MANY TO MANY", "c b 00 rule 3"},
        {"CREATE TEMPORARY BINARY LINK l ON TABLES (a, b) AS MANY TO MANY", "a b 00 rule 3 temporary"},
        {"CREATE GLOBAL TEMPORARY BINARY LINK l ON TABLES (a, b) AS ONE TO ONE", "a b 11 rule 3 temporary"},
        {"CREATE LOCAL TEMPORARY RAM BINARY LINK l ON TABLES (a, b) AS MANY TO MANY", "a b 00 rule 3 temporary"},
        {"CREATE RAM BINARY LINK l ON TABLES (a, b) AS MANY TO ONE", "b a 10 rule 3"},
        // A system link keeps its pairs with the schema, and across a reopen.
        {"CREATE SYSTEM BINARY LINK l ON TABLES (a, b) AS ONE TO MANY", "a b 10 rule 3 system"},
        {"CREATE OR REPLACE SYSTEM BINARY LINK WITH ORDER l ON TABLES (b, c) AS MANY TO MANY ON DELETE SET NULL",
         "b c 00 ordered rule 1 system"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.sql);
        Exec(c.sql);
        EXPECT_EQ(Shape("l"), c.shape);
        // The statement's first table, then its second.
        std::string const sql = c.sql;
        std::size_t const open = sql.find('(') + 1;
        std::string const first = sql.substr(open, sql.find(',', open) - open);
        std::string const second = sql.substr(sql.find(',', open) + 2, sql.find(')', open) - sql.find(',', open) - 2);
        Exec("LINK RECORDS (1, 2) OF " + first + " WITH RECORDS (2, 3) OF " + second);
        bool const temporary = Link("l")->get_IsTemporary();
        bool const ram = std::string(c.sql).find("RAM") != std::string::npos;
        Pairs const before = PairsOf("l");
        EXPECT_EQ(before.size(), 2u);
        Reopen();
        if (temporary || ram) {
            // Neither a temporary link nor one kept in memory outlives its database's session.
            EXPECT_TRUE(!Link("l") || PairsOf("l").empty()) << Shape("l");
        } else {
            EXPECT_EQ(Shape("l"), c.shape) << "after the reopen";
            EXPECT_EQ(PairsOf("l"), before) << "after the reopen";
        }
        if (Link("l")) Exec("DROP LINK l");
        EXPECT_EQ(LinkNames(), "");
    }
}

struct RefusedCase {
    char const* sql;
    std::uint32_t code;
};

// ONE and MANY say a link's types and are names everywhere else: a
// column's alias, a column, a table, a link's own name; the link made
// over such names still takes them as its types.
TEST_F(LinkStatements, TheWordsOfLinkTypesAreNamesElsewhere) {
    Exec("CREATE TABLE one (many INTEGER, one VARCHAR(5))");
    Exec("INSERT INTO one (many, one) VALUES (2, 'x'), (1, 'y')");
    EXPECT_EQ(DiffRows(RunOursText("SELECT 1 AS one, 2 AS many"), {{Cell::Int(1), Cell::Int(2)}}, Compare::kOrdered), "");
    EXPECT_EQ(DiffRows(RunOursText("SELECT one.many AS one, one FROM one AS one WHERE many > 1"),
                       {{Cell::Int(2), Cell::Text("x")}}, Compare::kOrdered),
              "");
    EXPECT_EQ(DiffRows(RunOursText("SELECT many FROM (SELECT many FROM one) AS many ORDER BY many"),
                       {{Cell::Int(1)}, {Cell::Int(2)}}, Compare::kOrdered),
              "");
    Exec("CREATE BINARY LINK many ON TABLES (one, a) AS one TO Many");
    EXPECT_EQ(Shape("many"), "one a 10 rule 3");
    EXPECT_EQ(TextFails("CREATE BINARY LINK l ON TABLES (a, b) AS one TO several"), 0x71000u);
    EXPECT_EQ(Shape("l"), "none");
}

TEST_F(LinkStatements, RefusedDefinitionsChangeNothing) {
    Exec("CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY");
    Exec("LINK RECORDS (1, 2) OF a WITH RECORDS (3, 4) OF b");
    Exec("CREATE TABLE p (id INTEGER UNIQUE)");
    Exec("CREATE TABLE q (id INTEGER, pid INTEGER REFERENCES p (id))");
    std::string const links = LinkNames();
    RefusedCase const cases[] = {
        {"CREATE TEMPORARY SYSTEM BINARY LINK m ON TABLES (a, b) AS ONE TO MANY", 0x81537},
        {"CREATE BINARY LINK m ON TABLES (a, b) AS ONE TO MANY OWNER c", 0x70502},
        {"CREATE BINARY LINK m ON TABLES (a, nosuch) AS ONE TO MANY", 0x70503},
        {"CREATE BINARY LINK m ON TABLES (nosuch, a) AS ONE TO MANY", 0x70503},
        {"CREATE BINARY LINK a ON TABLES (a, b) AS ONE TO MANY", 0x81501},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY", 0x81501},
        {"CREATE BINARY LINK \"1m\" ON TABLES (a, b) AS ONE TO MANY", 0x81507},
        // A side is ONE or MANY: other numbers name no kind of link.
        {"CREATE BINARY LINK m ON TABLES (a, b) AS 2 TO MANY", 0x55000},
        {"CREATE BINARY LINK m ON TABLES (a, b) AS ONE TO 99999999", 0x55000},
        {"CREATE BINARY LINK WITH ORDER m ON TABLES (a, b) AS ONE TO ONE", 0x81540},
        // OR REPLACE that would fail leaves the old link and its pairs.
        {"CREATE OR REPLACE BINARY LINK WITH ORDER l ON TABLES (a, b) AS ONE TO ONE", 0x81540},
        {"CREATE OR REPLACE BINARY LINK l ON TABLES (a, nosuch) AS MANY TO MANY", 0x70503},
        {"CREATE OR REPLACE BINARY LINK l ON TABLES (a, b) AS 5 TO MANY", 0x55000},
        {"CREATE BINARY LINK m ON TABLES (a, b) AS ONE TO MANY ON UPDATE CASCADE", 0x71000},
        {"CREATE BINARY LINK m ON TABLES (a, b) AS ONE TO MANY OWNER a ON DELETE CASCADE", 0x71000},
        {"CREATE GLOBAL BINARY LINK m ON TABLES (a, b) AS ONE TO MANY", 0x71000},
        {"DROP LINK nosuch", 0x81502},
        {"DROP LINK IF NOT EXISTS l", 0x71000},
        {"ALTER LINK nosuch RENAME TO m", 0x81502},
        {"ALTER LINK l RENAME TO a", 0x81501},
        {"ALTER LINK l RENAME AS l", 0x81501},
        {"ALTER LINK l", 0x71000},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(ExecOurs(c.sql), c.code);
        EXPECT_EQ(LinkNames(), links);
        EXPECT_EQ(Shape("l"), "a b 10 rule 3");
        EXPECT_EQ(PairsOf("l"), (Pairs{{1, 3}, {2, 4}}));
    }
    // The link a foreign key stands on goes with its constraint, not by DROP
    // LINK nor by OR REPLACE.
    smart_ptr<I_Link> fk = Base()->get_Link(std::uint32_t{2});
    ASSERT_TRUE(fk);
    std::string const fkName = fk->get_LinkName().toUtf8();
    EXPECT_EQ(ExecOurs("DROP LINK " + fkName), 0xA000u);
    EXPECT_EQ(ExecOurs("CREATE OR REPLACE BINARY LINK " + fkName + " ON TABLES (a, b) AS ONE TO MANY"), 0x81501u);
    EXPECT_EQ(LinkNames(), links);
    Reopen();
    EXPECT_EQ(LinkNames(), links);
    EXPECT_EQ(PairsOf("l"), (Pairs{{1, 3}, {2, 4}}));
}

TEST_F(LinkStatements, IfNotExistsOrReplaceAndDrop) {
    Exec("CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY");
    Exec("LINK RECORDS (1) OF a WITH RECORDS (3) OF b");
    // IF NOT EXISTS over a link of the name does nothing, whatever it says.
    Exec("CREATE BINARY LINK IF NOT EXISTS l ON TABLES (a, c) AS MANY TO MANY");
    EXPECT_EQ(Shape("l"), "a b 10 rule 3");
    EXPECT_EQ(PairsOf("l"), (Pairs{{1, 3}}));
    Exec("CREATE OR REPLACE BINARY LINK l ON TABLES (a, c) AS MANY TO MANY ON DELETE SET NULL");
    EXPECT_EQ(Shape("l"), "a c 00 rule 1");
    EXPECT_EQ(PairsOf("l"), Pairs{});
    EXPECT_EQ(LinkNames(), "l ");
    Reopen();
    EXPECT_EQ(Shape("l"), "a c 00 rule 1");
    EXPECT_EQ(ExecOurs("DROP LINK IF EXISTS nosuch"), 0u);
    Exec("DROP LINK IF EXISTS l");
    EXPECT_EQ(LinkNames(), "");
    Reopen();
    EXPECT_EQ(LinkNames(), "");
    // The table of a dropped link takes new links; its records were not touched.
    Exec("CREATE BINARY LINK l ON TABLES (a, b) AS MANY TO ONE");
    EXPECT_EQ(Shape("l"), "b a 10 rule 3");
}

TEST_F(LinkStatements, APreparedCreatePlacesTheTablesAlikeEachRun) {
    // MANY TO ONE exchanges the tables; a second run must not exchange them back.
    smart_ptr<I_SqlStatement> s =
        db->CreateStatement(String("CREATE BINARY LINK l ON TABLES (a, b) AS MANY TO ONE OWNER a"));
    ASSERT_TRUE(s);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        s->SqlExecute();
        EXPECT_EQ(Shape("l"), "a b 01 rule 3");
        Exec("DROP LINK l");
    }
}

TEST_F(LinkStatements, AlterLinkRenamesAndChangesTheRule) {
    Exec("CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY");
    Exec("LINK RECORD (2) OF a WITH RECORD (5) OF b");
    Exec("ALTER LINK l RENAME TO m");
    EXPECT_EQ(LinkNames(), "m ");
    Exec("ALTER LINK m RENAME AS n");
    Exec("ALTER LINK n ALTER ON DELETE CASCADE");
    EXPECT_EQ(Shape("n"), "a b 10 rule 2");
    Reopen();
    EXPECT_EQ(LinkNames(), "n ");
    EXPECT_EQ(Shape("n"), "a b 10 rule 2");
    EXPECT_EQ(PairsOf("n"), (Pairs{{2, 5}}));
    EXPECT_EQ(ExecOurs("LINK RECORD (1) OF a WITH RECORD (1) OF b USING l"), 0x81502u);
    // ON UPDATE and ON DELETE in one action; a refused deletion rule (cascade
    // between two MANY sides) leaves the update rule as it was.
    Exec("CREATE BINARY LINK mm ON TABLES (a, b) AS MANY TO MANY");
    EOnUpdate const update = Link("mm")->get_OnUpdate();
    EXPECT_NE(ExecOurs("ALTER LINK mm ALTER ON UPDATE SET NULL ON DELETE CASCADE"), 0u);
    EXPECT_EQ(Link("mm")->get_OnUpdate(), update);
    EXPECT_EQ(Link("mm")->get_OnDelete(), kOnDelete_Restrict);
    Exec("ALTER LINK mm ALTER ON DELETE SET NULL");
    EXPECT_EQ(Link("mm")->get_OnDelete(), kOnDelete_SetNull);
}

struct PairCase {
    char const* sql;
    std::uint32_t code;   // 0: taken
    std::uint32_t count;  // the affected count when taken
    Pairs after;          // (a, b) pairs of the link after the statement
};

// Each case over a fresh many-to-many link ab between a and b that holds
// (1, 1) and (2, 2), made with b as its first table (statements name a
// first and still mean a's records first).
TEST_F(LinkStatements, LinkAndUnlinkRecords) {
    PairCase const cases[] = {
        {"LINK RECORDS (3, 4) OF a WITH RECORDS (5, 6) OF b", 0, 2, {{1, 1}, {2, 2}, {3, 5}, {4, 6}}},
        {"LINK RECORD (3) OF a WITH RECORD (5) OF b USING ab", 0, 1, {{1, 1}, {2, 2}, {3, 5}}},
        {"LINK RECORDS (5, 6) OF b WITH RECORDS (3, 4) OF a", 0, 2, {{1, 1}, {2, 2}, {3, 5}, {4, 6}}},
        {"LINK RECORDS (3, 4) OF a WITH EACH RECORDS (5, 6) OF b", 0, 4,
         {{1, 1}, {2, 2}, {3, 5}, {3, 6}, {4, 5}, {4, 6}}},
        {"LINK RECORDS (1, 3) OF a WITH RECORDS (1, 3) OF b IF NOT EXISTS", 0, 1, {{1, 1}, {2, 2}, {3, 3}}},
        {"LINK RECORDS (SELECT id FROM a WHERE id > 4) OF a WITH EACH RECORDS (SELECT id FROM b WHERE id < 2) OF b", 0,
         2, {{1, 1}, {2, 2}, {5, 1}, {6, 1}}},
        // LAST is the record added last.
        // (The count of the script adds the INSERT.)
        {"INSERT INTO a VALUES (7); LINK RECORD (LAST) OF a WITH RECORD (4) OF b", 0, 2, {{1, 1}, {2, 2}, {7, 4}}},
        // LAST after other items, in both lists, each the last of its own
        // table: a holds 8 records now (the case above added one), b 8.
        {"INSERT INTO a VALUES (8); INSERT INTO b VALUES (7); INSERT INTO b VALUES (8); "
         "LINK RECORDS (1, LAST) OF a WITH RECORDS (3, LAST) OF b",
         0, 5, {{1, 1}, {1, 3}, {2, 2}, {8, 8}}},
        // Both hold 9 now.
        {"INSERT INTO b VALUES (9); INSERT INTO a VALUES (9); "
         "LINK RECORDS (3, 4, LAST) OF b WITH EACH RECORDS (LAST, 5) OF a",
         0, 8, {{1, 1}, {2, 2}, {9, 3}, {9, 4}, {9, 9}, {5, 3}, {5, 4}, {5, 9}}},
        {"UNLINK RECORD (1) OF a FROM RECORD (1) OF b", 0, 1, {{2, 2}}},
        {"UNLINK RECORDS (1, 3) OF a FROM RECORDS (1, 3) OF b IF EXISTS", 0, 1, {{2, 2}}},
        {"UNLINK RECORDS (1, 2, 3) OF a FROM RECORDS OF b", 0, 2, {}},
        {"UNLINK RECORD (2) OF b FROM RECORDS OF a", 0, 1, {{1, 1}}},
        {"UNLINK RECORDS (4) OF a FROM EACH RECORDS OF b", 0, 0, {{1, 1}, {2, 2}}},
        // Refused: nothing changes, also when the refusal comes part way.
        {"LINK RECORDS (3, 4) OF a WITH RECORDS (5) OF b", 0x21502, 0, {{1, 1}, {2, 2}}},
        {"LINK RECORDS (3, 4) OF a WITH RECORDS (5, 1, 6) OF b", 0x21502, 0, {{1, 1}, {2, 2}}},
        {"LINK RECORDS (3, 1, 4) OF a WITH RECORDS (3, 1, 4) OF b", 0x81518, 0, {{1, 1}, {2, 2}}},
        {"LINK RECORDS (3, 99) OF a WITH RECORDS (3, 4) OF b", 0x70504, 0, {{1, 1}, {2, 2}}},
        {"LINK RECORDS (3, 0) OF a WITH RECORDS (3, 4) OF b", 0x70504, 0, {{1, 1}, {2, 2}}},
        {"UNLINK RECORDS (2, 1) OF a FROM RECORDS (2, 2) OF b", 0x81517, 0, {{1, 1}, {2, 2}}},
        {"LINK RECORDS (SELECT id, id FROM a) OF a WITH RECORDS (1) OF b", 0x21503, 0, {{1, 1}, {2, 2}}},
        {"LINK RECORDS (SELECT id FROM a WHERE id > 10) OF a WITH RECORDS (1) OF b", 0x21501, 0, {{1, 1}, {2, 2}}},
        {"UNLINK RECORDS (1) OF a FROM RECORDS (SELECT id FROM b WHERE id > 10) OF b", 0x21501, 0, {{1, 1}, {2, 2}}},
        // LAST is a record this session added: none since the reopen.
        {"LINK RECORDS (3, LAST) OF a WITH RECORDS (3, 4) OF b", 0x70504, 0, {{1, 1}, {2, 2}}},
        {"UNLINK RECORD (LAST) OF a FROM RECORDS OF b", 0x70504, 0, {{1, 1}, {2, 2}}},
        // In UNLINK, LAST is the record added last as in LINK (a holds 10
        // records now, b 9).
        {"INSERT INTO a VALUES (10); LINK RECORD (LAST) OF a WITH EACH RECORDS (1, 2) OF b; "
         "UNLINK RECORD (LAST) OF a FROM RECORD (1) OF b",
         0, 4, {{1, 1}, {2, 2}, {10, 2}}},
        {"INSERT INTO b VALUES (10); LINK RECORDS (1, 2) OF a WITH EACH RECORD (LAST) OF b; "
         "UNLINK RECORDS (1) OF a FROM RECORD (LAST) OF b",
         0, 4, {{1, 1}, {2, 2}, {2, 10}}},
        {"LINK RECORD (1) OF a WITH RECORD (1) OF nosuch", 0x70503, 0, {{1, 1}, {2, 2}}},
        {"LINK RECORD (1) OF a WITH RECORD (1) OF b USING nosuch", 0x81502, 0, {{1, 1}, {2, 2}}},
        {"LINK RECORD (1) OF a WITH RECORD (1) OF c USING ab", 0x81505, 0, {{1, 1}, {2, 2}}},
        {"LINK RECORD (1) OF a WITH RECORD (1) OF c", 0x81514, 0, {{1, 1}, {2, 2}}},
        {"LINK RECORD (4294967296) OF a WITH RECORD (1) OF b", 0x55502, 0, {{1, 1}, {2, 2}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.sql);
        Exec("CREATE BINARY LINK ab ON TABLES (b, a) AS MANY TO MANY");
        Exec("LINK RECORDS (1, 2) OF a WITH RECORDS (1, 2) OF b");
        std::uint32_t count = 0, code = 0;
        try {
            count = db->SqlExecute(String(c.sql));
        } catch (xException const& e) {
            code = e.get_ErrorCode();
            // A refused record id names the table it is not a record of.
            if (code == 0x70504) {
                EXPECT_EQ(e.get_ErrorString().toUtf8().find("table ''"), std::string::npos) << e.get_ErrorString().toUtf8();
            }
        }
        EXPECT_EQ(code, c.code);
        if (!c.code) {
            EXPECT_EQ(count, c.count);
        }
        Pairs after;
        for (auto const& [b, a] : PairsOf("ab")) after.insert({a, b});
        EXPECT_EQ(after, c.after);
        Reopen();
        Pairs reopened;
        for (auto const& [b, a] : PairsOf("ab")) reopened.insert({a, b});
        EXPECT_EQ(reopened, c.after) << "after the reopen";
        Exec("DROP LINK ab");
    }
}

TEST_F(LinkStatements, ARefusalPartWayTakesBackThePairsBefore) {
    // One to many: a b record has at most one a record.
    Exec("CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY");
    Exec("LINK RECORD (1) OF a WITH RECORD (4) OF b");
    EXPECT_EQ(ExecOurs("LINK RECORDS (2, 2, 3) OF a WITH RECORDS (1, 2, 4) OF b"), 0x81519u);
    EXPECT_EQ(PairsOf("l"), (Pairs{{1, 4}}));
    EXPECT_EQ(ExecOurs("LINK RECORDS (2) OF a WITH EACH RECORDS (1, 2, 3, 4) OF b"), 0x81519u);
    EXPECT_EQ(PairsOf("l"), (Pairs{{1, 4}}));
    EXPECT_EQ(ExecOurs("UNLINK RECORDS (1, 1) OF a FROM RECORDS (4, 5) OF b"), 0x81517u);
    EXPECT_EQ(PairsOf("l"), (Pairs{{1, 4}}));
    Reopen();
    EXPECT_EQ(PairsOf("l"), (Pairs{{1, 4}}));
    // The same statement with IF NOT EXISTS skips the linked pair and takes the rest.
    EXPECT_EQ(Exec("LINK RECORDS (1, 2) OF a WITH RECORDS (4, 5) OF b IF NOT EXISTS"), 1u);
    EXPECT_EQ(PairsOf("l"), (Pairs{{1, 4}, {2, 5}}));
}

TEST_F(LinkStatements, APreparedLinkStatementRunsAgain) {
    Exec("CREATE BINARY LINK l ON TABLES (b, a) AS MANY TO MANY");
    smart_ptr<I_SqlStatement> s = db->CreateStatement(String("LINK RECORDS (1, 2) OF a WITH RECORD (3, 4) OF b IF NOT EXISTS"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->SqlExecute(), 2u);
    EXPECT_EQ(s->SqlExecute(), 0u);
    EXPECT_EQ(PairsOf("l"), (Pairs{{3, 1}, {4, 2}}));
    smart_ptr<I_SqlStatement> u = db->CreateStatement(String("UNLINK RECORDS (SELECT id FROM a WHERE id < 2) OF a FROM RECORDS OF b"));
    EXPECT_EQ(u->SqlExecute(), 1u);
    EXPECT_EQ(u->SqlExecute(), 0u);
    EXPECT_EQ(PairsOf("l"), (Pairs{{4, 2}}));
    // Bound record ids are read at each run.
    smart_ptr<I_SqlStatement> b = db->CreateStatement(String("LINK RECORD (?) OF a WITH RECORD (:2) OF b"));
    for (int i = 1; i <= 3; ++i) {
        b->Bind_int32(0, i);
        b->Bind_int32(1, i + 3);
        EXPECT_EQ(b->SqlExecute(), 1u);
    }
    EXPECT_EQ(PairsOf("l"), (Pairs{{4, 1}, {4, 2}, {5, 2}, {6, 3}}));
}

TEST_F(LinkStatements, TwoLinksBetweenTheTablesNeedUsing) {
    Exec("CREATE BINARY LINK l ON TABLES (a, b) AS MANY TO MANY");
    Exec("CREATE BINARY LINK m ON TABLES (b, a) AS ONE TO ONE");
    EXPECT_EQ(ExecOurs("LINK RECORD (1) OF a WITH RECORD (2) OF b"), 0x81515u);
    EXPECT_EQ(Exec("LINK RECORD (1) OF a WITH RECORD (2) OF b USING m"), 1u);
    EXPECT_EQ(PairsOf("m"), (Pairs{{2, 1}}));
    EXPECT_EQ(PairsOf("l"), Pairs{});
}

// Over the link of an ObjectPtr column a pair is the record's pointer: LINK
// sets it (replacing what it held), UNLINK clears it. A statement refused
// part way puts back each pointer its earlier pairs set or cleared.
TEST_F(LinkStatements, LinkAndUnlinkRecordsOverAnObjectPtrColumn) {
    Exec("CREATE TABLE kid (id INTEGER, ptr OBJECTPTR REFERENCES a)");
    for (int i = 1; i <= 4; ++i) Exec("INSERT INTO kid (id) VALUES (" + std::to_string(i) + ")");
    struct Step {
        char const* sql;
        std::uint32_t code;    // 0: taken
        char const* pointers;  // kid's pointers after the statement
    };
    Step const steps[] = {
        {"LINK RECORDS (1, 2) OF a WITH RECORDS (1, 2) OF kid", 0, "1 2 N N "},
        {"LINK RECORDS (3, 4) OF kid WITH RECORDS (3, 3) OF a", 0, "1 2 3 3 "},
        // A kid points at one record of a: a new pair takes the place of the old.
        {"LINK RECORD (5) OF a WITH RECORD (1) OF kid", 0, "5 2 3 3 "},
        {"LINK RECORDS (1, 2) OF a WITH RECORDS (1, 1) OF kid IF NOT EXISTS", 0, "2 2 3 3 "},
        // Refused at the last pair: the pointers the pairs before replaced come back.
        {"LINK RECORDS (6, 4, 1) OF a WITH RECORDS (1, 2, 99) OF kid", 0x70504, "2 2 3 3 "},
        {"LINK RECORDS (6) OF a WITH EACH RECORDS (4, 3, 2, 99) OF kid", 0x70504, "2 2 3 3 "},
        {"LINK RECORDS (6, 99) OF a WITH RECORDS (1, 2) OF kid", 0x70504, "2 2 3 3 "},
        {"LINK RECORDS (6, 6) OF a WITH RECORDS (1) OF kid", 0x21502, "2 2 3 3 "},
        // UNLINK refused part way links again the pairs it took.
        {"UNLINK RECORDS (3, 1) OF a FROM RECORDS (4, 3) OF kid", 0x81517, "2 2 3 3 "},
        {"UNLINK RECORDS (3, 2, 1) OF a FROM EACH RECORDS (3, 4) OF kid", 0x81517, "2 2 3 3 "},
        {"UNLINK RECORD (3) OF a FROM RECORD (4) OF kid", 0, "2 2 3 N "},
        {"UNLINK RECORDS (2) OF a FROM RECORDS OF kid", 0, "N N 3 N "},
        {"UNLINK RECORDS (1) OF a FROM RECORDS (1) OF kid IF EXISTS", 0, "N N 3 N "},
    };
    for (Step const& s : steps) {
        SCOPED_TRACE(s.sql);
        EXPECT_EQ(ExecOurs(s.sql), s.code);
        EXPECT_EQ(Pointers("kid", "ptr"), s.pointers);
        // The link answers as the column does.
        smart_ptr<I_Link> link = Base()->get_Table(String("kid"))->get_Link(std::uint16_t{1});
        ASSERT_TRUE(link);
        std::string fromLink;
        for (RecID k = 1; k <= 4; ++k) {
            smart_ptr<ArraySet> set = link->FindLinked(k, link->get_Table(2), link->get_Table(1), kFromChildToParent);
            fromLink += set && set->get_Count() ? std::to_string(set->get_ItemAt(1)) + " " : "N ";
        }
        EXPECT_EQ(fromLink, s.pointers);
        Reopen();
        EXPECT_EQ(Pointers("kid", "ptr"), s.pointers) << "after the reopen";
    }
}

// The movers take a link whose left side is ONE: a one-to-many link, as
// an ObjectPtr field or a foreign key keeps one.
TEST_F(LinkStatements, CopyLinksFillsOtherLinks) {
    Exec("CREATE BINARY LINK l1 ON TABLES (a, b) AS ONE TO MANY");
    Exec("LINK RECORDS (1, 2, 2) OF a WITH RECORDS (1, 2, 3) OF b");
    Exec("CREATE BINARY LINK l2 ON TABLES (a, b) AS ONE TO MANY");
    Exec("CREATE BINARY LINK mm ON TABLES (a, b) AS MANY TO MANY");
    EXPECT_EQ(ExecOurs("COPY LINKS FROM l1 TO l1"), 0x81525u);
    EXPECT_EQ(ExecOurs("COPY LINKS FROM mm TO l2"), 0x81527u);
    EXPECT_EQ(ExecOurs("COPY LINKS FROM nosuch TO l2"), 0x81502u);
    EXPECT_EQ(ExecOurs("COPY LINKS FROM l1 TO nosuch"), 0x81502u);
    EXPECT_EQ(ExecOurs("COPY LINKS FROM l1 AND nosuch TO l2"), 0x81502u);
    EXPECT_EQ(ExecOurs("COPY LINKS FROM l1 AND l2 TO l1 AND l2"), 0xA000u);
    Exec("COPY LINKS FROM l1 TO l2");
    Pairs const pairs{{1, 1}, {2, 2}, {2, 3}};
    EXPECT_EQ(PairsOf("l2"), pairs);
    // The target holds pairs now; the source is as it was.
    EXPECT_EQ(ExecOurs("COPY LINKS FROM l1 TO l2"), 0x81529u);
    EXPECT_EQ(PairsOf("l1"), pairs);
    // Split over a middle table, a new record of c per pair (c had 6).
    Exec("CREATE BINARY LINK ac ON TABLES (a, c) AS ONE TO MANY");
    Exec("CREATE BINARY LINK bc ON TABLES (b, c) AS ONE TO MANY");
    Exec("COPY LINKS FROM l1 TO ac AND bc");
    EXPECT_EQ(PairsOf("ac"), (Pairs{{1, 7}, {2, 8}, {2, 9}}));
    EXPECT_EQ(PairsOf("bc"), (Pairs{{1, 7}, {2, 8}, {3, 9}}));
    // And joined again over it.
    Exec("COPY LINKS FROM ac AND bc TO mm");
    EXPECT_EQ(PairsOf("mm"), pairs);
    // A split whose middle table refuses its second new record (a unique
    // column the blank records fill alike) takes back the first one and
    // its pairs: the statement is all or nothing.
    Exec("CREATE TABLE m2 (x INTEGER UNIQUE DEFAULT 1)");
    Exec("CREATE BINARY LINK am ON TABLES (a, m2) AS ONE TO MANY");
    Exec("CREATE BINARY LINK bm ON TABLES (b, m2) AS ONE TO MANY");
    EXPECT_EQ(ExecOurs("COPY LINKS FROM l1 TO am AND bm"), 0x23503u);
    EXPECT_EQ(PairsOf("am"), Pairs{});
    EXPECT_EQ(PairsOf("bm"), Pairs{});
    EXPECT_EQ(ExecOurs("SELECT * FROM m2"), 0u);
    EXPECT_EQ(Base()->get_Table(String("m2"))->get_RecordCount(), 0u);
    Reopen();
    EXPECT_EQ(PairsOf("l2"), pairs);
    EXPECT_EQ(PairsOf("mm"), pairs);
}

// CONVERT RDBLINK points each record of the pointer table at the record of
// the key table that its pointer value names, and 0 where the pointer is 0;
// a record whose pointer names no key keeps what it held. Refusals leave
// the ObjectPtr column as it was.
TEST_F(LinkStatements, ConvertRdbLinkPointsEachRecordAtItsKey) {
    Exec("CREATE TABLE parent (k INTEGER)");
    for (int k : {10, 20, 30}) Exec("INSERT INTO parent VALUES (" + std::to_string(k) + ")");
    Exec("CREATE TABLE kid (p INTEGER, ptr OBJECTPTR REFERENCES parent)");
    for (int p : {20, 10, 0, 99, 20, 30}) Exec("INSERT INTO kid (p) VALUES (" + std::to_string(p) + ")");
    auto pointers = [&] { return Pointers("kid", "ptr"); };
    std::string const before = pointers();
    EXPECT_EQ(before, "N N N N N N ");
    struct Refusal {
        char const* sql;
        std::uint32_t code;
    };
    Refusal const refusals[] = {
        {"CONVERT RDBLINK parent.k = kid.p INTO p", 0x8050A},
        {"CONVERT RDBLINK parent.k = kid.p INTO a.id", 0x8050A},
        {"CONVERT RDBLINK nosuch.k = kid.p INTO ptr", 0x70503},
        {"CONVERT RDBLINK parent.nosuch = kid.p INTO ptr", 0x8050B},
        {"CONVERT RDBLINK parent.k = kid.p INTO nosuch", 0x8050B},
        // The key must be of the ObjectPtr column's target, the pointer of its table.
        {"CONVERT RDBLINK a.id = kid.p INTO ptr", 0x81505},
        {"CONVERT RDBLINK parent.k = a.id INTO kid.ptr", 0x81505},
    };
    for (Refusal const& r : refusals) {
        EXPECT_EQ(ExecOurs(r.sql), r.code) << r.sql;
        EXPECT_EQ(pointers(), before) << r.sql;
    }
    Exec("CONVERT RDBLINK parent.k = kid.p INTO ptr");
    EXPECT_EQ(pointers(), "2 1 0 N 2 3 ");
    // Run again after the keys moved, naming the column with its table.
    Exec("UPDATE kid SET p = 30 WHERE p = 10");
    Exec("CONVERT RDBLINK parent.k = kid.p INTO kid.ptr");
    EXPECT_EQ(pointers(), "2 3 0 N 2 3 ");
    Reopen();
    EXPECT_EQ(pointers(), "2 3 0 N 2 3 ");
}

// A conversion refused part way (the second of two records pointed at one
// key of a unique ObjectPtr column) takes back the pointers it wrote and
// the index it gave the pointer column: all or nothing, across a reopen.
TEST_F(LinkStatements, ConvertRdbLinkRefusedPartWayLeavesThePointersAsTheyWere) {
    Exec("CREATE TABLE parent (k INTEGER)");
    for (int k : {10, 20, 30}) Exec("INSERT INTO parent VALUES (" + std::to_string(k) + ")");
    Exec("CREATE TABLE kid (p INTEGER, ptr OBJECTPTR REFERENCES parent UNIQUE)");
    for (int p : {30, 10, 10, 20}) Exec("INSERT INTO kid (p) VALUES (" + std::to_string(p) + ")");
    Exec("UPDATE kid SET ptr = 3 WHERE p = 30");
    std::string const before = Pointers("kid", "ptr");
    ASSERT_EQ(before, "3 N N N ");
    EXPECT_NE(ExecOurs("CONVERT RDBLINK parent.k = kid.p INTO ptr"), 0u);
    EXPECT_EQ(Pointers("kid", "ptr"), before);
    EXPECT_FALSE(Base()->get_Table(String("kid"))->get_Field(String("p"))->get_Indexed());
    Reopen();
    EXPECT_EQ(Pointers("kid", "ptr"), before);
    EXPECT_FALSE(Base()->get_Table(String("kid"))->get_Field(String("p"))->get_Indexed());
    // Once the two records no longer share a key it goes through.
    Exec("INSERT INTO parent VALUES (40)");
    Exec("UPDATE kid SET p = 40 WHERE RecID = 3");
    Exec("CONVERT RDBLINK parent.k = kid.p INTO ptr");
    EXPECT_EQ(Pointers("kid", "ptr"), "3 1 4 2 ");
}

}  // namespace
}  // namespace orx::zsql::test
