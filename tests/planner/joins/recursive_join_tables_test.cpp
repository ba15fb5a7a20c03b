// The descendants and ancestors of every record of a table linked to itself
// as join tables, against a walk written here over the same edges, on
// trees, DAGs and graphs with cycles, to each level (exactly on it and up to
// it); and the brothers of a tree's records.
#include <map>
#include <random>
#include <set>

#include "planner/joins/join_fixture.h"
#include "planner/joins/recursive_join_tables.h"
#include "support/error_of.h"

namespace orx::test {
namespace {

// Random graphs of twelve records are built over a table linked to itself, and the join tables
// made for their descendants, ancestors and brothers are compared with what Walk and the edge maps
// give. Edge writes each pair both to the link and to the maps children and parents, so the two
// sides describe one graph. Found turns a join table back into sets keyed by the starting record,
// the same form Walk answers in. The seed picks both the shape of the graph and its edges, so a
// failing case can be repeated by its number.
enum GraphKind { kTree, kDag, kCycles };

class RecursiveJoinTables : public DatabaseTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = NewDatabase();
        db->Create();
        t = db->CreateTable(String("T"));
        AddField(t.get(), "v", kTypeLong, kFieldNullable);
        smart_ptr<PropertyContainer> c = new PropertyContainer;
        // Both ends of the link name the same table, which is what makes it a hierarchy the
        // searches accept.
        c->Add(new Prop_Simple(String("LeftTable"), smart_ptr<I_Unknown>(t.get())));
        c->Add(new Prop_Simple(String("RightTable"), smart_ptr<I_Unknown>(t.get())));
        c->Add(new Prop_Simple(String("LeftType"), 0LL));
        c->Add(new Prop_Simple(String("RightType"), 0LL));
        c->Add(new Prop_Simple(String("OnDeletion"), 1LL));
        c->Add(new Prop_Simple(String("StorageType"), static_cast<long long>(kStorage_Disk)));
        link = db->CreateLink(String("up"), kLink_Binary, smart_ptr<I_PropertyContainer const>(c.get()), false, true);
    }
    void TearDown() override {
        // The link and the table are released before the database they came from is closed.
        link = nullptr;
        t = nullptr;
        db->Close();
        db = nullptr;
        DatabaseTest::TearDown();
    }
    // A pair already linked is skipped, so callers may draw the same random edge twice. Link and
    // maps must change together, or the comparison loses its meaning.
    void Edge(RecID parent, RecID child) {
        RecID pair[2] = {parent, child};
        if (link->get_IsLinked(pair)) return;
        link->LinkRecords(pair);
        children[parent].insert(child);
        parents[child].insert(parent);
    }
    // The records a walk of exactly `level` steps reaches, or of 1 to `level` steps.
    static std::set<RecID> Walk(std::map<RecID, std::set<RecID>>& next, RecID start, std::uint32_t level, bool onLevel) {
        // The start is not put into the result by itself; it appears only when a cycle leads back
        // to it. With edges 1 to 2 and 2 to 1, two steps from 1 give {1} on the level and {1, 2}
        // up to it.
        std::set<RecID> frontier{start}, all;
        for (std::uint32_t i = 0; i < level; ++i) {
            std::set<RecID> step;
            for (RecID r : frontier)
                for (RecID n : next[r]) step.insert(n);
            frontier = step;
            all.insert(step.begin(), step.end());
        }
        return onLevel ? frontier : all;
    }
    // start -> found records, from the rows of a join table; checks that the
    // fields show the found record.
    std::map<RecID, std::set<RecID>> Found(I_TableEx* join) {
        std::map<RecID, std::set<RecID>> out;
        I_TableStorage_Join* s = dynamic_cast<Table_Join*>(join)->get_JoinStorage();
        I_FieldEx* v = nullptr;
        for (std::uint16_t f = 1; f <= join->get_Record()->get_FieldCount(); ++f)
            if (join->get_Record()->get_FieldEx(f)->get_Name().toUtf8() == "v") v = join->get_Record()->get_FieldEx(f);
        EXPECT_TRUE(v && v->get_JoinColumnIndex() == 2);
        for (RecID row = 1; row <= join->get_RecordCount(); ++row) {
            // Storage rows and columns count from 0 while RecIDs count from 1, hence row - 1.
            // Column 1 here is the one the field reports as join column 2.
            RecID start = s->GetRowColumn(row - 1, 0), found = s->GetRowColumn(row - 1, 1);
            out[start].insert(found);
            join->put_RecID(row);
            // The test stores ten times the RecID in v, so a row that finds record 7 must show 70.
            EXPECT_EQ(v->get_Value()->get_LLong(), static_cast<long long>(found * 10));
        }
        return out;
    }

