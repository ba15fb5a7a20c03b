// BLOB and picture columns through SQL against SQLite: hexadecimal
// literals and bound bytes go in as bytes (an empty value stays apart from
// NULL), and expressions read the bytes: the column itself through the
// cursor, HEX, LENGTH, comparisons, IN, CAST to a text, a scalar subquery,
// UNION ALL, COALESCE, IFNULL, NULLIF and CASE over them (as a select-list
// column too), MIN and MAX. Values around the segment size (1024 bytes) and past it;
// both databases are closed and opened again between rounds. Seeded random
// scripts write values of 0 to 200,000 bytes by literal and by binding,
// change them, refuse multi-row changes part-way and reopen, and every
// value reads back whole.
#include <sqlite3.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "sql/i_sql_statement.h"
#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

class BlobColumns : public SqlDifferential {
protected:
    // The same one-row change on both sides, each ? bound to the bytes (null: NULL).
    void InsertBound(std::string const& text, std::vector<std::string const*> const& values) {
        smart_ptr<I_SqlStatement> ours = db->CreateStatement(String::fromUtf8(text));
        sqlite3_stmt* theirs = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(peer, text.c_str(), -1, &theirs, nullptr), SQLITE_OK) << text;
        for (std::size_t i = 0; i < values.size(); ++i) {
            auto const index = static_cast<std::uint32_t>(i);
            if (!values[i]) {
                ours->Bind_null(index);
                sqlite3_bind_null(theirs, static_cast<int>(i + 1));
                continue;
            }
            auto const size = static_cast<std::uint32_t>(values[i]->size());
            ours->Bind_binary(index, values[i]->data(), size);
            sqlite3_bind_blob(theirs, static_cast<int>(i + 1), values[i]->data(), static_cast<int>(size), SQLITE_TRANSIENT);
        }
        EXPECT_EQ(ours->SqlExecute(), 1u) << text;
        EXPECT_EQ(sqlite3_step(theirs), SQLITE_DONE) << text << ": " << sqlite3_errmsg(peer);
        sqlite3_finalize(theirs);
        db->RemoveStatement(*ours);
    }
};

std::string Hex(std::string const& bytes) {
    static char const digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// n bytes of every value from `first` on, zeros among them.
std::string Bytes(std::size_t n, int first) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((first + 7 * static_cast<int>(i)) % 256);
    return bytes;
}

