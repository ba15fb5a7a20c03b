// Random create, write, grow, shrink, delete and reopen sequences of
// embedded files checked against an in-memory model, with the volume's
// diagnosis after every batch, in both byte orders, uncached and through a
// small page cache, in memory and on disk (where the map's blocks are kept
// between its reads). Seeded and bounded.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "storage/volume/make_file_iterator.h"
#include "storage/volume/page_cache.h"
#include "storage/volume/volume_test_support.h"
#include "support/temp_folder.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/file_disk.h"

namespace orx {
namespace {

// The last two flags default to false, so a short entry such as {false, 1} runs uncached in
// memory.
struct Case {
    bool big;
    unsigned seed;
    bool cached = false;
    bool disk = false;
};

class VolumeModel : public ::testing::TestWithParam<Case> {};

TEST_P(VolumeModel, AgreesWithAnInMemoryModel) {
    Case c = GetParam();
    // A small cache, so pages are evicted and written back all the time.
    Cache cache(64 * 4096, 4096, Cache::kMain);
    test::TempFolder folder;
    // RamVolume creates its volume itself only for the uncached in-memory case; the other cases
    // replace the volume below and create it there. Declared after the cache and the folder, the
    // volume is destroyed before both.
    test::RamVolume v(4096, c.big, !c.cached && !c.disk);
    smart_ptr<I_File> os(v.ram.get());
    if (c.disk) os = new File_Disk(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(folder.str() + "/model.vol"))));
    if (c.cached || c.disk) {
        v.volume = Create_VolumeOver(kVolumeData, os, c.cached ? &cache : nullptr);
        v.volume->put_SegmentSize(4096);
        v.volume->put_BigEndian(c.big);
        v.volume->Create();
    }
    // A fresh volume object over the same file has to find everything from what was stored.
    // Handles in `open` belong to the old volume, so callers clear them first.
    auto reopen = [&] {
        v.volume->Close();
        v.volume = Create_VolumeOver(kVolumeData, os, c.cached ? &cache : nullptr);
        v.volume->Open();
    };
    std::mt19937 rng(c.seed);
    // The engine's output is fixed by the standard, and a plain modulo keeps it so, unlike a std
    // distribution; a seed replays the same steps on each platform. n must not be 0.
    auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    std::map<std::uint64_t, std::string> model;
    std::map<std::uint64_t, smart_ptr<I_File>> open;
    std::uint64_t nextName = 1;
    constexpr std::size_t kMaxFile = 160 * 1024;

    // Opens a file on first use and keeps the handle, so a step may meet a file that is still open
    // or one opened anew.
    auto file = [&](std::uint64_t name) -> I_File& {
        auto& f = open[name];
        if (!f) f = v.OpenFile(name);
        return *f;
    };
    auto anyName = [&]() {
        // Needs a non-empty model, which holds because the filler file 0xF111 is never deleted.
        auto it = model.begin();
        std::advance(it, pick(static_cast<unsigned>(model.size())));
        return it->first;
    };

