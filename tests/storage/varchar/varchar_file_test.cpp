/*
 * Checks a paged store of variable-length strings, numbered from 1, against an in-memory model,
 * mostly once in native and once in swapped byte order. The shared fixture keeps a data file and a
 * reference file in memory; its write helper updates the store and the model together, and its
 * check compares the two and runs the store's own diagnosis. Closing and reopening keeps the
 * memory files, so later reads depend on what was stored. Other tests patch raw bytes while the
 * store is closed, or make the data file refuse to grow, and expect particular error codes.
 */
#include "storage/varchar/varchar_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "storage/volume/cache_fixture.h"
#include "storage/varchar/varchar_fixture.h"
#include "storage/tables/i_table_storage.h"
#include "zshared/containers/bit_set.h"
#include "zshared/streams/string_stream.h"
#include "support/case_time_limit.h"
#include "support/open_storage.h"

namespace orx {
namespace {

constexpr std::uint32_t kPage = 4096;

// Turns a throwing call into a number that can be compared. Returns 0 when nothing is thrown, so
// an expected code also proves that the call threw. Exceptions of other types pass through and
// fail the test.
std::uint32_t CodeOf(std::function<void()> const& f) {
    try {
        f();
    } catch (xException const& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

// The table and table storage the diagnosis asks: record slots and the
// records that were deleted.
struct ModelStorage : test::OpenStorage<I_TableStorage> {
    ORX_IMPLEMENT_REFCOUNT
public:
    std::vector<RecID> deleted;
    void* QueryInterface(unsigned int) const override { return nullptr; }
    // An id counts as existing unless it is listed in deleted, even one beyond the table's record
    // count, so tests control the two conditions separately.
    bool get_RecordExists(RecID id) const override {
        return std::find(deleted.begin(), deleted.end(), id) == deleted.end();
    }
};

struct ModelTable : I_TableEx {
    ORX_IMPLEMENT_REFCOUNT
public:
    ModelTable() : storage(new ModelStorage()) {}
    std::uint32_t count = 0;
    // Held as the concrete type, not the interface, so a test can edit the deleted list between
    // two diagnoses of the same table.
    smart_ptr<ModelStorage> storage;
    void* QueryInterface(unsigned int) const override { return nullptr; }
    bool get_IsTemporary() const override { return false; }
    bool get_IsStatic() const override { return false; }
    smart_ptr<I_TableStorage> get_Storage() const override { return storage; }
    RecID get_PhysicalRecordCount() const override { return count; }
};

// A VarChar file and its reference file over memory files behind a small
// page cache, in the machine's byte order or the other one.
class VarCharFileTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        mData = MakeFile();
        mRef = MakeFile();
        mFile = OpenFile(true);
    }
    // A test that has already closed the store leaves mFile null, and the check skips it; closing
    // again here would go through a null pointer.
    void TearDown() override {
        if (mFile && mFile->get_IsOpen()) CloseFile();
    }

    smart_ptr<test::TestFile> MakeFile() {
        smart_ptr<test::TestFile> f = new test::TestFile();
        // The test parameter selects the byte order, so both the data and the reference file get
        // the same setting.
        f->swap = GetParam();
        test::Attach(f, mCache);
        return f;
    }

    // Builds a new store over the same memory files, so bytes written earlier are still there when
    // create is false. The reference file is created or opened and handed over first, and the
    // aspect is in place before the store itself is created or opened, so that even its first
    // pages pass through the swapper.
    smart_ptr<VarCharFile> OpenFile(bool create) {
        smart_ptr<VarCharFile> file = new VarCharFile(smart_ptr<I_File>(mData.get()), 0);
        mRefFile = CreateLogicalFile(smart_ptr<I_File>(mRef.get()), 1);
        if (create) {
            mRefFile->Create();
        } else {
            mRefFile->Open();
        }
        file->put_RefFile(mRefFile);
        // Slot 1 of the data file: pages are swapped on their way in and out.
        mAspect = new File_Aspect_ByteSwapped(smart_ptr<I_File>(mData.get()),
                                              smart_ptr<I_Page_ByteSwapper>(file->get_ByteSwapper().get()));
        if (create)
            file->Create();
        else
            file->Open();
        return file;
    }
    // Ends the store before the reference file it uses. The memory files stay alive in mData and
    // mRef, which lets a test open mData by itself, change bytes and then call OpenFile(false).
    void CloseFile() {
        mFile->Close();
        mRefFile->Close();
        mFile = nullptr;
    }
    void Reopen() {
        CloseFile();
        mFile = OpenFile(false);
    }

    // The 4096-byte buffer is larger than the longest string a page can hold, 4090 bytes, so no
    // stored value is cut. The result shrinks to the length that ReadRecord returns.
    std::string Read(RecID id) {
        std::string s(4096, '\0');
        s.resize(mFile->ReadRecord(id, s.data(), static_cast<std::uint32_t>(s.size())));
        return s;
    }
    // Record ids start at 1 and the model is indexed from 0, so id must not be 0. Resizing the
    // model fills skipped ids with empty strings, just as the store is expected to do: writing 6
    // after 3 makes 4 and 5 empty. A failed assertion leaves only this helper, before the model
    // changes.
    void Write(RecID id, std::string const& s) {
        ASSERT_EQ(mFile->WriteRecord(id, s.data(), static_cast<std::uint32_t>(s.size())), s.size());
        if (id > mModel.size()) mModel.resize(id);
        mModel[id - 1] = s;
    }
    // The counts are compared first, so the loop stays within both sides. The diagnosis then gets
    // a table with the same count and no deleted records, which it must accept; its report is
    // printed if it does not.
    void ExpectModel() {
        ASSERT_EQ(mFile->get_RecordCount(), mModel.size());
        for (RecID id = 1; id <= mModel.size(); ++id) ASSERT_EQ(Read(id), mModel[id - 1]) << id;
        ModelTable table;
        table.count = static_cast<std::uint32_t>(mModel.size());
        smart_ptr<String_Stream> report = new String_Stream();
        ASSERT_TRUE(mFile->DiagnoseVarCharFile(smart_ptr<I_OStream>(report.get()), kVerbose_Low, &table, 4090))
            << report->get_String().toUtf8();
    }
    // Reads the reference file as consecutive 4-byte values, one for each logical page: the id of
    // the first record on that page. An empty reference file gives an empty list.
    std::vector<RecID> References() {
        std::vector<RecID> refs;
        for (std::uint64_t off = 0; off < mRefFile->get_Length(); off += 4) refs.push_back(mRefFile->Read_ulong(off));
        return refs;
    }

    // Room for 32 pages only, so the larger tests cannot keep all their pages in memory. Members
    // are destroyed in reverse order, so the cache, declared first, outlives the files attached to
    // it.
    Cache mCache{32 * kPage, kPage, Cache::kMain};
    smart_ptr<test::TestFile> mData, mRef;
    smart_ptr<I_LogicalFile> mRefFile;
    smart_ptr<File_Aspect_ByteSwapped> mAspect;
    smart_ptr<VarCharFile> mFile;
    std::vector<std::string> mModel;
};

TEST_P(VarCharFileTest, FirstWriteMakesThePageAndItsReference) {
    // Id 0 is not a record: reading or writing it returns 0 and throws nothing.
    EXPECT_EQ(mFile->ReadRecord(0, nullptr, 0), 0u);
    EXPECT_EQ(mFile->WriteRecord(0, "x", 1), 0u);
    Write(1, "hello");
    EXPECT_EQ(mFile->get_LogicalPageCount(), 1u);
    EXPECT_EQ(References(), (std::vector<RecID>{1}));
    Write(2, "");
    Write(3, "world");
    EXPECT_EQ(Read(4), "");  // past the last record
    ExpectModel();
    Reopen();
    ExpectModel();
}

TEST_P(VarCharFileTest, SetRecordCountFillsAndCutsPages) {
    // An empty string costs only its 2-byte table entry, and 4 more bytes of the page are taken by
    // off[0] and the count. That allows (4096 - 4) / 2 = 2046 records, so 3000 records make pages
    // of 2046 and 954, the second starting at id 2047.
    mFile->SetRecordCount(3000);
    EXPECT_EQ(mFile->get_LogicalPageCount(), 2u);
    EXPECT_EQ(References(), (std::vector<RecID>{1, 2047}));
    ASSERT_TRUE(mFile->GoToLogicalPage(1));
    EXPECT_EQ(mFile->get_VarCharPage()->get_ItemCount(), 2046);
    ASSERT_TRUE(mFile->GoToLogicalPage(2));
    EXPECT_EQ(mFile->get_VarCharPage()->get_ItemCount(), 954);
    EXPECT_EQ(mFile->get_VarCharPage()->get_FirstRecID(), 2047u);
    mModel.assign(3000, "");
    ExpectModel();

    // Growing fills page 2 up to 2046 records before page 3 starts at 2 * 2046 + 1 = 4093. Cutting
    // to 2000 ends inside page 1, so the later pages and their references must both go.
    mFile->SetRecordCount(5000);
    EXPECT_EQ(References(), (std::vector<RecID>{1, 2047, 4093}));
    mFile->SetRecordCount(2000);
    EXPECT_EQ(mFile->get_LogicalPageCount(), 1u);
    EXPECT_EQ(References(), (std::vector<RecID>{1}));
    mModel.assign(2000, "");
    ExpectModel();
    Reopen();
    ExpectModel();
    mFile->SetRecordCount(0);
    EXPECT_EQ(mFile->get_LogicalPageCount(), 0u);
    EXPECT_EQ(mRefFile->get_Length(), 0u);
}

TEST_P(VarCharFileTest, NewRecordThatDoesNotFitStartsAPage) {
    std::string big(3000, 'a');
    Write(1, big);
    // Two strings of 3000 bytes cannot share a page of 4096, so record 2 starts a new one. The
    // short record 3 then fits behind it and adds no reference.
    Write(2, big);
    EXPECT_EQ(References(), (std::vector<RecID>{1, 2}));
    Write(3, "small");
    EXPECT_EQ(References(), (std::vector<RecID>{1, 2}));
    // A RecID past the next one fills the gap with empty strings.
    Write(6, "six");
    ExpectModel();
}

TEST_P(VarCharFileTest, GrowthMustStayBelowTheFreeBytesUnlessTheRecordIsAlone) {
    Write(1, std::string(100, 'a'));
    Write(2, std::string(100, 'b'));
    // Two strings and two table entries past off[0] and the count.
    std::uint32_t free = kPage - 4 - 2 * 2 - 200;
    // With free = 4096 - 4 - 4 - 200 = 3888, growing by 3887 leaves one byte over and stays in
    // place. Growing by 3888 would fill the page exactly, and the page is split instead.
    Write(1, std::string(100 + free - 1, 'c'));
    EXPECT_EQ(mFile->get_LogicalPageCount(), 1u);
    Write(1, std::string(100, 'a'));
    Write(1, std::string(100 + free, 'd'));
    EXPECT_EQ(mFile->get_LogicalPageCount(), 2u);
    ExpectModel();
    // Alone on its page, a record grows into every free byte in place.
    Write(3, "");
    // The first full-length write may move record 3 to a page of its own. After that, shrinking it
    // and growing it again must reuse that page, hence the allowance of one extra page in total.
    std::uint32_t pages = mFile->get_LogicalPageCount();
    Write(3, std::string(VarCharPageLayout::kMaxStringLength, 'e'));
    Write(3, "ab");
    Write(3, std::string(VarCharPageLayout::kMaxStringLength, 'f'));
    EXPECT_LE(mFile->get_LogicalPageCount(), pages + 1);
    ExpectModel();
    Reopen();
    ExpectModel();
}

TEST_P(VarCharFileTest, GrowingOnAFullPageSplitsIt) {
    // Forty records take 40 * 100 bytes of text, 80 of table entries and 4 more, 4084 in all. Only
    // 12 bytes are left, so growing record 5 by 500 has to split the page.
    for (RecID id = 1; id <= 40; ++id) Write(id, std::string(100, static_cast<char>('a' + id % 26)));
    EXPECT_EQ(mFile->get_LogicalPageCount(), 1u);
    Write(5, std::string(600, 'Z'));
    EXPECT_EQ(mFile->get_LogicalPageCount(), 2u);
    std::vector<RecID> refs = References();
    ASSERT_EQ(refs.size(), 2u);
    // The second page must start after record 5, so the grown record stays on the first page.
    EXPECT_GT(refs[1], 5u);
    ExpectModel();
    // The longest string takes a page of its own.
    Write(20, std::string(VarCharPageLayout::kMaxStringLength, 'L'));
    ExpectModel();
    // A page with one record spends 4 + 2 bytes on bookkeeping and leaves 4090 for text. A string
    // of 4091 is refused with its own code, and the model check after it shows that the refused
    // write changed nothing.
    EXPECT_EQ(CodeOf([&] { mFile->WriteRecord(21, std::string(4091, 'x').data(), 4091); }), 0x9952Cu);
    ExpectModel();
}

TEST_P(VarCharFileTest, RandomUpdatesAgreeWithAModel) {
    // The fixed seed makes a failing sequence repeatable.
    std::mt19937 rng(7);
    mFile->SetRecordCount(2000);
    mModel.assign(2000, "");
    auto randomString = [&]() {
        // A quarter of the strings are forced empty and the others have 0 to 200 bytes. The bytes
        // are arbitrary and may include zeros, so lengths have to come from the page table and not
        // from a terminator.
        std::uint32_t length = rng() % 4 == 0 ? 0 : rng() % 201;
        std::string s(length, '\0');
        for (char& c : s) c = static_cast<char>(rng());
        return s;
    };
    for (int step = 0; step < 6000; ++step) {
        std::uint32_t n = static_cast<std::uint32_t>(mModel.size());
        // About one step in ten appends at n + 1; the others rewrite an existing record, which
        // makes strings grow and shrink in the middle of pages.
        RecID id = rng() % 10 == 0 ? n + 1 : 1 + rng() % n;
        Write(id, randomString());
        if (step % 1500 == 0) {
            // An ASSERT inside a helper returns only from the helper. This wrapper also stops the
            // test, so it does not run on with a model that no longer matches.
            ASSERT_NO_FATAL_FAILURE(ExpectModel());
        }
    }
    EXPECT_GT(mFile->get_LogicalPageCount(), 50u);
    ASSERT_NO_FATAL_FAILURE(ExpectModel());
    Reopen();
    ASSERT_NO_FATAL_FAILURE(ExpectModel());
    // Shrink everything again; the pages stay and keep their order.
    for (RecID id = 1; id <= mModel.size(); ++id) Write(id, std::string(id % 3, 's'));
    ASSERT_NO_FATAL_FAILURE(ExpectModel());
    mFile->SetRecordCount(1234);
    mModel.resize(1234);
    ASSERT_NO_FATAL_FAILURE(ExpectModel());
    EXPECT_TRUE(mFile->Diagnose(nullptr, kVerbose_None));
}

// Values written one by one into records that exist already (empty, as a
// new field of a full table has them) fill pages about as well as the same
// values appended in order.
TEST_P(VarCharFileTest, FillingExistingRecordsInOrderPacksPagesAsAppending) {
    // Gives the string length for each record id, so one loop can compare packing for different
    // size patterns.
    struct Shape {
        char const* name;
        std::function<std::uint32_t(RecID)> length;
    };
    // The mixed shape runs through the lengths 0 to 240 in scattered order, because 241 is prime
    // and does not divide 7919. The growing shape rises slowly from 0 to 250.
    Shape const shapes[] = {
        {"short", [](RecID) { return 8u; }},
        {"medium", [](RecID) { return 100u; }},
        {"long", [](RecID) { return 700u; }},
        {"mixed", [](RecID id) { return static_cast<std::uint32_t>(id * 7919 % 241); }},
        {"growing", [](RecID id) { return static_cast<std::uint32_t>(id / 20); }},
    };
    RecID const count = 5000;
    for (auto const& shape : shapes) {
        SCOPED_TRACE(shape.name);
        auto value = [&](RecID id) { return std::string(shape.length(id), static_cast<char>('a' + id % 26)); };
        mFile->SetRecordCount(0);
        mModel.clear();
        for (RecID id = 1; id <= count; ++id) Write(id, value(id));
        std::uint32_t appended = mFile->get_LogicalPageCount();
        mFile->SetRecordCount(0);
        // Creates the 5000 empty records first, packed 2046 to a page, so each write below grows a
        // record on a crowded page. A split that always halved the page would leave pages half
        // full when ids are filled in order.
        mFile->SetRecordCount(count);
        mModel.assign(count, "");
        for (RecID id = 1; id <= count; ++id) Write(id, value(id));
        std::uint32_t inPlace = mFile->get_LogicalPageCount();
        // In-place filling may use 5 percent more pages than appending, plus one page so that
        // small totals are not judged on rounding.
        EXPECT_LE(inPlace, appended + appended / 20 + 1) << "appended " << appended;
        ASSERT_NO_FATAL_FAILURE(ExpectModel());
        Reopen();
        ASSERT_NO_FATAL_FAILURE(ExpectModel());
    }
}

// A set of records emptied at once reads as each emptied by WriteRecord:
// sets within a page, across page edges, of every record, past the last
// record (those are appended, empty), before and after a reopen.
TEST_P(VarCharFileTest, EmptyingASetAgreesWithEmptyingEachRecord) {
    // goes picks the ids to empty among the n written records, and pastEnd adds that many ids
    // after the last one.
    struct Case {
        char const* name;
        std::function<bool(RecID id, RecID n)> goes;
        RecID pastEnd;
    };
    Case const cases[] = {
        {"none", [](RecID, RecID) { return false; }, 0},
        {"one", [](RecID id, RecID) { return id == 77; }, 0},
        {"the first tenth", [](RecID id, RecID n) { return id <= n / 10; }, 0},
        {"the last tenth", [](RecID id, RecID n) { return id > n - n / 10; }, 0},
        {"every third", [](RecID id, RecID) { return id % 3 == 0; }, 0},
        {"a middle run", [](RecID id, RecID n) { return id > n / 3 && id <= n / 2; }, 0},
        {"all", [](RecID, RecID) { return true; }, 0},
        {"the last and past it", [](RecID id, RecID n) { return id == n; }, 5},
    };
    std::mt19937 rng(41);
    RecID const n = 3000;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        mFile->SetRecordCount(0);
        mModel.clear();
        for (RecID id = 1; id <= n; ++id) {
            std::string s(rng() % 4 == 0 ? 0 : rng() % 61, '\0');
            for (char& ch : s) ch = static_cast<char>('a' + rng() % 26);
            Write(id, s);
        }
        // Sized to reach the ids past the end. In the last case these are 3001 to 3005, and the
        // store must then hold 3005 records.
        BitSet set(n + c.pastEnd);
        for (RecID id = 1; id <= n; ++id)
            if (c.goes(id, n)) {
                set.Include(id);
                mModel[id - 1].clear();
            }
        for (RecID id = n + 1; id <= n + c.pastEnd; ++id) set.Include(id);
        // The ids past the end become empty records in the model too, because ExpectModel compares
        // the counts before the contents.
        mModel.resize(n + c.pastEnd);
        mFile->EmptyRecords(set);
        ASSERT_NO_FATAL_FAILURE(ExpectModel());
        // Emptied strings leave room: a record grows again in place.
        Write(1, std::string(50, 'g'));
        ASSERT_NO_FATAL_FAILURE(ExpectModel());
        Reopen();
        ASSERT_NO_FATAL_FAILURE(ExpectModel());
    }
}

TEST_P(VarCharFileTest, PagesAreStoredInTheVolumeByteOrder) {
    Write(1, "abc");
    Write(2, "defgh");
    CloseFile();
    // Data page 1 is physical page 2, at 8192.
    std::uint16_t count, end;
    mData->Open();
    // These reads go to the raw file. The last two bytes of the page hold the record count, and
    // entry i of the table, at 4096 - 4 - 2 * i, holds the end of string i. For "abc" and "defgh"
    // entry 2 is 3 + 5 = 8, which reads as 0x0800 when swapped.
    mData->Read(reinterpret_cast<char*>(&count), 8192 + kPage - 2, 2);
    mData->Read(reinterpret_cast<char*>(&end), 8192 + kPage - 4 - 4, 2);
    if (GetParam()) {
        EXPECT_EQ(count, 0x0200);
        EXPECT_EQ(end, 0x0800);
    } else {
        EXPECT_EQ(count, 2);
        EXPECT_EQ(end, 8);
    }
    // The header starts with the page size as a 4-byte number: 4096 is 0x00001000, and with its
    // bytes reversed 0x00100000.
    std::uint32_t pageSize;
    mData->Read(reinterpret_cast<char*>(&pageSize), 0, 4);
    EXPECT_EQ(pageSize, GetParam() ? 0x00100000u : 4096u);
    mData->Close();
    mFile = OpenFile(false);
    EXPECT_EQ(Read(2), "defgh");
}

TEST_P(VarCharFileTest, PagesMovedForASecondInventoryPageKeepTheirStrings) {
    Write(1, "first");
    Write(2, "second");
    // This many empty records would fill exactly 1025 pages. The 11 bytes of text on page 1 leave
    // room for fewer than 2046 entries there, so one more page is needed, 1026 in all.
    std::uint32_t count = 2046u * 1025u;
    mFile->SetRecordCount(count);
    EXPECT_EQ(mFile->get_LogicalPageCount(), 1026u);
    EXPECT_EQ(mFile->get_InventoryPageCount(), 2u);
    Write(count, "last");
    mModel.resize(count);
    // The first two records are read both before and after reopening, since their page has to keep
    // its text when the second inventory page is added. Only a few ids are sampled out of about
    // two million.
    EXPECT_EQ(Read(1), "first");
    Reopen();
    EXPECT_EQ(Read(1), "first");
    EXPECT_EQ(Read(2), "second");
    EXPECT_EQ(Read(count), "last");
    EXPECT_EQ(Read(count - 1), "");
    smart_ptr<String_Stream> report = new String_Stream();
    EXPECT_TRUE(mFile->DiagnoseVarCharFile(smart_ptr<I_OStream>(report.get()), kVerbose_High, nullptr, 10))
        << report->get_String().toUtf8().substr(0, 3000);
}

TEST_P(VarCharFileTest, DamagedPagesGiveCodedErrors) {
    for (RecID id = 1; id <= 5; ++id) Write(id, "text");
    CloseFile();
    // One 16-bit value to overwrite, given in native order. The five strings "text" end at 4, 8,
    // 12, 16 and 20. Setting entry 3 to 1 puts it below entry 2, which is 8; setting entry 5 to
    // 4090 puts it inside the table, which begins at 4096 - 4 - 10 = 4082.
    struct Case {
        char const* what;
        std::uint32_t position;  // inside data page 1
        std::uint16_t value;
    };
    Case const cases[] = {
        {"count past the maximum", kPage - 2, 2047},
        {"count 65535", kPage - 2, 0xFFFF},
        {"offsets that decrease", kPage - 4 - 2 * 3, 1},
        {"end inside the table", kPage - 4 - 2 * 5, 4090},
    };
    for (Case const& c : cases) {
        std::uint16_t saved;
        std::uint64_t pos = 8192 + c.position;
        mData->Open();
        mData->Read(reinterpret_cast<char*>(&saved), pos, 2);
        // The new value is converted to the order used in the file. The saved value needs no
        // conversion, as it is read and written back raw.
        std::uint16_t v = GetParam() ? __builtin_bswap16(c.value) : c.value;
        mData->Write(reinterpret_cast<char const*>(&v), pos, 2);
        mData->Close();
        // Opening still succeeds, because the damage is inside a data page; the error comes when a
        // read or a write reaches that page.
        mFile = OpenFile(false);
        EXPECT_EQ(CodeOf([&] { Read(3); }), 0x9952Eu) << c.what;
        EXPECT_EQ(CodeOf([&] { mFile->WriteRecord(3, "abc", 3); }), 0x9952Eu) << c.what;
        smart_ptr<String_Stream> report = new String_Stream();
        EXPECT_FALSE(mFile->DiagnoseVarCharFile(smart_ptr<I_OStream>(report.get()), kVerbose_High, nullptr, 100))
            << c.what;
        EXPECT_NE(report->get_String().toUtf8().find("...........Page 1"), std::string::npos)
            << c.what << report->get_String().toUtf8();
        // The store is closed before the old bytes go back, so each case starts from an undamaged
        // page with a single change.
        CloseFile();
        mData->Open();
        mData->Write(reinterpret_cast<char const*>(&saved), pos, 2);
        mData->Close();
    }
    mFile = OpenFile(false);
    mModel.assign(5, "text");
    ExpectModel();
}

TEST_P(VarCharFileTest, DiagnoseReportsCountsReferencesAndDeletedRecords) {
    for (RecID id = 1; id <= 3; ++id) Write(id, "v");
    ModelTable table;
    // The table claims four records while the store holds three, which the report has to mention.
    table.count = 4;
    smart_ptr<String_Stream> report = new String_Stream();
    EXPECT_FALSE(mFile->DiagnoseVarCharFile(smart_ptr<I_OStream>(report.get()), kVerbose_High, &table, 10));
    EXPECT_NE(report->get_String().toUtf8().find("is less then table's record count"), std::string::npos);

    table.count = 3;
    // Record 2 still holds "v", and a deleted record is expected to have length zero.
    table.storage->deleted = {2};
    report = new String_Stream();
    EXPECT_FALSE(mFile->DiagnoseVarCharFile(smart_ptr<I_OStream>(report.get()), kVerbose_High, &table, 10));
    EXPECT_NE(report->get_String().toUtf8().find("(!) Length of deleted 2 record is NOT zero"), std::string::npos);

    table.storage->deleted.clear();
    // Entry 0 should be 1, the first id on page 1. Writing 7 makes it disagree with the page, and
    // putting 1 back makes the diagnosis pass again, this time without a report stream.
    mRefFile->Write_ulong(0, 7);
    report = new String_Stream();
    EXPECT_FALSE(mFile->DiagnoseVarCharFile(smart_ptr<I_OStream>(report.get()), kVerbose_High, &table, 10));
    EXPECT_NE(report->get_String().toUtf8().find("(!) RefFile is not correct. Must be rebuilt.\n"),
              std::string::npos);
    mRefFile->Write_ulong(0, 1);
    EXPECT_TRUE(mFile->DiagnoseVarCharFile(nullptr, kVerbose_None, &table, 10));
}

TEST_P(VarCharFileTest, DamagedHeaderIsReportedAndRefused) {
    Write(1, "x");
    CloseFile();
    std::uint32_t zero = 0;
    mData->Open();
    // Zeroes the page size at the start of the header. Opening does not throw; the read afterwards
    // does, and the diagnosis reports the file as not open.
    mData->Write(reinterpret_cast<char const*>(&zero), 0, 4);
    mData->Close();
    mFile = OpenFile(false);
    EXPECT_EQ(CodeOf([&] { Read(1); }), 0x9952Eu);
    smart_ptr<String_Stream> report = new String_Stream();
    EXPECT_FALSE(mFile->DiagnoseVarCharFile(smart_ptr<I_OStream>(report.get()), kVerbose_High, nullptr, 10));
    EXPECT_NE(report->get_String().toUtf8().find("(!) Page file is not open (corrupted).\n"), std::string::npos);
    mFile->Close();
    mRefFile->Close();
    mFile = nullptr;
}

TEST_P(VarCharFileTest, EmptyFileReadIsAnInternalError) {
    // With no pages at all a read throws, unlike a read past the last record of a store that has
    // some, which returns an empty string.
    EXPECT_EQ(CodeOf([&] { Read(1); }), 0x99503u);
    EXPECT_TRUE(mFile->DiagnoseVarCharFile(nullptr, kVerbose_None, nullptr, 10));
}

// A memory file that refuses to grow past a limit, as a full disk does.
class LimitedFile : public File_RAM {
public:
    // The default is the largest 64-bit value, so the file grows freely until a test lowers it.
    std::uint64_t limit = ~std::uint64_t(0);

protected:
    std::uint32_t DoWrite(char const* buffer, std::uint64_t pos, std::uint32_t n) override {
        // The check comes before the write, so a refused write leaves no partial bytes. Ending
        // exactly at the limit is allowed.
        if (pos + n > limit) throw xOSFileError(0x59501, "disk full");
        return File_RAM::DoWrite(buffer, pos, n);
    }
};

TEST(VarCharFileFailure, ASplitThatCannotGrowTheFileLosesNoRecord) {
    smart_ptr<LimitedFile> data = new LimitedFile();
    smart_ptr<I_LogicalFile> ref = CreateLogicalFile(smart_ptr<I_File>(new File_RAM()), 1);
    ref->Create();
    smart_ptr<VarCharFile> file = new VarCharFile(smart_ptr<I_File>(data.get()), 0);
    file->put_RefFile(ref);
    file->Create();
    std::vector<std::string> model;
    // Sixty records take 60 * 60 + 60 * 2 + 4 = 3724 bytes and leave 372, so growing record 10 by
    // 940 needs a second page.
    for (RecID id = 1; id <= 60; ++id) {
        model.push_back(std::string(60, static_cast<char>('A' + id % 26)));
        file->WriteRecord(id, model.back().data(), 60);
    }
    ASSERT_EQ(file->get_LogicalPageCount(), 1u);
    // Existing pages can still be rewritten at this limit, but a new page cannot be added. The
    // split therefore fails partway, and the records it was about to move must still be readable.
    data->limit = data->get_Length();
    std::string big(1000, 'z');
    EXPECT_EQ(CodeOf([&] { file->WriteRecord(10, big.data(), 1000); }), 0x59501u);
    data->limit = ~std::uint64_t(0);
    // Without this, the reads below could be answered from the page held in memory since the
    // failed write, and would say little about the file.
    file->get_Page()->MakeUndefined();
    for (RecID id = 1; id <= 60; ++id) {
        std::string s(100, '\0');
        s.resize(file->ReadRecord(id, s.data(), 100));
        ASSERT_EQ(s, model[id - 1]) << id;
    }
    // Once the file may grow again the same update splits the page.
    file->WriteRecord(10, big.data(), 1000);
    EXPECT_EQ(file->get_LogicalPageCount(), 2u);
    std::string s(2000, '\0');
    s.resize(file->ReadRecord(10, s.data(), 2000));
    EXPECT_EQ(s, big);
    EXPECT_TRUE(file->DiagnoseVarCharFile(nullptr, kVerbose_None, nullptr, 4090));
    file->Close();
}

// Random damage to the bytes of a small VarChar file and of its reference
// file, in either byte order: every operation either works or throws a
// coded error; nothing crashes, hangs or reads outside a page.
class VarCharFileDamage : public ::testing::TestWithParam<bool> {};

TEST_P(VarCharFileDamage, RandomByteDamageGivesCodedErrorsOnly) {
    bool swap = GetParam();
    Cache cache(32 * kPage, kPage, Cache::kMain);
    auto makeFile = [&] {
        smart_ptr<test::TestFile> f = new test::TestFile();
        f->swap = swap;
        test::Attach(f, cache);
        return f;
    };
    auto open = [&](smart_ptr<test::TestFile> const& d, smart_ptr<test::TestFile> const& r, bool create) {
        test::VarCharFiles f =
            test::OpenVarCharFiles(smart_ptr<I_File>(d.get()), smart_ptr<I_File>(r.get()), true, create);
        return std::make_pair(f.file, f.ref);
    };
    smart_ptr<test::TestFile> data = makeFile(), refData = makeFile();
    {
        auto [file, ref] = open(data, refData, true);
        std::mt19937 rng(5);
        for (RecID id = 1; id <= 400; ++id) {
            std::string s(rng() % 90, static_cast<char>('a' + id % 26));
            file->WriteRecord(id, s.data(), static_cast<std::uint32_t>(s.size()));
        }
        file->Close();
        ref->Close();
    }
    // The cache is flushed before the bytes are copied, because get_Address looks at the memory
    // files themselves and not at pages waiting in the cache.
    cache.Flush(true);
    std::vector<char> dataBytes(data->get_Address(0), data->get_Address(0) + data->get_Length());
    std::vector<char> refBytes(refData->get_Address(0), refData->get_Address(0) + refData->get_Length());
    std::mt19937 rng(swap ? 12 : 11);
    int refused = 0;
    test::CaseTimeLimit limit;
    for (int round = 0; round < 300; ++round) {
        limit.Start("round " + std::to_string(round));
        // Each round damages fresh copies, so damage does not add up from one round to the next.
        std::vector<char> d = dataBytes, r = refBytes;
        int hits = 1 + rng() % 6;
        for (int i = 0; i < hits; ++i) {
            std::vector<char>& target = rng() % 4 == 0 ? r : d;
            // Aim at the interesting places: headers, inventory, page ends.
            std::size_t pos = rng() % 3 == 0 ? (rng() % (target.size() / 4096 + 1)) * 4096 + 4096 - 1 - rng() % 16
                                             : rng() % target.size();
            // The block number drawn above can be one past the end, and a short file may have no
            // bytes near a page end, so such positions are dropped. A round can thus change fewer
            // bytes than hits says.
            if (pos < target.size()) target[pos] = static_cast<char>(rng());
        }
        smart_ptr<test::TestFile> d2 = makeFile(), r2 = makeFile();
        d2->Create();
        d2->Write(d.data(), 0, static_cast<std::uint32_t>(d.size()));
        d2->Close();
        r2->Create();
        r2->Write(r.data(), 0, static_cast<std::uint32_t>(r.size()));
        r2->Close();
        // Named, not bound: the lambdas below take the file.
        auto const opened = open(d2, r2, false);
        auto const& file = opened.first;
        auto const& ref = opened.second;
        // Neither opening nor this diagnosis is wrapped in attempt, so an exception from either
        // fails the test: damage has to come back as a false result here.
        bool sound = file->DiagnoseVarCharFile(nullptr, kVerbose_None, nullptr, 4090);
        char buffer[4096];
        // Swallows only the coded exception type and counts it; anything else escapes and fails
        // the test.
        auto attempt = [&](std::function<void()> const& f) {
            try {
                f();
            } catch (xException const&) {
                ++refused;
            }
        };
        attempt([&] {
            RecID count = file->get_RecordCount();
            // Whatever the damaged bytes say, the reported count may not exceed 2046 records for
            // each page.
            EXPECT_LE(count, file->get_LogicalPageCount() * 2046u) << "round " << round;
        });
        // Every seventh id is read, ending at 407, so the reads also go past the 400 records
        // written.
        for (RecID id = 1; id <= 410; id += 7) attempt([&] { file->ReadRecord(id, buffer, sizeof buffer); });
        attempt([&] { file->WriteRecord(1 + rng() % 400, std::string(300, 'q').data(), 300); });
        attempt([&] { file->WriteRecord(401, "new", 3); });
        attempt([&] { file->SetRecordCount(rng() % 500); });
        attempt([&] { file->Diagnose(nullptr, kVerbose_None); });
        if (sound) attempt([&] { file->ReadRecord(5, buffer, sizeof buffer); });
        attempt([&] { file->Close(); });
        attempt([&] { ref->Close(); });
        cache.Flush(true);
    }
    // If nothing was ever refused, the damage missed what the store checks and the rounds proved
    // little.
    EXPECT_GT(refused, 0);
}

// Bool() supplies false and true, so each test of the suite runs as Native and as Swapped.
INSTANTIATE_TEST_SUITE_P(ByteOrder, VarCharFileDamage, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "Swapped" : "Native"; });

INSTANTIATE_TEST_SUITE_P(ByteOrder, VarCharFileTest, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "Swapped" : "Native"; });

}  // namespace
}  // namespace orx
