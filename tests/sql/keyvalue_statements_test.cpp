// Key-value stores by SQL: CREATE and DROP KEYVALUE for the database, a
// table and a link; the KEYVALUE writes, DELETE and GET, read back through
// SQL and through the host API, across a reopen; the refusals with their
// codes and what they leave behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "schema/i_key_value_ex.h"
#include "schema/constraints/key_texts.h"
#include "sql/i_sql_statement.h"
#include "sql_differential.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"
#include "sql/i_cursor.h"

namespace orx::zsql::test {
namespace {

class KeyValueStatements : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        Load({"t", {{"id", kTypeLong, 0, true, "INTEGER"}}, {{Cell::Int(1)}, {Cell::Int(2)}, {Cell::Int(3)}}});
        Load({"u", {{"id", kTypeLong, 0, true, "INTEGER"}}, {{Cell::Int(1)}, {Cell::Int(2)}}});
        LoadLink({LinkSpec::kBinary, "l", "t", "", "u", "", {{1, 1}, {2, 2}, {3, 1}}});
    }
    I_Database* Base() const { return db->get_BaseDatabase().get(); }
    // The code of the error the text gives, 0 when it runs.
    std::uint32_t Code(std::string const& text) {
        try {
            db->SqlExecute(String::fromUtf8(text));
        } catch (xException const& e) {
            return e.get_ErrorCode();
        }
        return 0;
    }
    // The error's code and its arguments' text.
    std::string Failure(std::string const& text) {
        try {
            db->SqlExecute(String::fromUtf8(text));
        } catch (xException const& e) {
            return std::to_string(e.get_ErrorCode()) + " " + e.get_ErrorString().toUtf8();
        }
        return "";
    }
    // The store through the host API: the database's, the table's or the link's.
    I_KeyValueEx* Store(char const* name, char const* table = nullptr, char const* link = nullptr) {
        I_KeyValue* s = nullptr;
        if (table) {
            smart_ptr<I_TableEx> t = Base()->get_Table(String(table));
            s = t ? t->get_KeyValue(String(name)) : nullptr;
        } else if (link) {
            smart_ptr<I_Link> l = Base()->get_Link(String(link));
            s = l ? l->get_KeyValue(String(name)) : nullptr;
        } else {
            s = Base()->get_KeyValue(String(name)).get();
        }
        return s ? static_cast<I_KeyValueEx*>(s->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
    }
    std::uint32_t Affected(std::string const& text) {
        smart_ptr<I_SqlStatement> st = db->CreateStatement(String::fromUtf8(text));
        std::uint32_t n = st->SqlExecute();
        db->RemoveStatement(*st);
        return n;
    }
};

TEST_F(KeyValueStatements, EachOwnersStoreIsWrittenAndReadByTextAcrossAReopen) {
    struct Case {
        char const* create;
        char const* insert;
        char const* get;
        Rows rows;  // of the GET, before and after the reopen
        char const* name;
        char const* table;
        char const* link;
        EKeyValueKind kind;
    };
    std::vector<Case> const cases = {
        {"CREATE KEYVALUE kv", "KEYVALUE kv INSERT ('b' : 'x', 'a' : 1, 'c' : NULL)", "KEYVALUE kv GET (ALL)",
         {{Cell::Text("a"), Cell::Int(1)}, {Cell::Text("b"), Cell::Text("x")}, {Cell::Text("c"), Cell::Null()}},
         "kv", nullptr, nullptr, kKeyValue_ForDatabase},
        {"CREATE KEYVALUE s WITH KEY (ULONG, VARCHAR)", "KEYVALUE s UPSERT ('7.x' : 5, ' 2 . y ' : 2.5)",
         "KEYVALUE s GET (ALL)", {{Cell::Text("2.y"), Cell::Real(2.5)}, {Cell::Text("7.x"), Cell::Int(5)}}, "s",
         nullptr, nullptr, kKeyValue_ForDatabase_WithKey},
        {"CREATE KEYVALUE kt FOR TABLE t", "KEYVALUE kt OF TABLE t INSERT ('x' : 1, 'y' : TRUE) FOR RECORD 2",
         "KEYVALUE kt OF TABLE t GET ('2.y', '2.x', '3.x')", {{Cell::Text("2.y"), Cell::Int(1)}, {Cell::Text("2.x"), Cell::Int(1)}},
         "kt", "t", nullptr, kKeyValue_ForTable},
        {"CREATE KEYVALUE kl FOR LINK l", "KEYVALUE kl OF LINK l INSERT ('x' : 'lx') FOR (3, 1)",
         "KEYVALUE kl OF LINK l GET (ALL)", {{Cell::Text("3.1.x"), Cell::Text("lx")}}, "kl", nullptr, "l",
         kKeyValue_ForLink},
        {"CREATE KEYVALUE kf FOR TABLES", "KEYVALUE kf INSERT ('k' : 9)", "KEYVALUE kf GET ('k')",
         {{Cell::Text("k"), Cell::Int(9)}}, "kf", nullptr, nullptr, kKeyValue_ForDatabase},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.create);
        ASSERT_EQ(Failure(c.create), "");
        ASSERT_TRUE(Store(c.name, c.table, c.link));
        EXPECT_EQ(Store(c.name, c.table, c.link)->get_Kind(), c.kind);
        ASSERT_EQ(Failure(c.insert), "");
        EXPECT_EQ(DiffRows(RunOursText(c.get), c.rows, Compare::kOrdered), "");
    }
    Reopen();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.create);
        ASSERT_TRUE(Store(c.name, c.table, c.link));
        EXPECT_EQ(DiffRows(RunOursText(c.get), c.rows, Compare::kOrdered), "");
    }
    EXPECT_TRUE(RunOursText("KEYVALUE kv GET ('none')").empty());
}

