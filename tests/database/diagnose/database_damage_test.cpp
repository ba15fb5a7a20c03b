// Damaged database files: seeded mutations of the files that hold the system
// tables make the open fail with a coded error or open a database whose
// schema can be walked; never a crash, a hang or another kind of failure.
// Each case runs in a child process with a watchdog.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "database/database_fixture.h"

namespace orx::test {
namespace {

#ifdef ZK_SANITIZED
constexpr int kSeeds = 12;
#else
constexpr int kSeeds = 60;
#endif

constexpr int kCoded = 10, kOpened = 11, kOther = 12;

class DatabaseDamage : public DatabaseTest {
protected:
    void MakeOriginal() {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        for (int t = 1; t <= 3; ++t) {
            smart_ptr<I_TableEx> table = db->CreateTable(String("T") << t);
            AddField(table.get(), "n", kTypeLong, kFieldIndexed);
            AddField(table.get(), "s", kTypeVarChar, kFieldNullable);
            for (int r = 1; r <= 10; ++r) {
                table->SetBlank(kValueAccessNew);
                Put(table.get(), "n", std::to_string(r));
                Put(table.get(), "s", "text " + std::to_string(r));
                table->AddRecord();
            }
        }
        db->Close();
        for (char const* suffix : {"", ".dat", ".ind", ".blb"}) {
            std::ifstream in(Path() + suffix, std::ios::binary);
            originals.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }

    // Writes the originals back with a few bytes of one file changed.
    void Mutate(int seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        char const* suffixes[] = {"", ".dat", ".ind", ".blb"};
        std::size_t victim = seed % 2 == 0 ? 1 : (seed % 3 == 0 ? 0 : 2);
        for (std::size_t i = 0; i < originals.size(); ++i) {
            std::string bytes = originals[i];
            if (i == victim && !bytes.empty()) {
                int changes = 1 + static_cast<int>(rng() % 64);
                for (int c = 0; c < changes; ++c) bytes[rng() % bytes.size()] ^= static_cast<char>(1 + rng() % 255);
            }
            std::ofstream(Path() + suffixes[i], std::ios::binary | std::ios::trunc) << bytes;
        }
        std::filesystem::remove(Path() + ".journal");
    }

    // Opens and walks the schema and records; the exit code tells how it went.
    [[noreturn]] void Probe() {
        ::alarm(30);
        try {
            smart_ptr<I_Database> db = NewDatabase();
            db->Open();
            for (std::uint32_t i = 1; i <= db->get_TableCount(); ++i) {
                smart_ptr<I_TableEx> t = db->get_TableEx(i);
                // A table that fails its first read leaves the list: the
                // last positions of the count then hold none.
                if (!t) continue;
                for (RecID r = 1; r <= t->get_PhysicalRecordCount(); ++r)
                    if (t->put_RecID(r))
                        for (std::uint16_t f = 1; f <= t->get_FieldCount(); ++f) (void)Get(t.get(), "s");
            }
            db->Close();
            ::_exit(kOpened);
        } catch (xException const&) {
            ::_exit(kCoded);
        } catch (...) {
            ::_exit(kOther);
        }
    }

    std::vector<std::string> originals;
};

TEST_F(DatabaseDamage, MutatedFilesGiveCodedErrorsNeverACrashOrHang) {
    MakeOriginal();
    int coded = 0, opened = 0;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        Mutate(seed);
        pid_t pid = ::fork();
        if (pid == 0) Probe();
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "seed " << seed << " ended by signal " << WTERMSIG(status);
        int code = WEXITSTATUS(status);
        ASSERT_TRUE(code == kCoded || code == kOpened) << "seed " << seed << " exit " << code;
        (code == kCoded ? coded : opened)++;
    }
    // Some mutations are caught; others hit bytes that nothing reads.
    EXPECT_GT(coded, 0);
    EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace orx::test
