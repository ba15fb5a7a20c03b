// Seeded random scripts over a not-unique index of short keys (the
// integer types and DOUBLE at their range's ends, -0.0 beside 0.0, a short
// VARCHAR with the empty text) whose
// groups run over many pages: rows added in batches of many keys,
// deleted by key, by range and by stride, keys moved between groups by
// UPDATE, and closing and opening both databases between the writes and
// the reads that check them. Every read goes through the index (equality,
// ranges, the index's order, counts per key, the ends) and is compared
// with SQLite's answer; Diagnose holds the index true to its table.
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>

#include "database/i_database.h"
#include "sql/sql_differential.h"
#include "support/diagnose_report.h"

namespace orx::zsql::test {
namespace {

class ShortKeyIndexDifferential : public SqlDifferential {
protected:
    struct KeyKind {
        char const* type;
        bool text;
        // The ends of its range among its groups' keys (none for texts).
        char const* low;
        char const* high;
        int step;  // between the groups' keys, round `middle`
        int middle;
    };
    SeededPicks* picks = nullptr;
    std::ostringstream log;
    KeyKind kind{};
    int groups = 0;
    long long nextId = 1;

    // A key of one of the groups; SMALLINT's groups include its range's
    // ends, VARCHAR's the empty text. A key compared is never NULL: ours
    // refuses "= NULL", which is true for no row in SQLite.
    std::string Key(bool orNull = false) {
        if (orNull && picks->Chance(4)) return "NULL";
        int const g = picks->Pick(groups);
        if (kind.text) return g == 0 ? "''" : "'k" + std::to_string(g * 7 % 1000) + "'";
        if (g == 0 && kind.low) return kind.low;
        if (g == 1 && kind.high) return kind.high;
        return std::to_string(kind.middle + (g - groups / 2) * kind.step);
    }

    std::string Exec(std::string const& text) {
        log << text << ";\n";
        std::uint32_t const ours = ExecOurs(text);
        int const theirs = ExecSqlite(text);
        if (ours != 0 || theirs != SQLITE_OK)
            return "'" + text + "': ours " + std::to_string(ours) + ", SQLite " + std::to_string(theirs);
        return "";
    }

    std::string Write() {
        switch (picks->Pick(7)) {
            case 0:
            case 1:
            case 2: {
                std::string add = "INSERT INTO x VALUES ";
                for (int n = 20 + picks->Pick(400), i = 0; i < n; ++i)
                    add += (i ? ", (" : "(") + std::to_string(nextId++) + ", " + Key(true) + ", " +
                           std::to_string(picks->Pick(1000)) + ")";
                return Exec(add);
            }
            case 3: return Exec("DELETE FROM x WHERE k = " + Key());
            case 4: {
                long long const from = 1 + picks->Pick(static_cast<int>(nextId));
                return Exec("DELETE FROM x WHERE id BETWEEN " + std::to_string(from) + " AND " +
                            std::to_string(from + picks->Pick(300)));
            }
            case 5: {
                int const m = 2 + picks->Pick(5);
                return Exec("UPDATE x SET k = " + Key(true) + " WHERE k = " + Key() + " AND id % " + std::to_string(m) +
                            " = " + std::to_string(picks->Pick(m)));
            }
            default: {
                long long const from = 1 + picks->Pick(static_cast<int>(nextId));
                return Exec("UPDATE x SET k = " + Key(true) + ", v = v + 1 WHERE id BETWEEN " + std::to_string(from) +
                            " AND " + std::to_string(from + picks->Pick(200)));
            }
        }
    }

    std::string Read() {
        std::string const a = Key(), b = Key();
        struct Query {
            std::string text;
            Compare mode;
        } const queries[] = {
            {"SELECT id, v FROM x WHERE k = " + a, Compare::kMultiset},
            {"SELECT id, k FROM x WHERE k BETWEEN " + a + " AND " + b, Compare::kMultiset},
            {"SELECT id FROM x WHERE k > " + a + " AND k <= " + b, Compare::kMultiset},
            {"SELECT COUNT(*) FROM x WHERE k < " + a, Compare::kOrdered},
            // id tells the rows of a key apart: one order only.
            {"SELECT k, id FROM x ORDER BY k, id", Compare::kOrdered},
            {"SELECT k, id FROM x WHERE k >= " + a + " ORDER BY k DESC, id DESC", Compare::kOrdered},
            {"SELECT k, COUNT(*), SUM(v) FROM x GROUP BY k", Compare::kMultiset},
            {"SELECT MIN(k), MAX(k), COUNT(k), COUNT(*) FROM x", Compare::kOrdered},
            {"SELECT COUNT(*) FROM x WHERE k IS NULL", Compare::kOrdered},
        };
        for (Query const& q : queries) {
            std::string const d = DiffersAsText(q.text, nullptr, q.mode);
            if (!d.empty()) return q.text + ": " + d.substr(0, 600);
        }
        return "";
    }

    std::string RunSeed(unsigned seed) {
        SeededPicks seeded(seed);
        picks = &seeded;
        log.str("");
        // DOUBLE's -0.0 is 0.0 to both, in a key of other bytes.
        // TINYINT holds 0 to 255.
        static KeyKind const kinds[] = {{"INTEGER", false, "-2147483648", "2147483647", 37, 0},
                                        {"SMALLINT", false, "-32768", "32767", 37, 0},
                                        {"VARCHAR(6)", true, nullptr, nullptr, 0, 0},
                                        {"BIGINT", false, "-9223372036854775808", "9223372036854775807", 1000003, 0},
                                        {"DOUBLE", false, "-0.0", "1e300", 3, 0},
                                        {"TINYINT", false, "0", "255", 2, 128}};
        kind = kinds[seed % std::size(kinds)];
        groups = 2 + picks->Pick(picks->Chance(50) ? 6 : 60);
        nextId = 1;
        log << "-- keys " << kind.type << " in " << groups << " groups\n";
        std::string d = Exec(std::string("CREATE TABLE x (id INTEGER, k ") + kind.type + ", v INTEGER)");
        if (d.empty()) d = Exec("CREATE INDEX x_k ON x (k)");
        for (int step = 0; step < 40 && d.empty(); ++step) {
            d = Write();
            if (!d.empty()) break;
            if (picks->Chance(15)) {
                log << "-- reopen\n";
                Reopen();
            }
            if (picks->Chance(40)) d = Read();
        }
        if (d.empty()) {
            Reopen();
            d = Read();
        }
        if (d.empty()) d = orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low);
        return d;
    }
};

TEST_F(ShortKeyIndexDifferential, RandomWritesOfShortKeysReadThroughTheIndexAnswerAsSqlite) {
    RunSeededScripts(
        12, [this](unsigned seed) { return RunSeed(seed); }, [this] { return "\n" + log.str(); },
        [this] {
            ExecOurs("DROP TABLE x");
            ExecSqlite("DROP TABLE x");
        });
}

}  // namespace
}  // namespace orx::zsql::test
