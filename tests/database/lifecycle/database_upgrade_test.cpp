// Format upgrades at open, on files the tests write themselves (a current
// database whose header is stamped with an older version): which steps run
// for each version, writable or read-only, the version the header ends
// with, the renumbering of stored type IDs, and a failure in the middle
// that leaves the files as they were; old files under a structure key and
// a data key.
#include <filesystem>
#include <fstream>

#include "database/database_fixture.h"
#include "database/file_bytes.h"
#include "database/i_view.h"
#include "database/schema/sys_item_catalogue.h"
#include "fields/blob/blob_column_field.h"
#include "fields/text/string_field.h"
#include "kernel/encryption/encryptable_imp.h"
#include "storage/files/i_encryptable_file.h"
#include "storage/files/i_logical_file.h"
#include "storage/files/segment_file.h"
#include "storage/volume/file_aspect_cached.h"
#include "storage/volume/page_cache.h"
#include "support/error_of.h"
#include "zshared/containers/bit_set.h"

namespace orx::test {
namespace {

using Steps = std::vector<std::string>;

// Makes a small current database with 20 records, closes it and lets each test stamp an older
// version into the header. Apart from the stamp the files keep the layout in which they were
// written.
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
            // The values are 3, 6 and so on up to 60, in an indexed field, so the conversions have
            // an index to keep as well as records.
            Put(t.get(), "k", std::to_string(i * 3));
            t->AddRecord();
        }
        db->Close();
    }
    void Stamp(std::uint16_t version) { StampFormatVersion(version); }
    std::uint16_t Stamped() {
        std::ifstream f(Path(), std::ios::binary);
        // The version sits at byte 1030 and is read straight from the file, so the check does not
        // depend on what an open database reports.
        f.seekg(1024 + 4 + 2);
        unsigned char bytes[2] = {};
        f.read(reinterpret_cast<char*>(bytes), 2);
        // The low byte comes first: the bytes 30 and 02 (hex) give 0x230. A read that fails leaves
        // both bytes zero and the result 0, which is none of the versions that open.
        return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    }
    // Every file of the folder with its bytes.
    std::map<std::string, std::string> Files() {
        // The map is keyed by file name, so comparing two of them finds changed bytes as well as
        // files that were added or are gone.
        std::map<std::string, std::string> files;
        for (auto const& e : std::filesystem::directory_iterator(folder.path())) {
            std::ifstream in(e.path(), std::ios::binary);
            files[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }
    // The position of an entry in sSysItemValues is its kind, so the search by code returns the
    // index. When no entry has the code, the result is the kind with index 0.
    static SysItemKind KindOfCode(std::int32_t code) {
        for (std::uint32_t i = 0; i < kSysItemCount; ++i)
            if (sSysItemValues[i].code == code) return static_cast<SysItemKind>(i);
        return static_cast<SysItemKind>(0);
    }
};

TEST_F(DatabaseUpgrade, EachVersionRunsItsStepsWritableOrReadOnly) {
    Steps const fromFormat24{"ConvertFormat_24_25", "ConvertFormat_25_26", "TypeDescription"};
    // One row for each version, known or not. A version between two known ones, such as 0x24F, or
    // above the newest, such as 0x281, must be refused and not rounded to a neighbour.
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
    // Taken before the first stamp, so each run starts from the same bytes and does not inherit
    // what the run before it converted.
    std::map<std::string, std::string> original = Files();
    for (Case const& c : cases) {
        for (bool readOnly : {true, false}) {
            // The version appears in decimal in a failure message: 0x240 is shown as 576.
            SCOPED_TRACE(std::to_string(c.version) + (readOnly ? " read-only" : " writable"));
            // Each stream is a temporary that closes at the end of its statement, so the bytes are
            // in the files before the stamp is written and the database opened.
            for (auto const& [name, bytes] : original) std::ofstream(folder.path() / name, std::ios::binary) << bytes;
            Stamp(c.version);
            smart_ptr<I_Database> db = NewDatabase();
            // Has to be set before Open, since the upgrade steps run, or are left out, during the
            // open.
            if (readOnly) db->put_IsReadOnly(true);
            EXPECT_EQ(ErrorOf([&] { db->Open(); }), c.error);
            if (c.error) {
                EXPECT_FALSE(db->get_IsOpen());
                // A refused version must stay in the header as it was, also when the file was
                // opened for writing.
                EXPECT_EQ(Stamped(), c.version);
                continue;
            }
            // The list holds the steps in the order they ran, so the comparison covers the order
            // too. For 0x250 it is two steps when writable and none when read-only.
            EXPECT_EQ(Imp(db).get_UpgradeSteps(), readOnly ? Steps{} : c.steps);
            smart_ptr<I_TableEx> t = db->get_Table(String("T"));
            ASSERT_TRUE(t);
            EXPECT_EQ(t->get_RecordCount(), 20u);
            db->Close();
            // A writable open ends with the current version in the header. A read-only one leaves
            // the old stamp, so the file would be upgraded at a later writable open.
            EXPECT_EQ(Stamped(), readOnly ? c.version : kCurrentFormatVersion);
            if (readOnly) continue;
            // Nothing is converted twice.
            db->Open();
            // The header now carries the current version, so the second open has to find nothing
            // to do.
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
    // The property is looked up by its stored code because SetProperty and GetPropertyAsLong take
    // the kind, not the code.
    SysItemKind typeID = KindOfCode(-328);
    // Two fields' type references, made as items below the table's item.
    smart_ptr<I_TableEx> t = db->get_Table(String("T"));
    auto* storable = static_cast<I_SchemaStorable*>(t->QueryInterface(I_SchemaStorable::kIID));
    std::uint32_t owner = storable->get_SchemaObjectID();
    std::uint32_t fieldItem =
        static_cast<I_SchemaStorable*>(t->get_FieldEx(1)->QueryInterface(I_SchemaStorable::kIID))->get_SchemaObjectID();
    // An ID of 0 would mean that the field has no item to hang the property on, and the checks
    // below would test nothing.
    ASSERT_NE(fieldItem, 0u);
    // The two values lie on both sides of the limit: 9 is the lowest that moves and must become
    // 10, while 5 must stay as it is.
    schema->SetProperty(fieldItem, typeID, 9LL, true);
    schema->SetProperty(owner, typeID, 5LL, true);
    db->Close();
    // Stamped after the close, because the stamp is written to the file itself and the database
    // must not be holding or rewriting it then.
    Stamp(0x270);
    db->Open();
    // The schema is asked for again after the reopen. The pointer taken before the close belongs
    // to the earlier open.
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
            // Every third record is 0 and the others 1, so 17 zeros and 33 ones. The mix gives the
            // conversion of the boolean field both values to handle.
            Put(t.get(), "b", i % 3 ? "1" : "0");
            t->AddRecord();
        }
        db->Close();
    }
    Stamp(0x230);
    // Read after the stamp, so the comparison at the end also demands that the header still holds
    // the old version.
    std::map<std::string, std::string> before = Files();
    smart_ptr<I_Database> db = NewDatabase();
    Imp(db).put_UpgradeStepHook([](char const* step) {
        // The whole name is compared, so the earlier step whose name only begins the same way,
        // ConvertFormat_24_25_forVarBinary, runs normally and the failure comes at the later one.
        if (std::string(step) == "ConvertFormat_24_25") throw xFieldError(0x80514, String("injected"));
    });
    EXPECT_EQ(ErrorOf([&] { db->Open(); }), 0x80514u);
    EXPECT_FALSE(db->get_IsOpen());
    // The boolean field was converted by the step before; nothing of it stays.
    EXPECT_EQ(Imp(db).get_UpgradeSteps(), (Steps{"ConvertFormat_24_25_forVarBinary", "ConvertFormat_23_24"}));
    // The check covers whole files and the set of names, so neither converted pages nor a helper
    // file left behind by the failed open would pass.
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Stamped(), 0x230);
}

