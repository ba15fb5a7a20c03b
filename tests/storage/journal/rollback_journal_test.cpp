// The rollback journal: its file layout, which saves it makes, the commit,
// restoring after an interrupted flush, and damaged journals.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "storage/journal/rbj_byte_order.h"
#include "storage/journal/rollback_journal_ops.h"
#include "storage/journal/journal_fixture.h"
#include "zshared/codecs/crc32.h"
#include "support/crash_points.h"
#include "support/error_of.h"
#include "support/file_system_faults.h"
#include "zshared/streams/file.h"

namespace orx {
namespace {

using test::JournalTestDb;
using test::ReadFileBytes;

std::string Page(char fill) { return std::string(gRBJPageSize, fill); }

std::uint64_t U64(std::string const& bytes, std::size_t at, bool swap = false) {
    return rbj::Get<std::uint64_t>(bytes.data() + at, swap);
}

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = std::make_unique<JournalTestDb>(tmp.str());
        db->OpenVolumes();
        for (int v = 0; v < 3; ++v) {
            std::string init = Page('0' + v) + Page('a' + v);
            db->Volume(v).Write(init.data(), 0, static_cast<std::uint32_t>(init.size()));
            db->Volume(v).Flush();
        }
    }
    // Saves the page of volume v at offset, then overwrites it with fill.
    void Change(RollbackJournal& j, int v, std::uint64_t offset, char fill) {
        std::string old(gRBJPageSize, '\0');
        db->Volume(v).Read(old.data(), offset, gRBJPageSize);
        j.AddPage(&db->Volume(v), offset, old.data());
        j.Flush();
        std::string bytes = Page(fill);
        db->Volume(v).Write(bytes.data(), offset, gRBJPageSize);
    }
    void Grow(RollbackJournal& j, int v, char fill) {
        std::uint64_t length = db->Volume(v).get_Length();
        Add_SizeType_Page_To_RBJournal(&j, static_cast<std::uint16_t>(v), length);
        std::string bytes = Page(fill);
        db->Volume(v).Write(bytes.data(), length, gRBJPageSize);
    }
    // Forgets the journal object as a killed process would.
    void Abandon(smart_ptr<RollbackJournal>& j) {
        db->Set_RB_Journal(nullptr);
        j->get_RJB_File()->Close();
        j = nullptr;
    }

    test::TempFolder tmp;
    std::unique_ptr<JournalTestDb> db;
};

