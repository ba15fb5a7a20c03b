// A JSON path read and an array test over 10^5 records, the engine beside
// SQLite on the same data in one run:
//  - json_extract_path(doc, 'info,score') summed over the records, against
//    SELECT sum(json_extract(doc, '$.info.score')) FROM t;
//  - array_contains(tags, ARRAY['t7']) counted over the records, against
//    SELECT count(*) FROM t WHERE tags LIKE '%,t7,%' over the same tags kept
//    as one text.
// The engine reads each record's document and tags from columns held in
// memory (texts and array nodes made once), as a field cache would hand
// them over. The ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio_reporter.h"
#include "expressions/constants/enode_text.h"
#include "expressions/enode_array.h"
#include "expressions/functions/enode_func.h"
#include "expressions/environment.h"
#include "expressions/functions/func_factory.h"

namespace {

using namespace orx;

// Times two engine functions against SQLite queries over the same records and checks the answer of
// each run's last pass. TheData builds the records once from a fixed seed, together with the sum
// and count that both sides must reach. The engine benchmarks read the records through two
// in-memory column nodes, which Call wires into a function node; the SQLite ones load them into a
// table of their own first. Record ids are plain vector indexes from 0 to kRecords - 1. main
// builds the data before the first benchmark and prints the ratios of the medians last.
constexpr RecID kRecords = 100'000;

// docs[i] and tags[i] describe the same record, and both totals are gathered in the loop that
// makes the records, so they stay right if the seed or the ranges change.
struct Data {
    std::vector<std::string> docs;
    std::vector<std::vector<std::string>> tags;
    long long scoreSum = 0;
    long long withT7 = 0;

    Data() {
        std::mt19937 r(44);
        for (RecID i = 0; i < kRecords; ++i) {
            int score = static_cast<int>(r() % 100);
            std::vector<std::string> t;
            for (int k = 0; k < 5; ++k) t.push_back("t" + std::to_string(r() % 40));
            std::string list;
            // The first tag goes in without a comma and the later ones with one: t3 and t12 become
            // "t3","t12", quotes included.
            for (auto const& s : t) list += (list.empty() ? "\"" : ",\"") + s + "\"";
            docs.push_back("{\"id\":" + std::to_string(i) + ",\"name\":\"record " + std::to_string(i) +
                           "\",\"tags\":[" + list + "],\"info\":{\"score\":" + std::to_string(score) + ",\"ok\":true}}");
            scoreSum += score;
            bool has = false;
            // A record may draw t7 more than once but counts once, as a containment test sees it.
            // With 5 draws out of 40 tags about 12 % of the records have it (1 - 0.975^5).
            for (auto const& s : t) has = has || s == "t7";
            withT7 += has;
            tags.push_back(std::move(t));
        }
    }
};

Data const& TheData() {
    static Data const data;
    return data;
}

// A text column over the documents.
class DocColumn : public ENode {
public:
    DocColumn() : ENode(kNodeField) {
        mResultType = kString;
        // The UTF-8 texts are converted here, once, so the timed loops do not pay for it.
        for (auto const& d : TheData().docs) mTexts.push_back(String::fromUtf8(d));
    }
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new DocColumn(*this)); }
    bool is_fieldDependent() const override { return true; }
    // Makes a new String object for each read, and that cost is part of the engine's measured
    // time. The null flag is cleared because each record has a document.
    std::unique_ptr<String> str_val(RecID id, int) override {
        mIsNull = false;
        return std::make_unique<String>(mTexts[id]);
    }
    char16_t* str_val(RecID id, char16_t* buffer, int length) override {
        mIsNull = false;
        return CopyTextToBuffer(mTexts[id].c_str(), static_cast<std::uint32_t>(mTexts[id].length()), buffer, length);
    }
    // An upper bound for any record, not the exact length: the longest document, with a five-digit
    // id, five two-digit tags and a two-digit score, has 103 characters.
    std::uint32_t define_length(RecID) override { return 200; }

private:
    std::vector<String> mTexts;
};

// An array column over the tags.
class TagColumn : public ENode {
public:
    TagColumn() : ENode(kNodeField) {
        mResultType = kArray;
        for (auto const& t : TheData().tags) {
            smart_ptr<ArgumentList> items(new ArgumentList(5, kOwnItems));
            for (auto const& s : t) items->AddItem(smart_ptr<I_ENode>(new ENode_Str(s.c_str())));
            mArrays.push_back(smart_ptr<I_ENode>(new ENode_Array(items)));
        }
    }
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new TagColumn(*this)); }
    bool is_fieldDependent() const override { return true; }
    // mResultType says just that the column yields arrays; this gives the type of their items.
    std::uint32_t get_ArrayResultType() const override { return kString; }
    // Hands out the node built in the constructor, so a read makes no new array.
    smart_ptr<I_ENode> array_val(RecID id) override {
        mIsNull = false;
        return mArrays[id];
    }