// Old files with an encrypted structure and a data key. Format 24 kept the
// cells of a field of long values under the field's pair and its segments
// in the clear: the schema's long texts ("TextValue" of "sysItem") and the
// values of BLOB-like fields alike. The fixture writes a current file and
// lays those files out so.
constexpr char kStructureKey[] = "Key-Schema-4417";
// Used for the field data, while the structure key covers the schema. The third key opens neither
// and serves the tests with a wrong key.
constexpr char kDataKey[] = "Key-Data-9035";
constexpr char kOtherKey[] = "Key-Other-1260";
// Known plaintext: names of the schema, the text of a view (a long text),
// values of a text field.
constexpr char kTableName[] = "CustomerLedger";
constexpr char kFieldName[] = "PassportNumber";
// The two markers are looked for as plain bytes in the files: one stands in the text of a view,
// under the structure key, the other in a text field, under the data key.
constexpr char kViewMarker[] = "ledger-view-text";
constexpr char kNoteMarker[] = "ledger-note-";

smart_ptr<EncryptionKey> Key(char const* text) {
    // No text gives a null pointer and not a key made of an empty text, so a test can open a
    // database without passing a key at all.
    return smart_ptr<EncryptionKey>(text ? new EncryptionKey(text) : nullptr);
}

SegmentFile* SegmentsOf(I_FieldEx* f) {
    // The two base templates are separate types, so each needs its own cast. A field that derives
    // from neither has no segment file here and gives null.
    if (auto* blob = dynamic_cast<BlobColumnField<Field_Imp>*>(f)) return blob->get_SegmentFile();
    if (auto* text = dynamic_cast<BlobColumnField<ZString>*>(f)) return text->get_SegmentFile();
    return nullptr;
}

