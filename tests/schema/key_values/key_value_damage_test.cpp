// Damaged store files: seeded mutations of one of a store's five files (the
// slot map with the header, the index, the value file, its page references,
// the segments) give coded errors or a diagnose answer of false when the
// store is opened, walked, read and written; never a crash or a hang. Each
// case runs in a child process with a watchdog.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "schema/i_key_value_iterator.h"
#include "schema/key_value_fixture.h"
#include "storage/i_database_storage.h"
#include "storage/volume/i_volume.h"
#include "zshared/streams/i_file.h"

namespace orx::test {
namespace {

#ifdef ZK_SANITIZED
constexpr int kSeeds = 15;
#else
constexpr int kSeeds = 60;
#endif

constexpr int kCoded = 10, kFound = 11, kUnseen = 12, kOther = 13;

class KeyValueDamage : public KeyValueTest {
protected:
    void MakeOriginal(bool compressed) {
        MakeDatabase();
        smart_ptr<I_KeyValue> store = db->CreateKeyValue(String("kv"), compressed ? std::uint64_t{kKeyValueFlag_Compressed} : 0);
        I_KeyValueEx* kv = Ex(store.get());
        for (int i = 0; i < 120; ++i) {
            std::string value(i % 9 == 0 ? 3000 + i * 20 : i % 40, static_cast<char>('a' + i % 26));
            kv->Insert(String::fromUtf8("key" + std::to_string(i)), TextValue(value));
        }
        for (int i = 0; i < 120; i += 7) kv->Delete(String::fromUtf8("key" + std::to_string(i)));
        db->Close();
    }

    // Changes a few bytes of one of the store's files, through its volume.
    void Mutate(int seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        auto* imp = Imp(db->get_KeyValue(String("kv")).get());
        ASSERT_NE(imp, nullptr);
        imp->Close();
        std::uint32_t number = static_cast<std::uint32_t>(seed % 5);
        smart_ptr<I_Volume> volume = DbImp().get_Storage()->get_Volume(kSlotData, false);
        smart_ptr<I_File> file = volume->MakeNewEmbeddedFile(imp->EmbeddedFileName(number));
        file->Open();
        std::uint64_t length = file->get_Length();
        if (length > 0) {
            int changes = 1 + static_cast<int>(rng() % 16);
            for (int c = 0; c < changes; ++c) {
                // The header and the first bytes of each file matter most.
                std::uint64_t at = rng() % 2 ? rng() % std::min<std::uint64_t>(length, 64) : rng() % length;
                char byte = 0;
                file->Read(&byte, at, 1);
                byte = static_cast<char>(byte ^ static_cast<char>(1 + rng() % 255));
                file->Write(&byte, at, 1);
            }
        }
        file->Close();
    }

    // Opens the damaged store and uses it; the exit code tells how it went.
    [[noreturn]] void Probe(int seed) {
        ::alarm(30);
        try {
            db->Open();
            Mutate(seed);
            auto* imp = Imp(db->get_KeyValue(String("kv")).get());
            imp->Open();
            bool sound = imp->Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh);
            smart_ptr<I_KeyValueIterator> it = imp->MakeNewIterator();
            I_Value* key = nullptr;
            I_Value* value = nullptr;
            int walked = 0;
            for (bool more = it->First(key, value); more && walked < 1000; more = it->Next(key, value)) ++walked;
            for (int i = 0; i < 120; ++i) (void)imp->Get(String::fromUtf8("key" + std::to_string(i)));
            imp->Upsert(String("key1"), TextValue(std::string(5000, 'z')));
            imp->Delete(String("key2"));
            imp->Insert(String("new"), TextValue("n"));
            db->Close();
            ::_exit(sound ? kUnseen : kFound);
        } catch (xException const&) {
            ::_exit(kCoded);
        } catch (...) {
            ::_exit(kOther);
        }
    }
};

TEST_F(KeyValueDamage, MutatedFilesGiveCodedErrorsOrAFailedDiagnose) {
    for (bool compressed : {false, true}) {
        MakeOriginal(compressed);
        std::string original = Path();
        int caught = 0;
        for (int seed = 1; seed <= kSeeds; ++seed) {
            // Every case starts from the same files.
            for (char const* suffix : {"", ".dat", ".ind", ".blb"})
                if (std::filesystem::exists(original + suffix))
                    std::filesystem::copy_file(original + suffix, original + "-case" + suffix,
                                               std::filesystem::copy_options::overwrite_existing);
            std::filesystem::remove(original + "-case.journal");
            db = CreateDatabase(kStorage_Default);
            db->put_Location(CreateDiskLocation(String::fromUtf8(original + "-case")));
            std::fflush(nullptr);
            pid_t pid = ::fork();
            if (pid == 0) Probe(seed);
            int status = 0;
            ::waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status)) << "seed " << seed << " ended by signal " << WTERMSIG(status);
            int code = WEXITSTATUS(status);
            ASSERT_TRUE(code == kCoded || code == kFound || code == kUnseen) << "seed " << seed << " exit " << code;
            if (code != kUnseen) ++caught;
        }
        // Most changes are caught; some hit bytes nothing reads.
        EXPECT_GT(caught, kSeeds / 3) << (compressed ? "compressed" : "plain");
        db = CreateDatabase(kStorage_Default);
        for (char const* suffix : {"", ".dat", ".ind", ".blb", ".journal"}) {
            std::filesystem::remove(original + suffix);
            std::filesystem::remove(original + "-case" + suffix);
        }
    }
}

}  // namespace
}  // namespace orx::test