TEST_F(BlobColumns, ReadAndWriteTheirBytesAsSqlite) {
    ASSERT_EQ(ExecOurs("CREATE TABLE t (id INTEGER, b BLOB)"), 0u);
    ASSERT_EQ(ExecSqlite("CREATE TABLE t (id INTEGER, b BLOB)"), SQLITE_OK);
    std::string const long1 = "x'" + Hex(Bytes(1024, 1)) + "'", long2 = "x'" + Hex(Bytes(2100, 200)) + "'";
    std::vector<std::string> const changes = {
        "INSERT INTO t VALUES (1, x'0102'), (2, x''), (3, NULL), (4, x'00FF00'), (5, x'41')",
        "INSERT INTO t (b, id) VALUES (" + long1 + ", 6)",
        "INSERT INTO t (id, b) VALUES (7, " + long2 + ")",
        "INSERT INTO t (id) VALUES (8)",
        "INSERT INTO t VALUES (9, x'414243')",
        "UPDATE t SET b = x'AABB' WHERE id = 8",
        "UPDATE t SET b = NULL WHERE id = 5",
        "UPDATE t SET b = x'' WHERE id = 3",
        "UPDATE t SET b = b WHERE id IN (1, 7)",
        "UPDATE t SET b = (SELECT s.b FROM t s WHERE s.id = 7) WHERE id = 4",
        "INSERT INTO t SELECT id + 100, b FROM t",
        "UPDATE t SET b = (SELECT s.b FROM t s WHERE s.id = t.id - 100) WHERE id > 100",
        "DELETE FROM t WHERE b = x'AABB' AND id > 100",
        // A choice among operands gives the chosen operand's bytes.
        "UPDATE t SET b = COALESCE(NULLIF(b, x'41'), x'4242') WHERE id IN (105, 109, 103)",
    };
    for (std::string const& change : changes) {
        SCOPED_TRACE(change);
        ASSERT_EQ(DiffersAsChange(change), "");
        ASSERT_FALSE(lastChangeRefused);
    }
    std::string const empty, zeros(3, '\0'), big = Bytes(1500, 9);
    InsertBound("INSERT INTO t VALUES (20, ?)", {&empty});
    InsertBound("INSERT INTO t VALUES (21, ?)", {&zeros});
    InsertBound("INSERT INTO t VALUES (22, ?)", {&big});
    InsertBound("INSERT INTO t VALUES (23, ?)", {nullptr});

    std::vector<TextCase> const queries = {
        {"SELECT id, b FROM t", nullptr},
        {"SELECT id, b FROM t ORDER BY id DESC", nullptr, Compare::kOrdered},
        {"SELECT id, HEX(b), LENGTH(b) FROM t WHERE b IS NOT NULL", nullptr},
        {"SELECT id, b IS NULL FROM t", nullptr},
        {"SELECT id FROM t WHERE b = x'0102'", nullptr},
        {"SELECT id FROM t WHERE b = x''", nullptr},
        {"SELECT id FROM t WHERE b <> x'0102'", nullptr},
        {"SELECT id FROM t WHERE b > x'01'", nullptr},
        {"SELECT id FROM t WHERE b IN (x'AABB', x'', x'00FF00')", nullptr},
        {"SELECT id, CAST(b AS VARCHAR(10)) FROM t WHERE id IN (5, 9, 20)", "SELECT id, CAST(b AS TEXT) FROM t WHERE id IN (5, 9, 20)"},
        {"SELECT a.id FROM t a JOIN t c ON a.b = c.b WHERE a.id < 100 AND c.id > 100", nullptr},
        {"SELECT id FROM t WHERE b = (SELECT s.b FROM t s WHERE s.id = 4)", nullptr},
        {"SELECT b FROM t WHERE id < 5 UNION ALL SELECT b FROM t WHERE id > 100", nullptr},
        {"SELECT MAX(LENGTH(b)), COUNT(b) FROM t", nullptr},
        {"SELECT id, HEX(COALESCE(b, x'EE')), LENGTH(IFNULL(b, x'EEEE')) FROM t", nullptr},
        // (SQLite's HEX(NULL) is '': the NULL cases are read by LENGTH.)
        {"SELECT id, HEX(COALESCE(CASE WHEN id > 5 THEN b ELSE x'0A' END, x'99')), LENGTH(NULLIF(b, x'0102')) FROM t",
         nullptr},
        {"SELECT id, HEX(NULLIF(b, x'0102')) FROM t WHERE b IS NOT NULL AND b <> x'0102'", nullptr},
        {"SELECT id, LENGTH(CASE id WHEN 4 THEN b WHEN 9 THEN NULL END), HEX(CASE id WHEN 4 THEN b ELSE x'' END) FROM t",
         nullptr},
        {"SELECT id FROM t WHERE COALESCE(b, x'EE') > x'40'", nullptr},
        {"SELECT id FROM t WHERE x'40' >= IFNULL(b, x'EE')", nullptr},
        {"SELECT id FROM t WHERE CASE WHEN id < 100 THEN b END = x'00FF00'", nullptr},
        // MIN and MAX order BLOBs by their bytes and answer them.
        {"SELECT MAX(b), MIN(b), HEX(MAX(b)), HEX(MIN(b)), LENGTH(MAX(b)), COUNT(DISTINCT b) FROM t", nullptr},
        {"SELECT s.k, MAX(s.b), HEX(MIN(s.b)), LENGTH(MAX(s.b)) FROM (SELECT id % 3 AS k, b FROM t) AS s GROUP BY s.k",
         nullptr},
        {"SELECT s.k FROM (SELECT id % 3 AS k, b FROM t) AS s GROUP BY s.k HAVING MAX(s.b) > x'A0'", nullptr},
        {"SELECT HEX(s.x) FROM (SELECT MIN(b) AS x FROM t WHERE id > 3) AS s", nullptr},
    };
    ExpectTextsAnswerAsSqlite(queries);
}

