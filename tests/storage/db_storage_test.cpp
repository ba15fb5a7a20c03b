// The storage of a database: volumes by mode on disk, the header in the
// description file, the order of flushing and closing, and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <random>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "database/i_database_ex.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "schema/i_key_value.h"
#include "storage/db_storage.h"
#include "storage/tables/i_table_storage.h"
#include "storage/volume/caches.h"
#include "storage/volume/i_volume.h"
#include "support/case_time_limit.h"
#include "support/temp_folder.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/db_file_names.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/file_system_ops.h"
#include "zshared/streams/string_stream.h"

namespace orx {
namespace {

namespace fs = std::filesystem;

// The result is cut to the bytes really read. A short file gives a short string and a missing one
// an empty string, never zero padding that could pass for content.
std::string ReadBytes(fs::path const& p, std::size_t at, std::size_t n) {
    std::ifstream in(p, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(at));
    std::string s(n, '\0');
    in.read(s.data(), static_cast<std::streamsize>(n));
    s.resize(static_cast<std::size_t>(in.gcount()));
    return s;
}

// Opening for both reading and writing keeps the rest of the file, so only the given bytes are
// overwritten. A missing file is not created this way.
void WriteBytes(fs::path const& p, std::size_t at, std::string const& bytes) {
    std::fstream io(p, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(static_cast<std::streamoff>(at));
    io.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Going through unsigned char keeps bytes of 0x80 and above from being sign-extended and spilling
// into the higher bits. The segment size 32768 is stored as 00 00 80 00 big-endian and as 00 80 00
// 00 little-endian.
std::uint32_t U32At(std::string const& s, std::size_t at, bool big) {
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])); };
    return big ? b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3) : b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0);
}

// Segment size recorded in a volume file's header.
std::uint32_t SegmentSizeOf(fs::path const& p, bool big) { return U32At(ReadBytes(p, 0, 20), 4, big); }

class DbStorageTest : public ::testing::Test {
protected:
    // The volumes work through the global caches, so these have to exist before a test makes a
    // storage. The default extensions must be set too, because the names of the data, blob and
    // index files are derived with them.
    void SetUp() override {
        CreateCaches(1);
        SetDefaultExtentions();
    }
    // The tests hold their storages in local pointers, which are released before this runs, so no
    // storage outlives the caches.
    void TearDown() override { DestroyCaches(); }

    fs::path Path(char const* name) const { return mFolder.path() / name; }
    smart_ptr<I_Location> Location(char const* name) const {
        return CreateDiskLocation(String::fromUtf8(Path(name).string()));
    }
    // The pointer to member selects which of the derived names is wanted, such as
    // &DbFileNames::data. The name comes from the same function the storage's file names are built
    // with, so the tests do not spell out extensions.
    fs::path FileOf(char const* description, String DbFileNames::*kind) const {
        return mFolder.path() / (MakeDbFileNames(String(description)).*kind).toUtf8();
    }

    // Each test has its own fixture object and so its own folder, which keeps equal file names in
    // different tests apart.
    test::TempFolder mFolder;
};

struct ModeCase {
    std::uint16_t mode;
    bool data, blobs, indexes;  // which further files exist
};

// A further file exists exactly where the slot owns itself in the layout. In mode 8 the indexes
// belong to slot 1, so there are data and blob files but no index file.
constexpr ModeCase kModes[] = {
    {1, false, false, false}, {2, true, false, false}, {3, true, false, true},
    {4, true, true, true},    {5, false, false, true}, {6, false, true, true},
    {7, false, true, false},  {8, true, true, false},
};

class DbStorageModes : public DbStorageTest,
                       public ::testing::WithParamInterface<std::tuple<ModeCase, bool>> {};