// Every page of the file read under one pair and written under another.
void Rewrite(smart_ptr<I_File> const& file, I_Encryptor* encryptor, I_Encryptor* decryptor) {
    auto* ef = static_cast<I_EncryptableFile*>(file->QueryInterface(I_EncryptableFile::kIID));
    // A fatal assertion in a helper leaves just the helper. The caller goes on, and its own checks
    // have to notice that the file was not rewritten.
    ASSERT_NE(ef, nullptr);
    auto drop = [&] {
        // Lets go of the file's cached pages. This runs before and after the rewrite, so that a
        // page held from the time of the old pair is not used under the new one. A file without a
        // cached aspect has nothing to drop.
        if (smart_ptr<File_Aspect_Cached> aspect = Get_Aspect_Cached(file)) aspect->get_Cache()->FreePagesOf(aspect, true);
    };
    drop();
    // Slot 0 takes the cipher for writing and slot 1 the one for reading. A null in either means
    // that this direction works in the clear.
    ef->SetEncryptor(encryptor, 0);
    ef->SetEncryptor(decryptor, 1);
    ef->ApplyEncryptionAttributes();
    drop();
}

void LayOutAsFormat24(I_FieldEx* f) {
    auto& cipher = dynamic_cast<Encryptable_Imp&>(*f);
    // The field must already be encrypted, because its own pair supplies the ciphers for both
    // rewrites below.
    ASSERT_TRUE(cipher.get_IsEncrypted());
    ASSERT_NE(SegmentsOf(f), nullptr);
    // The cells are read in the clear and written under the field's encryptor.
    Rewrite(f->get_Storage()->get_File()->get_FileStorage(), cipher.get_Encryptor().get(), nullptr);
    // The reverse for the segments: read under the field's decryptor and written in the clear,
    // which puts the long values in plain sight in the file.
    Rewrite(SegmentsOf(f)->get_FileStorage(), nullptr, cipher.get_Decryptor().get());
}