    // A large file first, so that the random files push the volume past
    // what one map segment describes and the map grows under them.
    {
        std::string filler(470 * 4096, '\0');
        for (auto& ch : filler) ch = static_cast<char>(rng());
        open[0xF111] = v.NewFile(0xF111);
        open[0xF111]->Write(filler.data(), 0, static_cast<std::uint32_t>(filler.size()));
        model[0xF111] = filler;
    }
    for (int batch = 0; batch < 40; ++batch) {
        for (int step = 0; step < 12; ++step) {
            unsigned op = model.empty() ? 0 : pick(10);
            // With 14 files in the model, the filler included, op 0 falls through to the write
            // branch.
            if (op == 0 && model.size() < 14) {
                // Names only count up, 0x10001, 0x20002 and so on, so a deleted name never returns
                // and none equals 0xF111.
                std::uint64_t name = (nextName++) * 0x10001;
                open[name] = v.NewFile(name);
                model[name];
            } else if (op <= 4) {
                std::uint64_t name = anyName();
                std::string& m = model[name];
                // The start may lie up to 8999 bytes past the end, which leaves a gap that must
                // read as zeros. A 100-byte file written at 5000 with 10 bytes grows to 5010, with
                // zeros from 100 to 4999.
                std::size_t at = pick(static_cast<unsigned>(m.size() + 9000));
                std::size_t n = 1 + pick(20000);
                if (at + n > kMaxFile) continue;
                std::string data(n, '\0');
                for (auto& ch : data) ch = static_cast<char>(rng());
                if (c.cached) {
                    auto it = MakeNewFileIterator(smart_ptr<I_File>(&file(name)), 1);
                    it->put_Pos(at);
                    it->Write(data.data(), static_cast<std::uint32_t>(n));
                } else {
                    file(name).Write(data.data(), at, static_cast<std::uint32_t>(n));
                }
                if (m.size() < at + n) m.resize(at + n, '\0');
                m.replace(at, n, data);
            } else if (op <= 6) {
                std::uint64_t name = anyName();
                // The filler is neither resized nor deleted, so the volume stays large for the
                // whole run.
                if (name == 0xF111) continue;
                std::size_t len = pick(kMaxFile);
                file(name).put_Length(len, true);
                // A grown file must read as zeros past its former end, even where the volume hands
                // out space that held other data.
                model[name].resize(len, '\0');
            } else if (op == 7) {
                std::uint64_t name = anyName();
                if (name == 0xF111) continue;
                file(name).ThrowOut();
                open.erase(name);
                model.erase(name);
            } else if (op == 8) {
                open.erase(anyName());  // the object goes; the file stays
            } else {
                open.clear();
                reopen();
            }
        }
        ASSERT_TRUE(v.Diagnose()) << "batch " << batch << "\n" << v.volume->get_DiagnoseText().toUtf8();
        // Files whose handles were dropped are opened again here, so each batch checks all files,
        // not just those it touched.
        for (auto& [name, data] : model) {
            I_File& f = file(name);
            ASSERT_EQ(f.get_Length(), data.size()) << name;
            std::string back(data.size(), '\0');
            if (c.cached && !back.empty()) {
                auto it = MakeNewFileIterator(smart_ptr<I_File>(&f), 1);
                it->Read(back.data(), static_cast<std::uint32_t>(back.size()));
            } else {
                back = test::ReadAll(f);
            }
            ASSERT_TRUE(back == data) << "file " << name << " batch " << batch;
        }
        // Compacts after batches 9, 19, 29 and 39. The contents are compared by the next batch, or
        // by the final reopen after the last one.
        if (batch % 10 == 9) {
            v.volume->Compact();
            ASSERT_TRUE(v.Diagnose()) << v.volume->get_DiagnoseText().toUtf8();
        }
    }
    // Shows that the map did grow; without this the run could pass without ever leaving one
    // segment.
    EXPECT_EQ(v.volume->get_MapSize(), 2u);
    open.clear();
    reopen();
    for (auto& [name, data] : model) ASSERT_TRUE(test::ReadAll(*v.OpenFile(name)) == data);
    ASSERT_TRUE(v.Diagnose());
}

INSTANTIATE_TEST_SUITE_P(Seeds, VolumeModel,
                         ::testing::Values(Case{false, 1}, Case{true, 2}, Case{false, 3}, Case{true, 4},
                                           Case{false, 5, true}, Case{true, 6, true}, Case{false, 7, false, true},
                                           Case{true, 8, false, true}, Case{false, 9, true, true}),
                         [](auto const& info) {
                             // The seed makes each name unique: {false, 9, true, true} becomes
                             // LittleEndian_Cached_Disk_9.
                             return std::string(info.param.big ? "BigEndian" : "LittleEndian") +
                                    (info.param.cached ? "_Cached" : "") + (info.param.disk ? "_Disk_" : "_") +
                                    std::to_string(info.param.seed);
                         });

}  // namespace
}  // namespace orx