TEST_P(DbStorageModes, CreatesFlushesClosesAndReopens) {
    // Named plainly: the lambdas below read them, and clang refuses to
    // capture a structured binding.
    ModeCase const c = std::get<0>(GetParam());
    bool const big = std::get<1>(GetParam());
    {
        // The writing storage lives in its own scope, so it is closed and released before the
        // files are looked at and opened again.
        smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
        s->put_Location(Location("shop.vdb"));
        s->put_Mode(c.mode);
        s->put_BigEndian(big);
        // The schema version is set before Create, and the raw record and the reopened storage
        // must both show it later.
        s->get_Header().put_SchemaVersion(5);
        s->Create();
        EXPECT_TRUE(s->get_IsOpen());
        for (std::uint32_t slot = 1; slot <= 3; ++slot) {
            std::uint32_t owner = VolumeOwnerSlot(c.mode, slot);
            // Slots that share a file must hand out the same volume object, not two volumes over
            // one file. A slot counts as aliased when its owner is another slot.
            EXPECT_EQ(s->get_Volume(slot).get(), s->get_Volume(owner).get()) << slot;
            EXPECT_EQ(s->get_IsAliased(slot), owner != slot);
        }
        // Slots 4 and 5 share one temporary volume, which is separate from the description in
        // every mode.
        EXPECT_EQ(s->get_Volume(5).get(), s->get_Volume(4).get());
        EXPECT_NE(s->get_Volume(4).get(), s->get_Volume(0).get());
        s->Flush();
        s->Close();
        EXPECT_FALSE(s->get_IsOpen());
    }
    fs::path desc = Path("shop.vdb");
    ASSERT_TRUE(fs::exists(desc));
    EXPECT_EQ(fs::exists(FileOf("shop.vdb", &DbFileNames::data)), c.data);
    EXPECT_EQ(fs::exists(FileOf("shop.vdb", &DbFileNames::blobs)), c.blobs);
    EXPECT_EQ(fs::exists(FileOf("shop.vdb", &DbFileNames::indexes)), c.indexes);
    // No segment size was requested, so the default of 32768 applies. The description takes it
    // only when it shares its file with other slots; alone it uses 4096.
    EXPECT_EQ(SegmentSizeOf(desc, big), DescriptionStandsAlone(c.mode) ? 4096u : 32768u);
    if (c.data) {
        EXPECT_EQ(SegmentSizeOf(FileOf("shop.vdb", &DbFileNames::data), big), 32768u);
    }

    // The header record sits at byte 1024 in the volume's byte order.
    std::string rec = ReadBytes(desc, 1024, 80);
    // The test has to stop here on a short record, since the reads below index straight into the
    // string.
    ASSERT_EQ(rec.size(), 80u);
    EXPECT_EQ(rec.substr(0, 4), "ZEPH");
    auto u16 = [&](int at) {
        auto b0 = static_cast<unsigned char>(rec[at]), b1 = static_cast<unsigned char>(rec[at + 1]);
        return big ? (b0 << 8 | b1) : (b1 << 8 | b0);
    };
    EXPECT_EQ(u16(6), 640);
    EXPECT_EQ(u16(8), 5);
    EXPECT_EQ(u16(10), c.mode);

    // The second storage is told neither the mode nor the byte order. Both must come from the
    // file.
    smart_ptr<DbStorage> r = new DbStorage(nullptr, kStorage_Disk);
    r->put_Location(Location("shop.vdb"));
    r->Open();
    EXPECT_TRUE(r->get_IsOpen());
    EXPECT_EQ(r->get_Mode(), c.mode);
    EXPECT_EQ(r->get_Header().get_SchemaVersion(), 5);
    EXPECT_EQ(r->get_Header().get_FormatVersion(), 640);
    // Swapping is needed only when the file's byte order differs from the machine's.
    EXPECT_EQ(r->get_Volume(0)->get_NeedSwap(), big != (std::endian::native == std::endian::big));
    for (std::uint32_t slot = 1; slot <= 3; ++slot)
        EXPECT_EQ(r->get_Volume(slot).get(), r->get_Volume(VolumeOwnerSlot(c.mode, slot)).get());
    r->Close();
}

INSTANTIATE_TEST_SUITE_P(AllModes, DbStorageModes,
                         ::testing::Combine(::testing::ValuesIn(kModes), ::testing::Bool()),
                         [](auto const& info) {
                             // The names become part of the test names, as in Mode3BigEndian, and
                             // must be unique and made of letters and digits.
                             return "Mode" + std::to_string(std::get<0>(info.param).mode) +
                                    (std::get<1>(info.param) ? "BigEndian" : "LittleEndian");
                         });