TEST_F(KeyValueStatements, DefinitionsCreateAndDropWhatTheySay) {
    struct Case {
        char const* text;
        std::uint32_t code;
    };
    std::vector<Case> const cases = {
        {"CREATE KEYVALUE a", 0},
        {"CREATE KEYVALUE a", 0x69506},
        {"CREATE KEYVALUE IF NOT EXISTS a", 0},
        {"CREATE KEYVALUE \"1a\"", 0x69501},
        {"CREATE KEYVALUE b WITH KEY (BYTE, SHORT, USHORT, LONG, ULONG, LLONG, ULLONG, VARCHAR, VARBINARY)", 0},
        {"CREATE KEYVALUE c WITH KEY (DOUBLE)", 0x71000},
        {"CREATE KEYVALUE c WITH KEY ()", 0x71000},
        {"CREATE KEYVALUE c WITH KEY (VARCHAR(10))", 0x71000},
        {"CREATE KEYVALUE c FOR TABLE nosuch", 0x70503},
        {"CREATE KEYVALUE c FOR LINK nosuch", 0x81502},
        {"CREATE TEMPORARY KEYVALUE c FOR TABLE t", 0xA000},
        {"CREATE KEYVALUE c FOR TABLE t WITH KEY (LONG)", 0x71000},
        {"CREATE RAM TEMPORARY KEYVALUE c", 0x71000},
        {"CREATE TEMPORARY RAM COMPRESSED KEYVALUE tmp", 0},
        {"DROP KEYVALUE nosuch", 0x69503},
        {"DROP KEYVALUE IF EXISTS nosuch", 0},
        {"DROP KEYVALUE IF EXISTS nosuch OF TABLE nosuch", 0x70503},
        {"DROP KEYVALUE a FOR TABLE t", 0x71000},
        {"DROP KEYVALUE tmp", 0},
        {"CREATE KEYVALUE a FOR TABLE t", 0},
        {"DROP KEYVALUE a OF TABLE t", 0},
        {"DROP KEYVALUE a OF TABLE t", 0x69503},
        {"CREATE KEYVALUE a FOR LINK l", 0},
        {"DROP KEYVALUE a OF LINK l", 0},
    };
    for (Case const& c : cases) EXPECT_EQ(Code(c.text), c.code) << c.text;
    EXPECT_TRUE(Store("a"));
    EXPECT_TRUE(Store("b"));
    EXPECT_FALSE(Store("c"));
    EXPECT_FALSE(Store("tmp"));
    EXPECT_FALSE(Store("a", "t"));
    EXPECT_FALSE(Store("a", nullptr, "l"));
    EXPECT_EQ(KeyStructureToList(*Store("b")->get_KeyStructure(), false).toUtf8(), "3,4,5,8,9,10,11,20,22");
    // A 129-character name, and the longest one.
    EXPECT_EQ(Code("CREATE KEYVALUE " + std::string(129, 'n')), 0x69501u);
    EXPECT_EQ(Code("CREATE KEYVALUE " + std::string(128, 'n')), 0u);
    Reopen();
    EXPECT_TRUE(Store("a"));
    EXPECT_TRUE(Store(std::string(128, 'n').c_str()));
    EXPECT_FALSE(Store("tmp"));
}

// A link store is a binary link's: a link on values is refused, naming its
// kind, and leaves no store; FOR TABLES makes the database's store.
TEST_F(KeyValueStatements, ALinkStoreTakesABinaryLinkOnly) {
    ASSERT_EQ(Failure("CREATE TABLE p (k INTEGER UNIQUE)"), "");
    ASSERT_EQ(Failure("CREATE TABLE q (pk INTEGER CONSTRAINT lv REFERENCES p (k))"), "");
    std::string const refused = Failure("CREATE KEYVALUE kv FOR LINK lv");
    EXPECT_EQ(refused, std::to_string(0xA000) + " Feature not supported: KeyValue for OnValues link type");
    EXPECT_FALSE(Store("kv", nullptr, "lv"));
    EXPECT_FALSE(Store("kv"));
    EXPECT_EQ(Failure("CREATE KEYVALUE kb FOR LINK l"), "");
    EXPECT_TRUE(Store("kb", nullptr, "l"));
    EXPECT_EQ(Failure("CREATE KEYVALUE kd FOR TABLES"), "");
    EXPECT_TRUE(Store("kd"));
    Reopen();
    EXPECT_TRUE(Store("kb", nullptr, "l"));
    EXPECT_TRUE(Store("kd"));
    EXPECT_FALSE(Store("kv"));
}

// The system's own tables and links take no store: CREATE KEYVALUE FOR
// TABLE or FOR LINK on one is refused with a text that says which, and
// leaves no store, across a reopen.
TEST_F(KeyValueStatements, SystemTablesAndLinksTakeNoStore) {
    ASSERT_EQ(Failure("CREATE SYSTEM TABLE st (a INTEGER)"), "");
    ASSERT_EQ(Failure("CREATE SYSTEM TABLE su (b INTEGER)"), "");
    ASSERT_EQ(Failure("CREATE SYSTEM BINARY LINK sl ON TABLES (st, su) AS ONE TO MANY"), "");
    struct Case {
        char const* text;
        char const* refusal;
        char const* table;
        char const* link;
    } const cases[] = {
        {"CREATE KEYVALUE k FOR TABLE st", "KeyValue for system table", "st", nullptr},
        {"CREATE OR REPLACE KEYVALUE k FOR TABLE st", "KeyValue for system table", "st", nullptr},
        {"CREATE KEYVALUE IF NOT EXISTS k FOR TABLE st", "KeyValue for system table", "st", nullptr},
        {"CREATE KEYVALUE k FOR LINK sl", "KeyValue for system link", nullptr, "sl"},
        {"CREATE COMPRESSED KEYVALUE k FOR LINK sl", "KeyValue for system link", nullptr, "sl"},
    };
    for (int round = 0; round < 2; ++round) {
        for (Case const& c : cases) {
            EXPECT_EQ(Failure(c.text), std::to_string(0xA000) + " Feature not supported: " + c.refusal) << c.text;
            EXPECT_FALSE(Store("k", c.table, c.link)) << c.text;
        }
        EXPECT_FALSE(Store("k"));
        // DROP finds no store on them either.
        EXPECT_EQ(Code("DROP KEYVALUE k OF TABLE st"), 0x69503u);
        EXPECT_EQ(Code("DROP KEYVALUE IF EXISTS k OF LINK sl"), 0u);
        Reopen();
    }
}