TEST_F(JournalTest, CommittedJournalIsAHeaderPageWithNameAndChecksum) {
    auto j = Create_RB_Journal(*db);
    ASSERT_TRUE(j);
    EXPECT_EQ(db->mAttached, j.get());
    EXPECT_EQ(j->get_Name(), String("db.journal"));
    Change(*j, 1, 4096, 'x');
    Commit_RB_Journal(j.get(), *db);

    // The file keeps its length (the service page and the copy stay,
    // stale, past the header), so the next commit's syncs change no size.
    std::string bytes = ReadFileBytes(db->JournalPath());
    ASSERT_EQ(bytes.size(), 12288u);
    EXPECT_EQ(bytes.substr(0, 7), "journal");
    EXPECT_EQ(U64(bytes, 7), 4096u);
    EXPECT_EQ(U64(bytes, 15), 0u);
    EXPECT_EQ(bytes[23], 0);
    EXPECT_EQ(U64(bytes, 24), 0u);
    std::u16string name(u"db.journal");
    EXPECT_EQ(std::memcmp(bytes.data() + 32, name.data(), name.size() * 2), 0);
    for (std::size_t i = 32 + name.size() * 2; i < 4088; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(U64(bytes, 4088), CRC32(bytes.data(), 4088));
    // The file's pages past the header; the header covers none of them.
    EXPECT_EQ(j->get_PageCount(), 2u);
}

TEST_F(JournalTest, OneSavedPageLaysOutHeaderServicePageAndCopy) {
    auto j = Create_RB_Journal(*db);
    Change(*j, 2, 4096, 'x');
    std::string bytes = ReadFileBytes(db->JournalPath());
    ASSERT_EQ(bytes.size(), 12288u);
    EXPECT_EQ(U64(bytes, 7), 12288u);
    EXPECT_EQ(U64(bytes, 15), 1u);
    EXPECT_EQ(bytes[23], 1);
    EXPECT_EQ(U64(bytes, 24), 4096u);
    std::string sp = bytes.substr(4096, 4096);
    EXPECT_EQ(sp[0], 's');
    EXPECT_EQ(U64(sp, 1), 0u);
    EXPECT_EQ(U64(sp, 9), 0u);
    EXPECT_EQ(rbj::Get<std::uint32_t>(sp.data() + 32, false), CRC32(sp.data() + 36, 4060));
    EXPECT_EQ(sp[36], 0);
    EXPECT_EQ(sp[37], 1);
    EXPECT_EQ(rbj::Get<std::uint32_t>(sp.data() + 38, false), CRC32(Page('c').data(), 4096));
    EXPECT_EQ(rbj::Get<std::uint16_t>(sp.data() + 42, false), 2u);
    EXPECT_EQ(U64(sp, 44), 4096u);
    EXPECT_EQ(U64(sp, 52), 8192u);
    EXPECT_TRUE(bytes.substr(8192) == Page('c'));
    EXPECT_EQ(j->get_PageCount(), 2u);
}

TEST_F(JournalTest, The170thDescriptorStartsALinkedServicePage) {
    auto j = Create_RB_Journal(*db);
    std::string old = Page('q');
    for (int i = 0; i < 170; ++i) {
        RBJ_Page page(j.get());
        page.mDesc.mType = kRBJ_DataPage;
        page.mDesc.mVolume = 1;
        page.mDesc.mOffset = 4096u * (i + 1);
        page.mDesc.mCheckSum = CRC32(old.data(), 4096);
        page.mData = old.data();
        j->AddPage(&page);
    }
    j->Flush();
    std::string bytes = ReadFileBytes(db->JournalPath());
    // 170 copies from 8192 on; the second service page follows the last.
    std::uint64_t second = 8192 + 170 * 4096;
    EXPECT_EQ(U64(bytes, 15), 2u);
    EXPECT_EQ(U64(bytes, 24), second + 4096);
    EXPECT_EQ(U64(bytes, 4096 + 1), second);
    EXPECT_EQ(bytes[second], 's');
    EXPECT_EQ(U64(bytes, second + 9), 4096u);
    EXPECT_EQ(U64(bytes, second + 36 + 16), 8192u + 169 * 4096);
    EXPECT_EQ(U64(bytes, 7), bytes.size());
}

TEST_F(JournalTest, SwappedDatabaseStoresNumbersReversedButNameInMachineOrder) {
    db = std::make_unique<JournalTestDb>(tmp.str(), true);
    db->OpenVolumes();
    auto j = Create_RB_Journal(*db);
    Commit_RB_Journal(j.get(), *db);
    std::string bytes = ReadFileBytes(db->JournalPath());
    EXPECT_EQ(bytes.substr(7, 8), std::string("\0\0\0\0\0\0\x10\0", 8));
    EXPECT_EQ(U64(bytes, 4088, true), CRC32(bytes.data(), 4088));
    std::u16string name(u"db.journal");
    EXPECT_EQ(std::memcmp(bytes.data() + 32, name.data(), name.size() * 2), 0);
}

TEST_F(JournalTest, SwappedJournalRestoresLikeANativeOne) {
    db->CloseVolumes();
    db = std::make_unique<JournalTestDb>(tmp.str(), true);
    db->OpenVolumes();
    auto j = Create_RB_Journal(*db);
    Change(*j, 0, 4096, 'x');
    Grow(*j, 0, 'y');
    Abandon(j);
    bool restored = false;
    j = Open_RB_Journal(*db, restored);
    EXPECT_TRUE(restored);
    EXPECT_EQ(ReadFileBytes(db->VolumePath(0)), Page('0') + Page('a'));
}

TEST_F(JournalTest, SavesEachPageAndLengthOncePerCommit) {
    auto j = Create_RB_Journal(*db);
    EXPECT_TRUE(j->IsPageUnique(kRBJ_DataPage, 1, 4096));
    Change(*j, 1, 4096, 'x');
    EXPECT_FALSE(j->IsPageUnique(kRBJ_DataPage, 1, 4096));
    std::uint64_t pages = j->get_PageCount();
    Change(*j, 1, 4096, 'y');
    EXPECT_EQ(j->get_PageCount(), pages);

    Grow(*j, 1, 'g');
    EXPECT_FALSE(j->IsPageUnique(kRBJ_SizePage, 1, 0));
    EXPECT_EQ(j->get_RecordedSize(1), 8192u);
    // Pages of the grown part are cut off by the restore anyway.
    EXPECT_FALSE(j->IsPageUnique(kRBJ_DataPage, 1, 8192));
    EXPECT_TRUE(j->IsPageUnique(kRBJ_DataPage, 1, 0));
    EXPECT_FALSE(j->IsPageUnique(kRBJ_DataPage, 3, 0));
    EXPECT_FALSE(j->IsPageUnique(kRBJ_SizePage, 4, 0));
    EXPECT_FALSE(j->IsPageUnique(static_cast<RBJ_Page_Type>(3), 1, 0));

    Commit_RB_Journal(j.get(), *db);
    EXPECT_TRUE(j->IsPageUnique(kRBJ_DataPage, 1, 4096));
    EXPECT_TRUE(j->IsPageUnique(kRBJ_SizePage, 1, 0));
}

TEST_F(JournalTest, DirectWriteSavesOnlyWholePagesAndFlushesAtOnce) {
    auto j = Create_RB_Journal(*db);
    std::string old(6000, 'o');
    InstallFaultInjection(FaultPlan{});
    Add_DataType_Pages_To_RBJournal(j.get(), 1, old.data(), 4096, 6000, true);
    std::uint64_t syncs = GetFaultSyncCount();
    Add_DataType_Pages_To_RBJournal(j.get(), 1, old.data(), 4096, 4095, true);
    Add_DataType_Pages_To_RBJournal(j.get(), 1, old.data(), 4096, 4096, true);  // saved already
    j->Flush();  // nothing new: no call at all
    std::uint64_t calls = GetFaultCallCount();
    RemoveFaultInjection();
    EXPECT_EQ(syncs, 2u);
    // The copy, the service page, their sync, then the header and its sync.
    EXPECT_EQ(calls, 5u);
    EXPECT_EQ(j->get_PageCount(), 2u);
}

// Before a direct write the journal syncs only when a copy of a page about
// to be written is not durable yet. Pages kept already, and pages past the
// length the rollback restores, get no second copy; a commit with nothing
// saved touches no file.
TEST_F(JournalTest, DirectWritesSyncOnlyForCopiesNotYetDurable) {
    db->mDirect = true;
    auto j = Create_RB_Journal(*db);
    I_File* v1 = &db->Volume(1);
    InstallFaultInjection(FaultPlan{});
    Commit_RB_Journal(j.get(), *db);
    std::uint64_t emptyCommit = GetFaultCallCount();
    j->SaveFilePages(v1, 0, 2);
    struct Step {
        std::uint64_t position;
        std::uint32_t count;
        std::uint64_t syncs;
    };
    Step const steps[] = {
        {8192, 1, 0},  // no copy of that page is waiting
        {4096, 1, 2},  // its copy is waiting: made durable with the other, then covered
        {0, 2, 0},     // both durable now
    };
    for (Step const& step : steps) {
        std::uint64_t before = GetFaultSyncCount();
        j->FlushBefore(v1, step.position, step.count);
        EXPECT_EQ(GetFaultSyncCount() - before, step.syncs) << step.position;
    }
    std::uint64_t pages = j->get_PageCount();
    j->SaveFilePages(v1, 0, 2);
    Grow(*j, 1, 'g');
    j->SaveFilePages(v1, 8192, 1);
    std::uint64_t before = GetFaultSyncCount();
    j->FlushBefore(v1, 0, 3);
    EXPECT_EQ(GetFaultSyncCount(), before);
    RemoveFaultInjection();
    EXPECT_EQ(emptyCommit, 0u);
    EXPECT_EQ(pages, 3u);  // a service page and two copies
    EXPECT_EQ(j->get_PageCount(), pages + 1);  // and the service page of the length
    EXPECT_FALSE(j->IsPageUnique(kRBJ_DataPage, 1, 8192));
}

TEST_F(JournalTest, InterruptedFlushIsRolledBackToTheLastCommit) {
    auto j = Create_RB_Journal(*db);
    Change(*j, 0, 4096, 'c');
    Commit_RB_Journal(j.get(), *db);
    std::string committed[3];
    for (int v = 0; v < 3; ++v) committed[v] = ReadFileBytes(db->VolumePath(v));

    Change(*j, 0, 4096, 'x');
    Change(*j, 1, 4096, 'y');
    Grow(*j, 2, 'z');
    Grow(*j, 2, 'w');
    Change(*j, 2, 4096, 'v');
    // The header page of a volume is saved by the direct-write path.
    std::string header = ReadFileBytes(db->VolumePath(2)).substr(0, 4096);
    Add_DataType_Pages_To_RBJournal(j.get(), 2, header.data(), 0, 4096, true);
    db->Volume(2).Write(Page('h').data(), 0, 4096);
    Abandon(j);

    bool restored = false;
    j = Open_RB_Journal(*db, restored);
    ASSERT_TRUE(j);
    EXPECT_TRUE(restored);
    for (int v = 0; v < 3; ++v) {
        std::string now = ReadFileBytes(db->VolumePath(v));
        EXPECT_EQ(now.size(), committed[v].size()) << v;
        EXPECT_TRUE(now == committed[v]) << v;
    }
    // The journal is fresh: valid, with nothing to restore.
    Abandon(j);
    restored = false;
    j = Open_RB_Journal(*db, restored);
    EXPECT_FALSE(restored);
}

// Copies saved between two flushes go out in runs, one write each, broken
// only by the service page that takes its place among them; they restore as
// copies written one by one do.
TEST_F(JournalTest, CopiesSavedTogetherAreWrittenInRunsAndRestore) {
    constexpr std::uint32_t kPages = 250;  // past one service page's 169 descriptors
    std::string original;
    for (std::uint32_t p = 0; p < kPages; ++p) original += Page(static_cast<char>('A' + p % 50));
    auto size = static_cast<std::uint32_t>(original.size());
    db->Volume(1).Write(original.data(), 0, size);
    db->Volume(1).Flush();
    auto j = Create_RB_Journal(*db);
    InstallFaultInjection(FaultPlan{});
    for (std::uint32_t p = 1; p < kPages; ++p)
        j->AddPage(&db->Volume(1), std::uint64_t(p) * 4096, original.data() + std::size_t(p) * 4096);
    EXPECT_EQ(j->get_PageCount(), kPages + 1);  // 249 copies, two service pages, the copies not yet written
    j->Flush();
    std::uint64_t calls = GetFaultCallCount();
    RemoveFaultInjection();
    // 249 copies in at most 5 runs, 2 service pages, a sync, the header and its sync.
    EXPECT_LE(calls, 10u);
    EXPECT_EQ(j->get_PageCount(), kPages + 1);
    std::string changed(size, 'z');
    db->Volume(1).Write(changed.data(), 0, size);
    Abandon(j);

    bool restored = false;
    j = Open_RB_Journal(*db, restored);
    EXPECT_TRUE(restored);
    std::string now = ReadFileBytes(db->VolumePath(1));
    EXPECT_TRUE(now.substr(4096) == original.substr(4096));
}

TEST_F(JournalTest, ShrinkThenGrowRestoresTheCommittedLength) {
    auto j = Create_RB_Journal(*db);
    std::string committed = ReadFileBytes(db->VolumePath(1));
    // Cut the last page off (saving it), then grow again.
    Add_DataType_Pages_To_RBJournal(j.get(), 1, committed.data() + 4096, 4096, 4096, true);
    db->Volume(1).put_Length(4096, true);
    Grow(*j, 1, 'n');
    Grow(*j, 1, 'm');
    Abandon(j);
    bool restored = false;
    j = Open_RB_Journal(*db, restored);
    EXPECT_TRUE(restored);
    EXPECT_EQ(ReadFileBytes(db->VolumePath(1)), committed);
}

TEST_F(JournalTest, CacheSeamSavesOnlyPagesOfJournalledFiles) {
    auto j = Create_RB_Journal(*db);
    auto other = JournalTestDb::File(tmp.str() + "/other");
    std::string bytes = Page('p');
    j->AddPage(other.get(), 4096, bytes.data());
    j->AddPage(&db->Volume(1), 0, bytes.data());  // offset 0 of a file: never saved
    EXPECT_EQ(j->get_PageCount(), 0u);
    j->AddPage(&db->Volume(1), 4096, bytes.data());
    FlushAllRBJournals_alg_impl();
    EXPECT_EQ(j->get_PageCount(), 2u);
}

TEST_F(JournalTest, JournalGoesToTheJournalFolderWhenItIsAFolder) {
    std::string folder = tmp.MakeFolder("journals").string();
    struct Case {
        std::string folder;  // set as the journal folder; empty for none
        std::string expected;
    } cases[] = {{folder, folder}, {tmp.str() + "/missing", tmp.str()}, {"", tmp.str()},
                 {db->VolumePath(1), tmp.str()}};
    for (Case const& c : cases) {
        db->put_RBJournalFolder(c.folder.empty() ? smart_ptr<I_Location>()
                                                 : smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(c.folder))));
        auto j = Create_RB_Journal(*db);
        ASSERT_TRUE(j) << c.folder;
        EXPECT_TRUE(std::filesystem::exists(c.expected + "/db.journal")) << c.folder;
        ASSERT_TRUE(db->get_RBJournalFolder());
        EXPECT_EQ(db->get_RBJournalFolder()->get_String().toUtf8(), c.expected) << c.folder;
        Close_RB_Journal(j.get(), *db);
        EXPECT_FALSE(std::filesystem::exists(c.expected + "/db.journal")) << c.folder;
    }
}

