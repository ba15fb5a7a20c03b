// BLOB fields: values of any size as segment-file chains per record, the
// edit's chain bookkeeping, import and export through disk files, the
// segment size and the schema properties.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "fields/blob/blob_fixture.h"
#include "storage/fields/fld_storage_blob.h"
#include "zshared/streams/disk_location.h"
#include "zshared/system/property_container.h"

namespace orx::test {
namespace {

// This counts the segments of the whole file and not of one value, so tests compare it before and
// after a step.
std::uint32_t Segments(ZBlob* f) { return f->get_SegmentFile()->get_SegmentCount(); }

smart_ptr<I_PropertyContainer> SegmentProps(long long size) {
    smart_ptr<I_PropertyContainer> c(new PropertyContainer);
    c->Add(smart_ptr<I_Property>(new Prop_SegmentSize(size)));
    return c;
}

// Sizes around the segment limits of a 1024-byte segment (988 data bytes),
// empty values, NULLs and a few MiB.
std::size_t SizeAt(int i, std::mt19937& rng) {
    // With 988 data bytes a segment, 989 bytes need a second one, 1,976 fill two exactly and 1,977
    // start a third.
    static std::size_t const edges[] = {0, 1, 987, 988, 989, 1976, 1977, 4096, 3u << 20};
    if (i < static_cast<int>(std::size(edges))) return edges[i];
    return rng() % 5000;
}

struct ModelCase {
    char const* name;
    bool compressed;
    bool swapped;
};

class BlobModel : public BlobFieldTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(BlobModel, RandomValuesRoundTripThroughEditsDeletesAndReopen) {
    ModelCase const& c = GetParam();
    // The flag is set before NewBlob so that the field's files are made under it.
    table->storage->swapFiles = c.swapped;
    ZBlob* f = NewBlob("b", c.compressed ? kFieldCompressed : 0);
    ASSERT_EQ(f->get_Compressed(), c.compressed);
    std::mt19937 rng(11);
    std::map<RecID, Bytes> model;
    for (int i = 0; i < 60; ++i) {
        Bytes v;
        // Skipping the assignment leaves v as nullopt, so i = 3, 10, 17 and so on append NULLs.
        if (i % 7 != 3) v = SeededBytes(SizeAt(i, rng), i, i % 2 == 0);
        model[Append(f, v)] = v;
    }
    // Updates, deletes (the chain goes with the record) and records added after.
    for (int i = 0; i < 40; ++i) {
        RecID r = 1 + rng() % model.size();
        if (!table->storage->get_RecordExists(r)) continue;
        Bytes v;
        // Up to 2,999 bytes take at most four segments, so an update can make a chain longer or
        // shorter. Where i is a multiple of 5, the record becomes NULL and its chain must be
        // freed.
        if (i % 5 != 0) v = SeededBytes(rng() % 3000, 100 + i, i % 3 == 0);
        Update(f, r, v);
        model[r] = v;
    }
    for (RecID r : {RecID(4), RecID(9), RecID(17)}) {
        // The field is told first, while the record still exists and its cell can lead to the
        // chain. After the storage has deleted the record, that link is gone.
        f->OnDeleteRecord(r);
        table->storage->DeleteRecord(r);
        model.erase(r);
    }
    // A set that goes at once (a DELETE of many rows) frees each chain too.
    BitSet going(model.rbegin()->first);
    for (RecID r : {RecID(21), RecID(22), RecID(23), RecID(30), RecID(41)}) going.Include(r);
    // The same order holds for a set: the field frees the chains of the whole set before the first
    // record is deleted.
    f->OnDeleteRecords(going);
    going.ForEach([&](RecID r) {
        table->storage->DeleteRecord(r);
        model.erase(r);
    });
    for (auto const& [r, v] : model) ASSERT_EQ(Read(f, r), v) << r;
    Reopen(f);
    for (auto const& [r, v] : model) ASSERT_EQ(Read(f, r), v) << r;
    EXPECT_TRUE(f->Diagnose(nullptr, kVerbose_None));
    // No chain leaked on the way: once every value goes, so do all segments.
    for (auto const& [r, v] : model) Update(f, r, std::nullopt);
    // Deleted records are no longer in the model and so are not set to NULL here. A chain that
    // their deletion left behind would keep the file longer than kDataStart.
    EXPECT_EQ(f->get_SegmentFile()->get_Length(), SegmentFile::kDataStart);
}

INSTANTIATE_TEST_SUITE_P(Forms, BlobModel,
                         ::testing::Values(ModelCase{"Plain", false, false}, ModelCase{"Compressed", true, false},
                                           ModelCase{"PlainSwapped", false, true},
                                           ModelCase{"CompressedSwapped", true, true}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(BlobFieldTest, AFieldIsABlobThatNeverIndexes) {
    // The index flags are passed on purpose and must be dropped, while the field is nullable
    // although that flag was not given.
    ZBlob* f = NewBlob("b", kFieldIndexed | kFieldUnique | kFieldIndexHashed);
    EXPECT_EQ(f->get_Type(), kTypeBLOB);
    EXPECT_EQ(f->get_TypeString().toUtf8(), "BLOB");
    EXPECT_TRUE(f->get_Nullable());
    EXPECT_FALSE(f->get_Indexed());
    EXPECT_FALSE(f->get_Unique());
    EXPECT_EQ(f->get_SegmentSize(), 1024u);
    EXPECT_NE(f->QueryInterface(I_FldBlobEx::kIID), nullptr);
    EXPECT_EQ(f->get_Properties()->get_Property(String("segmentSize"))->get_LongValue(), 1024);
}

TEST_F(BlobFieldTest, EmptyValuesAreNotNullAndStayEmptyWhenRecordsAreRewritten) {
    ZBlob* f = NewBlob("b");
    RecID r = Append(f, std::string());
    EXPECT_EQ(Read(f, r), std::string());
    // A chain exists even for an empty value. A first segment other than 0 is what tells it from
    // NULL.
    EXPECT_NE(f->get_FirstSegment(), 0u);
    // Writing the record again without an edit keeps its chain.
    std::uint32_t first = f->get_FirstSegment();
    f->WriteValue(r);
    EXPECT_EQ(Read(f, r), std::string());
    EXPECT_EQ(f->get_FirstSegment(), first);
    // Copying it into another record copies an empty chain, not a NULL.
    RecID r2 = table->AddRecord();
    Go(f, r);
    // The field still holds r's value here, so writing it under r2 makes a copy, which must get a
    // chain of its own.
    f->WriteValue(r2);
    EXPECT_EQ(Read(f, r2), std::string());
    Go(f, r2);
    EXPECT_NE(f->get_FirstSegment(), first);
}

TEST_F(BlobFieldTest, ACopiedValueGetsAChainOfItsOwn) {
    ZBlob* f = NewBlob("b");
    RecID a = Append(f, SeededBytes(3000, 1));
    Go(f, a);
    std::uint32_t first = f->get_FirstSegment();
    RecID b = table->AddRecord();
    // Nothing was edited, so the field still points to a's chain. Stored as it is, both records
    // would share that chain, and deleting a would destroy b's value.
    f->WriteValue(b);
    Go(f, b);
    EXPECT_NE(f->get_FirstSegment(), first);
    // Deleting one leaves the other whole.
    f->OnDeleteRecord(a);
    table->storage->DeleteRecord(a);
    EXPECT_EQ(Read(f, b), SeededBytes(3000, 1));
    EXPECT_TRUE(f->Diagnose(nullptr, kVerbose_None));
}

TEST_F(BlobFieldTest, AnEditKeepsTheStoredChainUntilTheRecordIsWritten) {
    ZBlob* f = NewBlob("b");
    RecID r = Append(f, SeededBytes(2500, 1));
    // 2,500 bytes take three segments of 988.
    std::uint32_t stored = Segments(f);
    Go(f, r);
    f->WriteData("first", 5);
    f->WriteData("second", 6);  // drops the chain of the first write
    // Each of the two writes needs one segment. The count is just one above the stored three
    // because the second write freed the chain of the first.
    EXPECT_EQ(Segments(f), stored + 1);
    // The record still reads its stored value until it is written.
    smart_ptr<I_Value> cell = f->get_Value()->Clone(false);
    // Reading into a separate cell leaves the field's pending edit alone.
    f->ReadValue(r, cell.get());
    EXPECT_EQ(Read(f, r), SeededBytes(2500, 1));
    Go(f, r);
    // The edit is made again because moving to a record drops an unsaved chain.
    f->WriteData("second", 6);
    f->WriteValue(r);
    f->put_IsDirty(false);
    EXPECT_EQ(Read(f, r), std::string("second"));
    EXPECT_TRUE(f->Diagnose(nullptr, kVerbose_None));
}

TEST_F(BlobFieldTest, DeletingDataThenWritingFreesTheChainAndLeavesANullCell) {
    ZBlob* f = NewBlob("b");
    RecID r = Append(f, SeededBytes(5000, 2));
    Go(f, r);
    f->DeleteData();
    EXPECT_TRUE(f->get_IsNull());
    // DeleteData makes the field NULL at once, and WriteValue then stores that. This is the only
    // record, so the file must shrink back to kDataStart.
    f->WriteValue(r);
    EXPECT_EQ(Read(f, r), std::nullopt);
    EXPECT_EQ(f->get_SegmentFile()->get_Length(), SegmentFile::kDataStart);
}

TEST_F(BlobFieldTest, MovingAwayFromAnUnsavedChainDropsIt) {
    ZBlob* f = NewBlob("b");
    RecID a = Append(f, std::string("kept"));
    RecID b = Append(f, std::string("other"));
    std::uint64_t length = f->get_SegmentFile()->get_Length();
    Go(f, a);
    // 9,000 bytes add ten segments that no record refers to yet. Going to b must free them and
    // bring the file back to its earlier length.
    f->WriteData(SeededBytes(9000, 3).data(), 9000);
    Go(f, b);
    EXPECT_EQ(f->get_SegmentFile()->get_Length(), length);
    EXPECT_EQ(Read(f, a), std::string("kept"));
}

TEST_F(BlobFieldTest, ReadDataCopiesAtMostTheStoredBytes) {
    ZBlob* f = NewBlob("b");
    RecID r = Append(f, std::string("abc"));
    Go(f, r);
    char buffer[8] = "zzzzzzz";
    // The result is the count asked for, 8, though just 3 bytes are stored. The rest of the buffer
    // is untouched, so a z still follows "abc".
    EXPECT_EQ(f->ReadData(buffer, 8), 8u);
    EXPECT_EQ(std::string(buffer, 4), std::string("abcz"));
    EXPECT_EQ(f->ReadData(buffer, 2), 2u);
}

TEST_F(BlobFieldTest, BadArgumentsAreRefusedWithCodes) {
    ZBlob* f = NewBlob("b");
    table->AddRecord();
    // A null pointer is refused when the length is not 0, and the field must stay NULL. With
    // length 0 it is accepted and gives an empty value.
    EXPECT_EQ(ErrorOf([&] { f->WriteData(nullptr, 5); }), 0x54501u);
    EXPECT_TRUE(f->get_IsNull());
    f->WriteData(nullptr, 0);
    EXPECT_FALSE(f->get_IsNull());
}

TEST_F(BlobFieldTest, SegmentSizeHasAFloorAndIsFixedOnceTheFileExists) {
    smart_ptr<I_FieldEx> fresh = MakeNewField(String("b"), kTypeBLOB);
    auto* b = dynamic_cast<ZBlob*>(fresh.get());
    // This field has no file yet, so the size can still be set, and 10 is raised to the floor of
    // 128.
    b->put_SegmentSize(10);
    EXPECT_EQ(b->get_SegmentSize(), 128u);
    ZBlob* f = NewBlob("c", 0, SegmentProps(300));
    EXPECT_EQ(f->get_SegmentSize(), 300u);
    EXPECT_EQ(f->get_SegmentFile()->get_SegmentSize(), 300u);
    // Once the file exists, the new size is ignored without an error, because the segments already
    // follow the old one.
    f->put_SegmentSize(4096);
    EXPECT_EQ(f->get_SegmentSize(), 300u);
}

TEST_F(BlobFieldTest, FilesImportAndExportAndAMissingFileChangesNothing) {
    ZBlob* f = NewBlob("b");
    RecID r = Append(f, std::string("before"));
    std::string in = folder.str() + "/in.bin", out = folder.str() + "/out.bin";
    std::string bytes = SeededBytes(70000, 4);
    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // FromFile reads them.
    std::ofstream(in, std::ios::binary) << bytes;
    Go(f, r);
    // The field must not be dirty after the failure, or the next write could store a half-made
    // edit over "before".
    EXPECT_NE(ErrorOf([&] { f->FromFile(*CreateDiskLocation(String::fromUtf8(folder.str() + "/none"))); }), 0u);
    EXPECT_FALSE(f->get_IsDirty());
    f->FromFile(*CreateDiskLocation(String::fromUtf8(in)));
    f->WriteValue(r);
    f->put_IsDirty(false);
    EXPECT_EQ(Read(f, r), bytes);
    f->ToFile(*CreateDiskLocation(String::fromUtf8(out)));
    std::ifstream got(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(got), {}), bytes);
    // An empty file gives an empty value, not a NULL.
    std::ofstream(in, std::ios::binary | std::ios::trunc);
    Go(f, r);
    f->FromFile(*CreateDiskLocation(String::fromUtf8(in)));
    f->WriteValue(r);
    EXPECT_EQ(Read(f, r), std::string());
}

TEST_F(BlobFieldTest, NullSearchesScanTheCells) {
    ZBlob* f = NewBlob("b");
    // i = 0, 3, 6 and 9 give NULLs, which are records 1, 4, 7 and 10. The other six records hold 1
    // to 8 bytes.
    for (int i = 0; i < 10; ++i) Append(f, i % 3 == 0 ? Bytes() : Bytes(std::string(i, 'x')));
    smart_ptr<BitSet> nulls = f->FindNulls(nullptr);
    smart_ptr<BitSet> values = f->FindNotNulls(nullptr);
    ASSERT_TRUE(nulls && values);
    EXPECT_EQ(nulls->get_Count(), 4u);
    EXPECT_EQ(values->get_Count(), 6u);
    EXPECT_TRUE(nulls->Contains(1) && nulls->Contains(10) && values->Contains(2));
}

TEST_F(BlobFieldTest, SettingsPersistAsSchemaPropertiesAndAReadOnlySchemaRefusesThem) {
    smart_ptr<TestSchema> schema(new TestSchema);
    ZBlob* f = NewBlob("b", 0, SegmentProps(512));
    f->put_Schema(schema.get());
    f->put_SchemaObjectID(5);
    f->WriteProperties();
    EXPECT_EQ(schema->GetPropertyAsLong(5, kProp_Segment, nullptr), 512);
    EXPECT_EQ(schema->GetPropertyAsLong(5, kProp_Compressed, nullptr), 0);
    schema->readOnly = true;
    // The refusal must come before the setting changes, or the field and its schema would disagree
    // about compression.
    EXPECT_EQ(ErrorOf([&] { f->put_Compressed(true); }), 0x51503u);
    EXPECT_FALSE(f->get_Compressed());
    // With a read-only schema this is an error, even though the same call on an existing file is
    // otherwise ignored.
    EXPECT_EQ(ErrorOf([&] { f->put_SegmentSize(200); }), 0x51503u);
    schema->readOnly = false;
    f->put_Compressed(true);
    // The setter writes the property through by itself, with no further call to WriteProperties.
    EXPECT_EQ(schema->GetPropertyAsLong(5, kProp_Compressed, nullptr), 1);
    f->put_Schema(nullptr);
}

}  // namespace
}  // namespace orx::test