// Adds a table, a view and two keys to the plain database and rearranges the files into the older
// layout. The bytes and the readable contents are both kept, so a test can restore the former and
// compare with the latter.
class EncryptedUpgrade : public DatabaseUpgrade {
protected:
    void SetUp() override {
        DatabaseUpgrade::SetUp();
        smart_ptr<I_Database> db = NewDatabase();
        db->Open();
        smart_ptr<I_TableEx> t = db->CreateTable(String(kTableName));
        AddField(t.get(), kFieldName, kTypeLong, kFieldIndexed);
        AddField(t.get(), "note", kTypeText);
        for (int r = 1; r <= 30; ++r) {
            t->SetBlank(kValueAccessNew);
            Put(t.get(), kFieldName, std::to_string(r * 11));
            // Every third note has 3000 filler characters and the others 20, so of the 30 records
            // ten have a long value. The number at the end makes each one distinct.
            Put(t.get(), "note", kNoteMarker + std::string(r % 3 ? 20 : 3000, 'n') + std::to_string(r));
            t->AddRecord();
        }
        // Names in short items are under the structure key in both formats.
        std::string view = std::string("CREATE VIEW LedgerView AS SELECT 1 WHERE '") + kViewMarker +
                           std::string(700, 'v') + "' <> ''";
        db->CreateView(String("LedgerView"), String::fromUtf8(view), nullptr, nullptr, false);
        Imp(db).Encrypt(Key(kDataKey));
        Imp(db).EncryptStructure(Key(kStructureKey));
        // Everything has to be in the files before they are rewritten page by page below, since
        // the rewrite drops what the cache holds of them.
        db->Flush();
        // Recorded while the files still have the current layout. The converted database has to
        // give exactly this text.
        contents = Contents(*db);
        ASSERT_TRUE(db->Diagnose(nullptr, kVerbose_None));
        LayOutAsFormat24(Imp(db).get_SysTable(2)->get_Field(String("TextValue")));
        LayOutAsFormat24(t->get_Field(String("note")));
        db->Close();
        std::string all = AllFileBytes(folder.path());
        // As format 24 left them.
        ASSERT_TRUE(HoldsText(all, kViewMarker));
        ASSERT_TRUE(HoldsText(all, kNoteMarker));
        // The names of the table and the field are stored in short items, which stay encrypted in
        // the older layout too, so they must not be readable even now.
        for (char const* name : {kTableName, kFieldName}) ASSERT_FALSE(HoldsText(all, name)) << name;
        original = Files();
    }

    // Records, the view's text and what the index finds.
    static std::string Contents(I_Database& db) {
        std::string out;
        smart_ptr<I_TableEx> t = db.get_Table(String(kTableName));
        // A missing table, field or view is written into the result and not asserted, so it shows
        // up as a difference when the two texts are compared.
        if (!t) return "no table";
        for (RecID r = 1; r <= t->get_PhysicalRecordCount(); ++r)
            if (t->put_RecID(r)) out += Get(t.get(), kFieldName) + "|" + Get(t.get(), "note") + "\n";
        I_FieldEx* f = t->get_Field(String(kFieldName));
        if (!f) return out + "no field";
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        // The value 121 is 11 times 11, so it belongs to record 11 alone and the line reads: finds
        // 1.
        v->put_String(String("121"));
        smart_ptr<BitSet> found = f->FindValue(smart_ptr<I_Value const>(v.get()), nullptr);
        out += "finds " + std::to_string(found ? found->get_Count() : 0) + "\n";
        smart_ptr<I_View> view = db.get_View(String("LedgerView"));
        out += view ? view->get_Text().toUtf8() : "no view";
        return out;
    }

    void PutBack(std::uint16_t version) {
        // The old bytes are written first and files that are not part of the original set are
        // removed after that. The stamp comes last, because the restored header would overwrite
        // it.
        for (auto const& [name, bytes] : original) std::ofstream(folder.path() / name, std::ios::binary) << bytes;
        for (auto const& e : std::filesystem::directory_iterator(folder.path()))
            if (!original.count(e.path().filename().string())) std::filesystem::remove(e.path());
        Stamp(version);
    }

    smart_ptr<I_Database> Opened(char const* structureKey, char const* dataKey, bool readOnly, std::uint32_t* error) {
        smart_ptr<I_Database> db = NewDatabase();
        if (readOnly) db->put_IsReadOnly(true);
        // Both keys have to be handed over before Open, which reads the structure and converts it.
        // The database is returned even if the open fails, so a test can look at its state.
        Imp(db).UseStructureEncryptionKey(Key(structureKey));
        Imp(db).UseEncryptionKey(Key(dataKey));
        *error = ErrorOf([&] { db->Open(); });
        return db;
    }

    std::string contents;
    std::map<std::string, std::string> original;
};

