// Format upgrades at open, on files the tests write themselves (a current
// database whose header is stamped with an older version): which steps run
// for each version, writable or read-only, the version the header ends
// with, the renumbering of stored type IDs, and a failure in the middle
// that leaves the files as they were.
#include <filesystem>
#include <fstream>

#include "database/database_fixture.h"
#include "database/sys_item_catalogue.h"
#include "support/error_of.h"

namespace orx::test {
namespace {

using Steps = std::vector<std::string>;

// Each test starts from a closed database holding one table, T, whose indexed field k has the 20
// values 3, 6 up to 60. A test ages the files by stamping the header with an older version, opens
// them again, and compares the upgrade steps, the header and the file bytes with what it expects.
class DatabaseUpgrade : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        AddField(t.get(), "k", kTypeLong, kFieldIndexed);
        for (int i = 1; i <= 20; ++i) {
            t->SetBlank(kValueAccessNew);
            Put(t.get(), "k", std::to_string(i * 3));
            t->AddRecord();
        }
        // The header is patched and read through plain file streams, so the database must be
        // closed before Stamp, Stamped or Files touch its files.
        db->Close();
    }
    // Writes the format version into the header record of the description file.
    void Stamp(std::uint16_t version) {
        // Opening for both in and out keeps the rest of the file; out alone would truncate it.
        std::fstream f(Path(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(1024 + 4 + 2);
        // Low byte first: 0x270 is written as 0x70, 0x02 at byte 1030, where Stamped reads it
        // back.
        char bytes[2] = {static_cast<char>(version & 0xFF), static_cast<char>(version >> 8)};
        f.write(bytes, 2);
    }
    std::uint16_t Stamped() {
        std::ifstream f(Path(), std::ios::binary);
        f.seekg(1024 + 4 + 2);
        // Unsigned, because 0x80 in a signed char would be sign-extended: 0x280 would come back as
        // 0xFF80.
        unsigned char bytes[2] = {};
        f.read(reinterpret_cast<char*>(bytes), 2);
        return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    }
    // Every file of the folder with its bytes.
    std::map<std::string, std::string> Files() {
        std::map<std::string, std::string> files;
        for (auto const& e : std::filesystem::directory_iterator(folder.path())) {
            std::ifstream in(e.path(), std::ios::binary);
            files[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }
    // Finds the kind by its position in sSysItemValues; a code with no entry gives kind 0.
    static SysItemKind KindOfCode(std::int32_t code) {
        for (std::uint32_t i = 0; i < kSysItemCount; ++i)
            if (sSysItemValues[i].code == code) return static_cast<SysItemKind>(i);
        return static_cast<SysItemKind>(0);
    }
};

TEST_F(DatabaseUpgrade, EachVersionRunsItsStepsWritableOrReadOnly) {
    Steps const fromFormat24{"ConvertFormat_24_25", "ConvertFormat_25_26", "TypeDescription"};
    // Versions are matched exactly, not rounded to a neighbour: 0x250 is upgraded, while 0x24F and
    // 0x260 are refused with 0x51502.
    struct Case {
        std::uint16_t version;
        std::uint32_t error;  // the same read-only or not
        Steps steps;          // writable; a read-only file runs none
    } const cases[] = {
        {0x200, 0, {"ConvertFormat_24_25_forVarBinary", "ConvertFormat_20_23", "ConvertFormat_23_24",
                    "ConvertFormat_24_25", "ConvertFormat_25_26", "TypeDescription"}},
        {0x230, 0, {"ConvertFormat_24_25_forVarBinary", "ConvertFormat_23_24", "ConvertFormat_24_25",
                    "ConvertFormat_25_26", "TypeDescription"}},
        {0x240, 0, {"ConvertFormat_24_25_forVarBinary", "ConvertFormat_24_25", "ConvertFormat_25_26",
                    "TypeDescription"}},
        {0x24F, 0x51502, {}},
        {0x250, 0, {"ConvertFormat_25_26", "TypeDescription"}},
        {0x260, 0x51502, {}},
        {0x270, 0, {"ConvertTypes_27_28", "ConvertTypes_27_28"}},
        {0x280, 0, {}},
        {0x281, 0x51502, {}},
        {0x000, 0x51502, {}},
        {0x100, 0x51502, {}},
    };
    // Taken once, before any stamping. A writable open converts the files, so each round writes
    // these bytes back first; otherwise a later case would start from an already upgraded
    // database.
    std::map<std::string, std::string> original = Files();
    for (Case const& c : cases) {
        for (bool readOnly : {true, false}) {
            // The trace shows the version in decimal: 0x270 appears as 624.
            SCOPED_TRACE(std::to_string(c.version) + (readOnly ? " read-only" : " writable"));
            for (auto const& [name, bytes] : original) std::ofstream(folder.path() / name, std::ios::binary) << bytes;
            Stamp(c.version);
            smart_ptr<I_Database> db = NewDatabase();
            if (readOnly) db->put_IsReadOnly(true);
            EXPECT_EQ(ErrorOf([&] { db->Open(); }), c.error);
            if (c.error) {
                EXPECT_FALSE(db->get_IsOpen());
                // A refused open must leave the header alone, even when the database was opened
                // writable.
                EXPECT_EQ(Stamped(), c.version);
                continue;
            }
            // A read-only open of an old version succeeds without converting anything, and the
            // table below must still show its 20 records.
            EXPECT_EQ(Imp(db).get_UpgradeSteps(), readOnly ? Steps{} : c.steps);
            smart_ptr<I_TableEx> t = db->get_Table(String("T"));
            ASSERT_TRUE(t);
            EXPECT_EQ(t->get_RecordCount(), 20u);
            db->Close();
            EXPECT_EQ(Stamped(), readOnly ? c.version : kCurrentFormatVersion);
            if (readOnly) continue;
            // Nothing is converted twice.
            db->Open();
            // The list covers the latest open only: the same object reported its steps above and
            // must now report none.
            EXPECT_EQ(Imp(db).get_UpgradeSteps(), Steps{});
            EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
            db->Close();
        }
    }
}

TEST_F(DatabaseUpgrade, StoredTypeIDsFromNineUpMoveUpByOne) {
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    I_Schema* schema = Imp(db).get_Schema();
    SysItemKind typeID = KindOfCode(-328);
    // Two fields' type references, made as items below the table's item.
    smart_ptr<I_TableEx> t = db->get_Table(String("T"));
    auto* storable = static_cast<I_SchemaStorable*>(t->QueryInterface(I_SchemaStorable::kIID));
    std::uint32_t owner = storable->get_SchemaObjectID();
    std::uint32_t fieldItem =
        static_cast<I_SchemaStorable*>(t->get_FieldEx(1)->QueryInterface(I_SchemaStorable::kIID))->get_SchemaObjectID();
    ASSERT_NE(fieldItem, 0u);
    // 9 is the lowest ID that moves, and 5 below stands for those that stay.
    schema->SetProperty(fieldItem, typeID, 9LL, true);
    schema->SetProperty(owner, typeID, 5LL, true);
    db->Close();
    Stamp(0x270);
    db->Open();
    // The version 0x270 lists ConvertTypes_27_28 twice in the test above, yet 9 must become 10,
    // not 11. The schema is fetched again, so the values are those of the reopened database.
    EXPECT_EQ(Imp(db).get_Schema()->GetPropertyAsLong(fieldItem, typeID), 10);
    EXPECT_EQ(Imp(db).get_Schema()->GetPropertyAsLong(owner, typeID), 5);
    db->Close();
    EXPECT_EQ(Stamped(), kCurrentFormatVersion);
}

TEST_F(DatabaseUpgrade, AFailureInTheSecondConversionLeavesTheFilesAsTheyWere) {
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Open();
        smart_ptr<I_TableEx> t = db->CreateTable(String("Flags"));
        AddField(t.get(), "b", kTypeBoolean);
        for (int i = 0; i < 50; ++i) {
            t->SetBlank(kValueAccessNew);
            // Every third record gets 0, the others 1: 17 zeros and 33 ones, so the conversion
            // meets both values.
            Put(t.get(), "b", i % 3 ? "1" : "0");
            t->AddRecord();
        }
        db->Close();
    }
    Stamp(0x230);
    // Taken after the stamp, so the expected bytes include the 0x230 header.
    std::map<std::string, std::string> before = Files();
    smart_ptr<I_Database> db = NewDatabase();
    Imp(db).put_UpgradeStepHook([](char const* step) {
        // The whole name is compared, since ConvertFormat_24_25_forVarBinary runs earlier and
        // starts with the same text. The throw comes before the step is recorded, which is why the
        // list checked below ends with ConvertFormat_23_24.
        if (std::string(step) == "ConvertFormat_24_25") throw xFieldError(0x80514, String("injected"));
    });
    EXPECT_EQ(ErrorOf([&] { db->Open(); }), 0x80514u);
    EXPECT_FALSE(db->get_IsOpen());
    // The boolean field was converted by the step before; nothing of it stays.
    EXPECT_EQ(Imp(db).get_UpgradeSteps(), (Steps{"ConvertFormat_24_25_forVarBinary", "ConvertFormat_23_24"}));
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Stamped(), 0x230);
}

}  // namespace
}  // namespace orx::test