TEST_F(DbStorageTest, EncryptionFieldsOfTheHeaderSurviveReopening) {
    // The key has no zero byte, because copying an encryption string ends at the first zero.
    unsigned char key[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    {
        smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
        s->put_Location(Location("e.vdb"));
        s->Create();
        // The fields are set after Create has written the header, so they reach the file only if
        // the later Flush or Close notices that the header changed.
        s->get_Header().put_IsStructureEncrypted(1);
        s->get_Header().put_EncryptionString(key, sizeof key);
        s->Flush();
        s->Close();
    }
    smart_ptr<DbStorage> r = new DbStorage(nullptr, kStorage_Disk);
    r->put_Location(Location("e.vdb"));
    r->Open();
    EXPECT_EQ(r->get_Header().get_IsStructureEncrypted(), 1);
    ASSERT_EQ(r->get_Header().get_EncryptionStringLength(), sizeof key);
    EXPECT_EQ(std::memcmp(r->get_Header().get_EncryptionString(), key, sizeof key), 0);
    r->Close();
}

TEST_F(DbStorageTest, SegmentSizeRoundsUpForTheDataVolumes) {
    smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
    s->put_Location(Location("a.vdb"));
    // 10000 is rounded up to 3 pages, or 12288, and the getter reports the rounded value. The
    // default mode 4 gives the description its own file, so that volume keeps 4096.
    s->put_SegmentSize(10000);
    s->Create();
    EXPECT_EQ(s->get_SegmentSize(), 12288u);
    EXPECT_EQ(s->get_Volume(0)->get_SegmentSize(), 4096u);
    s->Close();
}

// The temporary volume's file has no name once it is open (it goes with
// the process), and its close removes nothing of another's that took the
// name since.
TEST_F(DbStorageTest, TheTemporaryVolumeFileHasNoNameWhileOpen) {
    smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
    s->put_Location(Location("t.vdb"));
    s->Create();
    // The volume still knows its location after the name is gone from the folder, which lets the
    // test check that path.
    smart_ptr<I_Location> tmp = s->get_Volume(4)->get_Location();
    ASSERT_TRUE(tmp);
    fs::path tmpPath = tmp->get_String().toUtf8();
    EXPECT_FALSE(fs::exists(tmpPath));
    EXPECT_TRUE(s->get_Volume(4)->get_IsOpen());
    // A new file takes the freed name while the volume is open. It must survive the Close, and the
    // test removes it itself.
    std::ofstream(tmpPath) << "another's";
    s->Close();
    EXPECT_TRUE(fs::exists(tmpPath));
    fs::remove(tmpPath);
}

// It counts the unlink calls of one round and is set back to 0 before each open.
int gUnlinks = 0;

// The call is counted and then passed on, so the file's name really is removed.
int CountedUnlink(char const* path) {
    ++gUnlinks;
    return GetPosixFileSystemOps().unlink(path);
}

// An open makes the temporary volume at its first use: most opens never
// use it, and its file cost a create, the unlink of its name and a close.
// Once made it is as a created storage's, its file without a name, and
// the walks over the volumes reach it.
TEST_F(DbStorageTest, AnOpenMakesTheTemporaryVolumeAtItsFirstUse) {
    // The files are made and closed first, because only an open delays the temporary volume.
    // Create makes it at once.
    smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
    s->put_Location(Location("w.vdb"));
    s->Create();
    s->Close();
    // The table is a copy of the normal operations with only unlink replaced. It is a local that
    // the global pointer refers to, so the saved pointer must be put back before this function
    // returns.
    FileSystemOps ops = GetPosixFileSystemOps();
    ops.unlink = CountedUnlink;
    FileSystemOps const* saved = gpFileSystemOps;
    gpFileSystemOps = &ops;
    // The last unused round follows a used one, which shows that closing also forgets the
    // temporary volume and the next open starts without it.
    for (bool used : {false, true, false}) {
        SCOPED_TRACE(used ? "used" : "not used");
        gUnlinks = 0;
        s->Open();
        EXPECT_EQ(gUnlinks, 0);
        // The setting is made while the temporary volume does not exist yet. When that volume is
        // made later it must still take the setting over, which is checked below.
        s->SetReadingSchemaNoExceptionMode(true);
        if (used) {
            smart_ptr<I_Volume> tmp = s->get_Volume(kSlotTemporary);
            ASSERT_TRUE(tmp);
            EXPECT_TRUE(tmp->get_IsOpen());
            EXPECT_EQ(s->get_Volume(kSlotTemporary2).get(), tmp.get());
            // Both temporary slots were asked for, yet only one file was made and unlinked: the
            // second request found the volume of the first.
            EXPECT_EQ(gUnlinks, 1);
            EXPECT_FALSE(fs::exists(tmp->get_Location()->get_String().toUtf8()));
            EXPECT_TRUE(tmp->get_ReadingSchemaNoExceptionMode());
        }
        // The walk over the volumes has to work in both kinds of round, with the temporary volume
        // made and without it.
        s->SetReadingSchemaNoExceptionMode(false);
        s->Close();
        EXPECT_FALSE(s->get_IsOpen());
    }
    gpFileSystemOps = saved;
}

// Worker tasks reach the storage outside the host's serialisation: the
// first of them to use the temporary volume makes it, and the others wait
// for it rather than take a volume not yet open.
using DbStorageThreads = DbStorageTest;

TEST_F(DbStorageThreads, ThreadsFirstUsingTheTemporaryVolumeAtOnceAllFindItOpen) {
    smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
    s->put_Location(Location("t.vdb"));
    s->Create();
    s->Close();
    // There are at least 4 threads, and otherwise twice as many as the processor runs at once, so
    // that some are interrupted in the middle of a request.
    unsigned const threads = std::max(4u, 2 * std::thread::hardware_concurrency());
    // Each Open brings back the state without a temporary volume, so every round gives the threads
    // a new chance to collide.
    for (int round = 0; round < 40; ++round) {
        s->Open();
        // This serves as a starting gate: every thread adds itself and then spins until all have
        // arrived, so the first requests fall close together.
        std::atomic<unsigned> ready{0};
        std::atomic<unsigned> closed{0};
        std::vector<std::thread> users;
        for (unsigned i = 0; i < threads; ++i)
            users.emplace_back([&, i] {
                ready.fetch_add(1);
                while (ready.load() < threads) std::this_thread::yield();
                // Odd and even threads ask through different slots that lead to the same volume,
                // so the making has to be guarded across both.
                smart_ptr<I_Volume> tmp = s->get_Volume(i % 2 ? kSlotTemporary : kSlotTemporary2);
                if (!tmp || !tmp->get_IsOpen()) closed.fetch_add(1);
            });
        // All threads are joined before the count is read and the storage is closed, so none can
        // still be using the volume.
        for (std::thread& t : users) t.join();
        EXPECT_EQ(closed.load(), 0u) << "round " << round;
        s->Close();
    }
}

TEST_F(DbStorageTest, MissingBlobFileIsCreatedEmptyOnOpen) {
    {
        smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
        s->put_Location(Location("m.vdb"));
        // The size differs from the default on purpose. The opening storage below is not given it,
        // so the blob file it makes anew gets the default of 32768 and not the 65536 of the
        // deleted one.
        s->put_SegmentSize(65536);
        s->Create();
        s->Close();
    }
    fs::path blobs = FileOf("m.vdb", &DbFileNames::blobs);
    ASSERT_TRUE(fs::remove(blobs));
    smart_ptr<DbStorage> r = new DbStorage(nullptr, kStorage_Disk);
    r->put_Location(Location("m.vdb"));
    r->Open();
    EXPECT_TRUE(fs::exists(blobs));
    EXPECT_EQ(r->get_Volume(2)->get_SegmentSize(), 32768u);
    r->Close();
}

TEST_F(DbStorageTest, UnknownModeOnDiskOpensAsMode4AndModeIsFixedWhileOpen) {
    {
        smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
        s->put_Location(Location("x.vdb"));
        s->Create();
        s->Close();
    }
    // The mode is the 16-bit number at byte 10 of the header record, and the bytes 09 00 are 9 in
    // little-endian order.
    WriteBytes(Path("x.vdb"), 1024 + 10, std::string("\x09\x00", 2));
    smart_ptr<DbStorage> r = new DbStorage(nullptr, kStorage_Disk);
    r->put_Location(Location("x.vdb"));
    r->Open();
    // The header keeps the unknown value as it was read, while the files are laid out as in mode
    // 4, so no slot is aliased.
    EXPECT_EQ(r->get_Mode(), 9);
    for (std::uint32_t slot = 1; slot <= 3; ++slot) EXPECT_FALSE(r->get_IsAliased(slot));
    // Setting the mode of an open storage is ignored without an error, because its volumes are
    // already laid out.
    r->put_Mode(1);
    EXPECT_EQ(r->get_Mode(), 9);
    r->Close();
}

TEST_F(DbStorageTest, StorageWithoutLocationIsRefused) {
    // The helper fails the test when the operation does not throw and otherwise compares the error
    // code.
    auto expectCode = [](std::uint32_t code, auto&& op) {
        try {
            op();
            ADD_FAILURE() << std::hex << code;
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), code);
        }
    };
    smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
    expectCode(0x51501, [&] { s->Create(); });
    expectCode(0x51501, [&] { s->Open(); });
    expectCode(0x51501, [&] { s->ThrowOut(); });
    // A null or empty location is refused by the setter itself, with the same code as using a
    // storage that has none.
    expectCode(0x51501, [&] { s->put_Location(nullptr); });
    expectCode(0x51501, [&] { s->put_Location(CreateDiskLocation(String())); });
}

