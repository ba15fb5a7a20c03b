// Storages of variable-length fields on a disk table with real volumes:
// which files each makes and under which numeric names, values kept through
// record-count changes and reopening, and the segment chains of cut records.
#include <gtest/gtest.h>

#include <string>

#include "fields/field_fixture.h"
#include "fields/i_fld_blob.h"
#include "fields/numeric/numeric_fields.h"
#include "storage/fields/fld_storage_binary_ex.h"
#include "storage/fields/fld_storage_blob.h"
#include "storage/fields/fld_storage_varchar.h"
#include "storage/files/i_numerically_named_file.h"
#include "storage/tables/table_storage_doubles.h"
#include "storage/tables/separate_table.h"
#include "storage/tables/table_storage_separate.h"
#include "storage/volume/file_aspect_byte_swapped.h"

namespace orx {
namespace {

// Selects the storage that MakeNewStorage builds. It also decides whether a VarLenField admits to
// being an I_FldBlob.
enum class Kind { kVarChar, kBlob, kBinaryEx };

// A numeric field whose storage is the one under test; the BLOB kind also
// tells its segment size.
class VarLenField : public ZPlainField, public I_FldBlob {
public:
    VarLenField(String name, Kind kind) : ZPlainField(std::move(name)), mKind(kind) {}
    // The class derives from I_FldBlob for every kind, so this check is what keeps the interface
    // from being offered by VarChar and BinaryEx fields. The cast to I_FldBlob must come before
    // the conversion to void*: with two bases that part of the object can lie at another address
    // than this, and the caller casts the void* straight back.
    void* QueryInterface(unsigned int iid) const override {
        if (iid == I_FldBlob::kIID && mKind == Kind::kBlob)
            return static_cast<I_FldBlob*>(const_cast<VarLenField*>(this));
        return ZPlainField::QueryInterface(iid);
    }
    // The BLOB test depends on this value: its segments hold 92 data bytes each, so 300 bytes take
    // four (3 * 92 = 276, the last 24 go into the fourth). Changing it changes the segment counts
    // expected there.
    std::uint32_t get_SegmentSize() const override { return 128; }

protected:
    // Does nothing when a storage is already in place, so a repeated call keeps the open one and
    // its files. The table storage is passed as null when the field has no extended table
    // interface.
    void MakeNewStorage(std::uint16_t flags) override {
        if (mpStorage) return;
        smart_ptr<I_TableStorage> ts = get_TableEx() ? get_TableEx()->get_Storage() : nullptr;
        switch (mKind) {
            case Kind::kVarChar: mpStorage = new VarCharStorage(this, ts.get(), flags); break;
            case Kind::kBlob: mpStorage = new BLOBStorage(this, ts.get(), flags); break;
            case Kind::kBinaryEx: mpStorage = new BinaryExStorage(this, ts.get(), flags, 100); break;
        }
    }

private:
    Kind mKind;
};

// Volumes whose files go through the fixture's page cache, as the page
// files of a real database do; big-endian ones stand for a foreign host.
class CachedDbStorage : public test::TestDbStorage {
public:
    // Builds five volumes, each over a RAM file of its own but all sharing the caller's cache,
    // which must therefore outlive them. Segment size and byte order are put before Create, so
    // each volume is made with them from the start.
    CachedDbStorage(Cache* cache, bool bigEndian) {
        for (auto& v : mVolumes) {
            v = Create_VolumeOver(kVolumeData, smart_ptr<I_File>(new File_RAM), cache);
            v->put_SegmentSize(4096);
            v->put_BigEndian(bigEndian);
            v->Create();
        }
    }
    // The volumes are closed here, while the smart pointers still hold them. One that was already
    // closed is skipped.
    ~CachedDbStorage() override {
        for (auto& v : mVolumes)
            if (v->get_IsOpen()) v->Close();
    }
    // Repeated calls for a slot return the same volume, so files written through it are found
    // again when the table storage is reopened. Slots from 5 up give null.
    smart_ptr<I_Volume> get_Volume(std::uint32_t slot, bool) const override {
        return slot < 5 ? smart_ptr<I_Volume>(mVolumes[slot].get()) : nullptr;
    }

private:
    smart_ptr<VolumeOnFile> mVolumes[5];
};

using test::SeparateTable;

class VarLenStorageTest : public test::FieldTest {
protected:
    void SetUp() override { MakeTable(false); }
    // Sets up the table, its database and its separate storage, in that order, because each later
    // step is given or reaches the earlier ones. It is also called from inside a test, after
    // TearDown, to rebuild everything with the other byte order. table and sep point to the same
    // object, sep being the plain pointer with the concrete type.
    void MakeTable(bool bigEndian) {
        test::RegisterTestValues();
        fields.clear();
        auto* t = new SeparateTable(7, folder.str(), &cache);
        table = t;
        sep = t;
        db = new CachedDbStorage(&cache, bigEndian);
        t->database = new test::TestDatabase(db.get());
        t->separate = new TableStorage_Separate(t, kTableKind_Default, kStorage_Default);
        t->separate->Create();
    }
    // May run twice in one test: the VarChar test calls it before each MakeTable, and the
    // framework calls it again at the end. The null checks on sep cover a call with no table left.
    // The separate storage was built with a pointer to the table, so it is closed and dropped
    // while the table still exists, and the volumes in db go last.
    void TearDown() override {
        if (sep && sep->separate->get_IsOpen()) sep->separate->Close();
        if (sep) sep->separate = nullptr;
        sep = nullptr;
        FieldTest::TearDown();
        db = nullptr;
    }