    smart_ptr<I_Database> db;
    smart_ptr<I_TableEx> t;
    smart_ptr<I_Link> link;
    std::map<RecID, std::set<RecID>> children, parents;
};

TEST_P(RecursiveJoinTables, FindWhatAWalkFinds) {
    int const seed = GetParam();
    std::mt19937 random(static_cast<unsigned>(seed));
    // Seeds 3, 6, 9 give trees, 1, 4, 7 give DAGs and 2, 5, 8 give graphs with cycles.
    auto const kind = static_cast<GraphKind>(seed % 3);
    RecID const n = 12;
    for (RecID r = 1; r <= n; ++r) {
        t->SetBlank(kValueAccessNew);
        Put(t.get(), "v", std::to_string(r * 10));
        t->AddRecord();
    }
    for (RecID r = 2; r <= n; ++r) {
        // The parent is drawn from 1 to r - 1, so for r = 5 it is one of 1 to 4. One smaller
        // parent per record makes a tree rooted at 1; a second smaller parent keeps it acyclic,
        // and only an edge from r back to a smaller record can close a cycle.
        Edge(1 + random() % (r - 1), r);
        if (kind == kDag && random() % 2) Edge(1 + random() % (r - 1), r);
        if (kind == kCycles && random() % 3 == 0) Edge(r, 1 + random() % (r - 1));
    }
    auto* two = dynamic_cast<Link2Ex_Imp*>(link.get());
    ASSERT_TRUE(two);
    smart_ptr<Set> everyone = t->SelectAllRecords();
    for (std::uint32_t level = 1; level <= 4; ++level)
        for (bool onLevel : {false, true}) {
            std::map<RecID, std::set<RecID>> down =
                Found(FindDescendantsAsJoinTable(everyone, two, level, onLevel, false, nullptr).get());
            std::map<RecID, std::set<RecID>> up =
                Found(FindAncestorsAsJoinTable(everyone, two, level, onLevel, false, nullptr).get());
            for (RecID r = 1; r <= n; ++r) {
                std::set<RecID> d = Walk(children, r, level, onLevel), a = Walk(parents, r, level, onLevel);
                // Indexing the map gives an empty set for a record without rows, which matches a
                // walk that reaches nothing.
                EXPECT_EQ(down[r], d) << "descendants of " << r << " level " << level << " " << onLevel;
                EXPECT_EQ(up[r], a) << "ancestors of " << r << " level " << level << " " << onLevel;
                // The one-record form gives the same rows.
                EXPECT_EQ(Found(FindDescendantsAsJoinTable(r, two, level, onLevel, false, nullptr).get())[r], d);
            }
        }
    if (kind == kTree) {
        std::map<RecID, std::set<RecID>> brothers =
            Found(FindBrothersAsJoinTable(everyone, two, 1, true, false, nullptr).get());
        // Record 1 is the root and has no parent to take, so the loop starts at 2. In a tree the
        // first parent is the sole one, and the brothers are its children without r itself.
        for (RecID r = 2; r <= n; ++r) {
            std::set<RecID> expected = children[*parents[r].begin()];
            expected.erase(r);
            EXPECT_EQ(brothers[r], expected) << "brothers of " << r;
        }
    }
}

// The upper end is excluded: seeds 1 to 18 run, six for each kind of graph.
INSTANTIATE_TEST_SUITE_P(Seeds, RecursiveJoinTables, ::testing::Range(1, 19),
    ::testing::PrintToStringParamName());

// This test runs once, outside the seeds, and must not call GetParam, which has no value here.
TEST_F(RecursiveJoinTables, AnAbsentSetGivesNoRowsButTheFields) {
    auto* two = dynamic_cast<Link2Ex_Imp*>(link.get());
    smart_ptr<I_TableEx> join = FindDescendantsAsJoinTable(smart_ptr<Set>(), two, 1, false, false, nullptr);
    ASSERT_TRUE(join);
    EXPECT_EQ(join->get_RecordCount(), 0u);
    EXPECT_GE(join->get_Record()->get_FieldCount(), 1u);
    // The first join table is still held while the second is made, and the two must have different
    // names.
    smart_ptr<I_TableEx> other = FindDescendantsAsJoinTable(smart_ptr<Set>(), two, 1, false, false, nullptr);
    EXPECT_NE(join->get_Name().toUtf8(), other->get_Name().toUtf8());
    // A link between two tables is no hierarchy.
    smart_ptr<I_TableEx> u = db->CreateTable(String("U"));
    smart_ptr<I_Link> between =
        db->CreateLink(String("tu"), kLink_Binary, BinaryLink(t.get(), u.get()), false, true);
    EXPECT_EQ(ErrorOf([&] { FindAncestorsAsJoinTable(1, dynamic_cast<Link2Ex_Imp*>(between.get()), 1, false, false, nullptr); }),
              0x81539u);
}

}  // namespace
}  // namespace orx::test