TEST_F(EncryptedUpgrade, OldFormatsAreConvertedUnderTheirKeysAndKeepNothingInTheClear) {
    struct Case {
        std::uint16_t version;
        Steps steps;
    } const cases[] = {
        {0x200, {"ConvertStructureTexts_24_25", "ConvertFormat_24_25_forVarBinary", "ConvertFormat_20_23",
                 "ConvertFormat_23_24", "ConvertFormat_24_25", "ConvertFormat_25_26", "TypeDescription"}},
        {0x230, {"ConvertStructureTexts_24_25", "ConvertFormat_24_25_forVarBinary", "ConvertFormat_23_24",
                 "ConvertFormat_24_25", "ConvertFormat_25_26", "TypeDescription"}},
        {0x240, {"ConvertStructureTexts_24_25", "ConvertFormat_24_25_forVarBinary", "ConvertFormat_24_25",
                 "ConvertFormat_25_26", "TypeDescription"}},
    };
    for (Case const& c : cases) {
        for (bool readOnly : {true, false}) {
            SCOPED_TRACE(std::to_string(c.version) + (readOnly ? " read-only" : " writable"));
            PutBack(c.version);
            // Taken after the stamp and before the open, as the measure for the read-only run.
            std::map<std::string, std::string> stored = Files();
            std::uint32_t error = 0;
            smart_ptr<I_Database> db = Opened(kStructureKey, kDataKey, readOnly, &error);
            // Fatal, because the contents and the diagnosis below need an open database.
            ASSERT_EQ(error, 0u);
            EXPECT_EQ(Imp(db).get_UpgradeSteps(), readOnly ? Steps{} : c.steps);
            EXPECT_EQ(Contents(*db), contents);
            // Read as it is stored or converted, it is sound: the cells of the
            // older layout were padded under their cipher.
            EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
            db->Close();
            if (readOnly) {
                // Read as it is stored.
                EXPECT_EQ(Files(), stored);
                continue;
            }
            EXPECT_EQ(Stamped(), kCurrentFormatVersion);
            std::string all = AllFileBytes(folder.path());
            for (char const* text : {kTableName, kFieldName, kViewMarker, kNoteMarker})
                EXPECT_FALSE(HoldsText(all, text)) << text << " in the clear";
            // That the markers are absent from the raw bytes could also mean that the data is
            // lost. Deciphered under its own key, each must be found: the view's text under the
            // structure key and the notes under the data key.
            EXPECT_TRUE(HoldsText(AllFileBytesUnder(folder.path(), kStructureKey), kViewMarker));
            EXPECT_TRUE(HoldsText(AllFileBytesUnder(folder.path(), kDataKey), kNoteMarker));
            // Nothing is converted twice.
            db = Opened(kStructureKey, kDataKey, false, &error);
            ASSERT_EQ(error, 0u);
            EXPECT_EQ(Imp(db).get_UpgradeSteps(), Steps{});
            EXPECT_EQ(Contents(*db), contents);
            EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
            db->Close();
        }
    }
}

// Each case gets one of the two keys wrong or leaves it out, with the other one right, so both
// checks are reached.
TEST_F(EncryptedUpgrade, AMissingOrWrongKeyIsRefusedAndLeavesTheFilesAsTheyWere) {
    struct Case {
        char const* structureKey;
        char const* dataKey;
    } const cases[] = {
        {nullptr, kDataKey},
        {kOtherKey, kDataKey},
        // The data key is checked as the schema is read, after the
        // structure's texts were converted: those are put back.
        {kStructureKey, nullptr},
        {kStructureKey, kOtherKey},
    };
    // The files are laid out once, before the loop. No case restores them, so each starts from
    // what the refused open before it left behind.
    PutBack(0x240);
    std::map<std::string, std::string> before = Files();
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.structureKey ? c.structureKey : "no key") + " / " + (c.dataKey ? c.dataKey : "no key"));
        std::uint32_t error = 0;
        smart_ptr<I_Database> db = Opened(c.structureKey, c.dataKey, false, &error);
        // A missing key and a wrong one give the same code, for the structure as for the data.
        EXPECT_EQ(error, 0x61502u);
        EXPECT_FALSE(db->get_IsOpen());
        EXPECT_EQ(Files(), before);
    }
    std::uint32_t error = 0;
    // After four refused opens the right pair must still open and convert the same files, with all
    // their contents.
    smart_ptr<I_Database> db = Opened(kStructureKey, kDataKey, false, &error);
    ASSERT_EQ(error, 0u);
    EXPECT_EQ(Contents(*db), contents);
    db->Close();
}

}  // namespace
}  // namespace orx::test
