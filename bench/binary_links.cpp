// Binary links beside SQLite, both in memory: LinkRecords and UnlinkRecords
// of N pairs per kind against INSERT and DELETE on a junction table indexed
// on both columns; following a one-to-many and a many-to-many link from
// 100,000 random records (FindLinked) against a lookup through an indexed
// foreign-key column and through the junction table; and every descendant
// of the root of an N-node tree (ten children a node, or one long chain)
// against WITH RECURSIVE over an indexed parent column.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_sqlite.h"
#include "links/i_link2.h"
#include "links/link2ex_imp.h"
#include "tables/i_table_ex.h"
#include "zshared/system/property_container.h"

namespace orx::bench {
namespace {

#ifdef ZK_SANITIZED
// The sanitized sizes are a fiftieth of the full ones, so ten pairs still fall on each parent in
// both. kPairs also sets the number of records in each table and of nodes in the tree, and
// kParents must not exceed it, or the parent ids would run past the records.
constexpr RecID kPairs = 20'000;
constexpr RecID kParents = 2'000;
constexpr int kWalks = 2'000;
#else
constexpr RecID kPairs = 1'000'000;
constexpr RecID kParents = 100'000;
constexpr int kWalks = 100'000;
#endif

// The kinds: left and right side types.
struct Kind {
    // Shown as the benchmark's label, so the rows of the two sides can be matched.
    char const* name;
    long long left, right;
};
// The benchmarks pick a kind by its position here: DenseRange(0, 3) runs all four, the FindLinked
// pair takes 0 and 2, and the tree uses 0. Reordering the entries changes what those arguments
// mean.
Kind const kKinds[] = {{"1:M", 1, 0}, {"M:1", 0, 1}, {"M:M", 0, 0}, {"1:1", 1, 1}};

// The i-th pair of a kind: the "one" sides take each record once.
std::pair<RecID, RecID> PairOf(Kind const& kind, RecID i) {
    // Ids start at 1. With 100,000 parents, i = 0 gives many 1 and one 1, and i = 100,000 gives
    // many 100,001 and one 1 again, so each parent comes back every 100,000 pairs and ends with
    // ten partners.
    RecID many = i + 1, one = i % kParents + 1;
    if (kind.left == 1 && kind.right == 1) return {i + 1, i + 1};
    if (kind.left == 1) return {one, many};
    // M:1 and M:M share this shape: each left record occurs once and each right record ten times.
    // No pair repeats in any kind.
    return {many, one};
}

std::vector<RecID> const& RandomParents() {
    // Built once, on the first call, from a fixed seed, so both sides follow the same parents in
    // the same order. An id can occur more than once, and each lies between 1 and kParents.
    static std::vector<RecID> const ids = [] {
        std::mt19937 random(7);
        std::vector<RecID> v(kWalks);
        for (RecID& id : v) id = random() % kParents + 1;
        return v;
    }();
    return ids;
}

struct Ours {
    // Declared first so that it is destroyed last, after the smart pointers to the database and
    // tables below.
    ScopedKernel kernel{256u << 20};
    smart_ptr<I_Database> db;
    smart_ptr<I_TableEx> left, right;