TEST_F(JournalTest, ClosingDeletesTheJournalFile) {
    auto j = Create_RB_Journal(*db);
    EXPECT_TRUE(JournalTestDb::File(db->JournalPath())->get_Exists());
    Close_RB_Journal(j.get(), *db);
    EXPECT_EQ(db->mAttached, nullptr);
    EXPECT_FALSE(JournalTestDb::File(db->JournalPath())->get_Exists());
}

TEST_F(JournalTest, InMemoryAndReadOnlyDatabasesHaveNoJournal) {
    bool restored = true;
    db->mInMemory = true;
    EXPECT_FALSE(Create_RB_Journal(*db));
    EXPECT_FALSE(Open_RB_Journal(*db, restored));
    EXPECT_TRUE(restored);
    db->mInMemory = false;
    db->mReadOnly = true;
    EXPECT_FALSE(Create_RB_Journal(*db));
    EXPECT_FALSE(Open_RB_Journal(*db, restored));
    EXPECT_TRUE(restored);
}

TEST_F(JournalTest, ReadOnlyOpenWithAPendingJournalRefuses) {
    auto j = Create_RB_Journal(*db);
    Change(*j, 1, 4096, 'x');
    Abandon(j);
    EXPECT_TRUE(CheckRollback(*db));
    db->mReadOnly = true;
    bool restored = false;
    try {
        Open_RB_Journal(*db, restored);
        FAIL() << "no refusal";
    } catch (xDBError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x51503u);
    }
    // A file under the journal's name that is no journal pends nothing.
    std::string saved = ReadFileBytes(db->JournalPath());
    test::WriteFileBytes(db->JournalPath(), 0, "J");
    EXPECT_FALSE(CheckRollback(*db));
    EXPECT_FALSE(Open_RB_Journal(*db, restored));
    test::WriteFileBytes(db->JournalPath(), 0, saved.substr(0, 1));
    // A writable open then restores.
    db->mReadOnly = false;
    j = Open_RB_Journal(*db, restored);
    EXPECT_TRUE(restored);
    EXPECT_FALSE(CheckRollback(*db));
}