TEST_F(DbStorageTest, CreatingOrOpeningAnOpenStorageIsRefusedAndKeepsItOpen) {
    smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
    s->put_Location(Location("o.vdb"));
    s->Create();
    // The value is flushed so that the reopening at the end can prove the files were kept: a
    // refused Create that had started the files anew would lose the 3.
    s->get_Header().put_SchemaVersion(3);
    s->Flush();
    // The first pass tries Open and the second Create. Both must be refused without closing any
    // volume.
    for (int i = 0; i < 2; ++i) {
        try {
            i == 0 ? s->Open() : s->Create();
            ADD_FAILURE() << i;
        } catch (xOSFileError const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x59504u);
        }
        EXPECT_TRUE(s->get_IsOpen());
        EXPECT_TRUE(s->get_Volume(1)->get_IsOpen());
    }
    s->Close();
    smart_ptr<DbStorage> r = new DbStorage(nullptr, kStorage_Disk);
    r->put_Location(Location("o.vdb"));
    r->Open();
    EXPECT_EQ(r->get_Header().get_SchemaVersion(), 3);
    r->Close();
}

TEST_F(DbStorageTest, UnknownStorageTypeMakesNoVolumesAndIsRefused) {
    // A type outside the known ones gives a storage without volumes. The object can still be made
    // and queried, and only Create and Open report the error.
    smart_ptr<DbStorage> s = new DbStorage(nullptr, static_cast<EStorageType>(7));
    EXPECT_FALSE(s->get_Volume(0));
    EXPECT_FALSE(s->get_IsOpen());
    s->put_Location(Location("u.vdb"));
    EXPECT_THROW(s->Create(), xFeatureError);
    EXPECT_THROW(s->Open(), xFeatureError);
    // Flush and Close have no volumes to work on here and must pass without throwing.
    s->Flush();
    s->Close();
}

