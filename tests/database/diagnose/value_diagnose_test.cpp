// The fuller diagnose levels read every value: an index whose keys differ
// from its field's values (cells zeroed under it) and a pointer to a record
// its target table does not hold fail the diagnose from the normal level
// on, and the report names the records; the quick levels check structure
// and counts only. The damage is made in the closed files, and the checks
// run after a reopen.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "database/database_fixture.h"
#include "zshared/system/property_container.h"
#include "zshared/streams/string_stream.h"

namespace orx::test {
namespace {

constexpr int kRecords = 40;

std::string Cells(std::initializer_list<std::uint32_t> values) {
    std::string bytes;
    for (std::uint32_t v : values)
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

struct Damage {
    char const* name;
    std::string find;     // cells as written, in the data volume
    std::string replace;  // what the damage leaves there
    char const* reported;
    bool quickPasses;  // whether the quick levels miss it (pointers are also checked by their link)
};

class ValueDiagnose : public DatabaseTest, public ::testing::WithParamInterface<Damage> {
protected:
    void MakeDatabase() {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> people = db->CreateTable(String("People"));
        smart_ptr<I_TableEx> pets = db->CreateTable(String("Pets"));
        AddField(people.get(), "code", kTypeLong, kFieldIndexed | kFieldUnique);
        smart_ptr<PropertyContainer> ptr = new PropertyContainer;
        ptr->Add(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(people.get())));
        pets->CreateField(String("owner"), kTypeObjectPtr, kFieldNullable, smart_ptr<I_PropertyContainer>(ptr.get()));
        for (int i = 1; i <= kRecords; ++i) {
            people->SetBlank(kValueAccessNew);
            Put(people.get(), "code", std::to_string(1000 + i));
            people->AddRecord();
        }
        // Owners counted down, so their cells are a run no other field holds.
        for (int i = 1; i <= kRecords; ++i) {
            pets->SetBlank(kValueAccessNew);
            Put(pets.get(), "owner", std::to_string(kRecords + 1 - i));
            pets->AddRecord();
        }
        db->Close();
    }

    void DamageDataVolume(Damage const& d) {
        std::string path = Path("db") + ".dat";
        std::string bytes;
        {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        std::size_t at = bytes.find(d.find);
        ASSERT_NE(at, std::string::npos) << d.name << ": the cells are not in the data volume";
        ASSERT_EQ(bytes.find(d.find, at + 1), std::string::npos) << d.name << ": the cells are there twice";
        bytes.replace(at, d.replace.size(), d.replace);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    static std::string Report(I_Database& db, EVerboseLevel level, bool* ok) {
        smart_ptr<String_Stream> out(new String_Stream);
        *ok = db.Diagnose(smart_ptr<I_OStream>(out.get()), level);
        return out->get_String().toUtf8();
    }
};

TEST_P(ValueDiagnose, TheFullerLevelsFindWhatTheCountsCannot) {
    Damage const& d = GetParam();
    MakeDatabase();
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Open();
        for (EVerboseLevel level : {kVerbose_Normal, kVerbose_VeryHigh}) {
            EXPECT_TRUE(db->Diagnose(nullptr, level)) << "sound at level " << level;
        }
        db->Close();
    }
    DamageDataVolume(d);
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    // The quick levels see sound structure and counts.
    if (d.quickPasses) {
        EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None)) << d.name;
    }
    for (EVerboseLevel level : {kVerbose_Normal, kVerbose_High, kVerbose_VeryHigh}) {
        EXPECT_FALSE(db->Diagnose(nullptr, level)) << d.name << " at level " << level;
        bool ok = true;
        std::string report = Report(*db, level, &ok);
        EXPECT_FALSE(ok) << d.name;
        EXPECT_NE(report.find(d.reported), std::string::npos) << d.name << "\n" << report;
    }
    db->Close();
}

INSTANTIATE_TEST_SUITE_P(
    Damages, ValueDiagnose,
    ::testing::Values(
        // A unique field reading 0 where its index holds the real codes.
        Damage{"ZeroedCodes", Cells({1005, 1006, 1007, 1008}), Cells({0, 0, 0, 0}),
               "(!) The index holds record 5 under a key that is not its value.", true},
        Damage{"ChangedCode", Cells({1011, 1012, 1013}), Cells({1011, 7777}), "(!) The index holds record 12", true},
        Damage{"PointerToAMissingRecord", Cells({30, 29, 28, 27}), Cells({30, 29, 999}),
               "(!) Record 13 points at record 999, which the target table does not hold.", false},
        Damage{"PointerPastTheEnd", Cells({3, 2, 1}), Cells({3, 0xFFFFFFFF}),
               "points at record 4294967295", false}),
    [](auto const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orx::test