// A power cut while a flush rewrites the journal leaves some 512-byte
// sectors of it new and the rest as of the last sync. The flush writes its
// pages, syncs, and only then the header that covers them: so either the
// header is as of the last sync and any mix of the new pages landed, or all
// new pages did and any mix of the header's sectors. The pages saved before
// the earlier sync may already be written over in the volume, so every such
// mix must still give them all back.
TEST_F(JournalTest, TornWritesOfALaterFlushKeepWhatTheEarlierFlushGuarded) {
    constexpr int kPages = 40;
    std::string committed;
    for (int i = 0; i < kPages; ++i) committed += Page(static_cast<char>('A' + i % 26));
    db->Volume(1).Write(committed.data(), 0, static_cast<std::uint32_t>(committed.size()));
    db->Volume(1).Flush();
    auto j = Create_RB_Journal(*db);
    auto save = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            std::string old = committed.substr(std::size_t(i) * 4096, 4096);
            j->AddPage(&db->Volume(1), std::uint64_t(i) * 4096, old.data());
        }
        j->Flush();
    };
    // 25 descriptors reach the second sector of the service page.
    save(1, 26);
    std::string synced = ReadFileBytes(db->JournalPath());
    for (int i = 1; i < 26; ++i) db->Volume(1).Write(Page('#').data(), std::uint64_t(i) * 4096, 4096);
    std::string written = ReadFileBytes(db->VolumePath(1));
    save(26, 32);
    std::string later = ReadFileBytes(db->JournalPath());
    Abandon(j);
    ASSERT_GE(later.size(), synced.size());

    // What the later flush appended counts as page sectors that had not
    // landed yet (zeros) in the synced image.
    synced.resize(later.size(), '\0');
    std::vector<std::size_t> changed;
    for (std::size_t at = 0; at < synced.size(); at += 512)
        if (synced.compare(at, 512, later, at, 512) != 0) changed.push_back(at);
    ASSERT_FALSE(changed.empty());
    auto inHeader = [](std::size_t at) { return at < 4096; };
    for (std::size_t torn : changed) {
        for (bool only : {true, false}) {
            // Of the torn sector's phase, only it landed, or all but it; a
            // header sector lands only after every page sector did.
            std::string image = synced;
            for (std::size_t at : changed) {
                bool samePhase = inHeader(at) == inHeader(torn);
                bool lands = samePhase ? (at == torn) == only : !inHeader(at);
                if (lands) image.replace(at, 512, later, at, 512);
            }
            test::WriteFileBytes(db->JournalPath(), 0, image);
            std::filesystem::resize_file(db->JournalPath(), image.size());
            test::WriteFileBytes(db->VolumePath(1), 0, written);
            bool restored = false;
            j = Open_RB_Journal(*db, restored);
            ASSERT_TRUE(j);
            EXPECT_TRUE(restored) << "sector " << torn << (only ? " alone" : " missing");
            EXPECT_TRUE(ReadFileBytes(db->VolumePath(1)) == committed)
                << "sector " << torn << (only ? " alone" : " missing");
            Abandon(j);
        }
    }
}

TEST_F(JournalTest, ValidJournalWithoutPagesIgnoresAStaleServicePage) {
    auto j = Create_RB_Journal(*db);
    Change(*j, 1, 4096, 'x');
    std::string stale = ReadFileBytes(db->JournalPath());
    Abandon(j);
    bool restored = false;
    j = Open_RB_Journal(*db, restored);  // restores, then a fresh journal
    ASSERT_TRUE(restored);
    Abandon(j);
    // Put the old service page and copy back behind the fresh header.
    test::WriteFileBytes(db->JournalPath(), 4096, stale.substr(4096));
    std::string now = Page('n');
    db->Volume(1).Write(now.data(), 4096, 4096);
    restored = false;
    j = Open_RB_Journal(*db, restored);
    EXPECT_FALSE(restored);
    EXPECT_EQ(ReadFileBytes(db->VolumePath(1)).substr(4096), now);
}