TEST_F(DbStorageTest, ThrowOutRefusesAnOpenStorageAndDeletesAClosedOne) {
    smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
    s->put_Location(Location("d.vdb"));
    s->Create();
    try {
        // Deleting is refused while the storage is open, and the storage stays usable, as the
        // Close that follows shows.
        s->ThrowOut();
        ADD_FAILURE() << "open";
    } catch (xInternalError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x99516u);
    }
    s->Close();
    s->ThrowOut();
    EXPECT_FALSE(fs::exists(Path("d.vdb")));
    EXPECT_FALSE(fs::exists(FileOf("d.vdb", &DbFileNames::data)));
    EXPECT_FALSE(fs::exists(FileOf("d.vdb", &DbFileNames::indexes)));
}

TEST_F(DbStorageTest, ThrowOutByANewStorageDeletesWhateverFilesExist) {
    {
        smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
        s->put_Location(Location("one.vdb"));
        // Mode 1 keeps everything in the description file, so only one file is on disk for the new
        // storage to find.
        s->put_Mode(1);
        s->Create();
        s->Close();
    }
    // A storage that never opened lays the files out as mode 4: the data,
    // BLOB and index files it names do not exist.
    smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
    s->put_Location(Location("one.vdb"));
    s->ThrowOut();
    EXPECT_FALSE(fs::exists(Path("one.vdb")));
    // An empty folder shows more than the missing description file: no temporary or other file was
    // left behind either.
    EXPECT_TRUE(fs::is_empty(mFolder.path()));
}

TEST_F(DbStorageTest, DamagedHeaderFailsTheOpenAndLeavesItClosed) {
    {
        smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
        s->put_Location(Location("h.vdb"));
        s->Create();
        s->Close();
    }
    struct Case {
        char const* what;
        // The position is counted from the start of the file, so 1024 + 14 is the encryption
        // string's length inside the header record. The value 0x41 written there is 65, one more
        // than the 64 allowed.
        std::size_t at;
        std::string bytes;
    } cases[] = {
        {"signature", 1024, "ZEPX"},
        {"encryption length", 1024 + 14, std::string("\x41\x00", 2)},
    };
    for (auto const& c : cases) {
        // The old bytes are kept and written back at the end of the pass, so each case starts from
        // a sound file with a single damage.
        std::string saved = ReadBytes(Path("h.vdb"), c.at, c.bytes.size());
        WriteBytes(Path("h.vdb"), c.at, c.bytes);
        smart_ptr<DbStorage> r = new DbStorage(nullptr, kStorage_Disk);
        r->put_Location(Location("h.vdb"));
        try {
            r->Open();
            ADD_FAILURE() << c.what;
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x59509u) << c.what;
        }
        EXPECT_FALSE(r->get_IsOpen());
        // After a refused open the header shows zeros, not values from the damaged record.
        EXPECT_EQ(r->get_Header().get_FormatVersion(), 0);
        WriteBytes(Path("h.vdb"), c.at, saved);
    }
}

TEST_F(DbStorageTest, DamagedDataVolumeFailsTheOpenAndClosesEverything) {
    {
        smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
        s->put_Location(Location("v.vdb"));
        s->Create();
        s->Close();
    }
    fs::path data = FileOf("v.vdb", &DbFileNames::data);
    // The description file stays sound, so the open gets past it and fails only at the data
    // volume. The description volume that was already open must then be closed again.
    fs::resize_file(data, 100);
    smart_ptr<DbStorage> r = new DbStorage(nullptr, kStorage_Disk);
    r->put_Location(Location("v.vdb"));
    EXPECT_THROW(r->Open(), xException);
    EXPECT_FALSE(r->get_IsOpen());
    EXPECT_FALSE(r->get_Volume(0)->get_IsOpen());
    // Nothing was left open, so the files can go.
    r->ThrowOut();
    EXPECT_FALSE(fs::exists(Path("v.vdb")));
}

