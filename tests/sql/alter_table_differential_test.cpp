// ALTER TABLE against SQLite for the forms both have: ADD COLUMN with or
// without a default, RENAME of a column, RENAME of the table, DROP COLUMN;
// and a column dropped and one of its name added (or another renamed to
// its name), or a column added and dropped, by one statement of ours, by
// two on SQLite's side (it has one action a statement); and runs of
// several adds, renames and drops, each finding the names the earlier
// ones took or freed, sometimes one taking a name a column has: ours one
// statement, refused whole, SQLite's one a clause in a transaction.
// Seeded random tables with random rows, then random actions mixed with
// INSERT and UPDATE; after each statement every table holds the same rows
// under the same column names on both sides, and again after the
// databases are closed and opened. Our database diagnoses clean at the end.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "database/i_database.h"
#include "sql_differential.h"
#include "support/diagnose_report.h"

namespace orx::zsql::test {
namespace {

enum Kind { kInt, kReal, kText };

struct Col {
    std::string name;
    Kind kind;
};

struct Tab {
    std::string name;
    std::vector<Col> cols;  // the first is "id", never dropped
};

class AlterDifferential : public SqlDifferential {
protected:
    std::mt19937 random;
    int Pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

    static char const* OurType(Kind k) { return k == kInt ? "INTEGER" : k == kReal ? "DOUBLE" : "VARCHAR(40)"; }
    static char const* PeerType(Kind k) { return k == kInt ? "INTEGER" : k == kReal ? "REAL" : "TEXT"; }

    // A value of the kind as a literal both engines read alike; NULL now
    // and then. Reals are halves, which both keep exactly.
    std::string Literal(Kind k) {
        if (Pick(6) == 0) return "NULL";
        switch (k) {
            case kInt: return std::to_string(Pick(2001) - 1000);
            case kReal: return std::to_string(Pick(401) - 200) + ".5";
            default: {
                static char const* const texts[] = {"", "a", "b c", "it''s", "Zz", "\xC3\xA9t\xC3\xA9", "12"};
                return std::string("'") + texts[Pick(7)] + "'";
            }
        }
    }

    // Both engines take the statement, or both refuse it.
    void Both(std::string const& ours, std::string const& peer) {
        std::uint32_t const a = ExecOurs(ours);
        int const b = ExecSqlite(peer);
        ASSERT_EQ(a == 0, b == SQLITE_OK) << ours << " -> " << a << " / " << peer << " -> " << b;
    }

    void Insert(Tab const& t, int id) {
        std::string names, values;
        for (std::size_t i = 0; i < t.cols.size(); ++i) {
            names += (i ? ", " : "") + t.cols[i].name;
            values += (i ? ", " : "") + (i == 0 ? std::to_string(id) : Literal(t.cols[i].kind));
        }
        std::string const text = "INSERT INTO " + t.name + " (" + names + ") VALUES (" + values + ")";
        Both(text, text);
    }

    void Check(char const* when) {
        EXPECT_EQ(DiffEveryTable(), "") << when;
        EXPECT_EQ(DiffEveryTableColumns(), "") << when;
    }