private:
    std::vector<smart_ptr<I_ENode>> mArrays;
};

// Builds the node for a function call by name. The functions are registered before the lookup, on
// each call.
smart_ptr<I_ENode> Call(char const* name, std::initializer_list<smart_ptr<I_ENode>> args) {
    register_standart_funcs();
    smart_ptr<ArgumentList> list(new ArgumentList(4, kOwnItems));
    for (auto const& a : args) list->AddItem(a);
    smart_ptr<I_ENode> node(make_func(name, list, nullptr).get());
    Environment env;
    // Preprocess may hand back a node to use in place of this one; a null result means the node
    // stays as it is.
    if (smart_ptr<I_ENode> r = node->Preprocess(&env)) node = r;
    return node;
}

void BM_EngineJsonPath(benchmark::State& state) {
    smart_ptr<I_ENode> node = Call("json_extract_path", {smart_ptr<I_ENode>(new DocColumn), smart_ptr<I_ENode>(new ENode_Str("info,score"))});
    long long sum = 0;
    for (auto _ : state) {
        // Starts again at zero on each pass, so after the loop sum holds the total of one pass and
        // can be compared with scoreSum.
        sum = 0;
        for (RecID id = 0; id < kRecords; ++id) sum += node->llong_val(id);
    }
    if (sum != TheData().scoreSum) state.SkipWithError("wrong sum");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_EngineArrayContains(benchmark::State& state) {
    smart_ptr<ArgumentList> wanted(new ArgumentList(1, kOwnItems));
    wanted->AddItem(smart_ptr<I_ENode>(new ENode_Str("t7")));
    smart_ptr<I_ENode> node = Call("array_contains", {smart_ptr<I_ENode>(new TagColumn), smart_ptr<I_ENode>(new ENode_Array(wanted))});
    long long count = 0;
    for (auto _ : state) {
        count = 0;
        // The test yields 1 or 0 for a record, so adding up the results counts the matches.
        for (RecID id = 0; id < kRecords; ++id) count += node->llong_val(id);
    }
    if (count != TheData().withT7) state.SkipWithError("wrong count");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Loads the records into a new in-memory database, which the caller must close. The benchmarks
// call it before their timed loop, so loading is not measured.
sqlite3* SqliteTable() {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE t(doc TEXT, tags TEXT); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &st, nullptr);
    for (RecID i = 0; i < kRecords; ++i) {
        // Each tag gets a comma on both sides, as in ",t3,t7,t12,". Without the leading comma the
        // pattern '%,t7,%' would miss a t7 in first place.
        std::string tags = ",";
        for (auto const& s : TheData().tags[i]) tags += s + ",";
        sqlite3_bind_text(st, 1, TheData().docs[i].c_str(), -1, SQLITE_TRANSIENT);
        // SQLITE_TRANSIENT makes SQLite copy the text, which is needed here because tags is
        // destroyed at the end of each turn.
        sqlite3_bind_text(st, 2, tags.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return db;
}

// Returns the first column of the first row, or -1 if there is no row; the expected totals are
// never negative, so -1 fails the check. The statement is prepared on each call, so its
// preparation is inside the measured time.
long long SqliteOne(sqlite3* db, char const* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    long long v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return v;
}

void BM_SqliteJsonExtract(benchmark::State& state) {
    sqlite3* db = SqliteTable();
    long long sum = 0;
    for (auto _ : state) sum = SqliteOne(db, "SELECT sum(json_extract(doc, '$.info.score')) FROM t");
    if (sum != TheData().scoreSum) state.SkipWithError("wrong sum");
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_SqliteLikeOverTags(benchmark::State& state) {
    sqlite3* db = SqliteTable();
    long long count = 0;
    for (auto _ : state) count = SqliteOne(db, "SELECT count(*) FROM t WHERE tags LIKE '%,t7,%'");
    if (count != TheData().withT7) state.SkipWithError("wrong count");
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_EngineJsonPath)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteJsonExtract)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineArrayContains)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteLikeOverTags)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    (void)TheData();
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& m = reporter.medians;
    double jp = m["BM_EngineJsonPath"], je = m["BM_SqliteJsonExtract"];
    double ac = m["BM_EngineArrayContains"], lk = m["BM_SqliteLikeOverTags"];
    // Printed when both medians are above zero, which also keeps the division defined.
    if (jp > 0 && je > 0) std::printf("\nJSON path over 10^5 records (median, ms): engine %.1f, SQLite json_extract %.1f: engine / SQLite = %.2f\n", jp, je, jp / je);
    if (ac > 0 && lk > 0) std::printf("array test over 10^5 records (median, ms): engine array_contains %.1f, SQLite LIKE %.1f: engine / SQLite = %.2f\n", ac, lk, ac / lk);
    benchmark::Shutdown();
    return 0;
}
