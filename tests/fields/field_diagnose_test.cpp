// Field diagnosis and maintenance: a field without an index is always
// right; an indexed field's report holds its index's check and its EXPLAIN
// steps; a missing index file is rebuilt; a damaged index file never
// crashes the field: it is reported (false or a coded error) or dropped and
// rebuilt, and a reindex brings back a sound index.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fields/explain_spy.h"
#include "fields/field_index_model.h"
#include "kernel/errors/exceptions.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/string_stream.h"

namespace orx::test {
namespace {

class FieldDiagnose : public FieldTest {
protected:
    I_FieldEx* NewFilled(std::uint16_t flags, RecID n = 400) {
        I_FieldEx* f = NewField("v", kTypeLong, flags);
        model = std::make_unique<IndexedFieldModel>(*table, *f, 21);
        for (RecID r = 1; r <= n; ++r) model->Add(static_cast<int>(r % 25));
        return f;
    }
    std::string Report(I_FieldEx* f, EVerboseLevel level, bool* ok) {
        smart_ptr<String_Stream> out(new String_Stream());
        *ok = f->Diagnose(smart_ptr<I_OStream>(out.get()), level);
        return out->get_String().toUtf8();
    }
    std::filesystem::path IndexPath(I_FieldEx* f) const {
        return std::filesystem::path(folder.str()) /
               ("f_" + std::to_string(table->get_ID()) + "_5_" + std::to_string(f->get_ID()));
    }
    std::unique_ptr<IndexedFieldModel> model;
};

TEST_F(FieldDiagnose, AFieldWithoutAnIndexIsRightAndQuietBelowLevelTwo) {
    I_FieldEx* f = NewFilled(0, 50);
    bool ok = false;
    EXPECT_EQ(Report(f, kVerbose_Low, &ok), "");
    EXPECT_TRUE(ok);
    std::string report = Report(f, kVerbose_Normal, &ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(report.find("Field: v , type Long"), std::string::npos) << report;
    EXPECT_NE(report.find("All right!"), std::string::npos) << report;
}

TEST_F(FieldDiagnose, AnIndexedFieldReportsItsIndexCheckAndSteps) {
    I_FieldEx* f = NewFilled(kFieldIndexed);
    bool ok = false;
    std::string report = Report(f, kVerbose_High, &ok);
    EXPECT_TRUE(ok) << report;
    EXPECT_NE(report.find("IndexFile"), std::string::npos) << report;
    // Without a stream the check still runs.
    EXPECT_TRUE(f->Diagnose(nullptr, kVerbose_High));

    ExplainSpy root;
    EXPECT_TRUE(f->DiagnoseWithExplain(nullptr, kVerbose_None, &root));
    ASSERT_EQ(root.children.size(), 1u);
    ExplainSpy const& field = *root.children[0];
    EXPECT_EQ(field.target, "Field");
    EXPECT_EQ(field.detail, "v");
    EXPECT_EQ(field.action, "Diagnose");
    ASSERT_EQ(field.children.size(), 1u);
    EXPECT_EQ(field.children[0]->target, "Field.Index");
    EXPECT_EQ(field.children[0]->action, "Diagnose");
}

TEST_F(FieldDiagnose, TheReportGoesIntoATextFileAtALocation) {
    I_FieldEx* f = NewFilled(kFieldIndexed, 100);
    auto* field = dynamic_cast<Field_Imp*>(f);
    std::filesystem::path path = std::filesystem::path(folder.str()) / "diagnose.txt";
    smart_ptr<I_Location> where(CreateDiskLocation(String::fromUtf8(path.string())).get());
    EXPECT_TRUE(field->Diagnose(*where, kVerbose_Normal));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Field: v , type Long"), std::string::npos) << text;
    EXPECT_NE(text.find("All right!"), std::string::npos) << text;
    // A null stream through the class itself is still the stream form.
    EXPECT_TRUE(field->Diagnose(nullptr, kVerbose_Normal));
}

TEST_F(FieldDiagnose, AMissingIndexFileIsRebuilt) {
    I_FieldEx* f = NewFilled(kFieldIndexed);
    model->Storage().Close();
    ASSERT_TRUE(std::filesystem::remove(IndexPath(f)));
    model->Storage().Open();
    ASSERT_TRUE(model->HasIndexFile());
    EXPECT_TRUE(f->Diagnose(nullptr, kVerbose_None));
    ASSERT_NO_FATAL_FAILURE(model->VerifySearches(10));

    // Compact makes an index that went missing while open.
    model->Storage().ThrowOutIndexFile();
    ASSERT_FALSE(model->HasIndexFile());
    f->Compact();
    EXPECT_TRUE(model->HasIndexFile());
    ASSERT_NO_FATAL_FAILURE(model->VerifySearches(5));
}

struct Damage {
    char const* what;
    std::uint64_t offset;  // from the file's start
    std::uint64_t length;  // 0: the file is cut at offset
    bool reported;         // diagnose must see it (the index still opens)
};

class FieldDamagedIndex : public FieldDiagnose, public ::testing::WithParamInterface<Damage> {};

TEST_P(FieldDamagedIndex, IsReportedOrRebuiltAndNeverCrashes) {
    Damage d = GetParam();
    I_FieldEx* f = NewFilled(kFieldIndexed, 3000);
    model->Storage().Close();
    std::filesystem::path path = IndexPath(f);
    std::uint64_t size = std::filesystem::file_size(path);
    ASSERT_LT(d.offset, size);
    if (d.length == 0) {
        std::filesystem::resize_file(path, d.offset);
    } else {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(d.offset));
        for (std::uint64_t i = 0; i < d.length && d.offset + i < size; ++i) file.put(static_cast<char>(0xA5 ^ i));
    }
    // The field opens whatever the index file holds.
    ASSERT_NO_THROW(model->Storage().Open());

    bool ok = true, coded = false;
    try {
        ok = f->Diagnose(nullptr, kVerbose_None);
    } catch (xException const&) {
        coded = true;
    }
    if (d.reported) {
        EXPECT_TRUE(coded || !ok);
    }
    if (!coded && ok) {
        // An index that diagnoses as right answers right.
        ASSERT_NO_FATAL_FAILURE(model->VerifySearches(10));
    } else {
        // Searches over the damaged index fail with a code, or answer.
        try {
            f->FindValue(model->Value(3), nullptr);
            f->FindRange(smart_ptr<Range const>(new Range(true, model->Value(2), model->Value(9), true)), nullptr);
        } catch (xException const&) {
        }
    }
    f->Reindex();
    EXPECT_TRUE(f->Diagnose(nullptr, kVerbose_None));
    ASSERT_NO_FATAL_FAILURE(model->VerifySearches(10));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, FieldDamagedIndex,
    ::testing::Values(Damage{"page file header", 0, 32, false}, Damage{"index header counts", 8, 12, false},
                      Damage{"inventory page", 4096, 64, false}, Damage{"catalog page", 8192, 4096, false},
                      Damage{"first data page", 12288, 4096, true}, Damage{"all pages", 4096, 1 << 20, false},
                      Damage{"cut after the header", 4096, 0, false}, Damage{"cut in a data page", 14000, 0, true}),
    [](testing::TestParamInfo<Damage> const& info) {
        std::string n = info.param.what;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

}  // namespace
}  // namespace orx::test