// A select-list choice among BLOBs is a column of the chosen bytes, as the
// bare column is: bytes that are no UTF-8 (a lone 0xFF, 0x80, a cut 0xC3)
// and bytes past the segment size come out and go into a BLOB column whole.
TEST_F(BlobColumns, AChoiceAmongThemGivesTheChosenBytes) {
    for (char const* table : {"CREATE TABLE t (id INTEGER, b BLOB, c BLOB)", "CREATE TABLE dup (id INTEGER, b BLOB)"}) {
        ASSERT_EQ(ExecOurs(table), 0u);
        ASSERT_EQ(ExecSqlite(table), SQLITE_OK);
    }
    std::string const longBytes = "x'" + Hex(Bytes(2100, 255)) + "'";
    for (std::string const& change :
         {std::string("INSERT INTO t VALUES (1, x'00FF80', NULL), (2, NULL, x'C3'), (3, NULL, NULL), (4, x'', x'FE')"),
          "INSERT INTO t VALUES (5, NULL, " + longBytes + ")",
          std::string("INSERT INTO dup SELECT id, COALESCE(b, c) FROM t"),
          std::string("INSERT INTO dup SELECT id + 10, CASE WHEN id > 2 THEN c ELSE b END FROM t"),
          std::string("INSERT INTO dup SELECT id + 20, IFNULL(c, x'80') FROM t")}) {
        SCOPED_TRACE(change);
        ASSERT_EQ(DiffersAsChange(change), "");
        ASSERT_FALSE(lastChangeRefused);
    }
    ExpectTextsAnswerAsSqlite({
        {"SELECT id, COALESCE(b, c) FROM t", nullptr},
        {"SELECT id, IFNULL(b, x'00') FROM t", nullptr},
        {"SELECT id, CASE WHEN id > 1 THEN c ELSE b END, CASE id WHEN 1 THEN b END FROM t", nullptr},
        {"SELECT id, NULLIF(b, x'00FF80'), IF(id > 2, c, b) FROM t", "SELECT id, NULLIF(b, x'00FF80'), IIF(id > 2, c, b) FROM t"},
        {"SELECT id, COALESCE(c, b) FROM t ORDER BY id DESC", nullptr, Compare::kOrdered},
        {"SELECT DISTINCT COALESCE(b, c) FROM t", nullptr},
        {"SELECT id, b FROM dup", nullptr},
    });
}

// A picture column keeps the same bytes.
TEST_F(BlobColumns, PicturesTakeAndGiveTheirBytes) {
    ASSERT_EQ(ExecOurs("CREATE TABLE p (id INTEGER, b PICTURE)"), 0u);
    ASSERT_EQ(ExecSqlite("CREATE TABLE p (id INTEGER, b BLOB)"), SQLITE_OK);
    for (char const* change : {"INSERT INTO p VALUES (1, x'FFD8FF00'), (2, x''), (3, NULL)",
                               "UPDATE p SET b = x'0102' WHERE id = 3", "UPDATE p SET b = NULL WHERE id = 1"}) {
        SCOPED_TRACE(change);
        ASSERT_EQ(DiffersAsChange(change), "");
    }
    ExpectTextsAnswerAsSqlite({{"SELECT id, b, LENGTH(b) FROM p", nullptr},
                               {"SELECT id, HEX(b) FROM p WHERE b IS NOT NULL", nullptr},
                               {"SELECT id FROM p WHERE b = x'0102'", nullptr}});
}

// The sizes the random scripts write: empty, around the segment size and
// its multiples, around 64 KiB, up to 200,000 bytes.
std::size_t PickSize(SeededPicks& picks) {
    static std::size_t const edges[] = {0, 1, 2, 1023, 1024, 1025, 2047, 2048, 2049, 65535, 65536, 65537, 200000};
    if (picks.Chance(60)) return edges[picks.Pick(std::size(edges))];
    return static_cast<std::size_t>(picks.Pick(picks.Chance(80) ? 5000 : 200001));
}

