// Every fuzz target over its corpus in tests/fuzz/corpus/<target>/ (the
// seeds and every crash the fuzzer found, kept as regressions), and over
// seeded mutations of each input: the run a machine without clang still
// makes, and a check in every tree that the saved inputs stay clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "fuzz/support/fuzz_target.h"
#include "kernel/process/startup.h"
#include "support/temp_folder.h"

namespace orx::fuzz {
namespace {

#ifdef ZK_SANITIZED
constexpr int kMutationsPerInput = 3;
#else
constexpr int kMutationsPerInput = 12;
#endif

struct Input {
    std::string target;
    std::filesystem::path file;
};

void PrintTo(Input const& input, std::ostream* os) { *os << input.target << "/" << input.file.filename().string(); }

// Every input of every target's corpus, one test each so that ctest runs them side by side.
std::vector<Input> Inputs() {
    std::vector<Input> inputs;
    for (Target const& t : Targets()) {
        std::filesystem::path folder = std::filesystem::path(ZK_FUZZ_CORPUS_DIR) / t.name;
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(folder))
            for (auto const& e : std::filesystem::directory_iterator(folder))
                if (e.is_regular_file()) files.push_back(e.path());
        // A target without a corpus shows as a failing test.
        if (files.empty()) files.push_back(folder / "missing");
        std::sort(files.begin(), files.end());
        for (auto const& f : files) inputs.push_back({t.name, f});
    }
    return inputs;
}

std::string TestName(::testing::TestParamInfo<Input> const& info) {
    std::string name = info.param.target + "_" + info.param.file.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

std::string ReadBytes(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A few of libFuzzer's plain moves: change, set to an edge value, insert,
// erase, copy a run within the input.
std::string Mutate(std::string bytes, std::uint32_t seed) {
    std::mt19937 rng(seed);
    int moves = 1 + static_cast<int>(rng() % 4);
    for (int m = 0; m < moves; ++m) {
        std::size_t at = bytes.empty() ? 0 : rng() % bytes.size();
        switch (rng() % 5) {
            case 0:
                if (!bytes.empty()) bytes[at] = static_cast<char>(bytes[at] ^ (1u << (rng() % 8)));
                break;
            case 1: {
                static char const edges[] = {'\0', '\x01', '\x7F', '\x80', '\xFF'};
                if (!bytes.empty()) bytes[at] = edges[rng() % sizeof edges];
                break;
            }
            case 2:
                bytes.insert(at, 1 + rng() % 8, static_cast<char>(rng()));
                break;
            case 3:
                if (!bytes.empty()) bytes.erase(at, 1 + rng() % 8);
                break;
            default:
                if (bytes.size() > 1) {
                    std::size_t from = rng() % bytes.size(), n = 1 + rng() % std::min<std::size_t>(16, bytes.size() - from);
                    bytes.insert(at, bytes.substr(from, n));
                }
        }
    }
    return bytes;
}

std::size_t FileCount(std::filesystem::path const& folder) {
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
}

class FuzzCorpus : public ::testing::TestWithParam<Input> {
protected:
    static void TearDownTestSuite() { ZephrineShutDown(); }

    static void Run(Target const& target, std::string const& bytes, std::string const& what) {
        try {
            target.run(reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size());
        } catch (std::exception const& e) {
            ADD_FAILURE() << what << ": an exception escaped the target: " << e.what();
        } catch (...) {
            ADD_FAILURE() << what << ": an exception escaped the target";
        }
    }
};

TEST_P(FuzzCorpus, TheInputAndItsMutationsRunClean) {
    Input const& input = GetParam();
    auto it = std::find_if(Targets().begin(), Targets().end(), [&](Target const& t) { return t.name == input.target; });
    ASSERT_NE(it, Targets().end());
    ASSERT_TRUE(std::filesystem::is_regular_file(input.file)) << "no seed corpus at " << input.file.parent_path();
    std::string bytes = ReadBytes(input.file);
    std::string name = input.file.filename().string();
    test::TempFolder folder;  // the process's temporary folder, of this test alone
    std::size_t before = FileCount(folder.tmp());
    Run(*it, bytes, name);
    for (int seed = 1; seed <= kMutationsPerInput; ++seed)
        Run(*it, Mutate(bytes, static_cast<std::uint32_t>(seed)), name + " mutated with seed " + std::to_string(seed));
    // A database whose open or close failed still gives back its temporary volume.
    if (!folder.tmp().empty()) {
        EXPECT_EQ(FileCount(folder.tmp()), before) << name << " left files in the temporary folder";
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzCorpus, ::testing::ValuesIn(Inputs()), TestName);

}  // namespace
}  // namespace orx::fuzz