// Each damaged file must either open or be refused with the library's own exception. Another kind
// of exception, a crash or a hang fails the test.
TEST_F(DbStorageTest, RandomlyDamagedDescriptionFileNeverCrashesTheOpen) {
    // The limit is started anew in each round with a label, so a round that hangs can be told by
    // its byte order and number.
    test::CaseTimeLimit limit;
    for (bool big : {false, true}) {
        {
            smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
            s->put_Location(Location("z.vdb"));
            // In mode 1 all but the temporary data is in this one file, so the damage can reach
            // the structures of every kind of volume.
            s->put_Mode(1);
            s->put_BigEndian(big);
            s->Create();
            s->Close();
        }
        fs::path desc = Path("z.vdb");
        std::string pristine = ReadBytes(desc, 0, static_cast<std::size_t>(fs::file_size(desc)));
        // The seeds are fixed, so a failing round can be repeated with the same bytes.
        std::mt19937 rng(big ? 20261228 : 20261227);
        int opened = 0, refused = 0;
        for (int round = 0; round < 150; ++round) {
            limit.Start((big ? "big-endian round " : "round ") + std::to_string(round));
            // Every round starts from the undamaged content and carries only its own 1 to 4
            // changed bytes.
            std::string bytes = pristine;
            int flips = 1 + static_cast<int>(rng() % 4);
            for (int i = 0; i < flips; ++i) {
                // Mostly the header page, where the records the open trusts live.
                std::size_t at = rng() % 2 ? rng() % 1104 : rng() % bytes.size();
                // The new byte may equal the old one, so a round can leave the file as it was and
                // open normally.
                bytes[at] = static_cast<char>(rng());
            }
            { std::ofstream(desc, std::ios::binary | std::ios::trunc) << bytes; }
            smart_ptr<DbStorage> r = new DbStorage(nullptr, kStorage_Disk);
            r->put_Location(Location("z.vdb"));
            try {
                r->Open();
                ++opened;
                // The Close is inside the try block after the count. If it threw, the round would
                // be counted both as opened and as refused, and the sum below would exceed 150.
                r->Close();
            } catch (xException const&) {
                ++refused;
                EXPECT_FALSE(r->get_IsOpen());
            }
        }
        EXPECT_EQ(opened + refused, 150);
        // If nothing was ever refused, the damage would not be reaching the records that the open
        // checks.
        EXPECT_GT(refused, 0);
        // The file is removed because the other byte order creates a storage under the same name.
        fs::remove(desc);
    }
}

TEST_F(DbStorageTest, SettingsReachEveryOwnVolumeButTheTemporaryOne) {
    smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
    s->put_Location(Location("p.vdb"));
    // In mode 3 slot 2 shares the volume of slot 1, so the first loop below leaves it out. The
    // read-only check includes it to show that the shared volume answers alike through both slots.
    s->put_Mode(3);
    s->Create();
    s->SetReadingSchemaNoExceptionMode(true);
    for (std::uint32_t slot : {0u, 1u, 3u, 4u})
        EXPECT_TRUE(s->get_Volume(slot)->get_ReadingSchemaNoExceptionMode()) << slot;
    s->Flush();
    s->DoAfterRollback();
    s->Compact();
    EXPECT_TRUE(s->Diagnose(nullptr, kVerbose_None));
    s->put_IsReadOnly(true);
    EXPECT_TRUE(s->get_IsReadOnly());
    for (std::uint32_t slot : {0u, 1u, 2u, 3u}) EXPECT_TRUE(s->get_Volume(slot)->get_IsReadOnly()) << slot;
    // The temporary volume stays writable in a read-only storage, since temporary indexes are
    // still put there.
    EXPECT_FALSE(s->get_Volume(4)->get_IsReadOnly());
    s->put_IsReadOnly(false);
    s->Close();
}

TEST_F(DbStorageTest, DiagnoseReportsADamagedVolume) {
    {
        smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
        s->put_Location(Location("q.vdb"));
        s->Create();
        s->Close();
    }
    // The segment-map node of segment 2, the files table's segment.
    WriteBytes(FileOf("q.vdb", &DbFileNames::blobs), 4104, std::string(8, static_cast<char>(0xFF)));
    smart_ptr<DbStorage> r = new DbStorage(nullptr, kStorage_Disk);
    r->put_Location(Location("q.vdb"));
    try {
        r->Open();
    } catch (xException const&) {
        // The open may already notice the damage, which leaves nothing to diagnose, so the test is
        // then skipped and not failed.
        GTEST_SKIP() << "the damage is found at open already";
    }
    // Without a stream the answer is given by the return value alone. The second call checks that
    // a stream changes only the reporting and not the answer.
    EXPECT_FALSE(r->Diagnose(nullptr, kVerbose_None));
    smart_ptr<String_Stream> out = new String_Stream();
    EXPECT_FALSE(r->Diagnose(out, kVerbose_None));
    EXPECT_NE(out->get_String().toUtf8().find("Problems found! "), std::string::npos);
    r->Close();
}