// A header that fails its checksum is still read (a later flush may have
// torn it over pages an earlier one guarded), so a committed journal must
// hold nothing to put back even when its valid byte comes back set.
TEST_F(JournalTest, ACommittedJournalWithItsValidByteSetAgainPutsNothingBack) {
    auto j = Create_RB_Journal(*db);
    Change(*j, 1, 4096, 'x');
    Commit_RB_Journal(j.get(), *db);
    std::string now = Page('z');
    db->Volume(1).Write(now.data(), 4096, 4096);
    Abandon(j);
    test::WriteFileBytes(db->JournalPath(), 23, std::string(1, '\1'));
    bool restored = true;
    j = Open_RB_Journal(*db, restored);
    ASSERT_TRUE(j);
    EXPECT_FALSE(restored);
    EXPECT_EQ(ReadFileBytes(db->VolumePath(1)).substr(4096), now);
}

// ---- damaged journals -------------------------------------------------------------

struct Damage {
    char const* name;
    std::size_t at;      // byte in the journal file
    char value;
    bool restored;       // whether anything was put back
    bool damaged;        // whether the open reports a damaged journal
};

class JournalDamageTest : public JournalTest, public ::testing::WithParamInterface<Damage> {};

// Everything the header covers was synced before the header was written, so
// a fault found inside is damage, not a flush cut short: nothing of such a
// journal is put back (part of a flush over the rest would mix two states),
// whatever part of it still checks out, and the open says so whatever the
// warnings mode. A header that is not this journal's holds nothing to
// restore; a header whose checksum alone fails was torn by its own rewrite.
TEST_P(JournalDamageTest, RestoresAllOrNothingAndStartsAFreshJournal) {
    Damage const& d = GetParam();
    auto j = Create_RB_Journal(*db);
    Change(*j, 1, 4096, 'x');
    Change(*j, 2, 4096, 'y');
    Abandon(j);
    test::WriteFileBytes(db->JournalPath(), d.at, std::string(1, d.value));
    LogArrayPtr warnings(new LogArray(0, kNotOwnItems));
    InitQueryOptions(warnings, nullptr, nullptr);
    RBJ_Recovery found;
    j = Open_RB_Journal(*db, found);
    InitQueryOptions(nullptr, nullptr, nullptr);
    ASSERT_TRUE(j) << d.name;
    EXPECT_EQ(found.restored, d.restored) << d.name;
    EXPECT_EQ(found.damaged, d.damaged) << d.name;
    bool warned = false;
    for (std::uint32_t i = 1; i <= warnings->get_Count(); ++i)
        warned |= warnings->get_ItemAt(i).toUtf8() ==
                  "Rollback journal is damaged (restore is unavailable).  : db.journal";
    EXPECT_EQ(warned, d.damaged) << d.name;
    // A damaged journal leaves its indexes to be rebuilt.
    EXPECT_EQ(j->get_IndexesInChange(), d.damaged || d.restored) << d.name;
    std::string v1 = ReadFileBytes(db->VolumePath(1)).substr(4096);
    EXPECT_TRUE(v1 == (d.restored ? Page('b') : Page('x'))) << d.name;
    std::string v2 = ReadFileBytes(db->VolumePath(2)).substr(4096);
    EXPECT_TRUE(v2 == (d.restored ? Page('c') : Page('y'))) << d.name;
    // Whatever the old file held, a fresh empty journal stands in its place.
    std::string fresh = ReadFileBytes(db->JournalPath());
    ASSERT_EQ(fresh.size(), 4096u) << d.name;
    EXPECT_EQ(fresh.substr(0, 7), "journal") << d.name;
    EXPECT_EQ(U64(fresh, 15), 0u) << d.name;
    EXPECT_EQ(U64(fresh, 4088), CRC32(fresh.data(), 4088)) << d.name;
}

