// Joins beside SQLite: a parent table P of 100,000 records and a child
// table C of 1,000,000, each child pointing to a random parent through an
// ObjectPtr field (ours) and an indexed foreign key column (SQLite), both in
// memory. The inner join of a selection of P (0.1 % to 100 % of it) with
// every child, by nested loops, by the index merge and by the builder's own
// choice, against SQLite's join through the index on the key; the same as
// a LEFT JOIN; and a chain of four tables A <- B <- C <- D (10,000 records
// each) whose last table has a selection of 10 records, in the order the
// join order chooses and in the caller's order, against SQLite. Each side
// walks every row of its result; the ratios ours / SQLite are printed at
// the end (goal: at most 0.7). DuckDB (bench/peers/join.mjs, when node and
// its package are there) runs the same joins as a hash join on one thread
// and on all, summing the pairs (goal: ours at most 1.0 of it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <thread>
#include <random>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_peer.h"
#include "bench_ratio_reporter.h"
#include "bench_sqlite.h"
#include "links/i_link.h"
#include "planner/joins/join.h"
#include "planner/joins/join_builder_2.h"
#include "planner/joins/join_builder_3.h"
#include "zshared/system/property_container.h"

namespace orx::bench {
namespace {

#ifdef ZK_SANITIZED
// One per mille of kParents must still come to at least one record: 1,000 parents give 1 here and
// 100,000 give 100, so even the smallest selection joins something.
constexpr RecID kParents = 1'000, kChildren = 10'000, kChain = 1'000;
#else
constexpr RecID kParents = 100'000, kChildren = 1'000'000, kChain = 10'000;
#endif

// Child i (from 0) points to parent Pointers()[i] + 1, a spread the DuckDB
// peer (bench/peers/join.mjs) computes alike.
std::vector<int> const& Pointers() {
    // The product is taken in 64 bits and cut to its low 32 by the first modulo. Child i = 0 gets
    // 0, so parent 1; i = 1 gets 2654435761 % 100000 = 35761, so parent 35762. Built on the first
    // call and shared by both engines, which therefore join the same rows.
    static std::vector<int> const values = [] {
        std::vector<int> v(kChildren);
        for (std::uint64_t i = 0; i < kChildren; ++i)
            v[i] = static_cast<int>(((i * 2654435761u) % 4294967296u) % kParents);
        return v;
    }();
    return values;
}
std::vector<int> const& ChainPointers() {
    // One vector serves all three links of the chain, in both engines. Its values are used as
    // zero-based record numbers, so they have to stay below kChain.
    static std::vector<int> const values = SeededInts(kChain, static_cast<int>(kChain), 43);
    return values;
}

// Holds the engine's side of all the benchmarks: the pair p and c with its link, and the four
// chain tables. chainLinks[i] joins chain[i] to chain[i + 1], so it has one entry fewer than
// chain. The benchmarks only read these tables, which lets one instance serve them all.
struct Ours {
    smart_ptr<I_Database> db;
    smart_ptr<I_TableEx> p, c;
    smart_ptr<I_Link> link;
    std::vector<smart_ptr<I_TableEx>> chain;
    std::vector<smart_ptr<I_Link>> chainLinks;

    // Adds `rows` blank records. Pointer() later walks them as ids 1 to the record count.
    smart_ptr<I_TableEx> Table(char const* name, RecID rows) {
        smart_ptr<I_TableEx> t = db->CreateTable(String(name));
        t->CreateField(String("v"), kTypeLong, 0, nullptr);
        for (RecID r = 0; r < rows; ++r) {
            t->SetBlank(kValueAccessNew);
            t->AddRecord();
        }
        return t;
    }
    // An ObjectPtr field "up" of `child` to `parent`, filled from the pointers.
    smart_ptr<I_Link> Pointer(I_TableEx* child, I_TableEx* parent, std::vector<int> const& to, char const* name) {
        smart_ptr<PropertyContainer> props = new PropertyContainer;
        props->Add(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(parent)));
        props->Add(new Prop_Simple(String("OnDeletion"), 1LL));
        props->Add(new Prop_Simple(String("LINK_NAME"), String(name)));
        smart_ptr<I_FieldEx> up =
            child->CreateField(String("up"), kTypeObjectPtr, kFieldNullable, smart_ptr<I_PropertyContainer>(props.get()));
        for (RecID r = 1; r <= child->get_RecordCount(); ++r) {
            child->put_RecID(r);
            // Pointers count from 0 and record ids from 1, hence the + 1: an entry of 0 points to
            // record 1. The field is nullable, so its null mark is cleared along with storing the
            // value, before UpdateRecord writes the record.
            up->get_Value(kValueAccessUpdate)->put_ULong(static_cast<unsigned>(to[r - 1] + 1));
            up->put_IsNull(false, kValueAccessUpdate);
            up->put_IsDirty(true);
            child->UpdateRecord(r);
        }
        return db->get_Link(String(name));
    }