    void RunSeed(unsigned seed) {
        random.seed(seed);
        std::vector<Tab> tables;
        int nextColumn = 0, nextTable = 0, nextId = 1;
        for (int n = 0; n < 2; ++n) {
            Tab t{"t" + std::to_string(nextTable++), {{"id", kInt}}};
            for (int i = 0, count = 1 + Pick(4); i < count; ++i)
                t.cols.push_back({"c" + std::to_string(nextColumn++), static_cast<Kind>(Pick(3))});
            std::string ours = "CREATE TABLE " + t.name + " (", peer = ours;
            for (std::size_t i = 0; i < t.cols.size(); ++i) {
                ours += (i ? ", " : "") + t.cols[i].name + " " + OurType(t.cols[i].kind);
                peer += (i ? ", " : "") + t.cols[i].name + " " + PeerType(t.cols[i].kind);
            }
            Both(ours + ")", peer + ")");
            for (int r = 0, rows = Pick(30); r < rows; ++r) Insert(t, nextId++);
            tables.push_back(t);
        }
        Check("after the loads");
        for (int step = 0; step < 24 && !HasFailure(); ++step) {
            Tab& t = tables[static_cast<std::size_t>(Pick(static_cast<int>(tables.size())))];
            std::string ours, peer;
            switch (Pick(12)) {
                case 0:
                case 1: {  // ADD COLUMN, with a default half the time
                    Col c{"c" + std::to_string(nextColumn++), static_cast<Kind>(Pick(3))};
                    std::string const def = Pick(2) ? " DEFAULT " + Literal(c.kind) : "";
                    ours = "ALTER TABLE " + t.name + " ADD " + c.name + " " + OurType(c.kind) + def;
                    peer = "ALTER TABLE " + t.name + " ADD COLUMN " + c.name + " " + PeerType(c.kind) + def;
                    t.cols.push_back(c);
                    break;
                }
                case 2: {  // RENAME of a column, sometimes to another letter case
                    if (t.cols.size() < 2) continue;
                    Col& c = t.cols[1 + static_cast<std::size_t>(Pick(static_cast<int>(t.cols.size()) - 1))];
                    std::string const to = Pick(4) == 0 ? "R" + c.name : "r" + std::to_string(nextColumn++);
                    ours = "ALTER TABLE " + t.name + " ALTER COLUMN " + c.name + " RENAME AS " + to;
                    peer = "ALTER TABLE " + t.name + " RENAME COLUMN " + c.name + " TO " + to;
                    c.name = to;
                    break;
                }
                case 3: {  // RENAME of the table
                    std::string const to = "t" + std::to_string(nextTable++);
                    ours = "ALTER TABLE " + t.name + " RENAME AS " + to;
                    peer = "ALTER TABLE " + t.name + " RENAME TO " + to;
                    t.name = to;
                    break;
                }
                case 4: {  // DROP COLUMN, never the last one
                    if (t.cols.size() < 3) continue;
                    std::size_t const at = 1 + static_cast<std::size_t>(Pick(static_cast<int>(t.cols.size()) - 1));
                    ours = peer = "ALTER TABLE " + t.name + " DROP COLUMN " + t.cols[at].name;
                    t.cols.erase(t.cols.begin() + static_cast<std::ptrdiff_t>(at));
                    break;
                }
                case 7: {  // DROP COLUMN and ADD COLUMN of its name, another type maybe
                    if (t.cols.size() < 3) continue;
                    std::size_t const at = 1 + static_cast<std::size_t>(Pick(static_cast<int>(t.cols.size()) - 1));
                    Col c{t.cols[at].name, static_cast<Kind>(Pick(3))};
                    std::string const def = Pick(2) ? " DEFAULT " + Literal(c.kind) : "";
                    std::string const drop = "ALTER TABLE " + t.name + " DROP COLUMN " + c.name;
                    ours = drop + ", ADD COLUMN " + c.name + " " + OurType(c.kind) + def;
                    peer = drop + "; ALTER TABLE " + t.name + " ADD COLUMN " + c.name + " " + PeerType(c.kind) + def;
                    t.cols.erase(t.cols.begin() + static_cast<std::ptrdiff_t>(at));
                    t.cols.push_back(c);
                    break;
                }
                case 8: {  // ADD COLUMN and DROP COLUMN of it: nothing changes
                    std::string const name = "c" + std::to_string(nextColumn++);
                    Kind const kind = static_cast<Kind>(Pick(3));
                    std::string const add = "ALTER TABLE " + t.name + " ADD COLUMN " + name + " ";
                    ours = add + OurType(kind) + " DEFAULT " + Literal(kind) + ", DROP COLUMN " + name;
                    peer = add + PeerType(kind) + "; ALTER TABLE " + t.name + " DROP COLUMN " + name;
                    break;
                }
                case 9: {  // DROP COLUMN and RENAME of another column to its name
                    if (t.cols.size() < 3) continue;
                    std::size_t const at = 1 + static_cast<std::size_t>(Pick(static_cast<int>(t.cols.size()) - 1));
                    std::size_t other = 1 + static_cast<std::size_t>(Pick(static_cast<int>(t.cols.size()) - 2));
                    if (other >= at) ++other;
                    std::string const name = t.cols[at].name, drop = "ALTER TABLE " + t.name + " DROP COLUMN " + name;
                    ours = drop + ", ALTER COLUMN " + t.cols[other].name + " RENAME AS " + name;
                    peer = drop + "; ALTER TABLE " + t.name + " RENAME COLUMN " + t.cols[other].name + " TO " + name;
                    t.cols[other].name = name;
                    t.cols.erase(t.cols.begin() + static_cast<std::ptrdiff_t>(at));
                    break;
                }
                case 10:
                case 11: {  // several actions, each finding what the earlier ones left
                    std::vector<Col> cols = t.cols;
                    std::vector<std::string> freed, clauses;
                    bool refused = false;
                    auto taken = [&](std::string const& name) {
                        for (Col const& c : cols)
                            if (c.name == name) return true;
                        return false;
                    };
                    // A name of its own, one an earlier action freed, or now
                    // and then one a column has (refused by both).
                    auto pickName = [&](char const* prefix) {
                        if (Pick(8) == 0) {
                            refused = true;
                            return cols[1 + static_cast<std::size_t>(Pick(static_cast<int>(cols.size()) - 1))].name;
                        }
                        if (!freed.empty() && Pick(2)) {
                            std::size_t const at = static_cast<std::size_t>(Pick(static_cast<int>(freed.size())));
                            std::string const name = freed[at];
                            freed.erase(freed.begin() + static_cast<std::ptrdiff_t>(at));
                            return name;
                        }
                        return prefix + std::to_string(nextColumn++);
                    };
                    for (int n = 0, count = 2 + Pick(3); n < count && !refused; ++n) {
                        int const what = cols.size() < 3 ? Pick(2) : Pick(3);
                        if (what == 0) {
                            Col c{pickName("c"), static_cast<Kind>(Pick(3))};
                            std::string const def = Pick(2) ? " DEFAULT " + Literal(c.kind) : "";
                            clauses.push_back(c.name + " " + OurType(c.kind) + def + "|" + PeerType(c.kind) + def);
                            if (!taken(c.name)) cols.push_back(c);
                        } else if (what == 1) {
                            if (cols.size() < 2) continue;
                            Col& c = cols[1 + static_cast<std::size_t>(Pick(static_cast<int>(cols.size()) - 1))];
                            std::string const from = c.name, to = pickName("r");
                            if (to == from) continue;
                            clauses.push_back("R" + from + "|" + to);
                            if (!taken(to)) {
                                c.name = to;
                                freed.push_back(from);
                            }
                        } else {
                            std::size_t const at = 1 + static_cast<std::size_t>(Pick(static_cast<int>(cols.size()) - 1));
                            clauses.push_back("D" + cols[at].name);
                            freed.push_back(cols[at].name);
                            cols.erase(cols.begin() + static_cast<std::ptrdiff_t>(at));
                        }
                    }
                    if (clauses.size() < 2) continue;
                    // Ours one statement; SQLite's one a clause, in a
                    // transaction that a refusal rolls back.
                    ours = "ALTER TABLE " + t.name + " ";
                    peer = "BEGIN";
                    for (std::size_t i = 0; i < clauses.size(); ++i) {
                        std::string const& c = clauses[i];
                        std::size_t const bar = c.find('|');
                        std::string o, q;
                        if (c[0] == 'D') {
                            o = "DROP COLUMN " + c.substr(1);
                            q = o;
                        } else if (c[0] == 'R') {
                            o = "ALTER COLUMN " + c.substr(1, bar - 1) + " RENAME AS " + c.substr(bar + 1);
                            q = "RENAME COLUMN " + c.substr(1, bar - 1) + " TO " + c.substr(bar + 1);
                        } else {
                            std::size_t const space = c.find(' ');
                            o = "ADD COLUMN " + c.substr(0, bar);
                            q = "ADD COLUMN " + c.substr(0, space) + " " + c.substr(bar + 1);
                        }
                        ours += (i ? ", " : "") + o;
                        peer += "; ALTER TABLE " + t.name + " " + q;
                    }
                    peer += "; COMMIT";
                    SCOPED_TRACE(ours);
                    std::uint32_t const a = ExecOurs(ours);
                    int const b = ExecSqlite(peer);
                    if (b != SQLITE_OK) ExecSqlite("ROLLBACK");
                    ASSERT_EQ(a == 0, b == SQLITE_OK) << ours << " -> " << a << " / " << peer << " -> " << b;
                    if (a == 0) t.cols = cols;
                    Check("after the statement of several actions");
                    continue;
                }
                case 5: {
                    Insert(t, nextId++);
                    Check("after an insert");
                    continue;
                }
                default: {  // an UPDATE of a column, whose name may have changed
                    if (t.cols.size() < 2) continue;
                    Col const& c = t.cols[1 + static_cast<std::size_t>(Pick(static_cast<int>(t.cols.size()) - 1))];
                    ours = peer = "UPDATE " + t.name + " SET " + c.name + " = " + Literal(c.kind) + " WHERE id % 3 = " +
                                  std::to_string(Pick(3));
                    break;
                }
            }
            SCOPED_TRACE(ours);
            Both(ours, peer);
            Check("after the statement");
            if (step % 6 == 5) {
                Reopen();
                Check("after a reopen");
            }
        }
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase()), "");
    }
};

TEST_F(AlterDifferential, TheFormsBothEnginesHaveAgreeUnderManySeeds) {
    unsigned const first = DifferentialFirstSeed();
    for (unsigned seed = first; seed < first + static_cast<unsigned>(DifferentialSeeds(40)) && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        for (Row const& r : RunSqlite("SELECT name FROM sqlite_master WHERE type = 'table'")) {
            ExecOurs("DROP TABLE " + r[0].text);
            ExecSqlite("DROP TABLE " + r[0].text);
        }
        RunSeed(seed);
    }
}

}  // namespace
}  // namespace orx::zsql::test