// Layout: header 0; service page 4096 (sealed by the first flush) with the
// copy of volume 1 at 8192; copy of volume 2 at 12288, its service page at
// 16384.
INSTANTIATE_TEST_SUITE_P(
    Journal, JournalDamageTest,
    ::testing::Values(Damage{"sign", 0, 'J', false, false}, Damage{"name", 33, 'X', false, false},
                      Damage{"valid byte out of range", 23, 7, false, false},
                      Damage{"header checksum only", 4090, 1, true, false},
                      Damage{"service count beyond the chain", 15, 3, false, true},
                      Damage{"service mark", 4096, 'S', false, true},
                      Damage{"service checksum only", 4096 + 32, 1, false, true},
                      Damage{"service checksum of the second page", 16384 + 32, 1, false, true},
                      Damage{"first descriptor type", 4096 + 37, 3, false, true},
                      Damage{"first copy offset unaligned", 4096 + 36 + 16, 1, false, true},
                      Damage{"first copy offset past the end", 4096 + 36 + 16 + 3, 0x10, false, true},
                      Damage{"first copy offset zero", 4096 + 36 + 16 + 1, 0, false, true},
                      Damage{"first volume out of range", 4096 + 36 + 6, 9, false, true},
                      Damage{"first checksum zero", 4096 + 36 + 2, 0, false, true},
                      Damage{"a repeated descriptor of the first page", 4096 + 36 + 24 * 100 + 1, 3, false, true},
                      Damage{"second copy bytes", 12288 + 5, 'Z', false, true},
                      Damage{"first copy bytes", 8192 + 5, 'Z', false, true}),
    [](auto const& info) {
        std::string n = info.param.name;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST_F(JournalTest, SizeDescriptorsWithAChecksumOrBelowAPageEndTheList) {
    for (int damage = 0; damage < 3; ++damage) {
        auto j = Create_RB_Journal(*db);
        std::uint64_t before = db->Volume(1).get_Length();
        Grow(*j, 1, 'g');     // size descriptor first
        Change(*j, 1, 4096, 'x');
        Abandon(j);
        std::string sp = ReadFileBytes(db->JournalPath()).substr(4096, 4096);
        if (damage == 0) rbj::Put<std::uint32_t>(sp.data() + 36 + 2, 77, false);   // a checksum
        if (damage == 1) rbj::Put<std::uint64_t>(sp.data() + 36 + 8, 100, false);  // length < page
        if (damage == 2) rbj::Put<std::uint64_t>(sp.data() + 36 + 16, 8192, false);  // a copy
        rbj::Put<std::uint32_t>(sp.data() + 32, CRC32(sp.data() + 36, 4060), false);
        test::WriteFileBytes(db->JournalPath(), 4096, sp);
        bool restored = true;
        j = Open_RB_Journal(*db, restored);
        EXPECT_FALSE(restored) << damage;
        // Nothing restored: the grown volume and the changed page stay.
        EXPECT_EQ(ReadFileBytes(db->VolumePath(1)).size(), before + 4096) << damage;
        Close_RB_Journal(j.get(), *db);
        SetUp();
    }
}

// A database whose volume look-up fails with an error of no engine code.
class FailingLookupDb : public JournalTestDb {
public:
    using JournalTestDb::JournalTestDb;
    bool fail = false;
    I_File* get_VolumeOSFile(std::uint16_t slot) const override {
        if (fail) throw std::runtime_error("volume lost");
        return JournalTestDb::get_VolumeOSFile(slot);
    }
};

TEST_F(JournalTest, AnyErrorFailsTheDiagnosisAndTheRestoreWithItsWarning) {
    db->CloseVolumes();
    FailingLookupDb failing(tmp.str());
    failing.OpenVolumes();
    auto j = Create_RB_Journal(failing);
    std::string old(gRBJPageSize, '\0');
    failing.Volume(1).Read(old.data(), 4096, gRBJPageSize);
    j->AddPage(&failing.Volume(1), 4096, old.data());
    j->Flush();
    failing.Volume(1).Write(Page('x').data(), 4096, 4096);
    failing.Set_RB_Journal(nullptr);
    j->get_RJB_File()->Close();
    j = nullptr;
    LogArrayPtr warnings(new LogArray(0, kNotOwnItems));
    InitQueryOptions(warnings, nullptr, nullptr);
    auto said = [&](std::string const& text) {
        for (std::uint32_t i = 1; i <= warnings->get_Count(); ++i)
            if (warnings->get_ItemAt(i).toUtf8() == text) return true;
        return false;
    };
    j = CreateRollbackJournalInstance(&failing);
    ASSERT_TRUE(j->Open());
    failing.fail = true;
    EXPECT_FALSE(j->Diagnose());
    EXPECT_TRUE(said("Rollback journal diagnose is FAILED.  : db.journal.")) << warnings->get_ItemAt(1).toUtf8();
    j->Close();
    bool restored = false;
    EXPECT_THROW(Open_RB_Journal(failing, restored), std::runtime_error);
    EXPECT_TRUE(said("Rollback from journal is FAILED.  : db.journal."));
    InitQueryOptions(nullptr, nullptr, nullptr);
    // The journal stays for the next open, which restores.
    failing.fail = false;
    j = Open_RB_Journal(failing, restored);
    EXPECT_TRUE(restored);
    EXPECT_EQ(ReadFileBytes(db->VolumePath(1)).substr(4096), Page('b'));
    Close_RB_Journal(j.get(), failing);
    failing.CloseVolumes();
}

TEST_F(JournalTest, DiagnoseFindsADamagedCopyAndAServiceChainThatLoops) {
    auto j = Create_RB_Journal(*db);
    Change(*j, 1, 4096, 'x');
    Abandon(j);
    j = CreateRollbackJournalInstance(db.get());
    ASSERT_TRUE(j->Open());
    EXPECT_TRUE(j->Diagnose());
    j->Close();
    test::WriteFileBytes(db->JournalPath(), 8192 + 100, "!");
    ASSERT_TRUE(j->Open());
    EXPECT_FALSE(j->Diagnose());
    j->Close();

    // A service page whose next offset points at itself.
    std::string sp = ReadFileBytes(db->JournalPath()).substr(4096, 4096);
    rbj::Put<std::uint64_t>(sp.data() + 1, 4096, false);
    for (int i = 1; i < 169; ++i) std::memcpy(sp.data() + 36 + 24 * i, sp.data() + 36, 24);
    rbj::Put<std::uint32_t>(sp.data() + 32, CRC32(sp.data() + 36, 4060), false);
    test::WriteFileBytes(db->JournalPath(), 4096, sp);
    ASSERT_TRUE(j->Open());
    int pages = 0;
    while (j->GetPage() && pages < 100000) ++pages;
    EXPECT_LT(pages, 100000);
    j->Close();
}

// ---- the index mark ---------------------------------------------------------------

// J5: a file the journal watches (as it watches an index volume with a file
// of its own) changes only once the mark is on disk, or saved pages are;
// a change whose mark could not be made durable does not happen, and the
// next change tries again; a commit clears the mark.
TEST_F(JournalTest, TheIndexMarkIsOnDiskBeforeAWatchedFileChangesAndACommitClearsIt) {
    auto j = Create_RB_Journal(*db);
    smart_ptr<I_File> watched = JournalTestDb::File(tmp.str() + "/db.ind");
    watched->Create();
    watched->Flush();
    auto& file = dynamic_cast<File&>(*watched);
    file.put_ChangeWatch(j.get());
    auto mark = [&] { return ReadFileBytes(db->JournalPath()).at(gRBJHeaderIndexMarkOffset); };
    EXPECT_EQ(mark(), 0);
    // The mark's header write is call 1, its sync call 2, the change call 3.
    for (std::uint64_t failing : {1u, 2u, 3u}) {
        FaultPlan plan;
        plan.failAt = failing;
        plan.action = EFaultAction::kError;
        InstallFaultInjection(plan);
        EXPECT_NE(test::ErrorOf([&] { watched->Write("x", 0, 1); }), 0u) << failing;
        RemoveFaultInjection();
        EXPECT_EQ(ReadFileBytes(tmp.str() + "/db.ind"), "") << "changed before its mark: " << failing;
        EXPECT_EQ(j->get_IndexesInChange(), failing == 3) << failing;
    }
    InstallFaultInjection(test::CountOnlyFaults());
    watched->Write("y", 0, 1);
    watched->Write("z", 1, 1);
    std::uint64_t calls = GetFaultCallCount();
    RemoveFaultInjection();
    EXPECT_EQ(calls, 2u) << "the mark is made once a commit interval";
    EXPECT_EQ(mark(), 1);
    EXPECT_TRUE(CheckIndexRebuild(*db));
    Commit_RB_Journal(j.get(), *db);
    EXPECT_EQ(mark(), 0);
    EXPECT_FALSE(j->get_IndexesInChange());
    EXPECT_FALSE(CheckIndexRebuild(*db));
    // With saved pages on disk the restore rebuilds the indexes anyway: a
    // change then costs no mark.
    Change(*j, 1, 4096, 'x');
    InstallFaultInjection(test::CountOnlyFaults());
    watched->Write("w", 2, 1);
    calls = GetFaultCallCount();
    RemoveFaultInjection();
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(mark(), 0);
    EXPECT_TRUE(CheckRollback(*db));
    file.put_ChangeWatch(nullptr);
}

// J5, R1: an open that finds the mark keeps it set in its fresh journal until
// a commit; a read-only open refuses while it is set.
TEST_F(JournalTest, AnOpenThatFindsTheIndexMarkKeepsItUntilACommit) {
    auto j = Create_RB_Journal(*db);
    j->MarkIndexesInChange();
    Abandon(j);
    EXPECT_FALSE(CheckRollback(*db));
    EXPECT_TRUE(CheckIndexRebuild(*db));
    db->mReadOnly = true;
    RBJ_Recovery found;
    EXPECT_EQ(test::ErrorOf([&] { Open_RB_Journal(*db, found); }), 0x51503u);
    db->mReadOnly = false;
    j = Open_RB_Journal(*db, found);
    ASSERT_TRUE(j);
    EXPECT_TRUE(found.indexesInChange);
    EXPECT_FALSE(found.restored);
    EXPECT_TRUE(found.NeedsIndexRebuild());
    EXPECT_TRUE(j->get_IndexesInChange());
    EXPECT_EQ(ReadFileBytes(db->JournalPath()).at(gRBJHeaderIndexMarkOffset), 1);
    // Cut short again before its commit: the next open finds it still.
    Abandon(j);
    j = Open_RB_Journal(*db, found);
    EXPECT_TRUE(found.indexesInChange);
    Commit_RB_Journal(j.get(), *db);
    Abandon(j);
    j = Open_RB_Journal(*db, found);
    EXPECT_FALSE(found.NeedsIndexRebuild());
    EXPECT_FALSE(j->get_IndexesInChange());
}

// J5, R1: after a restore the fresh journal carries the mark. It is set on
// the old header first (only the last sector changes), so a power cut while
// the fresh header is written, landing any mix of its sectors over the old
// ones, leaves either the old journal (put back again, to the same bytes)
// or the fresh one, and the mark set in both.
TEST_F(JournalTest, TheFreshJournalOfARestoreKeepsTheMarkThroughATornHeader) {
    auto j = Create_RB_Journal(*db);
    Change(*j, 1, 4096, 'x');
    Change(*j, 2, 4096, 'y');
    Abandon(j);
    std::string old = ReadFileBytes(db->JournalPath());
    RBJ_Recovery found;
    j = Open_RB_Journal(*db, found);
    ASSERT_TRUE(found.restored);
    std::string fresh = ReadFileBytes(db->JournalPath()).substr(0, 4096);
    Abandon(j);
    ASSERT_EQ(fresh.at(gRBJHeaderIndexMarkOffset), 1);
    // The old header with the mark set, as the open writes it first.
    std::string marked = old;
    marked[gRBJHeaderIndexMarkOffset] = 1;
    rbj::Put<std::uint64_t>(marked.data() + gRBJHeaderCheckSumOffset, CRC32(marked.data(), 4088), false);
    std::string committed[3];
    for (int v = 0; v < 3; ++v) committed[v] = ReadFileBytes(db->VolumePath(v));
    // Only the first sector (the fields) and the last (mark and checksum)
    // differ between the two headers.
    for (int sectors = 0; sectors < 4; ++sectors) {
        std::string image = marked;
        if (sectors & 1) image.replace(0, 512, fresh, 0, 512);
        if (sectors & 2) image.replace(3584, 512, fresh, 3584, 512);
        test::WriteFileBytes(db->JournalPath(), 0, image);
        // The volumes as the crashed flush left them.
        db->Volume(1).Write(Page('x').data(), 4096, 4096);
        db->Volume(2).Write(Page('y').data(), 4096, 4096);
        j = Open_RB_Journal(*db, found);
        ASSERT_TRUE(j) << sectors;
        bool oldHeader = image.compare(0, 512, marked, 0, 512) == 0;
        EXPECT_EQ(found.restored, oldHeader) << sectors;
        EXPECT_TRUE(found.indexesInChange) << sectors;
        if (oldHeader) {
            for (int v = 0; v < 3; ++v) EXPECT_TRUE(ReadFileBytes(db->VolumePath(v)) == committed[v]) << sectors;
        }
        Abandon(j);
    }
}


// The flush mark an open finds, beside each journal a session can leave: the
// journal made after the recovery starts from the mark the recovery left on
// disk. Its first flush sets the mark unless damage is told; the commit
// clears damage and keeps a mark in flight; the close clears it.
struct MarkAtOpenCase {
    char const* name;
    EFlushMark before;
    enum Left { kNone, kCommitted, kPending } left;
    bool damaged;
    EFlushMark afterOpen, afterFlush, afterCommit;
};

constexpr MarkAtOpenCase kMarkAtOpen[] = {
    {"clear, no journal", EFlushMark::kClear, MarkAtOpenCase::kNone, false, EFlushMark::kClear,
     EFlushMark::kInFlight, EFlushMark::kInFlight},
    {"clear, a committed journal", EFlushMark::kClear, MarkAtOpenCase::kCommitted, false, EFlushMark::kClear,
     EFlushMark::kInFlight, EFlushMark::kInFlight},
    // A power cut lost the clear of a committed session: the recovery clears it.
    {"in flight, a committed journal", EFlushMark::kInFlight, MarkAtOpenCase::kCommitted, false,
     EFlushMark::kClear, EFlushMark::kInFlight, EFlushMark::kInFlight},
    // A flush in flight without a journal to tell what it saved.
    {"in flight, no journal", EFlushMark::kInFlight, MarkAtOpenCase::kNone, true, EFlushMark::kDamageFound,
     EFlushMark::kDamageFound, EFlushMark::kClear},
    {"in flight, a journal to put back", EFlushMark::kInFlight, MarkAtOpenCase::kPending, false,
     EFlushMark::kInFlight, EFlushMark::kInFlight, EFlushMark::kInFlight},
    // An earlier open found damage and did not get to its commit.
    {"damage found, no journal", EFlushMark::kDamageFound, MarkAtOpenCase::kNone, true, EFlushMark::kDamageFound,
     EFlushMark::kDamageFound, EFlushMark::kClear},
    {"damage found, a committed journal", EFlushMark::kDamageFound, MarkAtOpenCase::kCommitted, true,
     EFlushMark::kDamageFound, EFlushMark::kDamageFound, EFlushMark::kClear},
};

TEST_F(JournalTest, TheJournalOfAnOpenKeepsTheFlushMarkTheRecoveryLeft) {
    db->mKeepsFlushMark = true;
    auto mark = [&] {
        char byte = 0;
        db->Volume(0).Read(&byte, kFlushMarkOffset, 1);
        return static_cast<EFlushMark>(byte);
    };
    auto put = [&](EFlushMark m) {
        char byte = static_cast<char>(m);
        db->Volume(0).Write(&byte, kFlushMarkOffset, 1);
    };
    for (MarkAtOpenCase const& c : kMarkAtOpen) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(db->JournalPath());
        if (c.left != MarkAtOpenCase::kNone) {
            auto j = Create_RB_Journal(*db);
            ASSERT_TRUE(j);
            if (c.left == MarkAtOpenCase::kPending) Change(*j, 1, 4096, 'x');
            if (c.left == MarkAtOpenCase::kCommitted) Commit_RB_Journal(j.get(), *db);
            Abandon(j);
        }
        put(c.before);
        RBJ_Recovery found;
        auto j = Open_RB_Journal(*db, found);
        ASSERT_TRUE(j);
        EXPECT_EQ(found.damaged, c.damaged);
        EXPECT_EQ(found.restored, c.left == MarkAtOpenCase::kPending);
        EXPECT_EQ(mark(), c.afterOpen);
        Change(*j, 2, 4096, 'y');
        EXPECT_EQ(mark(), c.afterFlush);
        Commit_RB_Journal(j.get(), *db);
        EXPECT_EQ(mark(), c.afterCommit);
        Close_RB_Journal(j.get(), *db);
        EXPECT_EQ(mark(), EFlushMark::kClear);
    }
}

// Copies saved through the cache's seam, each page of its own bytes, across
// a run's 64 pages and a service page's 169 descriptors: every descriptor
// holds the CRC-32 of the bytes its page had when it was saved, though the
// cache changes the page right after, the copy holds those bytes, and the
// journal puts them back.
TEST(JournalSavedPages, EachDescriptorSumsTheBytesItsCopyHolds) {
    for (std::uint32_t pages : {1u, 63u, 64u, 65u, 169u, 170u, 300u}) {
        SCOPED_TRACE(::testing::Message() << pages << " pages");
        test::TempFolder tmp;
        auto db = std::make_unique<JournalTestDb>(tmp.str());
        db->OpenVolumes();
        std::string original((pages + 1) * std::size_t(gRBJPageSize), '\0');
        std::uint32_t seed = pages;
        for (char& c : original) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
        db->Volume(1).Write(original.data(), 0, static_cast<std::uint32_t>(original.size()));
        db->Volume(1).Flush();
        auto j = Create_RB_Journal(*db);
        std::string cachePage(gRBJPageSize, '\0');
        for (std::uint32_t p = 1; p <= pages; ++p) {
            cachePage.assign(original, std::size_t(p) * gRBJPageSize, gRBJPageSize);
            j->AddPage(&db->Volume(1), std::uint64_t(p) * gRBJPageSize, cachePage.data());
            cachePage.assign(gRBJPageSize, 'z');  // the change the cache makes next
        }
        j->Flush();
        std::string bytes = ReadFileBytes(db->JournalPath());
        std::uint32_t descriptors = 0;
        std::set<std::uint64_t> saved;
        for (std::uint64_t sp = gRBJFirstServicePage; sp != 0; sp = U64(bytes, sp + 1)) {
            ASSERT_LE(sp + gRBJPageSize, bytes.size());
            for (std::uint64_t d = sp + 36; d + 24 <= sp + gRBJPageSize && bytes[d + 1] == 1; d += 24, ++descriptors) {
                std::uint32_t sum = rbj::Get<std::uint32_t>(bytes.data() + d + 2, false);
                std::uint64_t offset = U64(bytes, d + 8), copy = U64(bytes, d + 16);
                ASSERT_TRUE(offset >= gRBJPageSize && offset <= std::uint64_t(pages) * gRBJPageSize) << offset;
                ASSERT_LE(copy + gRBJPageSize, bytes.size());
                std::string const was = original.substr(offset, gRBJPageSize);
                EXPECT_EQ(sum, CRC32(was.data(), gRBJPageSize)) << "page at " << offset;
                EXPECT_TRUE(bytes.compare(copy, gRBJPageSize, was) == 0) << "copy of the page at " << offset;
                saved.insert(offset);
            }
        }
        EXPECT_EQ(saved.size(), pages);
        EXPECT_GE(descriptors, pages);
        std::string changed(original.size() - gRBJPageSize, 'y');
        db->Volume(1).Write(changed.data(), gRBJPageSize, static_cast<std::uint32_t>(changed.size()));
        db->Set_RB_Journal(nullptr);
        j->get_RJB_File()->Close();
        j = nullptr;
        bool restored = false;
        j = Open_RB_Journal(*db, restored);
        EXPECT_TRUE(restored);
        EXPECT_TRUE(ReadFileBytes(db->VolumePath(1)) == original);
    }
}

}  // namespace
}  // namespace orx
