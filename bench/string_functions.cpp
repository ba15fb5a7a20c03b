// The string functions over 10^5 and 10^6 texts: upper, substr, replace
// and concatenation, each by the engine (the function's node over a column
// of texts, read through the buffer form a cursor uses) and by SQLite
// scanning a table of the same texts in memory (SELECT f(s) FROM t). Both
// sum the lengths of their results, which must agree. The ratios engine /
// SQLite are printed at the end (goal: at most 0.7).
#include <benchmark/benchmark.h>

#include "bench_ratio_reporter.h"
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/functions/enode_func.h"
#include "expressions/environment.h"
#include "expressions/functions/func_factory.h"

namespace {

using namespace orx;

// Texts of 10 to 40 ASCII letters with many "ab" in them.
std::vector<std::string> const& Texts(std::size_t n) {
    // Texts are made once for each size and kept until exit. Adding another size to a std::map
    // does not move the entries already there, so references handed out earlier stay valid.
    static std::map<std::size_t, std::vector<std::string>> made;
    auto& texts = made[n];
    if (texts.empty()) {
        // Seeding with the size gives the same texts for the same n in each run.
        std::mt19937 rng(static_cast<unsigned>(n));
        texts.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            std::string s(std::uniform_int_distribution<int>(10, 40)(rng), 'a');
            // Each neighbouring pair is "ab" with a chance of about 1 in 100, so a text of 25
            // letters holds 0.24 of them on average.
            for (char& c : s) c = "abcdefghij"[rng() % 10];
            texts.push_back(std::move(s));
        }
    }
    return texts;
}

// A text column: record id's value is texts[id - 1].
class Column : public ENode {
public:
    // The column keeps a bare pointer and does not own the texts, so they must outlive it and its
    // clones. The vectors from Wide do, being static.
    explicit Column(std::vector<std::u16string> const* texts) : ENode(kNodeField), mTexts(texts) {
        mResultType = kString;
    }
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Column(*this)); }
    // The value changes with the record, so the column must not be taken for a constant.
    bool is_fieldDependent() const override { return true; }
    char16_t* str_val(RecID id, char16_t* buffer, int length) override {
        mIsNull = false;
        // Ids start at 1 and are not checked here: the caller keeps them within 1 to the number of
        // texts.
        std::u16string const& t = (*mTexts)[id - 1];
        return CopyTextToBuffer(t.data(), static_cast<std::uint32_t>(t.size()), buffer, length);
    }
    std::unique_ptr<String> str_val(RecID id, int limit) override {
        mIsNull = false;
        std::u16string const& t = (*mTexts)[id - 1];
        int n = static_cast<int>(t.size());
        // A negative limit means the whole text; otherwise the text is cut, so a limit of 10 on 25
        // letters returns the first 10.
        if (limit >= 0 && n > limit) n = limit;
        return std::make_unique<String>(t.data(), n);
    }
    std::uint32_t setup_length_type() override { return mLengthType = 1; }
    // This is the longest text that Texts makes. Raise it together with the upper bound there,
    // since lengths derived from it would otherwise be too small.
    std::uint32_t define_length(RecID) override { return 40; }

private:
    std::vector<std::u16string> const* mTexts;
};

// Copying char by char into UTF-16 units is right only because the texts are ASCII. It is done
// ahead of the benchmark loop, so the engine's time includes no conversion of its input.
std::vector<std::u16string> const& Wide(std::size_t n) {
    static std::map<std::size_t, std::vector<std::u16string>> made;
    auto& wide = made[n];
    if (wide.empty())
        for (std::string const& s : Texts(n)) wide.emplace_back(s.begin(), s.end());
    return wide;
}

// The sql text and the node that make builds must express the same function with the same
// arguments, or the two sums of lengths will differ.
struct Function {
    char const* name;
    char const* sql;  // over the column s
    smart_ptr<I_ENode> (*make)(smart_ptr<I_ENode> column);
};

// Builds the function's node by name over the given arguments, then preprocesses it as a one-off
// step outside the timing.
smart_ptr<I_ENode> Made(char const* name, std::initializer_list<smart_ptr<I_ENode>> args) {
    register_standart_funcs();
    smart_ptr<ArgumentList> list(new ArgumentList(4, kOwnItems));
    for (auto const& a : args) list->AddItem(a);
    smart_ptr<I_ENode> node(make_func(name, list, nullptr).get());
    Environment env;
    // Preprocess may hand back a replacement node; a null result means the present one stays.
    if (smart_ptr<I_ENode> r = node->Preprocess(&env)) node = r;
    return node;
}

smart_ptr<I_ENode> Text(char const* s) { return smart_ptr<I_ENode>(new ENode_Str(s)); }
smart_ptr<I_ENode> Number(long long v) { return smart_ptr<I_ENode>(new ENode_Int(v)); }