    // Tables come before the links that connect them, since Pointer() needs the parent and a
    // filled child.
    Ours() {
        Kernel::Start();
        db = CreateDatabase(kStorage_RAM);
        db->put_Location(CreateDiskLocation(String::fromUtf8(TempDir() + "/joins_ours")));
        db->Create();
        p = Table("P", kParents);
        c = Table("C", kChildren);
        link = Pointer(c.get(), p.get(), Pointers(), "c_p");
        // The third table is called CC because C is already the name of the child table in this
        // database.
        for (char const* name : {"A", "B", "CC", "D"}) chain.push_back(Table(name, kChain));
        // Starts at 1 because A points nowhere: table i points to table i - 1, so "chain1" ties B
        // to A and lands in chainLinks[0].
        for (std::size_t i = 1; i < chain.size(); ++i)
            chainLinks.push_back(Pointer(chain[i].get(), chain[i - 1].get(), ChainPointers(),
                                         ("chain" + std::to_string(i)).c_str()));
    }
    // Builds the database on the first call. The benchmarks call this ahead of their timed loop,
    // so the long fill is not measured.
    static Ours& Get() {
        static Ours the;
        return the;
    }
};

// The same rows in SQLite. An INTEGER PRIMARY KEY is the rowid itself, so finding a parent by id
// needs no extra index, while `up` gets one of its own. All the filling runs in one transaction,
// which spares a commit for each insert.
struct Peer : SqlitePeer {
    Peer() {
        Exec("CREATE TABLE p(id INTEGER PRIMARY KEY)");
        Exec("CREATE TABLE c(id INTEGER PRIMARY KEY, up INTEGER)");
        Exec("BEGIN");
        for (RecID r = 1; r <= kParents; ++r) Exec("INSERT INTO p VALUES(" + std::to_string(r) + ")");
        sqlite3_stmt* ins = Prepare("INSERT INTO c VALUES(?, ?)");
        for (RecID r = 1; r <= kChildren; ++r) {
            sqlite3_bind_int(ins, 1, static_cast<int>(r));
            sqlite3_bind_int(ins, 2, Pointers()[r - 1] + 1);
            sqlite3_step(ins);
            // A stepped statement refuses new bindings until it is reset.
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        // Created after the rows are in, so the index is built in one go and not kept up insert by
        // insert.
        Exec("CREATE INDEX c_up ON c(up)");
        for (char const* name : {"a", "b", "cc", "d"}) {
            Exec(std::string("CREATE TABLE ") + name + "(id INTEGER PRIMARY KEY, up INTEGER)");
            sqlite3_stmt* st = Prepare(std::string("INSERT INTO ") + name + " VALUES(?, ?)");
            for (RecID r = 1; r <= kChain; ++r) {
                sqlite3_bind_int(st, 1, static_cast<int>(r));
                sqlite3_bind_int(st, 2, ChainPointers()[r - 1] + 1);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            Exec(std::string("CREATE INDEX ") + name + "_up ON " + name + "(up)");
        }
        Exec("COMMIT");
    }
    static Peer& Get() {
        static Peer the;
        return the;
    }
    // Steps through every row reading its two ids; answers the rows.
    static long long Walk(sqlite3_stmt* s) {
        // A LEFT JOIN row without a child has NULL as its second column, which sqlite3_column_int
        // reads as 0: the row adds nothing for the child but is still counted.
        long long sum = 0, rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            sum += sqlite3_column_int(s, 0) + sqlite3_column_int(s, 1);
            ++rows;
        }
        // Resetting keeps the bound values, so a caller can walk the same statement again in each
        // iteration without binding anew.
        sqlite3_reset(s);
        benchmark::DoNotOptimize(sum);
        return rows;
    }
};

// The first `perMille` thousandths of the records.
smart_ptr<Set> FirstRecords(RecID count, long perMille) {
    // The set spans all `count` ids though only the first n are in it. Division rounds down:
    // 100,000 records at 1 per mille give ids 1 to 100, and 10,000 give 1 to 10.
    smart_ptr<BitSet> set(new BitSet(count));
    RecID n = static_cast<RecID>(static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(perMille) / 1000);
    for (RecID r = 1; r <= n; ++r) set->Include(r);
    return smart_ptr<Set>(set.get());
}

// Walks every row of a join table reading its ids; answers the rows.
long long Walk(I_TableEx* join) {
    // Works only on a table made by a join: for another kind the cast gives null. Rows and columns
    // are both counted from 0 here, unlike record ids.
    auto* storage = dynamic_cast<Table_Join*>(join)->get_JoinStorage();
    long long sum = 0, rows = join->get_RecordCount();
    std::uint32_t columns = storage->get_ColumnCount();
    for (RecID row = 0; row < rows; ++row)
        for (std::uint32_t col = 0; col < columns; ++col) sum += storage->GetRowColumn(row, col);
    benchmark::DoNotOptimize(sum);
    return rows;
}

// Times the join together with making its two selections and the pair, as all are built inside the
// loop. `alg` is cast straight to the enum, so 0, 1 and 2 must follow the order of kAlgorithms.
void BM_TwoTables_Ours(benchmark::State& state, EJoinType type, long perMille, long alg) {
    Ours& ours = Ours::Get();
    put_ForcedJoinAlgorithm(static_cast<EJoinAlgorithm>(alg));
    long long rows = 0;
    for (auto _ : state) {
        smart_ptr<JoinPair> pair(new JoinPair(new JoinOperand(new TableOrAlias(ours.p), FirstRecords(kParents, perMille)),
                                              new JoinOperand(new TableOrAlias(ours.c), ours.c->SelectAllRecords()),
                                              ours.link, type, kFromParentToChild));
        rows = Walk(Join(pair, false, nullptr, nullptr, nullptr).get());
    }
    // The forced algorithm outlives this call, so it is put back to the builder's own choice;
    // otherwise the chain benchmarks would run with the last one forced.
    put_ForcedJoinAlgorithm(EJoinAlgorithm::kChoose);
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_TwoTables_SQLite(benchmark::State& state, char const* join, long perMille) {
    Peer& peer = Peer::Get();
    // The same bound as FirstRecords(kParents, perMille): 10 per mille of 100,000 gives ids up to
    // 1,000. The filter is on p, the outer side, so a LEFT JOIN keeps its parents without
    // children.
    long limit = static_cast<long>(static_cast<std::uint64_t>(kParents) * static_cast<std::uint64_t>(perMille) / 1000);
    sqlite3_stmt* s = peer.Prepare(std::string("SELECT p.id, c.id FROM p ") + join + " c ON c.up = p.id WHERE p.id <= ?");
    sqlite3_bind_int64(s, 1, limit);
    long long rows = 0;
    for (auto _ : state) rows = Peer::Walk(s);
    sqlite3_finalize(s);
    state.counters["rows"] = static_cast<double>(rows);
}

// reorder: the join order chooses (the tiny selection first); otherwise
// the steps run in the caller's order A-B, B-C, C-D.
void BM_Chain_Ours(benchmark::State& state, bool reorder) {
    Ours& ours = Ours::Get();
    long long rows = 0;
    for (auto _ : state) {
        // Neighbouring pairs share a TableOrAlias: refs[1] is the right side of A-B and the left
        // side of B-C. The references, selections and pairs are made anew in each iteration and
        // count towards its time.
        std::vector<smart_ptr<TableOrAlias>> refs;
        for (auto const& t : ours.chain) refs.push_back(new TableOrAlias(t));
        smart_ptr<JoinPairArray> pairs(new JoinPairArray(3, kOwnItems));
        for (std::size_t i = 1; i < refs.size(); ++i) {
            smart_ptr<Set> left = ours.chain[i - 1]->SelectAllRecords();
            // Only D, reached at i = 3, gets the small selection of 10 records; the other tables
            // come in whole.
            smart_ptr<Set> right =
                i + 1 == refs.size() ? FirstRecords(kChain, 1) : smart_ptr<Set>(ours.chain[i]->SelectAllRecords().get());
            pairs->AddItem(new JoinPair(new JoinOperand(refs[i - 1], left), new JoinOperand(refs[i], right),
                                        ours.chainLinks[i - 1], kJoin_Inner, kFromParentToChild));
        }
        if (reorder) {
            rows = Walk(Join(pairs, false, nullptr, nullptr, nullptr).get());
        } else {
            // The caller's order by hand: the first pair makes the starting rows, then each
            // further pair joins one more table to them. Items of the pair array count from 1, so
            // the loop goes on from 2.
            smart_ptr<Join_Builder_2> first(new Join_Builder_2(pairs->get_ItemAt(1)));
            first->Build(nullptr);
            JoinRows built(smart_ptr<TableStorage_Join_Array>(
                dynamic_cast<TableStorage_Join_Array*>(first->get_Storage().get())));
            // Each step is given `built` and the result is read from `built` alone once the loop
            // ends, so the pairs must come in chain order, each one starting at a table already
            // joined.
            for (std::uint32_t i = 2; i <= pairs->get_Count(); ++i) {
                smart_ptr<Join_Builder_3> step(new Join_Builder_3(built, pairs->get_ItemAt(i)));
                step->Build(nullptr);
            }
            rows = built.Flatten()->get_RecordCount();
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// kChain / 1000 is 10, the same D records that FirstRecords(kChain, 1) selects. Each D record
// leads to exactly one CC, B and A, so the result has 10 rows, which the "rows" counter lets you
// compare with the other side.
void BM_Chain_SQLite(benchmark::State& state) {
    Peer& peer = Peer::Get();
    sqlite3_stmt* s = peer.Prepare(
        "SELECT a.id, d.id FROM a JOIN b ON b.up = a.id JOIN cc ON cc.up = b.id JOIN d ON d.up = cc.id "
        "WHERE d.id <= " + std::to_string(kChain / 1000));
    long long rows = 0;
    for (auto _ : state) rows = Peer::Walk(s);
    sqlite3_finalize(s);
    state.counters["rows"] = static_cast<double>(rows);
}

// Shares of P in thousandths: 1 is 0.1 % and 1000 the whole table.
long const kSelections[] = {1, 10, 100, 1000};
// The position is the algorithm number that BM_TwoTables_Ours casts to EJoinAlgorithm, so a change
// of order here would put the wrong label on a result.
char const* const kAlgorithms[] = {"chosen", "loops", "merge"};

// "inner/ours/10/merge" and the like: the names the ratios look up.
void RegisterAll() {
    // Three repetitions of each benchmark give a median to compare.
    auto reg = [](std::string const& name, auto fn) {
        benchmark::RegisterBenchmark(name.c_str(), fn)->Repetitions(3)->Unit(benchmark::kMillisecond);
    };
    for (long s : kSelections) {
        std::string sel = std::to_string(s);
        for (long alg = 0; alg < 3; ++alg) {
            // s and alg are captured by value: the benchmarks run after these loops have ended.
            reg("inner/ours/" + sel + "/" + kAlgorithms[alg], [s, alg](benchmark::State& st) {
                BM_TwoTables_Ours(st, kJoin_Inner, s, alg);
            });
            reg("left/ours/" + sel + "/" + kAlgorithms[alg], [s, alg](benchmark::State& st) {
                BM_TwoTables_Ours(st, kJoin_LeftOuter, s, alg);
            });
        }
        reg("inner/sqlite/" + sel, [s](benchmark::State& st) { BM_TwoTables_SQLite(st, "JOIN", s); });
        reg("left/sqlite/" + sel, [s](benchmark::State& st) { BM_TwoTables_SQLite(st, "LEFT JOIN", s); });
    }
    reg("chain/ours/on", [](benchmark::State& st) { BM_Chain_Ours(st, true); });
    reg("chain/ours/off", [](benchmark::State& st) { BM_Chain_Ours(st, false); });
    reg("chain/sqlite", [](benchmark::State& st) { BM_Chain_SQLite(st); });
}

}  // namespace
}  // namespace orx::bench

int main(int argc, char** argv) {
    using namespace orx::bench;
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Names must be spelled as in RegisterAll. A benchmark left out by a command-line filter has
    // no time to show, and the > 0 tests below then drop its ratio line.
    auto median = [&](std::string const& name) { return reporter.medians[name]; };
    std::printf("\nmedian ms, ours / SQLite (goal <= 0.7):\n");
    for (char const* join : {"inner", "left"})
        for (long s : kSelections) {
            std::string sel = std::to_string(s);
            double peer = median(std::string(join) + "/sqlite/" + sel);
            for (char const* alg : kAlgorithms) {
                double ours = median(std::string(join) + "/ours/" + sel + "/" + alg);
                if (ours > 0 && peer > 0)
                    std::printf("  %-5s %5.1f %% of P, %-6s: ours %9.3f  SQLite %9.3f  ratio %.3f\n", join, s / 10.0, alg,
                                ours, peer, ours / peer);
            }
        }
    // hardware_concurrency() may answer 0 when the count is unknown.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The selections as highest parent ids, "100,1000,10000,100000" at full size, so that the
    // script joins the same parents.
    std::string bounds;
    for (long s : kSelections) bounds += (bounds.empty() ? "" : ",") + std::to_string(kParents * s / 1000);
    // Times in milliseconds by "join/bound/threads", such as "inner/1000/1". A key may collect
    // several samples, and their median is taken when printing.
    std::map<std::string, std::vector<double>> duck;
    for (std::string const& line : RunPeerScript("join.mjs", std::to_string(kParents) + " " + std::to_string(kChildren) +
                                                                 " 1," + std::to_string(cores) + " " + bounds + " 5")) {
        // The numbers arrive as doubles and are cast to whole ones for the key, since
        // std::to_string of a double would add decimals and the lookup below would miss.
        double threads = PeerField(line, "threads"), bound = PeerField(line, "bound"), ns = PeerField(line, "ns");
        std::string join = line.find("join=inner") != std::string::npos ? "inner" : "left";
        if (threads > 0 && ns > 0)
            duck[join + "/" + std::to_string(static_cast<long>(bound)) + "/" + std::to_string(static_cast<long>(threads))]
                .push_back(ns * 1e-6);
    }
    // Without output from the script the map stays empty, and neither this heading nor its lines
    // are printed.
    if (!duck.empty()) std::printf("\nmedian ms, ours (chosen) / DuckDB (goal <= 1.0):\n");
    for (char const* join : {"inner", "left"})
        for (long s : kSelections)
            for (unsigned threads : {1u, cores}) {
                // This key uses the parent bound while our own names use the per mille: s = 10
                // looks up "inner/1000/1" here and "inner/ours/10/chosen" below.
                auto it = duck.find(std::string(join) + "/" + std::to_string(kParents * s / 1000) + "/" +
                                    std::to_string(threads));
                double ours = median(std::string(join) + "/ours/" + std::to_string(s) + "/chosen");
                if (it == duck.end() || ours <= 0) continue;
                double peer = Median(it->second);
                std::printf("  %-5s %5.1f %% of P, DuckDB %2u threads: ours %9.3f  DuckDB %9.3f  ratio %.3f\n", join,
                            s / 10.0, threads, ours, peer, ours / peer);
            }
    double peer = median("chain/sqlite");
    for (char const* on : {"on", "off"}) {
        double ours = median(std::string("chain/ours/") + on);
        if (ours > 0 && peer > 0)
            std::printf("  chain of 4, reordering %-3s: ours %9.3f  SQLite %9.3f  ratio %.3f\n", on, ours, peer,
                        ours / peer);
    }
    benchmark::Shutdown();
    return 0;
}