// A bound NULL key is no key: a table's or a link's store and a structured
// database store refuse it naming the key "null" (its parts cannot be
// told), a plain store refuses it itself; no pair is written.
TEST_F(KeyValueStatements, ABoundNullKeyIsRefusedByEveryStore) {
    ASSERT_EQ(Failure("CREATE KEYVALUE kv"), "");
    ASSERT_EQ(Failure("CREATE KEYVALUE s WITH KEY (ULONG, VARCHAR)"), "");
    ASSERT_EQ(Failure("CREATE KEYVALUE kt FOR TABLE t"), "");
    ASSERT_EQ(Failure("CREATE KEYVALUE kl FOR LINK l"), "");
    struct Case {
        char const* text;
        char const* store;
        char const* table;
        char const* link;
        char const* failure;
    } const cases[] = {
        {"KEYVALUE kt OF TABLE t INSERT (? : 1) FOR 1", "kt", "t", nullptr,
         "Key-value store 'kt', key 'null': Key must not be NULL."},
        {"KEYVALUE kl OF LINK l INSERT (? : 1) FOR (1, 1)", "kl", nullptr, "l",
         "Key-value store 'kl', key 'null': Key must not be NULL."},
        {"KEYVALUE s INSERT (? : 1)", "s", nullptr, nullptr, "Key-value store 's', key 'null': Key must not be NULL."},
        {"KEYVALUE kv INSERT (? : 1)", "kv", nullptr, nullptr, "Key-value store 'kv', key '': Key must not be NULL."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        smart_ptr<I_SqlStatement> st = db->CreateStatement(String(c.text));
        st->Bind_null(0);
        std::string failure;
        try {
            st->SqlExecute();
        } catch (xException const& e) {
            failure = std::to_string(e.get_ErrorCode()) + " " + e.get_ErrorString().toUtf8();
        }
        db->RemoveStatement(*st);
        EXPECT_EQ(failure, std::to_string(0x69507) + " " + c.failure);
        EXPECT_EQ(Store(c.store, c.table, c.link)->get_PairCount(), 0u);
    }
}

TEST_F(KeyValueStatements, OrReplaceEmptiesTheStoreAndIfNotExistsKeepsIt) {
    ASSERT_EQ(Failure("CREATE KEYVALUE a"), "");
    ASSERT_EQ(Failure("KEYVALUE a INSERT ('k' : 1)"), "");
    EXPECT_EQ(Failure("CREATE KEYVALUE IF NOT EXISTS a"), "");
    EXPECT_EQ(Store("a")->get_PairCount(), 1u);
    EXPECT_EQ(Failure("CREATE OR REPLACE KEYVALUE IF NOT EXISTS a"), "");
    EXPECT_EQ(Store("a")->get_PairCount(), 0u);
    ASSERT_EQ(Failure("KEYVALUE a INSERT ('k' : 1)"), "");
    // A replacement the owner refuses leaves the old store and its pairs.
    ASSERT_EQ(Failure("CREATE KEYVALUE kt FOR TABLE t"), "");
    ASSERT_EQ(Failure("KEYVALUE kt OF TABLE t INSERT ('k' : 1) FOR 1"), "");
    EXPECT_EQ(Code("CREATE OR REPLACE TEMPORARY KEYVALUE kt FOR TABLE t"), 0xA000u);
    ASSERT_TRUE(Store("kt", "t"));
    EXPECT_EQ(Store("kt", "t")->get_PairCount(), 1u);
    EXPECT_EQ(Failure("CREATE OR REPLACE KEYVALUE kt FOR TABLE t"), "");
    EXPECT_EQ(Store("kt", "t")->get_PairCount(), 0u);
}

TEST_F(KeyValueStatements, RefusedStatementsGiveTheirCodesAndTexts) {
    ASSERT_EQ(Failure("CREATE KEYVALUE kv"), "");
    ASSERT_EQ(Failure("CREATE KEYVALUE s WITH KEY (ULONG, VARCHAR)"), "");
    ASSERT_EQ(Failure("CREATE KEYVALUE kt FOR TABLE t"), "");
    ASSERT_EQ(Failure("CREATE KEYVALUE kl FOR LINK l"), "");
    struct Case {
        char const* text;
        std::uint32_t code;
        char const* says;  // a part of the message; may be empty
    };
    std::vector<Case> const cases = {
        {"KEYVALUE nosuch INSERT ('a' : 1)", 0x69503, "nosuch"},
        {"KEYVALUE kt OF TABLE nosuch INSERT ('a' : 1)", 0x70503, "nosuch"},
        {"KEYVALUE kl OF LINK nosuch INSERT ('a' : 1)", 0x81502, "nosuch"},
        {"KEYVALUE kv INSERT ()", 0x71000, ""},
        {"KEYVALUE kt OF TABLE t INSERT ('x' : 1)", 0x69507, "Key must contain 2 parts but contains 1."},
        {"KEYVALUE kt OF TABLE t INSERT ('x.y' : 1) FOR 7", 0x69507, "Key must contain 2 parts but contains 3."},
        {"KEYVALUE kt OF TABLE t INSERT ('' : 1)", 0x69507, "Key must contain 2 parts but contains 0."},
        {"KEYVALUE kt OF TABLE t INSERT (NULL : 1) FOR 1", 0x71000, ""},
        {"KEYVALUE kl OF LINK l INSERT ('x' : 1) FOR (1, 2, 3)", 0x21502, ""},
        {"KEYVALUE kl OF LINK l INSERT ('x' : 1) FOR (1, 2, 3, 4)", 0x69507, "contains 5."},
        {"KEYVALUE kl OF LINK l INSERT ('x' : 1) FOR 5", 0x55502, "OF LINK with FOR a record"},
        {"KEYVALUE kt OF TABLE t INSERT ('x' : 1) FOR (1, 2)", 0x55502, "OF TABLE with FOR a list"},
        {"KEYVALUE kv UPDATE ('nothere' : 1)", 0x69508, "nothere"},
        {"KEYVALUE s INSERT ('x.y' : 1)", 0x69507, ""},
        {"KEYVALUE s INSERT ('1' : 1)", 0x69507, "Key must contain 2 parts but contains 1."},
        {"KEYVALUE kv GET LIKE (ALL)", 0x55502, "Getting keyValues by unknown key-mask"},
        {"KEYVALUE kv GET RLIKE (ALL)", 0x55502, "Getting keyValues by unknown key-regexp"},
        {"KEYVALUE kv GET LIKE ('a', 'b')", 0x55502, "Getting keyValues by set of key-masks"},
        {"KEYVALUE kv GET RLIKE ('a', 'b')", 0x55502, "Getting keyValues by set of key-regexp"},
        {"KEYVALUE kv GET LIKE ('a')", 0xA000, "Getting not-structured keyValues by key-mask"},
        {"KEYVALUE kv DELETE LIKE (ALL)", 0x55502, "Deleting keyValues by unknown key-mask"},
        {"KEYVALUE kv DELETE RLIKE (ALL)", 0x55502, "Deleting keyValues by unknown key-regexp"},
        {"KEYVALUE kv DELETE LIKE ('a', 'b')", 0x55502, "Deleting keyValues by set of key-masks"},
        {"KEYVALUE kv DELETE RLIKE ('a', 'b')", 0x55502, "Deleting keyValues by set of key-regexp"},
        {"KEYVALUE kv DELETE LIKE ('a')", 0xA000, "Delete not-structured keyValues by key-mask"},
        {"KEYVALUE kt OF TABLE t DELETE ('5')", 0x69507, "Key must contain 2 parts but contains 1."},
        {"KEYVALUE nosuch GET (ALL)", 0x69503, "nosuch"},
        {"KEYVALUE nosuch DELETE (ALL)", 0x69503, "nosuch"},
        {"KEYVALUE kv GET ('a') LIMIT 4294967296", 0x55502, ""},
    };
    for (Case const& c : cases) {
        std::string const failure = Failure(c.text);
        EXPECT_EQ(failure.substr(0, failure.find(' ')), std::to_string(c.code)) << c.text << ": " << failure;
        EXPECT_NE(failure.find(c.says), std::string::npos) << c.text << ": " << failure;
    }
    // Nothing of the refused writes is left, not even the pairs before the
    // one that fails: a statement is all or nothing, as every data change
    // (the key of the second pair is refused before the first is written).
    EXPECT_EQ(Store("kv")->get_PairCount(), 0u);
    EXPECT_EQ(Code("KEYVALUE kt OF TABLE t INSERT ('1.a' : 1, 'b' : 2, '1.c' : 3)"), 0x69507u);
    EXPECT_TRUE(RunOursText("KEYVALUE kt OF TABLE t GET (ALL)").empty());
    EXPECT_EQ(Store("kt", "t")->get_PairCount(), 0u);
}

// A statement refused at one of its pairs leaves the store as it was before
// it: refused by its own key check (before any write) or by the store after
// other pairs were written, which are put back then (added pairs go,
// changed or removed ones get their old values), also across a reopen.
TEST_F(KeyValueStatements, ARefusedPairLeavesTheStoreAsBeforeTheStatement) {
    for (char const* text :
         {"CREATE KEYVALUE kv", "CREATE KEYVALUE s WITH KEY (ULONG, VARCHAR)", "CREATE KEYVALUE kt FOR TABLE t",
          "CREATE KEYVALUE kl FOR LINK l", "KEYVALUE kv INSERT ('a' : 1, 'b' : 'x', 'n' : NULL)",
          "KEYVALUE s INSERT ('1.a' : 1, '2.b' : 'y')", "KEYVALUE kt OF TABLE t INSERT ('1.a' : 1, '2.a' : 2.5)",
          "KEYVALUE kl OF LINK l INSERT ('1.1.a' : 1, '3.1.a' : 'z')"})
        ASSERT_EQ(Failure(text), "") << text;
    struct Store_ {
        char const* get;
        Rows rows;
    };
    std::vector<Store_> const stores = {
        {"KEYVALUE kv GET (ALL)",
         {{Cell::Text("a"), Cell::Int(1)}, {Cell::Text("b"), Cell::Text("x")}, {Cell::Text("n"), Cell::Null()}}},
        {"KEYVALUE s GET (ALL)", {{Cell::Text("1.a"), Cell::Int(1)}, {Cell::Text("2.b"), Cell::Text("y")}}},
        {"KEYVALUE kt OF TABLE t GET (ALL)", {{Cell::Text("1.a"), Cell::Int(1)}, {Cell::Text("2.a"), Cell::Real(2.5)}}},
        {"KEYVALUE kl OF LINK l GET (ALL)", {{Cell::Text("1.1.a"), Cell::Int(1)}, {Cell::Text("3.1.a"), Cell::Text("z")}}},
    };
    std::string const tooLong = "'" + std::string(3000, 'k') + "'";
    struct Case {
        std::string text;
        std::uint32_t code;
        char const* says;
    };
    std::vector<Case> const cases = {
        // The store refuses a later pair.
        {"KEYVALUE kv INSERT ('c' : 3, 'd' : 4, 'a' : 5)", 0x83504, ""},
        {"KEYVALUE kv INSERT ('c' : 3, 'c' : 4)", 0x83504, ""},
        {"KEYVALUE kv UPSERT ('a' : 9, 'c' : 3, 'n' : 7, '' : 1)", 0x69507, "Key must not be empty."},
        {"KEYVALUE kv UPSERT ('a' : 9, 'a' : 8, " + tooLong + " : 1)", 0x69507, "store 'kv', key 'kkk"},
        {"KEYVALUE kv UPDATE ('a' : 9, 'b' : NULL, 'n' : 'v', 'nothere' : 1)", 0x69508, "nothere"},
        {"KEYVALUE s UPDATE ('1.a' : 9, '9.z' : 1)", 0x69508, ""},
        {"KEYVALUE s UPSERT ('2.b' : 9, '3.c' : 1, '1.a' : 2, '1.a' : 3, '2.b' : 4, '' : 0)", 0x69507, ""},
        {"KEYVALUE kt OF TABLE t INSERT ('c' : 2, 'a' : 3) FOR 2", 0x83504, ""},
        {"KEYVALUE kt OF TABLE t UPSERT ('1.a' : 9, '2.b' : 2, '9.c' : 3)", 0x70504, ""},
        {"KEYVALUE kl OF LINK l UPSERT ('1.1.a' : 9, '1.1.b' : 2, '1.2.c' : 3)", 0x81517, ""},
        {"KEYVALUE kl OF LINK l INSERT ('b' : 1, 'a' : 2) FOR (3, 1)", 0x83504, ""},
        // The statement's own check refuses a later key before any write.
        {"KEYVALUE s UPSERT ('1.a' : 9, '3.c' : 3, '2.b.x' : 1)", 0x69507, "contains 3."},
        {"KEYVALUE kl OF LINK l UPDATE ('a' : 9, NULL : 1) FOR (1, 1)", 0x71000, ""},
        {"KEYVALUE s DELETE ('1.a', '2')", 0x69507, "contains 1."},
        {"KEYVALUE kt OF TABLE t DELETE ('1.a', '2.a', '1.a.x')", 0x69507, "contains 3."},
        {"KEYVALUE kl OF LINK l DELETE ('1.1.a', '3.1')", 0x69507, "contains 2."},
    };
    auto expectUnchanged = [&](std::string const& after) {
        for (Store_ const& st : stores)
            EXPECT_EQ(DiffRows(RunOursText(st.get), st.rows, Compare::kOrdered), "") << st.get << " after " << after;
    };
    for (Case const& c : cases) {
        std::string const failure = Failure(c.text);
        std::string const shown = c.text.substr(0, 80) + ": " + failure.substr(0, 160);
        EXPECT_EQ(failure.substr(0, failure.find(' ')), std::to_string(c.code)) << shown;
        EXPECT_NE(failure.find(c.says), std::string::npos) << shown;
        expectUnchanged(c.text.substr(0, 80));
    }
    Reopen();
    expectUnchanged("a reopen");
    EXPECT_EQ(Store("kv")->get_PairCount(), 3u);
}

// FOR (list) of a link's store takes what LINK RECORDS takes: record
// values (numbers, LAST, bound parameters) or a subquery of one column,
// read two by two; LAST is the last record added to the link's table on
// its side. A record id past 32 bits is refused, written or bound.
TEST_F(KeyValueStatements, ALinksStoreTakesItsRecordsAsLinkRecordsDoes) {
    ASSERT_EQ(Failure("CREATE KEYVALUE kl FOR LINK l"), "");
    ASSERT_EQ(Failure("INSERT INTO t (id) VALUES (4)"), "");
    ASSERT_EQ(Failure("INSERT INTO u (id) VALUES (3)"), "");
    ASSERT_EQ(Failure("LINK RECORD (LAST) OF t WITH RECORD (LAST) OF u USING l"), "");
    struct Case {
        char const* text;
        std::uint32_t code;
    };
    std::vector<Case> const cases = {
        {"KEYVALUE kl OF LINK l INSERT ('s' : 1) FOR (SELECT id FROM t WHERE id IN (1, 3) ORDER BY id DESC)", 0},
        {"KEYVALUE kl OF LINK l INSERT ('s' : 2) FOR RECORD (SELECT id FROM t WHERE id = 2 UNION ALL SELECT 2)", 0},
        {"KEYVALUE kl OF LINK l UPSERT ('last' : 3) FOR (LAST, LAST)", 0},
        {"KEYVALUE kl OF LINK l UPSERT ('mixed' : 4) FOR (1, 1, LAST, LAST)", 0x69507},
        {"KEYVALUE kl OF LINK l INSERT ('x' : 1) FOR (SELECT id, id FROM t WHERE id = 1)", 0x21503},
        {"KEYVALUE kl OF LINK l INSERT ('x' : 1) FOR (SELECT id FROM t WHERE id <= 3)", 0x21502},
        {"KEYVALUE kl OF LINK l INSERT ('x' : 1) FOR (SELECT id FROM t WHERE id > 9)", 0x69507},
        {"KEYVALUE kl OF LINK l INSERT ('x' : 1) FOR (LAST, 1)", 0x81517},
        {"KEYVALUE kl OF LINK l INSERT ('x' : 1) FOR (4294967296, 1)", 0x55502},
        {"KEYVALUE kl OF LINK l INSERT ('x' : 1) FOR (0, 1)", 0x70504},
        {"KEYVALUE kl OF LINK nosuch INSERT ('x' : 1) FOR (LAST, LAST)", 0x81502},
        {"KEYVALUE kt OF TABLE t INSERT ('x' : 1) FOR RECORD 4294967296", 0x55502},
    };
    for (Case const& c : cases) EXPECT_EQ(Code(c.text), c.code) << c.text;
    // Bound ids are checked when the statement runs.
    smart_ptr<I_SqlStatement> st = db->CreateStatement(String("KEYVALUE kl OF LINK l UPSERT ('b' : 5) FOR (?, ?)"));
    auto bindAndRun = [&](long long left, long long right) -> std::uint32_t {
        for (int i = 0; i < 2; ++i) {
            smart_ptr<I_Value> id = internal::CreateValue(kTypeLLong, internal::kValueNullable);
            id->put_LLong(i == 0 ? left : right);
            st->Bind_value(static_cast<std::uint32_t>(i), id);
        }
        try {
            st->SqlExecute();
        } catch (xException const& e) {
            return e.get_ErrorCode();
        }
        return 0;
    };
    EXPECT_EQ(bindAndRun(3, 1), 0u);
    EXPECT_EQ(bindAndRun(4294967297LL, 1), 0x70504u);
    EXPECT_EQ(bindAndRun(-1, 1), 0x70504u);
    db->RemoveStatement(*st);
    Rows const rows = {{Cell::Text("2.2.s"), Cell::Int(2)},
                       {Cell::Text("3.1.b"), Cell::Int(5)},
                       {Cell::Text("3.1.s"), Cell::Int(1)},
                       {Cell::Text("4.3.last"), Cell::Int(3)}};
    EXPECT_EQ(DiffRows(RunOursText("KEYVALUE kl OF LINK l GET (ALL)"), rows, Compare::kOrdered), "");
    Reopen();
    EXPECT_EQ(DiffRows(RunOursText("KEYVALUE kl OF LINK l GET (ALL)"), rows, Compare::kOrdered), "");
}

TEST_F(KeyValueStatements, DeleteCountsThePairsItRemoves) {
    ASSERT_EQ(Failure("CREATE KEYVALUE kv"), "");
    ASSERT_EQ(Failure("CREATE KEYVALUE kt FOR TABLE t"), "");
    ASSERT_EQ(Failure("KEYVALUE kv INSERT ('a' : 1, 'b' : 2, 'ab' : 3, 'ba' : 4, 'c' : 5)"), "");
    ASSERT_EQ(Failure("KEYVALUE kt OF TABLE t INSERT ('a' : 1, 'b' : 2) FOR 1"), "");
    ASSERT_EQ(Failure("KEYVALUE kt OF TABLE t INSERT ('a' : 1, 'b' : 2) FOR 2"), "");
    struct Case {
        char const* text;
        std::uint32_t count;
        std::uint32_t left;  // in the store afterwards
        char const* store;
        char const* table;
    };
    std::vector<Case> const cases = {
        {"KEYVALUE kv DELETE ('a', 'nothere', 'a')", 1, 4, "kv", nullptr},
        {"KEYVALUE kv DELETE RLIKE ('^b')", 2, 2, "kv", nullptr},
        {"KEYVALUE kv DELETE RLIKE ('(')", 0, 2, "kv", nullptr},
        {"KEYVALUE kt OF TABLE t DELETE LIKE ('1')", 2, 2, "kt", "t"},
        {"KEYVALUE kt OF TABLE t DELETE (' 2 . a ')", 1, 1, "kt", "t"},
        {"KEYVALUE kv DELETE (ALL)", 2, 0, "kv", nullptr},
        {"KEYVALUE kv DELETE (ALL)", 0, 0, "kv", nullptr},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(Affected(c.text), c.count) << c.text;
        EXPECT_EQ(Store(c.store, c.table)->get_PairCount(), c.left) << c.text;
    }
}

TEST_F(KeyValueStatements, GetSelectsLimitsAndOrdersAsWritten) {
    ASSERT_EQ(Failure("CREATE KEYVALUE kv"), "");
    ASSERT_EQ(Failure("CREATE KEYVALUE s WITH KEY (ULONG, VARCHAR)"), "");
    ASSERT_EQ(Failure("KEYVALUE kv INSERT ('e' : 5, 'a' : 1, 'c' : 3, 'b' : 2, 'd' : 4, 'xa' : 6)"), "");
    ASSERT_EQ(Failure("KEYVALUE s INSERT ('1.a' : 1, '2.a' : 2, '2.b' : 3, '3.a' : 4)"), "");
    auto pair = [](char const* k, long long v) { return Row{Cell::Text(k), Cell::Int(v)}; };
    struct Case {
        char const* text;
        Rows rows;
    };
    std::vector<Case> const cases = {
        {"KEYVALUE kv GET (ALL) LIMIT 2 OFFSET 1", {pair("b", 2), pair("c", 3)}},
        {"KEYVALUE kv GET (ALL) LIMIT 1, 2", {pair("b", 2), pair("c", 3)}},
        {"KEYVALUE kv GET (ALL) LIMIT 0", {}},
        {"KEYVALUE kv GET (ALL) LIMIT 2 OFFSET 6", {}},
        {"KEYVALUE kv GET (ALL) LIMIT 10", {pair("a", 1), pair("b", 2), pair("c", 3), pair("d", 4), pair("e", 5), pair("xa", 6)}},
        {"KEYVALUE kv GET (ALL) LIMIT 4294967295 OFFSET 4", {pair("e", 5), pair("xa", 6)}},
        {"KEYVALUE kv GET ('c', 'nothere', 'a', 'c')", {pair("c", 3), pair("a", 1), pair("c", 3)}},
        {"KEYVALUE kv GET ('c', 'nothere', 'a', 'c') LIMIT 1 OFFSET 1", {pair("a", 1)}},
        {"KEYVALUE kv GET RLIKE ('a')", {pair("a", 1), pair("xa", 6)}},
        {"KEYVALUE kv GET RLIKE ('[a-c]') LIMIT 1 OFFSET 1", {pair("b", 2)}},
        {"KEYVALUE kv GET RLIKE ('(')", {}},
        {"KEYVALUE s GET LIKE ('2')", {pair("2.a", 2), pair("2.b", 3)}},
        {"KEYVALUE s GET LIKE ('2') LIMIT 1 OFFSET 1", {pair("2.b", 3)}},
        {"KEYVALUE s GET (' 2 . b ', '2', 'x.y')", {pair(" 2 . b ", 3)}},
        {"KEYVALUE s GET RLIKE ('^2\\.')", {pair("2.a", 2), pair("2.b", 3)}},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(DiffRows(RunOursText(c.text), c.rows, Compare::kOrdered), "") << c.text;
        // Its two columns, rows or none.
        EXPECT_EQ(columns, (std::vector<std::string>{"fld_key", "fld_value"})) << c.text;
    }
    // A NULL key, mask or pattern selects nothing.
    EXPECT_TRUE(RunOursText("KEYVALUE kv GET RLIKE (?)", {Cell::Null()}).empty());
    EXPECT_TRUE(RunOursText("KEYVALUE s GET LIKE (?)", {Cell::Null()}).empty());
    EXPECT_TRUE(RunOursText("KEYVALUE s GET ('1.a', ?)", {Cell::Null()}).size() == 1);
}

// From a million pairs on, GET builds its result in a temporary table of
// its own (the key a VarChar column, the value a variant one) instead of as
// values: the same rows either way, on both sides of the bound and across a
// reopen, and the table goes with its cursor.
TEST_F(KeyValueStatements, GetOfAMillionPairsOrMoreGivesTheSameRowsFromATableOfItsOwn) {
    constexpr std::uint32_t kBound = 1000000;
    ASSERT_EQ(Failure("CREATE KEYVALUE big"), "");
    {
        I_KeyValueEx* store = Store("big");
        ASSERT_NE(store, nullptr);
        smart_ptr<I_Value> value = internal::CreateValue(kTypeLLong, internal::kValueNullable);
        char key[16];
        for (std::uint32_t i = 1; i < kBound; ++i) {
            std::snprintf(key, sizeof key, "k%07u", i);
            value->put_LLong(i);
            store->Insert(String(key), smart_ptr<I_Value const>(value.get()));
        }
    }
    auto pair = [](char const* k, long long v) { return Row{Cell::Text(k), Cell::Int(v)}; };
    struct Case {
        char const* text;
        Rows rows;
    };
    std::vector<Case> const cases = {
        {"KEYVALUE big GET (ALL) LIMIT 3 OFFSET 499999", {pair("k0500000", 500000), pair("k0500001", 500001), pair("k0500002", 500002)}},
        {"KEYVALUE big GET (ALL) LIMIT 1", {pair("k0000001", 1)}},
        {"KEYVALUE big GET RLIKE ('^k099999[89]') LIMIT 5", {pair("k0999998", 999998), pair("k0999999", 999999)}},
        {"KEYVALUE big GET ('k0000007', 'k2000000', 'k0999999')", {pair("k0000007", 7), pair("k0999999", 999999)}},
    };
    // The form shows in the database: a table of its own while the cursor
    // lives, or none.
    struct Form {
        std::uint32_t pairs;
        std::uint32_t tablesMore;
    };
    for (Form const form : {Form{kBound - 1, 0}, Form{kBound, 1}}) {
        SCOPED_TRACE(form.pairs);
        if (form.pairs == kBound) {
            ASSERT_EQ(Failure("KEYVALUE big INSERT ('k1000000' : 1000000)"), "");
        }
        Reopen();
        for (Case const& c : cases) EXPECT_EQ(DiffRows(RunOursText(c.text), c.rows, Compare::kOrdered), "") << c.text;
        std::uint32_t const before = Base()->get_TableCount();
        smart_ptr<I_Cursor> all = db->SqlSelect(String("KEYVALUE big GET (ALL)"));
        ASSERT_TRUE(all);
        EXPECT_EQ(Base()->get_TableCount(), before + form.tablesMore);
        EXPECT_EQ(all->get_RecordCount(), form.pairs);
        EXPECT_EQ(all->get_FieldEx(1)->get_Type(), kTypeVarChar);
        EXPECT_EQ(all->get_FieldEx(2)->get_Type(), kTypeVariant);
        ASSERT_TRUE(all->LastRecord());
        EXPECT_EQ(all->get_FieldEx(1)->get_Value()->get_String().toUtf8(), form.pairs == kBound ? "k1000000" : "k0999999");
        EXPECT_EQ(all->get_FieldEx(2)->get_Value()->get_LLong(), form.pairs);
        // Listed keys are few: values, whatever the store holds.
        smart_ptr<I_Cursor> listed = db->SqlSelect(String("KEYVALUE big GET ('k0000002')"));
        ASSERT_TRUE(listed && listed->FirstRecord());
        EXPECT_EQ(listed->get_FieldEx(2)->get_Value()->get_LLong(), 2);
        EXPECT_EQ(Base()->get_TableCount(), before + form.tablesMore);
    }
    // A result table lives as long as its cursor, also through the runs of
    // a prepared statement.
    std::uint32_t const tables = Base()->get_TableCount();
    {
        smart_ptr<I_Cursor> held = db->SqlSelect(String("KEYVALUE big GET (ALL) LIMIT 2"));
        EXPECT_EQ(Base()->get_TableCount(), tables + 1);
    }
    EXPECT_EQ(Base()->get_TableCount(), tables);
    smart_ptr<I_SqlStatement> st = db->CreateStatement(String("KEYVALUE big GET RLIKE (?) LIMIT 1"));
    for (long long value : {1, 1000000}) {
        char pattern[16];
        std::snprintf(pattern, sizeof pattern, "^k%07lld$", value);
        st->Bind_string(0, String(pattern));
        smart_ptr<I_Cursor> cursor = st->SqlSelect();
        ASSERT_TRUE(cursor && cursor->FirstRecord());
        EXPECT_EQ(cursor->get_FieldEx(2)->get_Value()->get_LLong(), value);
        EXPECT_EQ(Base()->get_TableCount(), tables + 1);
    }
    db->RemoveStatement(*st);
    EXPECT_EQ(Base()->get_TableCount(), tables);
}

TEST_F(KeyValueStatements, PreparedWritesTakeTheirBoundValuesAtEachRun) {
    ASSERT_EQ(Failure("CREATE KEYVALUE kv"), "");
    smart_ptr<I_SqlStatement> st = db->CreateStatement(String("KEYVALUE kv UPSERT (:1 : :2)"));
    for (int i = 0; i < 6; ++i) {
        smart_ptr<I_Value> key = internal::CreateValue_String(internal::kValueNullable, 10, nullptr, false);
        key->put_String(String(std::string(1, static_cast<char>('a' + i % 3)).c_str()));
        smart_ptr<I_Value> value = internal::CreateValue(kTypeLLong, internal::kValueNullable);
        value->put_LLong(i);
        st->Bind_value(0, key);
        st->Bind_value(1, value);
        st->SqlExecute();
    }
    db->RemoveStatement(*st);
    EXPECT_EQ(DiffRows(RunOursText("KEYVALUE kv GET (ALL)"),
                       {{Cell::Text("a"), Cell::Int(3)}, {Cell::Text("b"), Cell::Int(4)}, {Cell::Text("c"), Cell::Int(5)}},
                       Compare::kOrdered),
              "");
    EXPECT_EQ(DiffRows(RunOursText("KEYVALUE kv GET (?, ?)", {Cell::Text("c"), Cell::Text("a")}),
                       {{Cell::Text("c"), Cell::Int(5)}, {Cell::Text("a"), Cell::Int(3)}}, Compare::kOrdered),
              "");
    // The store is found at each run: one made after the preparation is
    // written, one dropped since is missed.
    smart_ptr<I_SqlStatement> late = db->CreateStatement(String("KEYVALUE late INSERT ('a' : 1)"));
    EXPECT_EQ(Failure("CREATE KEYVALUE late"), "");
    late->SqlExecute();
    EXPECT_EQ(Store("late")->get_PairCount(), 1u);
    EXPECT_EQ(Failure("DROP KEYVALUE late"), "");
    EXPECT_THROW(late->SqlExecute(), xKeyValueError);
    db->RemoveStatement(*late);
    // GET too reads the store of the run, not the one of its preparation.
    smart_ptr<I_SqlStatement> get = db->CreateStatement(String("KEYVALUE kv GET (ALL)"));
    EXPECT_EQ(get->SqlSelect()->get_Table()->get_RecordCount(), 3u);
    ASSERT_EQ(Failure("CREATE OR REPLACE KEYVALUE kv"), "");
    EXPECT_EQ(get->SqlSelect()->get_Table()->get_RecordCount(), 0u);
    db->RemoveStatement(*get);
}

// Keys at and past the lengths where a key's form changes (the longest
// text the store's index holds) and values from empty to long texts:
// each key is either held and read back by its text, also after a reopen,
// or refused with a coded error and the store left as it was.
TEST_F(KeyValueStatements, KeysAndValuesAtAndPastTheirLengthBoundaries) {
    std::size_t const kLongestKeyText = 127;
    ASSERT_EQ(Failure("CREATE KEYVALUE kv"), "");
    ASSERT_EQ(Failure("CREATE KEYVALUE ks WITH KEY (ULONG, VARCHAR)"), "");
    struct Held {
        std::string store, key;
        Cell value;
    };
    std::vector<Held> held;
    for (char const* store : {"kv", "ks"}) {
        for (std::size_t length : {1u, 2u, 8u, 16u, 31u, 32u, 33u, 63u, 64u, 65u, 100u, 127u, 128u, 129u, 200u, 254u, 255u, 256u, 511u, 512u, 1000u, 1022u, 1023u, 1024u, 2043u, 2044u, 2045u, 4000u}) {
            std::string const text(length, static_cast<char>('a' + length % 26));
            std::string const key = std::string(store) == "ks" ? "7." + text : text;
            std::string const value = std::string(length % 7 * 300, 'v');
            std::uint32_t const before = Store(store)->get_PairCount();
            std::string const failure = Failure("KEYVALUE " + std::string(store) + " INSERT ('" + key + "' : '" + value + "')");
            SCOPED_TRACE(std::string(store) + " key of " + std::to_string(length) + ": " + failure);
            EXPECT_EQ(failure.empty(), length <= kLongestKeyText);
            if (failure.empty()) {
                EXPECT_EQ(Store(store)->get_PairCount(), before + 1);
                held.push_back({store, key, Cell::Text(value)});
            } else {
                EXPECT_EQ(failure.substr(0, failure.find(' ')), std::to_string(0x69507));
                EXPECT_EQ(Store(store)->get_PairCount(), before);
            }
        }
    }
    // The keys the index holds whole are held up to the longest VarChar part.
    EXPECT_GE(held.size(), 8u);
    for (int round = 0; round < 2; ++round) {
        for (Held const& h : held)
            EXPECT_EQ(DiffRows(RunOursText("KEYVALUE " + h.store + " GET ('" + h.key + "')"), {{Cell::Text(h.key), h.value}},
                               Compare::kOrdered),
                      "")
                << h.store << " key of " << h.key.size();
        Reopen();
    }
    // Values of every length come back whole.
    for (std::size_t length : {0u, 1u, 2043u, 2044u, 2045u, 5000u, 70000u}) {
        std::string const value(length, 'w');
        ASSERT_EQ(Failure("KEYVALUE kv UPSERT ('long' : '" + value + "')"), "") << length;
        Reopen();
        EXPECT_EQ(DiffRows(RunOursText("KEYVALUE kv GET ('long')"), {{Cell::Text("long"), Cell::Text(value)}},
                           Compare::kOrdered),
                  "")
            << length;
    }
}

// A key is held whole or refused: the longest key a store holds is kept
// whole (127 characters here), and a longer one is refused at INSERT,
// UPSERT and UPDATE with 0x69507; GET and DELETE of a longer key, however
// long (past the 2044 characters a text key part takes too), answer no
// pair, never the pair of a key it begins with or that begins the same.
TEST_F(KeyValueStatements, KeysSharingAHeadNeverMeet) {
    ASSERT_EQ(Failure("CREATE KEYVALUE kv"), "");
    ASSERT_EQ(Failure("CREATE KEYVALUE ks WITH KEY (ULONG, VARCHAR)"), "");
    std::string const held(127, 'h');
    for (char const* store : {"kv", "ks"}) {
        std::string const s = store, prefix = s == "ks" ? "7." : "";
        ASSERT_EQ(Failure("KEYVALUE " + s + " INSERT ('" + prefix + held + "' : 'held')"), "") << s;
        std::uint32_t const pairs = Store(store)->get_PairCount();
        for (std::size_t extra : {1u, 1917u, 1918u, 3000u}) {
            // Two keys past the longest, sharing every character but the last.
            for (char last : {'x', 'y'}) {
                std::string const key = prefix + held + std::string(extra - 1, 'h') + last;
                SCOPED_TRACE(s + " key of " + std::to_string(key.size()) + " ending " + last);
                for (char const* write : {" INSERT ", " UPSERT "}) {
                    std::string const failure = Failure("KEYVALUE " + s + write + "('" + key + "' : 'long')");
                    EXPECT_EQ(failure.substr(0, failure.find(' ')), std::to_string(0x69507)) << write;
                }
                // UPDATE finds no such pair (0x69508) or refuses the key.
                std::string const update = Failure("KEYVALUE " + s + " UPDATE ('" + key + "' : 'long')");
                std::string const code = update.substr(0, update.find(' '));
                EXPECT_TRUE(code == std::to_string(0x69507) || code == std::to_string(0x69508)) << update.substr(0, 80);
                EXPECT_EQ(Store(store)->get_PairCount(), pairs);
                EXPECT_EQ(RunOursText("KEYVALUE " + s + " GET ('" + key + "')").size(), 0u);
                EXPECT_EQ(Affected("KEYVALUE " + s + " DELETE ('" + key + "')"), 0u);
            }
        }
        // The held key answers its own pair, the keys it begins none.
        EXPECT_EQ(DiffRows(RunOursText("KEYVALUE " + s + " GET ('" + prefix + held + "')"),
                           {{Cell::Text(prefix + held), Cell::Text("held")}}, Compare::kOrdered),
                  "");
        EXPECT_EQ(RunOursText("KEYVALUE " + s + " GET ('" + prefix + held.substr(1) + "')").size(), 0u);
        EXPECT_EQ(Store(store)->get_PairCount(), pairs);
    }
}

}  // namespace
}  // namespace orx::zsql::test
