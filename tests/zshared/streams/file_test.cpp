// Disk and memory files, their aspect host, disk locations, the OS seam and
// CRC-32.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "support/temp_folder.h"
#include "zshared/codecs/crc32.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/file_disk.h"
#include "zshared/streams/file_ram.h"
#include "zshared/streams/file.h"
#include "zshared/streams/file_system_ops.h"

namespace orx {
namespace {

smart_ptr<I_File> DiskFile(test::TempFolder const& tmp, char const* name) {
    return CreateFile(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(tmp.str() + "/" + name))));
}

template <class E>
std::uint32_t CodeOf(auto&& f) {
    try {
        f();
    } catch (E const& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

TEST(Crc32, StandardCheckValueAndContinuation) {
    EXPECT_EQ(CRC32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(CRC32("", 0), 0u);
    std::uint32_t part = CRC32("1234", 4);
    EXPECT_EQ(CRC32("56789", 5, part), 0xCBF43926u);
}

TEST(FileDisk, WritesReadsAndKeepsBytesAcrossReopen) {
    test::TempFolder tmp;
    auto f = DiskFile(tmp, "a.bin");
    EXPECT_FALSE(f->get_Exists());
    f->Create();
    EXPECT_TRUE(f->get_IsOpen());
    EXPECT_TRUE(f->get_IsEmpty());
    std::string data(10000, 'x');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    EXPECT_EQ(f->Write(data.data(), 0, 10000), 10000u);
    EXPECT_EQ(f->Write("tail", 20000, 4), 4u);
    EXPECT_EQ(f->get_Length(), 20004u);
    f->Flush();
    f->Close();
    EXPECT_EQ(f->get_Length(), 20004u);

    f->Open();
    std::vector<char> back(10000);
    EXPECT_EQ(f->Read(back.data(), 0, 10000), 10000u);
    EXPECT_EQ(std::memcmp(back.data(), data.data(), 10000), 0);
    char hole[4];
    EXPECT_EQ(f->Read(hole, 15000, 4), 4u);
    EXPECT_EQ(std::string(hole, 4), std::string(4, '\0'));
    // A read at the end is short, past it empty.
    EXPECT_EQ(f->Read(back.data(), 20000, 100), 4u);
    EXPECT_EQ(f->Read(back.data(), 30000, 100), 0u);
    f->ThrowOut();
    EXPECT_FALSE(f->get_Exists());
    EXPECT_FALSE(f->get_IsOpen());
}

TEST(FileDisk, RecordedLengthReachesTheDiskOnClose) {
    test::TempFolder tmp;
    auto f = DiskFile(tmp, "len.bin");
    f->Create();
    f->Write("abcdef", 0, 6);
    f->put_Length(3, true);
    EXPECT_EQ(f->get_Length(), 3u);
    f->EnsureLength(8192, false);
    EXPECT_EQ(f->get_Length(), 8192u);
    char z[4] = {1, 1, 1, 1};
    EXPECT_EQ(f->Read(z, 8000, 4), 4u);  // inside the recorded length: zeros
    EXPECT_EQ(z[0], 0);
    f->EnsureLength(100, false);  // never shrinks
    EXPECT_EQ(f->get_Length(), 8192u);
    f->Close();
    EXPECT_EQ(f->get_Length(), 8192u);
}

TEST(FileDisk, TakesALocationGivenAfterConstruction) {
    test::TempFolder tmp;
    auto f = CreateFile(smart_ptr<I_Location>());
    EXPECT_FALSE(f->get_Exists());
    f->put_Location(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(tmp.str() + "/later.bin"))));
    f->Create();
    f->Write("x", 0, 1);
    f->Close();
    EXPECT_TRUE(std::filesystem::exists(tmp.path() / "later.bin"));
    EXPECT_EQ(f->get_Name().toUtf8(), "later.bin");
}

TEST(FileDisk, FailuresAreCodedFileErrors) {
    test::TempFolder tmp;
    auto missing = DiskFile(tmp, "none/x.bin");
    EXPECT_EQ(CodeOf<xOSFileError>([&] { missing->Open(); }), 0x59504u);
    EXPECT_EQ(CodeOf<xOSFileError>([&] { missing->Create(); }), 0x59504u);
    char b[4];
    EXPECT_EQ(CodeOf<xOSFileError>([&] { missing->Read(b, 0, 4); }), 0x59505u);

    auto ro = DiskFile(tmp, "ro.bin");
    ro->Create();
    ro->Close();
    ro->put_IsReadOnly(true);
    ro->Open();
    EXPECT_EQ(CodeOf<xOSFileError>([&] { ro->Write("a", 0, 1); }), 0x59506u);
}

// Counts every call through the seam, passing them on to POSIX.
struct CountingOps {
    static inline int sWrites = 0, sSyncs = 0;
    static FileSystemOps Make() {
        FileSystemOps ops = GetPosixFileSystemOps();
        ops.pwrite = [](int fd, void const* b, std::size_t n, std::uint64_t pos) {
            ++sWrites;
            return GetPosixFileSystemOps().pwrite(fd, b, n, pos);
        };
        ops.fdatasync = [](int fd) {
            ++sSyncs;
            return GetPosixFileSystemOps().fdatasync(fd);
        };
        return ops;
    }
};

TEST(FileDisk, EveryOsCallGoesThroughTheReplaceableSeam) {
    test::TempFolder tmp;
    static FileSystemOps const ops = CountingOps::Make();
    FileSystemOps const* saved = gpFileSystemOps;
    gpFileSystemOps = &ops;
    {
        auto f = DiskFile(tmp, "seam.bin");
        f->Create();
        f->Write("abc", 0, 3);
        f->Flush();
    }
    gpFileSystemOps = saved;
    EXPECT_EQ(CountingOps::sWrites, 1);
    EXPECT_EQ(CountingOps::sSyncs, 1);
}

// Pieces written at once land as one write of their bytes laid end to end
// would: on disk (gathered by the system, or joined where a test's table
// stands in for it) and in memory, over bytes already there and past
// the end, with empty pieces among them.
TEST(FileDisk, PiecesWrittenAtOnceLandAsTheirBytesEndToEnd) {
    struct Layout {
        char const* name;
        std::vector<std::uint32_t> sizes;
        std::uint64_t at;
    } const layouts[] = {
        {"one piece", {5000}, 100},
        {"pages, the last short", {4096, 4096, 4096, 4096, 1000}, 8192},
        {"empty pieces among them", {0, 7, 0, 4096, 0, 1}, 3},
        {"past the end", {4096, 4096}, 30000},
        {"sixty-four pages", std::vector<std::uint32_t>(64, 4096), 4096},
    };
    static FileSystemOps const counted = CountingOps::Make();
    for (char const* kind : {"disk", "disk under a test's table", "memory"}) {
        for (Layout const& layout : layouts) {
            SCOPED_TRACE(std::string(kind) + ", " + layout.name);
            test::TempFolder tmp;
            FileSystemOps const* saved = gpFileSystemOps;
            if (std::string(kind) == "disk under a test's table") gpFileSystemOps = &counted;
            int const writesBefore = CountingOps::sWrites;
            smart_ptr<I_File> f = std::string(kind) == "memory" ? smart_ptr<I_File>(new File_RAM) : DiskFile(tmp, "p.bin");
            f->Create();
            std::string before(20000, '\0');
            for (std::size_t i = 0; i < before.size(); ++i) before[i] = static_cast<char>(i * 13 + 5);
            f->Write(before.data(), 0, static_cast<std::uint32_t>(before.size()));
            // Each piece from a buffer of its own, apart from the others.
            std::vector<std::string> buffers;
            std::string joined;
            for (std::size_t k = 0; k < layout.sizes.size(); ++k) {
                std::string b(layout.sizes[k], '\0');
                for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(k * 31 + i * 7);
                joined += b;
                buffers.push_back(std::move(b));
            }
            std::vector<BytePiece> pieces;
            for (std::string const& b : buffers) pieces.push_back({b.data(), static_cast<std::uint32_t>(b.size())});
            EXPECT_EQ(f->WritePieces(pieces.data(), static_cast<std::uint32_t>(pieces.size()), layout.at), joined.size());
            std::string expected = before;
            if (expected.size() < layout.at + joined.size()) expected.resize(layout.at + joined.size(), '\0');
            expected.replace(layout.at, joined.size(), joined);
            EXPECT_EQ(f->get_Length(), expected.size());
            std::string back(expected.size(), '\0');
            EXPECT_EQ(f->Read(back.data(), 0, static_cast<std::uint32_t>(back.size())), expected.size());
            EXPECT_TRUE(back == expected);
            gpFileSystemOps = saved;
            // The table sees the pieces as one write, as before they were gathered.
            if (std::string(kind) == "disk under a test's table") {
                EXPECT_EQ(CountingOps::sWrites - writesBefore, 2);
            }
            f->ThrowOut();
        }
    }
}

// A file written behind hands each written stretch to the write-back once,
// in order and without a gap, and still syncs at its flush.
TEST(FileDisk, AFileWrittenBehindStartsTheWriteBackOfEachStretchOnce) {
    test::TempFolder tmp;
    static std::vector<std::pair<std::uint64_t, std::uint64_t>> sRanges;
    static int sSyncs = 0;
    static FileSystemOps const ops = [] {
        FileSystemOps o = GetPosixFileSystemOps();
        o.startWriteBack = [](int fd, std::uint64_t pos, std::uint64_t n) {
            sRanges.emplace_back(pos, n);
            return GetPosixFileSystemOps().startWriteBack(fd, pos, n);
        };
        o.fdatasync = [](int fd) {
            ++sSyncs;
            return GetPosixFileSystemOps().fdatasync(fd);
        };
        return o;
    }();
    FileSystemOps const* saved = gpFileSystemOps;
    gpFileSystemOps = &ops;
    std::string piece(300000, 'x');
    std::uint64_t const pieces = 50;
    {
        smart_ptr<I_File> f = DiskFile(tmp, "behind.bin");
        static_cast<File_Disk*>(f.get())->put_WriteBehind(true);
        f->Create();
        for (std::uint64_t i = 0; i < pieces; ++i) {
            piece[0] = static_cast<char>('a' + i % 26);
            f->Write(piece.data(), i * piece.size(), static_cast<std::uint32_t>(piece.size()));
        }
        f->Flush();
        std::string back(piece.size(), '\0');
        f->Read(back.data(), (pieces - 1) * piece.size(), static_cast<std::uint32_t>(back.size()));
        EXPECT_EQ(back, piece);
    }
    gpFileSystemOps = saved;
    ASSERT_GE(sRanges.size(), 2u);
    std::uint64_t next = 0;
    for (auto const& [pos, n] : sRanges) {
        EXPECT_EQ(pos, next);
        next = pos + n;
    }
    EXPECT_LE(next, pieces * piece.size());
    EXPECT_EQ(sSyncs, 1);
}

class CountingAspect : public I_Aspect {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit CountingAspect(unsigned int id) : mId(id) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    unsigned int get_ID() const override { return mId; }
    smart_ptr<I_AspectHost> get_Host() const override { return nullptr; }
    int OnMessage(unsigned int message, void*) override {
        messages.push_back(message);
        return 0;
    }
    std::vector<unsigned int> messages;

private:
    unsigned int mId;
};

// A watcher that lets changes wait while `holding`, and notes what the
// disk held each time it was told that held changes are about to go out.
struct HoldingWatch : I_FileChangeWatch {
    std::string path;
    bool holding = true;
    int released = 0;
    std::vector<std::string> diskAtRelease;
    bool BeforeFileChange(I_File&, bool mayHold) override {
        if (mayHold && holding) return true;
        ++released;
        std::ifstream in(path, std::ios::binary);
        diskAtRelease.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return false;
    }
};

std::string DiskBytes(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Changes a watcher lets wait are what the file's reads answer, reach the
// disk only after the watcher's word and then as the same changes made
// straight would have left it: random writes (some gathered from pieces,
// some past the end, some runs of zeros), cuts, growths put with and
// without apply, over many seeds, beside a file without a watcher.
TEST(FileDisk, ChangesHeldForAWatcherReadBackAndReachTheDiskAsTheyWereMade) {
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        test::TempFolder tmp;
        auto held = DiskFile(tmp, "held.bin");
        auto plain = DiskFile(tmp, "plain.bin");
        held->Create();
        plain->Create();
        std::mt19937_64 random(seed);
        std::string start(3 * 4096 + 100, '\0');
        for (char& c : start) c = static_cast<char>(random());
        for (auto& f : {held, plain}) {
            f->Write(start.data(), 0, static_cast<std::uint32_t>(start.size()));
            f->Flush();
        }
        HoldingWatch watch;
        watch.path = tmp.str() + "/held.bin";
        auto& file = dynamic_cast<File&>(*held);
        file.put_ChangeWatch(&watch, true);
        // Runs of zeros from a stream of their own: a file cut page by page
        // writes them backwards, side by side, between its other writes.
        std::mt19937_64 zeroRuns(seed * 31 + 7);
        std::mt19937_64 records(seed * 57 + 3);
        for (int op = 0; op < 40; ++op) {
            std::uint64_t const length = plain->get_Length();
            if (zeroRuns() % 3 == 0) {
                std::uint64_t end = zeroRuns() % (length + 9000);
                std::uint64_t const bytesBefore = file.get_HeldBytes();
                for (std::uint64_t k = 1 + zeroRuns() % 4; k-- > 0;) {
                    std::uint64_t const n = 1 + zeroRuns() % 5000, at = end > n ? end - n : 0;
                    file.WriteZeros(at, end - at);
                    dynamic_cast<File&>(*plain).WriteZeros(at, end - at);
                    end = at;
                }
                EXPECT_EQ(file.get_HeldBytes(), bytesBefore) << "held zeros took room for their bytes";
            }
            // Records written side by side, forwards or backwards, from a
            // stream of their own: each joins the held write beside it.
            if (records() % 3 == 0) {
                std::uint64_t at = records() % (length + 5000);
                bool const backwards = records() % 2;
                for (std::uint64_t k = 2 + records() % 6; k-- > 0;) {
                    std::string bytes(1 + records() % 300, '\0');
                    for (char& c : bytes) c = static_cast<char>(records());
                    auto const n = static_cast<std::uint32_t>(bytes.size());
                    if (backwards) at = at > n ? at - n : 0;
                    EXPECT_EQ(held->Write(bytes.data(), at, n), plain->Write(bytes.data(), at, n));
                    if (!backwards) at += n;
                }
            }
            switch (random() % 6) {
                case 0:
                case 1: {
                    std::uint64_t const at = random() % (length + 6000);
                    std::string bytes(1 + random() % 9000, '\0');
                    for (char& c : bytes) c = static_cast<char>(random());
                    auto const n = static_cast<std::uint32_t>(bytes.size());
                    EXPECT_EQ(held->Write(bytes.data(), at, n), plain->Write(bytes.data(), at, n));
                    break;
                }
                case 2: {
                    // The same range again, as a header or a map node is.
                    std::uint64_t const at = random() % 3 * 4096;
                    std::string bytes(4096, static_cast<char>(random()));
                    std::string const other(96, static_cast<char>(random()));
                    BytePiece const pieces[] = {{bytes.data(), 1000}, {other.data(), 96}, {bytes.data() + 1096, 3000}};
                    EXPECT_EQ(held->WritePieces(pieces, 3, at), plain->WritePieces(pieces, 3, at));
                    break;
                }
                case 3: {
                    std::uint64_t const to = random() % (length + 1);
                    held->put_Length(to, true);
                    plain->put_Length(to, true);
                    break;
                }
                case 4: {
                    std::uint64_t const to = length + random() % 10000;
                    bool const apply = random() % 2;
                    held->put_Length(to, apply);
                    plain->put_Length(to, apply);
                    break;
                }
                default: {
                    std::uint64_t const at = random() % (length + 100);
                    std::uint32_t const n = 1 + random() % 12000;
                    std::string a(n, '\1'), b(n, '\2');
                    std::uint32_t const got = plain->Read(b.data(), at, n);
                    ASSERT_EQ(held->Read(a.data(), at, n), got) << "op " << op;
                    ASSERT_TRUE(a.compare(0, got, b, 0, got) == 0) << "op " << op;
                }
            }
            ASSERT_EQ(held->get_Length(), plain->get_Length()) << "op " << op;
        }
        std::string whole(plain->get_Length(), '\1'), back(held->get_Length(), '\2');
        plain->Read(whole.data(), 0, static_cast<std::uint32_t>(whole.size()));
        held->Read(back.data(), 0, static_cast<std::uint32_t>(back.size()));
        EXPECT_TRUE(whole == back);
        EXPECT_EQ(watch.released, 0);
        EXPECT_TRUE(DiskBytes(watch.path) == start) << "a held change reached the disk";
        held->Flush();
        plain->Flush();
        ASSERT_GE(watch.diskAtRelease.size(), 1u);
        EXPECT_TRUE(watch.diskAtRelease[0] == start) << "the disk changed before the watcher's word";
        EXPECT_TRUE(DiskBytes(watch.path) == DiskBytes(tmp.str() + "/plain.bin"));
        EXPECT_EQ(file.get_HeldBytes(), 0u);
        file.put_ChangeWatch(nullptr);
    }
}

// Held writes side by side (a files table's records, made one after
// another, some written again) go out as one write of the run they make,
// and a held change between that reaches into the run keeps the writes
// after it apart, in their order.
TEST(FileDisk, HeldWritesSideBySideGoOutAsOneWrite) {
    test::TempFolder tmp;
    HoldingWatch watch;
    watch.path = tmp.str() + "/records.bin";
    auto f = DiskFile(tmp, "records.bin");
    f->Create();
    auto& file = dynamic_cast<File&>(*f);
    file.put_ChangeWatch(&watch, true);
    std::string expected;
    for (int i = 0; i < 900; ++i) {
        std::string record(48, static_cast<char>('a' + i % 26));
        f->Write(record.data(), expected.size(), 48);
        expected += record;
        // The record before it is written again, as a table's last record
        // is when the next one links to it.
        if (i > 0) {
            expected.replace(expected.size() - 96, 8, "linked!!");
            f->Write("linked!!", expected.size() - 96, 8);
        }
    }
    EXPECT_LT(file.get_HeldBytes(), 2 * expected.size()) << "the run's bytes are held once";
    static FileSystemOps const ops = CountingOps::Make();
    FileSystemOps const* saved = gpFileSystemOps;
    gpFileSystemOps = &ops;
    int const writesBefore = CountingOps::sWrites;
    f->Flush();
    int const runWrites = CountingOps::sWrites - writesBefore;
    EXPECT_TRUE(DiskBytes(watch.path) == expected);
    // A cut inside the run between two writes beside it: the second must
    // not join the first, or the cut would take its bytes away.
    f->Write("12345678", 0, 8);
    f->put_Length(4, true);
    f->Write("abcd", 4, 4);
    f->Flush();
    gpFileSystemOps = saved;
    EXPECT_EQ(runWrites, 1);
    EXPECT_EQ(DiskBytes(watch.path), "1234abcd");
    file.put_ChangeWatch(nullptr);
}

// Held changes go out at the close, before the watcher goes and past the
// room they may take; a file let go of after a failed write forgets them.
TEST(FileDisk, HeldChangesGoOutAtTheCloseAtTheWatchersLeaveAndPastTheirRoomAndAFileLetGoForgetsThem) {
    test::TempFolder tmp;
    HoldingWatch watch;
    watch.path = tmp.str() + "/h.bin";
    auto f = DiskFile(tmp, "h.bin");
    f->Create();
    auto& file = dynamic_cast<File&>(*f);
    file.put_ChangeWatch(&watch, true);
    f->Write("abc", 0, 3);
    EXPECT_EQ(DiskBytes(watch.path), "");
    f->Close();
    EXPECT_EQ(watch.released, 1);
    EXPECT_EQ(DiskBytes(watch.path), "abc");

    f->Open();
    f->Write("xyz", 1, 3);
    file.put_ChangeWatch(nullptr);
    EXPECT_EQ(watch.released, 2);
    EXPECT_EQ(DiskBytes(watch.path), "axyz");

    file.put_ChangeWatch(&watch, true);
    std::string big(File::kMostHeldBytes / 2 + 1, 'q');
    f->Write(big.data(), 0, static_cast<std::uint32_t>(big.size()));
    EXPECT_EQ(DiskBytes(watch.path), "axyz");
    // The second half passes the room: the first goes out, then this one.
    f->Write(big.data(), big.size(), static_cast<std::uint32_t>(big.size()));
    EXPECT_EQ(DiskBytes(watch.path), big + big);
    EXPECT_EQ(file.get_HeldBytes(), 0u);

    f->put_Length(4, true);
    f->Write("!", 10, 1);
    EXPECT_EQ(f->get_Length(), 11u);
    file.ForgetPendingLength();
    EXPECT_EQ(file.get_HeldBytes(), 0u);
    f->Close();
    EXPECT_EQ(DiskBytes(watch.path), big + big);
    file.put_ChangeWatch(nullptr);
}

TEST(FileAspectHost, SlotsByIdAndClosingMessage) {
    smart_ptr<File_RAM> f(new File_RAM);
    auto* host = static_cast<I_AspectHost*>(f->QueryInterface(I_AspectHost::kIID));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->get_KnownAspectCount(), 0u);
    EXPECT_EQ(CodeOf<xAspectError>([&] { host->get_Aspect(0); }), 0x98501u);

    smart_ptr<CountingAspect> a1(new CountingAspect(1));
    host->AddAspect(a1);
    EXPECT_EQ(host->get_KnownAspectCount(), 2u);
    EXPECT_EQ(host->get_Aspect(0).get(), nullptr);
    EXPECT_EQ(host->get_Aspect(1).get(), a1.get());
    EXPECT_EQ(CodeOf<xAspectError>([&] { host->get_Aspect(2); }), 0x98501u);

    f->Create();
    f->Close();
    ASSERT_EQ(a1->messages.size(), 1u);
    EXPECT_EQ(a1->messages[0], kAspectMessageFileClosing);
}