    // Names the fields f0, f1 and so on by how many exist already. The returned pointer is not
    // counted: it stays usable because the field, which owns the storage, is kept in fields.
    FldStorage* NewStorage(Kind kind, std::uint16_t flags = 0) {
        smart_ptr<I_FieldEx> f(static_cast<I_FieldEx*>(new VarLenField(String::fromUtf8("f" + std::to_string(fields.size())), kind)));
        f->FinishCreate(table.get(), kTypeLong, flags, nullptr);
        f->get_Storage()->Create();
        fields.push_back(f);
        return static_cast<FldStorage*>(f->get_Storage().get());
    }
    I_FieldEx* LastField() { return fields.back().get(); }
    // Adds n records to those already there, while SetRecordCount on a field storage takes the
    // total. That is why the BLOB test adds 10, then 2, but sets 10, then 12.
    void AddRecords(RecID n) {
        for (RecID i = 0; i < n; ++i) sep->separate->OnAddRecord(sep->separate->AllocateFreeRecord());
    }
    // File pointers fetched from a field storage before this call must be fetched again
    // afterwards, as the VarChar test does.
    void Reopen() {
        sep->separate->Flush();
        sep->separate->Close();
        sep->separate->Open();
    }

    // Gives 0 for a file without a numeric name. That cannot pass for a match, since the expected
    // names contain table number 7. The local smart pointer keeps the file storage alive while its
    // interface is used.
    static std::uint64_t NameOf(I_LogicalFile* file) {
        smart_ptr<I_File> storage = file->get_FileStorage();
        auto* named = static_cast<I_NumericallyNamedFile*>(storage->QueryInterface(I_NumericallyNamedFile::kIID));
        return named ? named->get_NumericName() : 0;
    }
    // Packs the table into the low 32 bits, the kind from bit 32 and the field from bit 48. For
    // example, Name(7, 1, 3) is 0x0003000100000007. The parameters are 64 bits wide so that the
    // shifts do not lose the value.
    static std::uint64_t Name(std::uint64_t table, std::uint64_t kind, std::uint64_t field) {
        return table | kind << 32 | field << 48;
    }

    // Reads into a buffer of 4096 bytes and cuts it to the length ReadRecord returns. The values
    // in these tests stay well below that, the longest written being 30 * 50 = 1500 bytes.
    static std::string Read(VarCharFile* f, RecID r) {
        std::string s(4096, '\0');
        s.resize(f->ReadRecord(r, s.data(), 4096));
        return s;
    }
    static void Write(VarCharFile* f, RecID r, std::string const& s) {
        f->WriteRecord(r, s.data(), static_cast<std::uint32_t>(s.size()));
    }