// Random scripts of BLOB changes, the same on both sides: values by x'...'
// literal and by binding, UPDATEs of one row and of many, multi-row UPDATEs
// and DELETEs that a CHECK or a reference refuses part-way (both sides keep
// every value whole), reopens between the writes and the reads that check
// them; HEX, LENGTH and the bytes themselves compared after each step.
TEST_F(BlobColumns, RandomBytesStayWholeThroughChangesRefusalsAndReopens) {
    int const seeds = std::getenv("ZK_LONG_RANDOM") ? 40 : 4;
    for (int seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SeededPicks picks(static_cast<unsigned>(seed));
        for (char const* text : {"DROP TABLE IF EXISTS rc", "DROP TABLE IF EXISTS r",
                                 "CREATE TABLE r (id INTEGER PRIMARY KEY, n INTEGER NOT NULL CHECK (n < 1000), b BLOB)",
                                 "CREATE TABLE rc (id INTEGER PRIMARY KEY, rid INTEGER REFERENCES r(id) ON DELETE RESTRICT)"}) {
            ASSERT_EQ(ExecOurs(text), 0u) << text;
            ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
        }
        int next = 1;
        // Ids 1 to `next` - 1 exist (none is deleted but by a refused DELETE).
        auto literal = [&](std::size_t n) {
            return n == 0 && picks.Chance(30) ? std::string("NULL") : "x'" + Hex(Bytes(n, picks.Pick(256))) + "'";
        };
        for (int step = 0; step < 24; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            int const some = next > 1 ? 1 + picks.Pick(next - 1) : 0;
            std::string change;
            bool refused = false;
            switch (picks.Pick(next > 3 ? 7 : 2)) {
                case 0:
                    change = "INSERT INTO r VALUES (" + std::to_string(next++) + ", " + std::to_string(picks.Pick(900)) +
                             ", " + literal(PickSize(picks)) + ")";
                    break;
                case 1: {
                    std::string const bytes = Bytes(PickSize(picks), picks.Pick(256));
                    InsertBound("INSERT INTO r VALUES (" + std::to_string(next++) + ", 1, ?)", {&bytes});
                    break;
                }
                case 2: change = "UPDATE r SET b = " + literal(PickSize(picks)) + " WHERE id = " + std::to_string(some); break;
                case 3: {
                    std::string const bytes = Bytes(PickSize(picks), picks.Pick(256));
                    InsertBound("UPDATE r SET b = ? WHERE id = " + std::to_string(some), {&bytes});
                    break;
                }
                case 4:
                    // Every row's bytes change before the row `some` breaks the CHECK.
                    change = "UPDATE r SET b = " + literal(PickSize(picks)) + ", n = CASE WHEN id = " +
                             std::to_string(some) + " THEN 5000 ELSE n END";
                    refused = true;
                    break;
                case 5:
                    change = "UPDATE r SET b = CASE WHEN id % 2 = 0 THEN NULL ELSE b END, n = n + 1 WHERE id >= " +
                             std::to_string(some);
                    break;
                default:
                    // A row some other row refers to is deleted last.
                    ASSERT_EQ(DiffersAsChange("DELETE FROM rc"), "");
                    ASSERT_EQ(DiffersAsChange("INSERT INTO rc VALUES (1, " + std::to_string(some) + ")"), "");
                    change = "DELETE FROM r";
                    refused = true;
                    break;
            }
            if (!change.empty()) {
                ASSERT_EQ(DiffersAsChange(change), "") << change.substr(0, 120);
                EXPECT_EQ(lastChangeRefused, refused) << change.substr(0, 120);
            }
            if (picks.Chance(25)) Reopen();
            ASSERT_EQ(DiffersAsText("SELECT id, n, LENGTH(b) FROM r", nullptr, Compare::kMultiset), "");
            ASSERT_EQ(DiffersAsText("SELECT id, HEX(b) FROM r WHERE b IS NOT NULL", nullptr, Compare::kMultiset), "");
        }
        ASSERT_EQ(DiffersAsText("SELECT id, b FROM r", nullptr, Compare::kMultiset), "");
        Reopen();
        ASSERT_EQ(DiffEveryTable(), "") << "after reopening";
    }
}

}  // namespace
}  // namespace orx::zsql::test
