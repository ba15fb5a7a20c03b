// BLOB compression and maintenance: compressing and decompressing every
// record with undo on failure, damaged compressed records, the 32 MiB
// streaming threshold, compaction, the diagnosis and the format-24 upgrade.
#include <gtest/gtest.h>

#include <map>

#include "fields/blob/blob_fixture.h"
#include "storage/fields/compressed_record.h"
#include "zshared/streams/string_stream.h"

namespace orx::test {
namespace {

class BlobMaintenance : public BlobFieldTest {
protected:
    // Records 1..n with values of a few kinds: empty, NULL, short, long.
    std::map<RecID, Bytes> Fill(ZBlob* f, int n) {
        std::map<RecID, Bytes> model;
        for (int i = 0; i < n; ++i) {
            Bytes v;
            if (i % 6 == 1) v = std::string();
            else if (i % 6 != 4) v = SeededBytes(200 + 900 * (i % 5), i, true);
            model[Append(f, v)] = v;
        }
        return model;
    }
    void Expect(ZBlob* f, std::map<RecID, Bytes> const& model) {
        for (auto const& [r, v] : model) ASSERT_EQ(Read(f, r), v) << r;
    }
    // Overwrites 4 bytes of the field's segment file.
    static void Poke(ZBlob* f, std::uint64_t at, std::uint32_t value) {
        f->get_SegmentFile()->Write_ulong(at, value);
    }
    static std::uint64_t HeaderOf(ZBlob* f, std::uint32_t segment) {
        return SegmentFile::kDataStart + std::uint64_t(segment - 1) * f->get_SegmentSize();
    }
    std::uint32_t FirstOf(ZBlob* f, RecID r) {
        Go(f, r);
        return f->get_FirstSegment();
    }
};

TEST_F(BlobMaintenance, CompressionOnAndOffKeepsEveryValue) {
    ZBlob* f = NewBlob("b");
    auto model = Fill(f, 30);
    f->put_Compressed(true);
    EXPECT_TRUE(f->get_Compressed());
    Expect(f, model);
    // The stored bytes are the compressed ones.
    Go(f, 3);
    EXPECT_LT(f->get_DataSize_IgnoreCompression(), f->get_DataSize());
    Reopen(f);
    Expect(f, model);
    f->put_Compressed(false);
    EXPECT_FALSE(f->get_Compressed());
    Expect(f, model);
    Go(f, 3);
    EXPECT_EQ(f->get_DataSize_IgnoreCompression(), f->get_DataSize());
    EXPECT_TRUE(f->Diagnose(nullptr, kVerbose_None));
}

TEST_F(BlobMaintenance, TurningCompressionOnTwiceWritesTheSchemaOnce) {
    smart_ptr<TestSchema> schema(new TestSchema);
    ZBlob* f = NewBlob("b");
    f->put_Schema(schema.get());
    f->put_SchemaObjectID(3);
    f->put_Compressed(true);
    EXPECT_EQ(schema->GetProperty(3, kProp_Compressed).toUtf8(), "1");
    schema->SetProperty(3, kProp_Compressed, 7LL, true);
    f->put_Compressed(true);
    EXPECT_EQ(schema->GetProperty(3, kProp_Compressed).toUtf8(), "7");
    f->put_Schema(nullptr);
}

TEST_F(BlobMaintenance, AFailureWhileCompressingPutsEveryRecordBack) {
    ZBlob* f = NewBlob("b");
    auto model = Fill(f, 8);
    // Record 6's chain is damaged: compressing stops there.
    Poke(f, HeaderOf(f, FirstOf(f, 6)) + 12, 77);
    model.erase(6);
    EXPECT_EQ(ErrorOf([&] { f->put_Compressed(true); }), 0x99518u);
    EXPECT_FALSE(f->get_Compressed());
    EXPECT_EQ(f->get_Compressor(), nullptr);
    Expect(f, model);
    Go(f, 3);
    EXPECT_EQ(f->get_DataSize_IgnoreCompression(), f->get_DataSize());
}

TEST_F(BlobMaintenance, DamagedCompressedRecordsGiveCodedErrors) {
    ZBlob* f = NewBlob("b", kFieldCompressed);
    RecID a = Append(f, SeededBytes(5000, 1, true));
    RecID b = Append(f, SeededBytes(5000, 2, true));
    // Bytes of a's stream changed.
    Poke(f, HeaderOf(f, FirstOf(f, a)) + SegmentHeader::kSize + 8, 0x12345678);
    EXPECT_EQ(ErrorOf([&] { Read(f, a); }), 0x9952Eu);
    // b claims an uncompressed size its bytes cannot expand to.
    Poke(f, HeaderOf(f, FirstOf(f, b)) + 24, 0xFFFFFFF0u);
    EXPECT_EQ(ErrorOf([&] { Read(f, b); }), 0x9952Eu);
}

TEST_F(BlobMaintenance, ValuesEitherSideOfTheStreamingThresholdRoundTrip) {
    ZBlob* f = NewBlob("b", kFieldCompressed);
    std::size_t sizes[] = {kCompressionChunkThreshold - 1, kCompressionChunkThreshold};
    std::map<RecID, Bytes> model;
    for (std::size_t n : sizes) model[Append(f, SeededBytes(n, static_cast<unsigned>(n % 5), true))] = SeededBytes(n, static_cast<unsigned>(n % 5), true);
    Expect(f, model);
    // Overwriting a streamed value leaves no tail of the old one.
    Update(f, 2, SeededBytes(kCompressionChunkThreshold + 10, 9, true));
    model[2] = SeededBytes(kCompressionChunkThreshold + 10, 9, true);
    Expect(f, model);
    EXPECT_TRUE(f->Diagnose(nullptr, kVerbose_None));
}

TEST_F(BlobMaintenance, EmptyValuesStayEmptyThroughCompression) {
    ZBlob* f = NewBlob("b");
    RecID r = Append(f, std::string());
    f->put_Compressed(true);
    EXPECT_EQ(Read(f, r), std::string());
    f->put_Compressed(false);
    EXPECT_EQ(Read(f, r), std::string());
}

TEST_F(BlobMaintenance, CompactionMovesChainsIntoHolesAndRepointsTheirCells) {
    ZBlob* f = NewBlob("b");
    auto model = Fill(f, 40);
    for (RecID r = 2; r <= 38; r += 3) {
        Update(f, r, std::nullopt);
        model[r] = std::nullopt;
    }
    std::uint64_t before = f->get_SegmentFile()->get_Length();
    ASSERT_FALSE(f->get_SegmentFile()->get_IsCompact());
    f->Compact(0);  // one pass
    Expect(f, model);
    bool compact = false;
    for (int i = 0; i < 200 && !compact; ++i) compact = f->Compact(50);
    EXPECT_TRUE(compact);
    EXPECT_LT(f->get_SegmentFile()->get_Length(), before);
    Expect(f, model);
    EXPECT_TRUE(f->Diagnose(nullptr, kVerbose_None));
    EXPECT_TRUE(f->Compact(0));
}

TEST_F(BlobMaintenance, DiagnosisFindsCellsThatPointPastTheFileOrShareAChain) {
    ZBlob* f = NewBlob("b");
    auto model = Fill(f, 6);
    auto diagnose = [&](std::string* text) {
        smart_ptr<String_Stream> report(new String_Stream);
        bool ok = f->Diagnose(smart_ptr<I_OStream>(report.get()), kVerbose_VeryHigh);
        *text = report->get_String().toUtf8();
        return ok;
    };
    std::string text;
    EXPECT_TRUE(diagnose(&text)) << text;
    I_LogicalFile* cells = f->get_Storage()->get_File();
    std::uint32_t first1 = FirstOf(f, 1);
    cells->Write_ulong(4 * (3 - 1), first1);  // record 3 shares record 1's chain
    EXPECT_FALSE(diagnose(&text));
    EXPECT_NE(text.find("already in use."), std::string::npos) << text;
    cells->Write_ulong(4 * (3 - 1), 999999);
    EXPECT_FALSE(diagnose(&text));
    EXPECT_NE(text.find("is bigger of the last segment"), std::string::npos) << text;
}

TEST_F(BlobMaintenance, TheFormat24UpgradeKeepsValuesAndStopsAtADamagedFile) {
    ZBlob* f = NewBlob("b");
    auto model = Fill(f, 10);
    f->Convert_24_25();
    Expect(f, model);
    Poke(f, 0, 3);  // a segment size no segment file has
    f->get_SegmentFile()->Close();
    f->get_SegmentFile()->Open();
    EXPECT_EQ(ErrorOf([&] { f->Convert_24_25(); }), 0x9952Au);
    Poke(f, 0, f->get_SegmentSize());
    f->get_SegmentFile()->Close();
    f->get_SegmentFile()->Open();
    Expect(f, model);
}

}  // namespace
}  // namespace orx::test