    Ours() {
        // Tables and links in memory, in a database on disk.
        db = NewDiskDatabase(TempDir() + "/binary_links_ours");
        left = db->CreateTable(String("L"), kTableKindUser, kStorage_RAM);
        right = db->CreateTable(String("R"), kTableKindUser, kStorage_RAM);
        // Both tables get kPairs records because either side can be the "many" side, whose ids run
        // up to kPairs.
        for (RecID i = 0; i < kPairs; ++i) left->AddRecord(), right->AddRecord();
    }
    // The tables are let go before the database is closed, and the database before the kernel
    // goes. The benchmarks declare their link after their Ours, so the link has already been
    // released when this runs.
    ~Ours() {
        left = right = nullptr;
        db->Close();
        db = nullptr;
    }
    // Makes a binary link of the given kind from a to b. The two may be the same table, which is
    // how the tree links nodes to nodes.
    smart_ptr<I_Link> Link(Kind const& kind, I_TableEx* a, I_TableEx* b, char const* name = "lk") {
        smart_ptr<PropertyContainer> c(new PropertyContainer);
        c->Add(new Prop_Simple(String("LeftTable"), smart_ptr<I_Unknown>(a)));
        c->Add(new Prop_Simple(String("RightTable"), smart_ptr<I_Unknown>(b)));
        c->Add(new Prop_Simple(String("LeftType"), kind.left));
        c->Add(new Prop_Simple(String("RightType"), kind.right));
        c->Add(new Prop_Simple(String("StorageType"), static_cast<long long>(kStorage_RAM)));
        c->Add(new Prop_Simple(String("OnDeletion"), 1LL));
        // Links of tables in memory are temporary.
        return db->CreateLink(String(name), kLink_Binary, smart_ptr<I_PropertyContainer const>(c.get()), true,
                              true);
    }
    // Links the pairs one call at a time. The array holds the left id first and the right id
    // second, the order in which PairOf returns them.
    void LinkAll(I_Link* link, Kind const& kind) {
        for (RecID i = 0; i < kPairs; ++i) {
            auto [l, r] = PairOf(kind, i);
            RecID pair[2] = {l, r};
            link->LinkRecords(pair);
        }
    }
};

struct Peer : SqlitePeer {
    void Run(sqlite3_stmt* s, RecID a, RecID b) {
        sqlite3_bind_int64(s, 1, a);
        sqlite3_bind_int64(s, 2, b);
        // An INSERT or DELETE returns no rows, so the first step does all the work and the loop
        // ends at once. The reset after it is needed before the statement can be bound again.
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
    }
    // The junction table j(l, r) indexed on both columns, filled.
    void Junction(Kind const& kind, bool fill) {
        // Both indexes exist before any row does, so InsertAll pays for keeping them up to date on
        // every insert, as a live junction table would.
        Exec("CREATE TABLE j(l INTEGER NOT NULL, r INTEGER NOT NULL)");
        Exec("CREATE INDEX jl ON j(l)");
        Exec("CREATE INDEX jr ON j(r)");
        if (fill) InsertAll(kind);
    }
    void InsertAll(Kind const& kind) {
        // One transaction spans all the rows, otherwise SQLite would commit after each insert. In
        // the insert benchmark the preparing of the statement and the commit are timed too.
        Exec("BEGIN");
        sqlite3_stmt* ins = Prepare("INSERT INTO j VALUES(?, ?)");
        for (RecID i = 0; i < kPairs; ++i) {
            auto [l, r] = PairOf(kind, i);
            Run(ins, l, r);
        }
        sqlite3_finalize(ins);
        Exec("COMMIT");
    }
};

// ---- link maintenance -----------------------------------------------------------------------------

// Each runs once (Iterations(1)): the setup comes before the timed loop.
void BM_LinkRecords_Ours(benchmark::State& state) {
    Kind const& kind = kKinds[state.range(0)];
    Ours ours;
    smart_ptr<I_Link> link = ours.Link(kind, ours.left.get(), ours.right.get());
    for (auto _ : state) ours.LinkAll(link.get(), kind);
    // Read after the timed loop as a check on the work done: a count below kPairs would mean that
    // some pairs were not kept.
    state.counters["pairs"] = link->get_Count();
    state.SetLabel(kind.name);
}

void BM_LinkRecords_SQLite(benchmark::State& state) {
    Kind const& kind = kKinds[state.range(0)];
    Peer peer;
    peer.Junction(kind, false);
    // InsertAll only adds rows, and nothing in the table forbids duplicates, so a second iteration
    // would work on a table already holding every pair.
    for (auto _ : state) peer.InsertAll(kind);
    state.SetLabel(kind.name);
}

void BM_UnlinkRecords_Ours(benchmark::State& state) {
    Kind const& kind = kKinds[state.range(0)];
    Ours ours;
    smart_ptr<I_Link> link = ours.Link(kind, ours.left.get(), ours.right.get());
    // The links are made outside the timed loop, then removed in the order they were added. A
    // second iteration would have nothing left to remove.
    ours.LinkAll(link.get(), kind);
    for (auto _ : state) {
        for (RecID i = 0; i < kPairs; ++i) {
            auto [l, r] = PairOf(kind, i);
            RecID pair[2] = {l, r};
            link->UnlinkRecords(pair);
        }
    }
    state.counters["pairs"] = link->get_Count();
    state.SetLabel(kind.name);
}

void BM_UnlinkRecords_SQLite(benchmark::State& state) {
    Kind const& kind = kKinds[state.range(0)];
    Peer peer;
    peer.Junction(kind, true);
    // There is no index on the pair, so SQLite searches through one of the single-column indexes
    // and checks the other column on the rows found.
    sqlite3_stmt* del = peer.Prepare("DELETE FROM j WHERE l = ? AND r = ?");
    for (auto _ : state) {
        peer.Exec("BEGIN");
        for (RecID i = 0; i < kPairs; ++i) {
            auto [l, r] = PairOf(kind, i);
            peer.Run(del, l, r);
        }
        peer.Exec("COMMIT");
    }
    sqlite3_finalize(del);
    state.SetLabel(kind.name);
}

BENCHMARK(BM_LinkRecords_Ours)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LinkRecords_SQLite)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UnlinkRecords_Ours)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UnlinkRecords_SQLite)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- following links ------------------------------------------------------------------------------