// The location is set although nothing is written to it, because a storage without one is refused.
TEST_F(DbStorageTest, VolumesInMemoryNeedNoFiles) {
    smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_RAM);
    s->put_Location(Location("ram.vdb"));
    s->Create();
    EXPECT_TRUE(s->get_IsOpen());
    s->Flush();
    s->Close();
    EXPECT_FALSE(fs::exists(Path("ram.vdb")));
}

TEST_F(DbStorageTest, DiagnoseAnswersForEveryOwnVolume) {
    smart_ptr<DbStorage> s = new DbStorage(nullptr, kStorage_Disk);
    s->put_Location(Location("g.vdb"));
    s->Create();
    EXPECT_TRUE(s->Diagnose(nullptr, kVerbose_None));
    smart_ptr<String_Stream> out = new String_Stream();
    EXPECT_TRUE(s->Diagnose(out, kVerbose_High));
    std::string text = out->get_String().toUtf8();
    EXPECT_NE(text.find(".....> DBStorage:"), std::string::npos) << text;
    EXPECT_NE(text.find("All right! "), std::string::npos) << text;
    s->Close();
}

// ---- the database's storages around the volumes ----------------------------------

struct CallLog {
    // The fakes append to one common list, so it shows the order of calls across tables, links and
    // key-values.
    std::vector<std::string> calls;
};

template <class Base>
class Logged : public Base {
    ORX_IMPLEMENT_REFCOUNT
public:
    Logged(CallLog* log, std::string name, bool isStatic = false)
        : mLog(log), mName(std::move(name)), mStatic(isStatic) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    bool get_Exists() const override { return true; }
    // The object always reports itself open, even after a Close, so the storage has no reason to
    // pass over it.
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    void put_IsReadOnly(bool) override {}
    // The size is 0, so any size a storage reports in these tests comes from its volumes.
    std::uint64_t get_Size() const override { return 0; }
    void Create() override {}
    void Open() override {}
    void Close() override { mLog->calls.push_back("close " + mName); }
    void Flush() override { mLog->calls.push_back("flush " + mName); }
    void ThrowOut() override {}

    // The log is borrowed from the fake database, which must outlive the object's last call.
    CallLog* mLog;
    std::string mName;
    bool mStatic;
};

// Only a link says whether the host declared it.
class LoggedLink : public Logged<I_Link> {
public:
    using Logged<I_Link>::Logged;
    bool get_IsStatic() const override { return mStatic; }
};

// The table itself logs nothing. Its calls are recorded by the storage it hands out, under the
// table's name, and the two flags decide how the database's storage treats it.
class FakeTable : public I_TableEx {
    ORX_IMPLEMENT_REFCOUNT
public:
    FakeTable(CallLog* log, std::string name, bool temporary, bool isStatic)
        : mStorage(new Logged<I_TableStorage>(log, name)), mTemporary(temporary), mStatic(isStatic) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    bool get_IsTemporary() const override { return mTemporary; }
    bool get_IsStatic() const override { return mStatic; }
    smart_ptr<I_TableStorage> get_Storage() const override { return mStorage; }

private:
    smart_ptr<I_TableStorage> mStorage;
    bool mTemporary, mStatic;
};

// It supplies what a DbStorage asks of its database: the caches, the three lists and the read-only
// state. The lists are public so that a test can fill them directly.
class FakeDatabase : public I_DatabaseEx {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    // The four caches are the global ones, so the fixture must have created them before a storage
    // uses this database.
    Cache* get_Cache() const override { return gCache; }
    Cache* get_FilesTableCache() const override { return gCache2; }
    Cache* get_SegmentMapCache() const override { return gCache3; }
    Cache* get_TmpVolumeCache() const override { return gCacheTmpVolume; }
    std::uint32_t get_TableCount() const override { return static_cast<std::uint32_t>(tables.size()); }
    // Tables, links and key-values are numbered from 1, so the index is lowered by one. An index
    // of 0 is not allowed.
    smart_ptr<I_TableEx> get_TableEx(std::uint32_t i) const override { return tables[i - 1]; }
    std::uint32_t get_LinkCount() const override { return static_cast<std::uint32_t>(links.size()); }
    smart_ptr<I_Link> get_Link(std::uint32_t i) const override { return links[i - 1]; }
    std::uint32_t get_KeyValueCount() const override { return static_cast<std::uint32_t>(kvs.size()); }
    smart_ptr<I_KeyValue> get_KeyValue(std::uint32_t i) const override { return kvs[i - 1]; }
    void DestroyApplicationDomain() override { log.calls.push_back("destroy domain"); }
    bool get_IsReadOnly() const override { return readOnly; }
    bool get_IsOpen() const override { return true; }