    smart_ptr<CachedDbStorage> db;
    SeparateTable* sep = nullptr;
};

TEST_F(VarLenStorageTest, EachStorageMakesItsFilesUnderTheirNames) {
    struct Case {
        Kind kind;
        std::uint16_t file2Kind, file3Kind;  // 0: no such file
    } const cases[] = {
        {Kind::kVarChar, kEmbeded_VarCharRef, 0},
        {Kind::kBlob, kEmbeded_Blob, 0},
        {Kind::kBinaryEx, kEmbeded_VarCharRef, kEmbeded_Blob},
    };
    for (auto const& c : cases) {
        // Nullable: only the BLOB storage refuses a null-bit file.
        FldStorage* s = NewStorage(c.kind, kFieldNullable);
        std::uint64_t id = LastField()->get_ID();
        SCOPED_TRACE(id);
        EXPECT_TRUE(s->get_Exists());
        ASSERT_NE(s->get_File(), nullptr);
        EXPECT_EQ(NameOf(s->get_File()), Name(7, kEmbeded_Values, id));
        ASSERT_NE(s->get_File2(), nullptr);
        EXPECT_EQ(NameOf(s->get_File2()), Name(7, c.file2Kind, id));
        EXPECT_EQ(s->get_File3() != nullptr, c.file3Kind != 0);
        if (c.file3Kind) {
            EXPECT_EQ(NameOf(s->get_File3()), Name(7, c.file3Kind, id));
        }
        EXPECT_EQ(s->get_NullFile() != nullptr, c.kind != Kind::kBlob);
        // The BLOB storage keeps its segment file on the BLOB volume.
        EXPECT_EQ(dynamic_cast<SegmentFile*>(c.kind == Kind::kBlob ? s->get_File2() : s->get_File3()) != nullptr,
                  c.kind != Kind::kVarChar);
        EXPECT_EQ(dynamic_cast<VarCharFile*>(s->get_File()) != nullptr, c.kind != Kind::kBlob);

        // Only the VarChar storage converts its pages on a foreign-endian
        // volume; array and variant cells are kept as they are.
        EXPECT_EQ(Peek_Aspect_ByteSwapped(s->get_File()->get_FileStorage().get()) != nullptr,
                  c.kind == Kind::kVarChar);
        // Closing drops the file objects, so get_Exists and the file getters answer as if there
        // were none until Open.
        s->Close();
        EXPECT_FALSE(s->get_Exists());
        EXPECT_EQ(s->get_File(), nullptr);
        EXPECT_EQ(s->get_File2(), nullptr);
        EXPECT_EQ(s->get_File3(), nullptr);
        s->Open();
        EXPECT_TRUE(s->get_Exists());
    }
}

TEST_F(VarLenStorageTest, RenamingGivesEveryFileTheFieldsNewName) {
    for (Kind kind : {Kind::kVarChar, Kind::kBlob, Kind::kBinaryEx}) {
        FldStorage* s = NewStorage(kind);
        I_FieldEx* f = LastField();
        // The old number is read before put_ID overwrites it, as the expected names are computed
        // from it.
        std::uint64_t oldID = f->get_ID();
        // A field that took a new ID: its files still carry the old one.
        static_cast<Field_Imp*>(f)->put_ID(static_cast<std::uint16_t>(oldID + 40));
        s->RenameFile();
        std::uint64_t id = oldID + 40;
        EXPECT_EQ(NameOf(s->get_File()), Name(7, kEmbeded_Values, id));
        EXPECT_EQ(NameOf(s->get_File2()), Name(7, kind == Kind::kBlob ? kEmbeded_Blob : kEmbeded_VarCharRef, id));
        if (s->get_File3()) {
            EXPECT_EQ(NameOf(s->get_File3()), Name(7, kEmbeded_Blob, id));
        }
        EXPECT_TRUE(s->get_Exists());
    }
}

TEST_F(VarLenStorageTest, VarCharValuesFollowTheRecordCountAndSurviveReopening) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        // SetUp has already made a table with native volumes. It is taken down first because the
        // byte order is fixed when the volumes are made.
        TearDown();
        MakeTable(bigEndian);
        auto* s = static_cast<VarCharStorage*>(NewStorage(Kind::kVarChar, kFieldNullable));
        AddRecords(30);
        s->SetRecordCount(30);
        VarCharFile* vc = s->get_VarCharFile();
        ASSERT_NE(vc, nullptr);
        EXPECT_EQ(vc->get_RecordCount(), 30u);
        // Length and letter both depend on the record number: record 1 is 50 times 'b', record 20
        // is 1000 times 'u'. A value cut short or read from a neighbouring record therefore shows
        // up.
        for (RecID r = 1; r <= 30; ++r) Write(vc, r, std::string(r * 50, char('a' + r % 26)));
        s->SetRecordCount(20);
        EXPECT_EQ(vc->get_RecordCount(), 20u);
        EXPECT_EQ(s->get_NullFile()->get_Length(), 3u);  // 20 bits