// 0 one-to-many against an indexed pointer column, 2 many-to-many against
// the junction table.
void BM_FindLinked_Ours(benchmark::State& state) {
    Kind const& kind = kKinds[state.range(0)];
    Ours ours;
    smart_ptr<I_Link> link = ours.Link(kind, ours.left.get(), ours.right.get());
    ours.LinkAll(link.get(), kind);
    // Summed over all iterations. With ten partners a parent, three iterations of 100,000 walks
    // should give 3,000,000, and the SQLite run should report the same figure.
    std::size_t found = 0;
    for (auto _ : state) {
        for (RecID parent : RandomParents()) {
            // The "one" records of many-to-many are the right ones here.
            smart_ptr<ArraySet> children = kind.left == 1 ? link->FindLinked(parent, ours.left.get(), ours.right.get(),
                                                                             kFromParentToChild)
                                                          : link->FindLinked(parent, ours.right.get(),
                                                                             ours.left.get(), kFromParentToChild);
            // A null result counts as no linked records.
            found += children ? children->get_Count() : 0;
        }
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetLabel(kind.name);
}

void BM_FindLinked_SQLite(benchmark::State& state) {
    Kind const& kind = kKinds[state.range(0)];
    Peer peer;
    sqlite3_stmt* find;
    // A one-to-many link needs no junction table in SQL, so the peer is a plain foreign-key column
    // on the child.
    if (kind.left == 1) {
        // c(p): each child record names its parent.
        peer.Exec("CREATE TABLE c(p INTEGER)");
        peer.Exec("BEGIN");
        sqlite3_stmt* ins = peer.Prepare("INSERT INTO c VALUES(?)");
        for (RecID i = 0; i < kPairs; ++i) {
            // The rowid is left to SQLite, which numbers the rows from 1 in insertion order. Row i
            // + 1 is therefore the child PairOf gives for i, and only its parent has to be stored.
            sqlite3_bind_int64(ins, 1, PairOf(kind, i).first);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        peer.Exec("COMMIT");
        peer.Exec("CREATE INDEX cp ON c(p)");
        // The index entry already holds the rowid, so this query can be answered from the index
        // alone. The junction query below must also fetch the row from j, since the index on r
        // does not hold l.
        find = peer.Prepare("SELECT rowid FROM c WHERE p = ?");
    } else {
        peer.Junction(kind, true);
        find = peer.Prepare("SELECT l FROM j WHERE r = ?");
    }
    std::size_t found = 0;
    for (auto _ : state) {
        for (RecID parent : RandomParents()) {
            sqlite3_bind_int64(find, 1, parent);
            while (sqlite3_step(find) == SQLITE_ROW) {
                // The rows are read and counted but not gathered, while FindLinked hands back a
                // set for each parent.
                benchmark::DoNotOptimize(sqlite3_column_int64(find, 0));
                ++found;
            }
            sqlite3_reset(find);
        }
    }
    sqlite3_finalize(find);
    state.counters["found"] = static_cast<double>(found);
    state.SetLabel(kind.name);
}

BENCHMARK(BM_FindLinked_Ours)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindLinked_SQLite)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- the descendants of a root ---------------------------------------------------------------------

// The parent of node i (from 2): i's tenth (wide) or its predecessor (deep).
RecID ParentOf(RecID i, bool deep) { return deep ? i - 1 : (i - 2) / 10 + 1; }

void BM_Descendants_Ours(benchmark::State& state) {
    bool deep = state.range(0) != 0;
    Ours ours;
    // Both sides are the left table, and the one-to-many kind lets a node have many children but a
    // single parent.
    smart_ptr<I_Link> tree = ours.Link(kKinds[0], ours.left.get(), ours.left.get(), "tree");
    // Node 1 is the root and has no parent, so the links start at 2. In the wide tree nodes 2 to
    // 11 get parent 1 and node 12 gets (12 - 2) / 10 + 1 = 2. A million nodes lie six levels below
    // the root at most, against 999,999 in the chain.
    for (RecID i = 2; i <= kPairs; ++i) {
        RecID pair[2] = {ParentOf(i, deep), i};
        tree->LinkRecords(pair);
    }
    // FindDescendants is called through the concrete class, not through I_Link. The pointer is
    // borrowed, so tree must outlive its use.
    auto* hierarchy = dynamic_cast<Link2Ex_Imp*>(tree.get());
    RecID count = 0;
    for (auto _ : state) {
        smart_ptr<ArraySet> all = hierarchy->FindDescendants(1, 0xFFFFFFFFu, false, false);
        // Overwritten rather than summed, so the counter shows the result of one search, unlike
        // the totals of the FindLinked benchmarks.
        count = all ? all->get_Count() : 0;
    }
    state.counters["found"] = count;
    state.SetLabel(deep ? "deep" : "wide");
}

void BM_Descendants_SQLite(benchmark::State& state) {
    bool deep = state.range(0) != 0;
    Peer peer;
    peer.Exec("CREATE TABLE t(parent INTEGER)");
    peer.Exec("BEGIN");
    sqlite3_stmt* ins = peer.Prepare("INSERT INTO t VALUES(?)");
    // The root gets a row too, which keeps each rowid equal to its node number. Its parent is
    // null, so no search by parent ever returns it.
    for (RecID i = 1; i <= kPairs; ++i) {
        if (i == 1)
            sqlite3_bind_null(ins, 1);
        else
            sqlite3_bind_int64(ins, 1, ParentOf(i, deep));
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    peer.Exec("COMMIT");
    peer.Exec("CREATE INDEX tp ON t(parent)");
    // The recursion starts from the children of node 1, so the root is not in the result and
    // kPairs - 1 rows are expected. UNION ALL drops no duplicates, which is enough here because a
    // tree reaches each node by one path.
    sqlite3_stmt* all = peer.Prepare(
        "WITH RECURSIVE d(x) AS (SELECT rowid FROM t WHERE parent = 1 UNION ALL "
        "SELECT t.rowid FROM t JOIN d ON t.parent = d.x) SELECT x FROM d");
    RecID count = 0;
    for (auto _ : state) {
        // Reset in each iteration so that the counter holds one walk, as on the other side.
        count = 0;
        while (sqlite3_step(all) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(all, 0));
            ++count;
        }
        sqlite3_reset(all);
    }
    sqlite3_finalize(all);
    state.counters["found"] = count;
    state.SetLabel(deep ? "deep" : "wide");
}

BENCHMARK(BM_Descendants_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Descendants_SQLite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace orx::bench

BENCHMARK_MAIN();