TEST(FileRAM, KeepsBytesAcrossCloseAndGivesAddresses) {
    smart_ptr<File_RAM> f(new File_RAM);
    EXPECT_EQ(CodeOf<xOSFileError>([&] { f->Open(); }), 0x59504u);
    f->Create();
    f->Write("hello", 3, 5);
    EXPECT_EQ(f->get_Length(), 8u);
    f->Close();
    f->Open();
    char b[8];
    EXPECT_EQ(f->Read(b, 0, 8), 8u);
    EXPECT_EQ(std::memcmp(b, "\0\0\0hello", 8), 0);
    EXPECT_EQ(std::memcmp(f->get_Address(3), "hello", 5), 0);
    EXPECT_EQ(f->get_Address(8), nullptr);
    EXPECT_EQ(AsFileRAM(f.get()), f.get());
    f->put_Length(2, true);
    EXPECT_EQ(f->get_Length(), 2u);
    f->ThrowOut();
    EXPECT_FALSE(f->get_Exists());
}

TEST(DiskLocation, NamesParentsChildrenAndTempFiles) {
    test::TempFolder tmp;
    auto folder = CreateDiskLocation(String::fromUtf8(tmp.str() + "/"));
    EXPECT_TRUE(folder->get_Exists());
    EXPECT_TRUE(folder->get_IsFolder());
    auto child = folder->get_ChildLocation(String("db.vdb"));
    EXPECT_EQ(child->get_FileName().toUtf8(), "db.vdb");
    EXPECT_EQ(child->get_Path().toUtf8(), tmp.str() + "/db.vdb");
    EXPECT_EQ(child->get_Parent()->get_Path().toUtf8(), tmp.str());
    EXPECT_FALSE(child->get_Exists());
    tmp.Write("db.vdb", "x");
    EXPECT_TRUE(child->get_Exists());
    EXPECT_FALSE(child->get_IsFolder());
    EXPECT_EQ(CreateDiskLocation(String("/"))->get_Parent()->get_Path().toUtf8(), "/");

    // Reserved at once: a second ask, here or in another process, gets another file.
    auto t1 = child->GetTempFile(String("zk_tmp_probe"));
    EXPECT_TRUE(t1->get_Exists());
    auto t2 = child->GetTempFile(String("zk_tmp_probe"));
    EXPECT_TRUE(t2->get_Exists());
    EXPECT_NE(t1->get_Path().toUtf8(), t2->get_Path().toUtf8());
    for (auto const& t : {t1, t2}) std::filesystem::remove(t->get_Path().toUtf8());
}

}  // namespace
}  // namespace orx