        Reopen();
        vc = s->get_VarCharFile();
        ASSERT_NE(vc, nullptr);
        ASSERT_EQ(vc->get_RecordCount(), 20u);
        for (RecID r = 1; r <= 20; ++r) EXPECT_EQ(Read(vc, r), std::string(r * 50, char('a' + r % 26))) << r;
        s->SetRecordCount(25);  // new records read as empty strings
        // Record 25 held 1250 bytes before the cut to 20, so this also shows that cut values do
        // not come back when the count grows again.
        EXPECT_EQ(Read(vc, 25), "");
    }
}

TEST_F(VarLenStorageTest, AConvertedVarCharFileTakesTheFieldsNames) {
    auto* target = static_cast<VarCharStorage*>(NewStorage(Kind::kVarChar));
    std::uint64_t id = LastField()->get_ID();
    // The new file is built beside the field under a scratch field's names.
    auto* scratch = static_cast<VarCharStorage*>(NewStorage(Kind::kVarChar));
    Write(scratch->get_VarCharFile(), 1, "converted");
    // Takes a reference of its own, since the scratch storage still holds the same file.
    smart_ptr<VarCharFile> file(scratch->get_VarCharFile());
    target->put_Converted_20_23(file);
    // The target takes over the very same file object, not a copy, and the checks below show both
    // its files renamed from the scratch field's ID to the target's.
    EXPECT_EQ(target->get_VarCharFile(), file.get());
    EXPECT_EQ(NameOf(target->get_File()), Name(7, kEmbeded_Values, id));
    EXPECT_EQ(NameOf(target->get_File2()), Name(7, kEmbeded_VarCharRef, id));
    EXPECT_EQ(Read(target->get_VarCharFile(), 1), "converted");
}

TEST_F(VarLenStorageTest, ShrinkingABlobFieldFreesOnlyTheChainsOfCutRecords) {
    auto* s = static_cast<BLOBStorage*>(NewStorage(Kind::kBlob, kFieldNullable));
    EXPECT_EQ(s->get_NullFile(), nullptr);
    AddRecords(10);
    s->SetRecordCount(10);
    I_LogicalFile* cells = s->get_File();
    EXPECT_EQ(cells->get_Length(), 40u);
    SegmentFile* seg = s->get_SegmentFile();
    std::string const big(300, 'x');  // four segments of 92 data bytes
    for (RecID r = 1; r <= 10; ++r) {
        if (r == 4) continue;  // an empty value: cell 0
        std::uint32_t first = seg->WriteRecord(big.data(), static_cast<std::uint32_t>(big.size()), 0);
        // Each record has a 4-byte cell at (r - 1) * 4 holding the number of its chain's first
        // segment. Record 10, for example, is at offset 36.
        cells->Write_ulong(std::uint64_t(r - 1) * 4, first);
    }
    std::uint32_t const before = seg->get_SegmentCount();

    // Growing never touches the segment file.
    AddRecords(2);
    s->SetRecordCount(12);
    EXPECT_EQ(cells->get_Length(), 48u);
    EXPECT_EQ(seg->get_SegmentCount(), before);

    // Cuts records 4 to 12. Record 4 and the two added records have no chain to free; records 5 to
    // 10 free 6 * 4 = 24 segments, leaving 36 - 24 = 12.
    s->SetRecordCount(3);
    EXPECT_EQ(cells->get_Length(), 12u);
    for (RecID r = 1; r <= 3; ++r) {
        std::string back(big.size(), '\0');
        seg->ReadRecord(back.data(), static_cast<std::uint32_t>(back.size()), cells->Read_ulong((r - 1) * 4));
        EXPECT_EQ(back, big) << r;
    }
    // The chains of records 5 to 10 were the last segments: they are cut off.
    EXPECT_EQ(before, 9u * 4);
    EXPECT_EQ(seg->get_SegmentCount(), 3u * 4);

    s->SetRecordCount(0);
    EXPECT_EQ(cells->get_Length(), 0u);
    // With no records left the segment file shrinks to the start of its data area, not to length
    // 0.
    EXPECT_EQ(seg->get_Length(), SegmentFile::kDataStart);
}