// On "abcdefghijab", substr gives the ten letters "cdefghijab" and replace gives "xyzcdefghijxyz".
// The names also form the benchmark names and the keys of gLengths, so they must be unique.
Function const kFunctions[] = {
    {"upper", "upper(s)", [](smart_ptr<I_ENode> c) { return Made("upper", {c}); }},
    {"substr", "substr(s, 3, 10)", [](smart_ptr<I_ENode> c) { return Made("substr", {c, Number(3), Number(10)}); }},
    {"replace", "replace(s, 'ab', 'xyz')",
     [](smart_ptr<I_ENode> c) { return Made("replace", {c, Text("ab"), Text("xyz")}); }},
    {"concat", "s || 'suffix'", [](smart_ptr<I_ENode> c) { return Made("concat", {c, Text("suffix")}); }},
};

// Holds the summed result length of one pass, under keys such as "engine upper100000". Each
// benchmark writes its entry after its loop, repetitions overwrite it with the same key, and main
// compares the two sides.
std::map<std::string, long long> gLengths;

void BM_Engine(benchmark::State& state, Function const& f, std::size_t n) {
    std::vector<std::u16string> const& texts = Wide(n);
    smart_ptr<I_ENode> column(new Column(&texts));
    smart_ptr<I_ENode> node = f.make(column);
    // One buffer serves all records and must hold the longest result plus one unit. Results can
    // outgrow their input: 40 letters made of 20 "ab" become 60 after replace.
    std::vector<char16_t> buffer(node->max_length(0) + 1);
    long long total = 0;
    for (auto _ : state) {
        // Starting again at zero makes the total that of a single pass, whatever number of
        // iterations the library picks.
        total = 0;
        for (std::size_t i = 1; i <= n; ++i) {
            int capacity = static_cast<int>(buffer.size());
            char16_t* end = node->str_val(static_cast<RecID>(i), buffer.data(), capacity);
            // str_val returns the end of the text it wrote, so the difference is the length in
            // UTF-16 units.
            total += end - buffer.data();
        }
    }
    benchmark::DoNotOptimize(total);
    gLengths[std::string("engine ") + f.name + std::to_string(n)] = total;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

void BM_Sqlite(benchmark::State& state, Function const& f, std::size_t n) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE t(s TEXT); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?)", -1, &insert, nullptr);
    for (std::string const& s : Texts(n)) {
        // SQLITE_STATIC spares a copy: the strings live in the static map of Texts and stay
        // unchanged while bound.
        sqlite3_bind_text(insert, 1, s.c_str(), static_cast<int>(s.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, (std::string("SELECT ") + f.sql + " FROM t").c_str(), -1, &select, nullptr);
    long long total = 0;
    for (auto _ : state) {
        total = 0;
        // A statement that has run to its end is rewound here for the next pass; on the first pass
        // this changes nothing.
        sqlite3_reset(select);
        while (sqlite3_step(select) == SQLITE_ROW) {
            // Asking for the text first makes SQLite produce the UTF-8 value, whose size the next
            // call reports. Bytes equal the engine's UTF-16 units here because all the text is
            // ASCII.
            sqlite3_column_text(select, 0);
            total += sqlite3_column_bytes(select, 0);
        }
    }
    benchmark::DoNotOptimize(total);
    gLengths[std::string("sqlite ") + f.name + std::to_string(n)] = total;
    // The statement goes before the connection, as sqlite3_close refuses to close while one is
    // still open.
    sqlite3_finalize(select);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

using RatioReporter = orx::bench::MedianReporter;

}  // namespace

int main(int argc, char** argv) {
    std::size_t const kSizes[] = {100'000, 1'000'000};
    for (Function const& f : kFunctions)
        for (std::size_t n : kSizes) {
            // The same suffix is built again after the run to find the medians, so the two must
            // stay alike.
            std::string suffix = std::string(f.name) + "/" + std::to_string(n);
            benchmark::RegisterBenchmark(("engine/" + suffix).c_str(), BM_Engine, f, n)
                ->Repetitions(3)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("sqlite/" + suffix).c_str(), BM_Sqlite, f, n)
                ->Repetitions(3)->Unit(benchmark::kMillisecond);
        }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nmedian ms, engine / SQLite (goal <= 0.7):\n");
    for (Function const& f : kFunctions)
        for (std::size_t n : kSizes) {
            std::string suffix = std::string(f.name) + "/" + std::to_string(n);
            // A benchmark left out by a command-line filter reads as 0 here, and the check below
            // then skips its line and avoids dividing by zero.
            double ours = reporter.medians["engine/" + suffix], peer = reporter.medians["sqlite/" + suffix];
            long long a = gLengths[std::string("engine ") + f.name + std::to_string(n)];
            long long b = gLengths[std::string("sqlite ") + f.name + std::to_string(n)];
            // A ratio under 1 means the engine is faster: 7 ms against 10 ms prints 0.700.
            // Differing sums only add a note to the line; the exit code stays 0.
            if (ours > 0 && peer > 0)
                std::printf("  %-8s %8zu texts: engine %8.2f  SQLite %8.2f  ratio %.3f%s\n", f.name, n, ours, peer,
                            ours / peer, a == b ? "" : "  (result lengths differ!)");
        }
    benchmark::Shutdown();
    return 0;
}
