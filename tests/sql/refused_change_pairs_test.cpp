// A data change refused part way leaves what lies beside the records as it
// was too: the pairs of every binary link (many-to-many, one-to-many with
// order, a table linked to itself), the pointers of an ObjectPtr column and
// of foreign keys of one and of two columns, and the pairs of the key-value stores of a table and of
// a link, including those that belonged to the records the statement had
// deleted before a trigger refused it. Checked again after a reopen.
#include <string>

#include "database/i_database.h"
#include "links/i_link.h"
#include "sql/sql_differential.h"
#include "zshared/errors/exception.h"

namespace orx::zsql::test {
namespace {

int constexpr kParents = 240;

class RefusedChangePairs : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        Exec("CREATE TABLE p (id INTEGER UNIQUE, h INTEGER, UNIQUE (id, h))");
        Exec("CREATE TABLE q (id INTEGER)");
        Exec("CREATE TABLE c (cid INTEGER, pid INTEGER REFERENCES p (id) ON DELETE CASCADE)");
        Exec("CREATE TABLE d (did INTEGER, ptr OBJECTPTR REFERENCES p ON DELETE SET NULL)");
        Exec("CREATE TABLE e (eid INTEGER, x INTEGER, y INTEGER, FOREIGN KEY (x, y) REFERENCES p (id, h) ON DELETE SET NULL)");
        Exec("CREATE TABLE audit (id INTEGER PRIMARY KEY)");
        Exec("INSERT INTO audit VALUES (1)");
        for (int i = 1; i <= kParents; ++i) {
            Exec("INSERT INTO p VALUES (" + std::to_string(i) + ", " + std::to_string(i * 37 % kParents) + ")");
            if (i % 2) Exec("INSERT INTO c VALUES (" + std::to_string(i) + ", " + std::to_string(i) + ")");
            if (i % 3 == 0) Exec("INSERT INTO d VALUES (" + std::to_string(i) + ", " + std::to_string(i) + ")");
            if (i % 4 == 1)
                Exec("INSERT INTO e VALUES (" + std::to_string(i) + ", " + std::to_string(i) + ", " +
                     std::to_string(i * 37 % kParents) + ")");
        }
        for (int i = 1; i <= 20; ++i) Exec("INSERT INTO q VALUES (" + std::to_string(i) + ")");
        Exec("CREATE BINARY LINK mm ON TABLES (p, q) AS MANY TO MANY ON DELETE SET NULL");
        Exec("CREATE BINARY LINK WITH ORDER om ON TABLES (q, p) AS ONE TO MANY ON DELETE SET NULL");
        Exec("CREATE BINARY LINK self ON TABLES (p, p) AS ONE TO MANY ON DELETE SET NULL");
        Exec("CREATE KEYVALUE kt FOR TABLE p");
        Exec("CREATE KEYVALUE kl FOR LINK mm");
        for (int i = 1; i <= kParents; ++i) {
            std::string const r = std::to_string(i);
            std::string const qa = std::to_string(1 + i % 20), qb = std::to_string(1 + i * 7 % 20);
            if (qa == qb) {
                Exec("LINK RECORDS (" + r + ") OF p WITH RECORDS (" + qa + ") OF q USING mm");
                continue;
            }
            Exec("LINK RECORDS (" + r + ", " + r + ") OF p WITH RECORDS (" + qa + ", " + qb + ") OF q USING mm");
            // The ordered lists of q are filled out of RecID order.
            Exec("LINK RECORDS (" + qb + ") OF q WITH RECORDS (" + std::to_string(kParents + 1 - i) + ") OF p USING om");
            if (i > 1) Exec("LINK RECORDS (" + std::to_string(i / 2) + ") OF p WITH RECORDS (" + r + ") OF p USING self");
            Exec("KEYVALUE kt OF TABLE p INSERT ('a' : " + r + ", 'b' : 'v" + r + "') FOR RECORD " + r);
            Exec("KEYVALUE kl OF LINK mm INSERT ('x' : " + r + ") FOR (" + r + ", " + qa + ")");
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

    std::string Rendered(std::string const& text) {
        std::string s;
        for (Row const& row : RunOursText(text)) s += Show(row) + "\n";
        return s;
    }

    // Every list of the link in its order, walked from its first table.
    std::string Lists(char const* name) {
        smart_ptr<I_Link> link = db->get_BaseDatabase()->get_Link(String(name));
        if (!link) return "no link";
        I_TableEx* first = link->get_Table(1);
        I_TableEx* second = link->get_Table(2);
        std::string s = std::to_string(link->get_Count()) + ":";
        for (RecID r = 1; r <= first->get_PhysicalRecordCount(); ++r) {
            smart_ptr<ArraySet> set = link->FindLinked(r, first, second, kFromParentToChild);
            if (!set || set->get_Count() == 0) continue;
            s += " " + std::to_string(r) + "(";
            for (RecID k = 1; k <= set->get_Count(); ++k) s += std::to_string(set->get_ItemAt(k)) + " ";
            s += ")";
        }
        return s;
    }

    // The first lines where two states differ; empty when they agree.
    static std::string Diff(std::string const& a, std::string const& b) {
        std::string out;
        std::size_t i = 0, j = 0;
        int shown = 0;
        while ((i < a.size() || j < b.size()) && shown < 6) {
            std::size_t const ei = std::min(a.find('\n', i), a.size()), ej = std::min(b.find('\n', j), b.size());
            std::string const la = a.substr(i, ei - i), lb = b.substr(j, ej - j);
            if (la != lb) {
                out += "was: " + la.substr(0, 300) + "\nnow: " + lb.substr(0, 300) + "\n";
                ++shown;
            }
            i = ei + 1;
            j = ej + 1;
        }
        return out;
    }

    std::string State() {
        return Rendered("SELECT RecID, id, h FROM p ORDER BY RecID") + Rendered("SELECT cid, pid FROM c ORDER BY cid") +
               Rendered("SELECT did, ptr FROM d ORDER BY did") + Rendered("SELECT eid, x, y FROM e ORDER BY eid") + "mm " + Lists("mm") + "\nom " + Lists("om") +
               "\nself " + Lists("self") + "\n" + Rendered("KEYVALUE kt OF TABLE p GET (ALL)") +
               Rendered("KEYVALUE kl OF LINK mm GET (ALL)");
    }
};

TEST_F(RefusedChangePairs, ARefusedDeleteLeavesEveryLinkAndStoreAsItWas) {
    std::string const before = State();
    ASSERT_NE(before.find("'v201'"), std::string::npos) << before;
    ASSERT_NE(before.find("om 2"), std::string::npos) << before;
    struct Refusal {
        char const* trigger;  // refuses the statement (audit holds 1 already)
        char const* change;
    } const refusals[] = {
        // A row trigger at a late record: hundreds of records, their pairs
        // and entries are gone by then.
        {"CREATE TRIGGER late AFTER DELETE ON p FOR EACH ROW WHEN OLD.h = 200 BEGIN INSERT INTO audit VALUES (1); END",
         "DELETE FROM p WHERE id > 3"},
        {"CREATE TRIGGER late AFTER UPDATE ON p FOR EACH ROW WHEN OLD.h = 200 BEGIN INSERT INTO audit VALUES (1); END",
         "UPDATE p SET id = id + 1000"},
        // A statement trigger after every record went the fast way, every
        // link emptied and every store with it.
        {"CREATE TRIGGER late AFTER DELETE ON p FOR EACH STATEMENT BEGIN INSERT INTO audit VALUES (1); END", "DELETE FROM p"},
        // Refused before it starts: links still link records of p.
        {"CREATE TRIGGER late AFTER DELETE ON p FOR EACH STATEMENT BEGIN INSERT INTO audit VALUES (1); END", "TRUNCATE TABLE p"},
    };
    for (Refusal const& r : refusals) {
        SCOPED_TRACE(r.change);
        Exec(r.trigger);
        EXPECT_NE(ExecOurs(r.change), 0u);
        EXPECT_EQ(Diff(before, State()), "");
        Exec("DROP TRIGGER late");
    }
    Reopen();
    EXPECT_EQ(Diff(before, State()), "") << "after reopening";
    // What a taken statement changes stays changed.
    Exec("DELETE FROM p WHERE id > 3");
    std::string const after = State();
    EXPECT_NE(after, before);
    Reopen();
    EXPECT_EQ(Diff(after, State()), "") << "after reopening";
}

}  // namespace
}  // namespace orx::zsql::test