TEST_F(VarLenStorageTest, ShrinkingABinaryExFieldFreesTheChainsOfCutReferences) {
    auto* s = static_cast<BinaryExStorage*>(NewStorage(Kind::kBinaryEx));
    AddRecords(8);
    s->SetRecordCount(8);
    VarCharFile* vc = s->get_VarCharFile();
    SegmentFile* seg = s->get_SegmentFile();
    std::string const big(250, 'y');
    for (RecID r = 1; r <= 8; ++r) {
        if (r % 2) {
            Write(vc, r, "inline");
            continue;
        }
        std::uint32_t first = seg->WriteRecord(big.data(), static_cast<std::uint32_t>(big.size()), 0);
        std::uint8_t cell[10];
        // PutFirstSegmentNumber fills the cell and returns its length. The order in which the two
        // arguments are evaluated does not matter, because the string copies the bytes only after
        // both are done.
        std::string ref(reinterpret_cast<char*>(cell), PutFirstSegmentNumber(cell, first));
        Write(vc, r, ref);
        EXPECT_EQ(s->ReadFirstSegmentNumber(r), first);
    }
    EXPECT_EQ(s->ReadFirstSegmentNumber(1), 0u);  // inline data
    EXPECT_EQ(s->ReadFirstSegmentNumber(99), 0u);  // no such record
    std::uint32_t const segments = seg->get_SegmentCount();
    // Cuts records 5 to 8, of which only 6 and 8 refer to chains, so 16 - 2 * 4 = 8 segments
    // remain. A chain's number is found only in its record's cell, so it has to be read before the
    // cell is gone.
    s->SetRecordCount(4);
    EXPECT_EQ(vc->get_RecordCount(), 4u);
    // Four chains of four segments; those of records 6 and 8 were last.
    EXPECT_EQ(segments, 16u);
    EXPECT_EQ(seg->get_SegmentCount(), 8u);
    std::string back(big.size(), '\0');
    seg->ReadRecord(back.data(), static_cast<std::uint32_t>(back.size()), s->ReadFirstSegmentNumber(4));
    EXPECT_EQ(back, big);
    EXPECT_EQ(Read(vc, 3), "inline");
}

// A result of 0 means that the cell holds no reference. The malformed cells must give it too,
// without reading past the length passed in.
TEST(SegmentReferenceCells, OnlyAWellFormedReferenceNamesASegment) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint32_t first;
    } const cases[] = {
        {{0x65, 0x05}, 5},
        {{0x65, 0x7F}, 127},
        {{0x65}, 0},                        // too short
        {{0x64, 0x05}, 0},                  // another first varint: inline data
        {{0x65, 0x81}, 0},                  // the number does not end within the cell
        {{0x65, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0},  // 11 bytes: inline data
    };
    for (auto const& c : cases)
        EXPECT_EQ(GetFirstSegmentNumber(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size())), c.first);
    // 127 is the largest number that fits in one byte and 128 the first that needs another; the
    // last is the largest 32-bit value.
    for (std::uint32_t first : {1u, 127u, 128u, 70000u, 0xFFFFFFFFu}) {
        std::uint8_t cell[10];
        std::uint32_t n = PutFirstSegmentNumber(cell, first);
        EXPECT_EQ(GetFirstSegmentNumber(cell, n), first) << first;
    }
}

}  // namespace
}  // namespace orx