    CallLog log;
    std::vector<smart_ptr<I_TableEx>> tables;
    std::vector<smart_ptr<I_Link>> links;
    std::vector<smart_ptr<I_KeyValue>> kvs;
    // Tests change this after the storage was created, to see how it reacts to a database that
    // turns read-only.
    bool readOnly = false;
};

class DbStorageOfDatabase : public DbStorageTest {
protected:
    void SetUp() override {
        // The base class makes the caches and has to run first.
        DbStorageTest::SetUp();
        db = new FakeDatabase();
        // The three tables cover the cases the storage tells apart: an ordinary one, a temporary
        // one and one declared by the host. The links likewise come as one ordinary and one
        // static.
        db->tables.push_back(new FakeTable(&db->log, "t1", false, false));
        db->tables.push_back(new FakeTable(&db->log, "tmp", true, false));
        db->tables.push_back(new FakeTable(&db->log, "static", false, true));
        db->links.push_back(new LoggedLink(&db->log, "link", false));
        db->links.push_back(new LoggedLink(&db->log, "slink", true));
        db->kvs.push_back(new Logged<I_KeyValue>(&db->log, "kv"));
    }
    // The storages get only a plain pointer to this object. It is a member of the fixture and so
    // outlives the storage each test holds in a local variable.
    smart_ptr<FakeDatabase> db;
};

TEST_F(DbStorageOfDatabase, FlushWritesTablesLinksKeyValuesThenVolumes) {
    smart_ptr<DbStorage> s = new DbStorage(db.get(), kStorage_Disk);
    s->put_Location(Location("f.vdb"));
    s->Create();
    // Whatever Create may have logged is dropped, so the list holds the calls of the Flush alone.
    db->log.calls.clear();
    s->Flush();
    // The temporary table is missing here, because its content is not kept and needs no writing.
    // Static tables and links are flushed like the others.
    std::vector<std::string> expected = {"flush t1", "flush static", "flush link", "flush slink",
                                         "flush kv"};
    EXPECT_EQ(db->log.calls, expected);
    EXPECT_GT(s->get_Size(), 0u);
    db->log.calls.clear();
    // Only the static table and the static link stay open. The rest is closed in the reverse order
    // of kinds, key-values, links and then tables, and the application domain goes last.
    s->CloseNonStatic();
    expected = {"close kv", "close link", "close t1", "close tmp", "destroy domain"};
    EXPECT_EQ(db->log.calls, expected);
}

TEST_F(DbStorageOfDatabase, CloseClosesEveryStorageBeforeTheVolumes) {
    smart_ptr<DbStorage> s = new DbStorage(db.get(), kStorage_Disk);
    s->put_Location(Location("c.vdb"));
    s->Create();
    db->log.calls.clear();
    // A full Close uses the same order as CloseNonStatic but takes the static link and table
    // along. The temporary table is closed too, although it was never flushed.
    s->Close();
    std::vector<std::string> expected = {"close kv",  "close link",   "close slink",   "close t1",
                                         "close tmp", "close static", "destroy domain"};
    EXPECT_EQ(db->log.calls, expected);
}

TEST_F(DbStorageOfDatabase, TemporaryIndexesOfAReadOnlyDatabaseGoToTheTemporaryVolume) {
    smart_ptr<DbStorage> s = new DbStorage(db.get(), kStorage_Disk);
    s->put_Location(Location("r.vdb"));
    s->Create();
    // The second argument asks for the place of a temporary index. While the database is writable
    // it makes no difference.
    EXPECT_EQ(s->get_Volume(3, true).get(), s->get_Volume(3).get());
    db->readOnly = true;
    // Once the database is read-only its index volume cannot take new pages, so temporary indexes
    // move to slot 4. Ordinary indexes are still found in slot 3.
    EXPECT_EQ(s->get_Volume(3, true).get(), s->get_Volume(4).get());
    EXPECT_EQ(s->get_Volume(3, false).get(), s->get_Volume(3).get());
    // Slots run from 0 to 5, and a number past them gives a null pointer, not an error.
    EXPECT_FALSE(s->get_Volume(6));
    s->Close();
}

}  // namespace
}  // namespace orx
