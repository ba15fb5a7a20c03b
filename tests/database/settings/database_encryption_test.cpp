// Encryption of a database, a table or a field with a key of its own:
// encrypting, decrypting and re-keying rewrite every page of the object's
// files (none is left under the old key, no record stays readable in the
// clear), a wrong or missing key is refused, and the key itself never
// reaches a file, a report or an error text.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "database/database_fixture.h"
#include "database/file_bytes.h"
#include "indexes/i_index.h"
#include "kernel/encryption/create_encryptor.h"
#include "kernel/encryption/encryptable_imp.h"
#include "schema/i_key_value_ex.h"
#include "kernel/logs/logs.h"
#include "support/child_process.h"
#include "support/error_of.h"
#include "support/file_system_faults.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/codecs/encryption_key.h"
#include "zshared/values/i_value_compound.h"
#include "zshared/streams/string_stream.h"
#include "zshared/values/value_string.h"

namespace orx::test {
namespace {

namespace fs = std::filesystem;

constexpr char kKeyA[] = "Key-Alpha-7781";
constexpr char kKeyB[] = "Key-Bravo-2290";
// Known plaintext: kMarker in the field that a field key encrypts, kOther
// in the other fields.
constexpr char kMarker[] = "secret-value-";
constexpr char kOther[] = "other-value-";
// In the database's own key-value store: only the database key covers it.
constexpr char kStoreMarker[] = "dbstore-value-";
constexpr int kRecords = 300;
constexpr int kStorePairs = 40;
#ifdef ZK_SANITIZED
constexpr int kKillPoints = 6;
#else
constexpr int kKillPoints = 16;
#endif

smart_ptr<EncryptionKey> Key(char const* text) { return smart_ptr<EncryptionKey>(new EncryptionKey(text)); }

smart_ptr<I_Value> TextValue(std::string const& text) {
    String s = String::fromUtf8(text);
    smart_ptr<I_Value> v(new Value_string(kTypeVarChar, static_cast<std::uint32_t>(s.length()) + 1, nullptr, true));
    v->put_String(s);
    return v;
}

I_KeyValueEx* Ex(I_KeyValue* store) {
    return store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
}

enum class Root { kDatabase, kTable, kField };

class DatabaseEncryption : public DatabaseTest {
protected:
    void TearDown() override {
        if (db && db->get_IsOpen()) db->Close();
        db = nullptr;
        DatabaseTest::TearDown();
    }

    void MakeDatabase() {
        db = NewDatabase();
        db->put_SegmentSize(4096);
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        AddField(t.get(), "n", kTypeLong, kFieldIndexed);
        AddField(t.get(), "s", kTypeString, kFieldIndexed);
        AddField(t.get(), "v", kTypeVarChar, kFieldIndexed);
        AddField(t.get(), "x", kTypeText);
        AddField(t.get(), "w", kTypeVariant);  // long values stand in its segment file
        // Its keys are texts of two fields, the field key's second.
        smart_ptr<ArrayOfPtrs<I_FieldEx*>> parts = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
        for (char const* f : {"v", "s"}) parts->AddItem(t->get_Field(String(f)));
        t->CreateCompoundIndex(String("vs"), parts, false);
        for (int i = 1; i <= kRecords; ++i) {
            t->SetBlank(kValueAccessNew);
            Put(t.get(), "n", std::to_string(i));
            Put(t.get(), "s", kMarker + std::to_string(i));
            Put(t.get(), "v", "long " + std::string(kOther) + std::to_string(i * 7));
            Put(t.get(), "x", std::string(kOther) + std::string(200, 'x') + std::to_string(i));
            Put(t.get(), "w", std::string(kOther) + std::string(i % 3 == 0 ? 2500 : 10, 'w') + std::to_string(i));
            t->AddRecord();
        }
        // Key-value stores of the database and of the table, some values
        // long enough for the segment file.
        I_KeyValueEx* own = Ex(db->CreateKeyValue(String("dbkv"), 0).get());
        I_KeyValueEx* table = Ex(t->CreateKeyValue(String("tkv"), 0).get());
        for (int i = 1; i <= kStorePairs; ++i) {
            std::string tail(i % 5 == 0 ? 3000 : 10, 'k');
            own->Insert(String::fromUtf8("key-" + std::to_string(i)), TextValue(kStoreMarker + tail + std::to_string(i)));
            table->Insert(String::fromUtf8(std::to_string(i) + ".note"), TextValue(kOther + tail + std::to_string(i)));
        }
        db->Flush();
    }

    I_KeyValueEx* DbStore() const { return Ex(db->get_KeyValue(String("dbkv")).get()); }
    I_KeyValueEx* TableStore() const { return Ex(T()->get_KeyValue(String("tkv"))); }

    I_TableEx* T() const { return db->get_Table(String("T")).get(); }

    Encryptable_Imp& Object(Root root) const {
        if (root == Root::kDatabase) return Imp(db);
        if (root == Root::kTable) return dynamic_cast<Encryptable_Imp&>(*T());
        return dynamic_cast<Encryptable_Imp&>(*T()->get_Field(String("s")));
    }

    // Every record's values, and what an index search on each field finds.
    std::string Contents() const {
        I_TableEx* t = T();
        std::string out;
        for (RecID r = 1; r <= t->get_PhysicalRecordCount(); ++r) {
            if (!t->put_RecID(r)) continue;
            for (char const* f : {"n", "s", "v", "x", "w"}) out += Get(t, f) + "|";
            out += "\n";
        }
        for (auto [field, text] : {std::pair{"n", "42"}, std::pair{"s", "secret-value-42"}}) {
            I_FieldEx* f = t->get_Field(String(field));
            smart_ptr<I_Value> v = f->get_Value()->Clone(false);
            v->put_String(String(text));
            smart_ptr<BitSet> found = f->FindValue(smart_ptr<I_Value const>(v.get()), nullptr);
            out += std::string(field) + " finds " + std::to_string(found ? found->get_Count() : 0) + "\n";
        }
        // Every record under its own key of the compound index.
        I_Index* index = t->get_CompoundIndexCount() == 1 ? t->get_CompoundIndex(1u) : nullptr;
        if (!index) return out + std::to_string(t->get_CompoundIndexCount()) + " compound indexes\n";
        smart_ptr<I_Value> key = index->get_BaseValue()->Clone(false);
        auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(IID_I_ValueCompound));
        std::uint32_t underOwnKey = 0;
        for (RecID r = 1; r <= t->get_PhysicalRecordCount(); ++r) {
            if (!t->get_RecordExists(r)) continue;
            for (std::uint32_t p = 1; p <= index->get_FieldCount(); ++p) index->get_FieldEx(p)->ReadValue(r, parts->get_Part(p));
            smart_ptr<ArraySet> found = index->FindAsArraySet(*key, 0xFFFFFFFF);
            underOwnKey += found && found->Contains(r) ? 1 : 0;
        }
        out += "vs holds " + std::to_string(index->get_RecordCount()) + ", finds " + std::to_string(underOwnKey) + "\n";
        auto text = [](smart_ptr<I_Value> const& v) { return v ? v->get_String().toUtf8() : std::string("<none>"); };
        for (int i = 1; i <= kStorePairs; ++i) {
            out += text(DbStore()->Get(String::fromUtf8("key-" + std::to_string(i)))) + "|";
            out += text(TableStore()->Get(String::fromUtf8(std::to_string(i) + ".note"))) + "\n";
        }
        return out;
    }

    void Reopen(char const* key = nullptr, bool databaseKey = false) {
        db->Close();
        db = NewDatabase();
        if (databaseKey) Imp(db).UseEncryptionKey(key ? Key(key) : nullptr);
        db->Open();
    }

    std::string AllFiles() const { return AllFileBytes(folder.path()); }
    std::string AllFilesUnder(char const* key) const { return AllFileBytesUnder(folder.path(), key); }
    static bool Holds(std::string const& bytes, std::string const& what) { return HoldsText(bytes, what); }

    // A key's bytes are found neither in the files nor in a diagnose report.
    void ExpectNoKeyAnywhere() {
        std::string files = AllFiles();
        for (char const* key : {kKeyA, kKeyB}) EXPECT_FALSE(Holds(files, key)) << key;
        if (db->get_IsOpen()) {
            smart_ptr<String_Stream> report(new String_Stream());
            bool sound = db->Diagnose(smart_ptr<I_OStream>(report.get()), kVerbose_VeryHigh);
            std::string text = report->get_String().toUtf8();
            EXPECT_TRUE(sound) << text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
            for (char const* key : {kKeyA, kKeyB}) EXPECT_FALSE(Holds(text, key)) << key;
        }
    }

    smart_ptr<I_Database> db;
};

class EncryptionRoots : public DatabaseEncryption, public ::testing::WithParamInterface<Root> {};

TEST_P(EncryptionRoots, EncryptReKeyAndDecryptRewriteEveryPage) {
    Root root = GetParam();
    bool dbKey = root == Root::kDatabase;
    MakeDatabase();
    std::string contents = Contents();
    ASSERT_NE(contents.find("n finds 1\ns finds 1\nvs holds 300, finds 300"), std::string::npos) << contents;
    ASSERT_TRUE(Holds(AllFiles(), kMarker));

    Object(root).Encrypt(Key(kKeyA));
    db->Flush();
    EXPECT_EQ(Contents(), contents);
    EXPECT_FALSE(Holds(AllFiles(), kMarker)) << "a record stays readable in the clear";
    EXPECT_EQ(Holds(AllFiles(), kOther), root == Root::kField);
    EXPECT_EQ(Holds(AllFiles(), kStoreMarker), root != Root::kDatabase);
    EXPECT_TRUE(Holds(AllFilesUnder(kKeyA), kMarker));
    ExpectNoKeyAnywhere();

    // Opened again: the key is needed, and only the right one serves.
    if (dbKey) {
        db->Close();
        for (char const* key : {static_cast<char const*>(nullptr), kKeyB}) {
            db = NewDatabase();
            Imp(db).UseEncryptionKey(key ? Key(key) : nullptr);
            EXPECT_EQ(ErrorOf([&] { db->Open(); }), 0x61502u) << (key ? key : "no key");
            EXPECT_FALSE(db->get_IsOpen());
        }
        db = NewDatabase();
        Imp(db).UseEncryptionKey(Key(kKeyA));
        db->Open();
    } else {
        // Opened without the key nothing of the object is read: no index is
        // taken for damaged and thrown out.
        gWarnings = LogArrayPtr(new LogArray(0, kNotOwnItems));
        Reopen();
        LogArrayPtr warnings = gWarnings;
        gWarnings = nullptr;
        for (std::uint32_t i = 1; i <= warnings->get_Count(); ++i)
            EXPECT_EQ(warnings->get_ItemAt(i).toUtf8().find("Damaged index"), std::string::npos)
                << warnings->get_ItemAt(i).toUtf8();
        EXPECT_TRUE(Object(root).RequiresEncryptionKey());
        EXPECT_EQ(ErrorOf([&] { T()->put_RecID(1); Get(T(), "s"); }), 0x61502u);
        EXPECT_EQ(ErrorOf([&] { Object(root).UseEncryptionKey(Key(kKeyB)); }), 0x61502u);
        EXPECT_FALSE(Object(root).get_IsEncrypted());
        // The table's store opens only with the table's key.
        if (root == Root::kTable) {
            EXPECT_EQ(ErrorOf([&] { TableStore()->Get(String("1.note")); }), 0x61502u);
        }
        Object(root).UseEncryptionKey(Key(kKeyA));
    }
    EXPECT_EQ(Contents(), contents);

    // Re-keyed: no page of the old encryption is left.
    EXPECT_EQ(ErrorOf([&] { Object(root).ChangeEncryptionKey(Key(kKeyB), Key(kKeyA)); }), 0x61502u);
    Object(root).ChangeEncryptionKey(Key(kKeyA), Key(kKeyB));
    db->Flush();
    EXPECT_FALSE(Holds(AllFilesUnder(kKeyA), kMarker)) << "a page is still under the old key";
    EXPECT_TRUE(Holds(AllFilesUnder(kKeyB), kMarker));
    if (dbKey) {
        EXPECT_FALSE(Holds(AllFilesUnder(kKeyA), kStoreMarker)) << "a store page is still under the old key";
        EXPECT_TRUE(Holds(AllFilesUnder(kKeyB), kStoreMarker));
    }
    EXPECT_FALSE(Holds(AllFiles(), kMarker));
    Reopen(kKeyB, dbKey);
    if (!dbKey) Object(root).UseEncryptionKey(Key(kKeyB));
    EXPECT_EQ(Contents(), contents);
    ExpectNoKeyAnywhere();

    // Decrypted: plain again, and no key is asked for.
    Object(root).Decrypt(Key(kKeyB));
    db->Flush();
    EXPECT_TRUE(Holds(AllFiles(), kMarker));
    EXPECT_TRUE(Holds(AllFiles(), kStoreMarker));
    EXPECT_TRUE(Holds(AllFiles(), kOther));
    EXPECT_FALSE(Holds(AllFilesUnder(kKeyB), kMarker));
    Reopen();
    EXPECT_FALSE(Object(root).RequiresEncryptionKey());
    EXPECT_EQ(Contents(), contents);
}

INSTANTIATE_TEST_SUITE_P(Objects, EncryptionRoots, ::testing::Values(Root::kDatabase, Root::kTable, Root::kField),
                         [](auto const& info) {
                             return info.param == Root::kDatabase ? "Database"
                                    : info.param == Root::kTable  ? "Table"
                                                                  : "Field";
                         });

TEST_F(DatabaseEncryption, RefusalsChangeNothing) {
    MakeDatabase();
    std::string contents = Contents();
    Encryptable_Imp& database = Object(Root::kDatabase);
    Encryptable_Imp& table = Object(Root::kTable);
    Encryptable_Imp& field = Object(Root::kField);

    // An empty key encrypts nothing.
    database.Encrypt(Key(""));
    EXPECT_FALSE(database.get_IsEncrypted());
    EXPECT_EQ(ErrorOf([&] { database.Decrypt(Key(kKeyA)); }), 0x61503u) << "not a root";
    EXPECT_EQ(ErrorOf([&] { database.ChangeEncryptionKey(Key(kKeyA), Key(kKeyB)); }), 0x61502u)
        << "an old key for plain data";

    // A table with a key of its own keeps its database from being encrypted.
    table.Encrypt(Key(kKeyA));
    EXPECT_FALSE(database.CanBeEncrypted());
    EXPECT_EQ(ErrorOf([&] { database.Encrypt(Key(kKeyB)); }), 0x61503u);
    EXPECT_EQ(ErrorOf([&] { field.Encrypt(Key(kKeyB)); }), 0x61503u) << "encrypted through its table";
    EXPECT_EQ(ErrorOf([&] { field.UseEncryptionKey(Key(kKeyA)); }), 0x61504u);
    field.UseEncryptionKey(nullptr);
    EXPECT_EQ(ErrorOf([&] { table.VerifyEncryptionKey(Key(kKeyB)); }), 0x61502u);
    table.VerifyEncryptionKey(Key(kKeyA));
    EXPECT_EQ(ErrorOf([&] { database.VerifyEncryptionKey(Key(kKeyA)); }), 0x61501u);
    // A missing key for an encrypted object is refused only after a while.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorOf([&] { table.Decrypt(nullptr); }), 0x61502u);
    EXPECT_EQ(ErrorOf([&] { table.ChangeEncryptionKey(nullptr, Key(kKeyB)); }), 0x61502u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    EXPECT_TRUE(table.get_IsEncrypted());
    EXPECT_EQ(Contents(), contents);
    table.Decrypt(Key(kKeyA));

    // The other way round: an encrypted database refuses keys below it.
    database.Encrypt(Key(kKeyA));
    EXPECT_EQ(ErrorOf([&] { table.Encrypt(Key(kKeyB)); }), 0x61503u);
    EXPECT_EQ(ErrorOf([&] { table.Decrypt(Key(kKeyA)); }), 0x61503u);
    EXPECT_EQ(Contents(), contents);

    // A closed database refuses every change.
    db->Close();
    EXPECT_EQ(ErrorOf([&] { Imp(db).ChangeEncryptionKey(Key(kKeyA), Key(kKeyB)); }), 0xA000u);
}

TEST_F(DatabaseEncryption, AKeyForAPlainDatabaseStopsTheOpen) {
    MakeDatabase();
    std::string contents = Contents();
    db->Close();
    db = NewDatabase();
    Imp(db).UseEncryptionKey(Key(kKeyA));
    EXPECT_EQ(ErrorOf([&] { db->Open(); }), 0x61501u);
    EXPECT_FALSE(db->get_IsOpen());
    db = NewDatabase();
    db->Open();
    EXPECT_EQ(Contents(), contents);
}

TEST_F(DatabaseEncryption, ErrorTextsOfRefusedKeysNameNoKey) {
    MakeDatabase();
    Object(Root::kDatabase).Encrypt(Key(kKeyA));
    db->Close();
    db = NewDatabase();
    Imp(db).UseEncryptionKey(Key(kKeyB));
    try {
        db->Open();
        FAIL() << "opened under the wrong key";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x61502u);
        std::string text = e.what();
        EXPECT_FALSE(Holds(text, kKeyA));
        EXPECT_FALSE(Holds(text, kKeyB));
    }
}

// A re-key of the database's data key or of its structure key runs until a
// kill at a chosen write, truncate or sync, in a child; the parent then
// opens the files with the old key or else the new one: one of them must
// open, with every record as it was.
enum class KeyKind { kData, kStructure };

class ReKeyKilled : public DatabaseEncryption, public ::testing::WithParamInterface<KeyKind> {
protected:
    // Hands the database the key of the kind under test before its open.
    static void UseKey(smart_ptr<I_Database> const& d, char const* key) {
        if (GetParam() == KeyKind::kData)
            Imp(d).UseEncryptionKey(Key(key));
        else
            Imp(d).UseStructureEncryptionKey(Key(key));
    }
};

TEST_P(ReKeyKilled, AtAnyPointItOpensUnderOneOfTheKeys) {
    bool data = GetParam() == KeyKind::kData;
    MakeDatabase();
    if (data)
        Object(Root::kDatabase).Encrypt(Key(kKeyA));
    else
        Imp(db).EncryptStructure(Key(kKeyA));
    db->Flush();
    std::string contents = Contents();
    db->Close();
    db = nullptr;
    fs::path keep = folder.path() / "kept", count = folder.path() / "count";
    fs::create_directory(keep);
    auto databaseFiles = [&](fs::path const& dir) {
        std::vector<fs::path> files;
        for (auto const& e : fs::directory_iterator(dir))
            if (e.is_regular_file() && e.path().filename().string().rfind("db", 0) == 0) files.push_back(e.path());
        return files;
    };
    for (fs::path const& f : databaseFiles(folder.path())) fs::copy_file(f, keep / f.filename());
    auto putBack = [&] {
        for (fs::path const& f : databaseFiles(folder.path())) fs::remove(f);
        for (fs::path const& f : databaseFiles(keep)) fs::copy_file(f, folder.path() / f.filename());
    };
    auto reKey = [&](FaultPlan const& plan) {
        return RunInChild([&] {
            InstallFaultInjection(plan);
            smart_ptr<I_Database> d = NewDatabase();
            UseKey(d, kKeyA);
            d->Open();
            if (data)
                Imp(d).ChangeEncryptionKey(Key(kKeyA), Key(kKeyB));
            else
                Imp(d).ChangeStructureEncryptionKey(Key(kKeyA), Key(kKeyB));
            d->Flush();
            d->Close();
            std::ofstream(count) << GetFaultCallCount();
        });
    };
    FaultPlan counting;
    counting.fakeSync = true;
    ASSERT_EQ(reKey(counting), 0);
    std::uint64_t calls = 0;
    std::ifstream(count) >> calls;
    ASSERT_GT(calls, 10u);
    int underA = 0, underB = 0;
    for (int i = 0; i < kKillPoints; ++i) {
        std::uint64_t at = 1 + (calls - 1) * i / (kKillPoints - 1);
        putBack();
        FaultPlan plan;
        plan.failAt = at;
        plan.fakeSync = true;
        ASSERT_EQ(reKey(plan), plan.exitCode) << "call " << at;
        bool opened = false;
        for (char const* key : {kKeyA, kKeyB}) {
            db = NewDatabase();
            UseKey(db, key);
            std::uint32_t error = ErrorOf([&] { db->Open(); });
            if (error == 0x61502u) continue;
            ASSERT_EQ(error, 0u) << "call " << at << " key " << key;
            opened = true;
            (key == kKeyA ? underA : underB) += 1;
            EXPECT_TRUE(Contents() == contents) << "call " << at << " key " << key;
            EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None)) << "call " << at;
            db->Close();
            break;
        }
        EXPECT_TRUE(opened) << "neither key opens after a kill at call " << at << " of " << calls;
    }
    EXPECT_GT(underA, 0);
    EXPECT_GT(underB, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, ReKeyKilled, ::testing::Values(KeyKind::kData, KeyKind::kStructure),
                         [](auto const& info) { return info.param == KeyKind::kData ? "Data" : "Structure"; });

// The structure key encrypts the system tables: the names of tables and
// fields leave the files, the header keeps the check text, and the open
// needs the key.
TEST_F(DatabaseEncryption, TheStructureKeyHidesTheSchemaAndIsCheckedAtOpen) {
    MakeDatabase();
    AddField(db->CreateTable(String("CustomerLedger")).get(), "PassportNumber", kTypeLong);
    db->Flush();
    std::string contents = Contents();
    auto reopen = [&](char const* key) {
        db->Close();
        db = NewDatabase();
        Imp(db).UseStructureEncryptionKey(key ? Key(key) : nullptr);
        return ErrorOf([&] { db->Open(); });
    };
    auto header = [&] { return Imp(db).get_DbStorage().get_Header().get_IsStructureEncrypted(); };
    ASSERT_TRUE(Holds(AllFiles(), "CustomerLedger"));

    Imp(db).EncryptStructure(Key(kKeyA));
    db->Flush();
    EXPECT_TRUE(Imp(db).get_IsStructureEncrypted());
    EXPECT_EQ(header(), 1u);
    for (char const* name : {"CustomerLedger", "PassportNumber"}) {
        EXPECT_FALSE(Holds(AllFiles(), name)) << name;
        EXPECT_TRUE(Holds(AllFilesUnder(kKeyA), name)) << name;
    }
    EXPECT_TRUE(Holds(AllFiles(), kMarker)) << "the data key is another key";
    ExpectNoKeyAnywhere();

    EXPECT_EQ(reopen(nullptr), 0x61502u);
    EXPECT_FALSE(db->get_IsOpen());
    EXPECT_EQ(reopen(kKeyB), 0x61502u);
    EXPECT_FALSE(db->get_IsOpen());
    ASSERT_EQ(reopen(kKeyA), 0u);
    EXPECT_EQ(Contents(), contents);
    EXPECT_NE(db->get_Table(String("CustomerLedger")), nullptr);

    // Refusals leave the structure as it is.
    Database_imp& d = Imp(db);
    EXPECT_EQ(ErrorOf([&] { d.DecryptStructure(Key(kKeyB)); }), 0x61502u);
    EXPECT_EQ(ErrorOf([&] { d.ChangeStructureEncryptionKey(nullptr, Key(kKeyB)); }), 0x61502u);
    EXPECT_EQ(ErrorOf([&] { d.VerifyStructureEncryptionKey(Key(kKeyB)); }), 0x61502u);
    d.VerifyStructureEncryptionKey(Key(kKeyA));
    d.EncryptStructureEx(CreateEncryptor(kEncryptorBlowfish, Key(kKeyB), I_Encryptor::kEncrypt),
                         CreateEncryptor(kEncryptorBlowfish, Key(kKeyB), I_Encryptor::kDecrypt));
    d.VerifyStructureEncryptionKey(Key(kKeyA));
    EXPECT_TRUE(d.get_IsStructureEncrypted());

    // Re-keyed: nothing of the schema is left under the old key.
    d.ChangeStructureEncryptionKey(Key(kKeyA), Key(kKeyB));
    db->Flush();
    EXPECT_FALSE(Holds(AllFilesUnder(kKeyA), "CustomerLedger"));
    EXPECT_TRUE(Holds(AllFilesUnder(kKeyB), "CustomerLedger"));
    EXPECT_EQ(reopen(kKeyA), 0x61502u);
    ASSERT_EQ(reopen(kKeyB), 0u);
    EXPECT_EQ(Contents(), contents);

    // Decrypted: the names are back in the clear and no key is taken.
    Imp(db).DecryptStructure(Key(kKeyB));
    db->Flush();
    EXPECT_EQ(header(), 0u);
    EXPECT_TRUE(Holds(AllFiles(), "CustomerLedger"));
    EXPECT_EQ(reopen(kKeyB), 0x61501u);
    ASSERT_EQ(reopen(nullptr), 0u);
    EXPECT_EQ(Contents(), contents);
}

// Records added under a key pad each fixed-width cell to a cipher block;
// once decrypted, the value files hold the cells alone: the database passes
// its Diagnose, takes more records, and reads every value back after a
// reopen.
TEST_F(DatabaseEncryption, RecordsAddedUnderAKeyPassDiagnoseOnceDecrypted) {
    struct Column {
        char const* name;
        std::uint32_t type;
    } const columns[] = {{"b", kTypeBoolean}, {"h", kTypeShort}, {"n", kTypeLong}, {"d", kTypeDouble}};
    auto add = [&](I_TableEx* t, int first, int last) {
        for (int r = first; r <= last; ++r) {
            t->SetBlank(kValueAccessNew);
            for (Column const& c : columns) Put(t, c.name, std::to_string(c.type == kTypeBoolean ? r % 2 : r));
            t->AddRecord();
        }
    };
    auto values = [&](I_TableEx* t) {
        std::string out;
        for (RecID r = 1; r <= t->get_PhysicalRecordCount(); ++r) {
            if (!t->put_RecID(r)) continue;
            for (Column const& c : columns) out += Get(t, c.name) + "|";
            out += "\n";
        }
        return out;
    };
    auto sound = [&] {
        smart_ptr<String_Stream> report(new String_Stream());
        bool ok = db->Diagnose(smart_ptr<I_OStream>(report.get()), kVerbose_Normal);
        std::string text = report->get_String().toUtf8();
        EXPECT_TRUE(ok) << text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
    };
    // A few records, and more than a page of cells once padded.
    struct Case {
        int records;
        Root root;
    } const cases[] = {{5, Root::kDatabase}, {5, Root::kTable}, {600, Root::kDatabase}, {600, Root::kTable}};
    for (auto const [records, root] : cases) {
        bool const dbKey = root == Root::kDatabase;
        std::string const name = (dbKey ? "dk" : "tk") + std::to_string(records);
        SCOPED_TRACE(name);
        db = NewDatabase(name.c_str());
        db->Create();
        if (dbKey) Imp(db).Encrypt(Key(kKeyA));
        smart_ptr<I_TableEx> t = db->CreateTable(String("F"));
        for (Column const& c : columns) AddField(t.get(), c.name, c.type);
        if (!dbKey) dynamic_cast<Encryptable_Imp&>(*t).Encrypt(Key(kKeyA));
        // And more in a session opened with the key.
        add(t.get(), 1, records);
        t = nullptr;
        db->Close();
        db = NewDatabase(name.c_str());
        if (dbKey) Imp(db).UseEncryptionKey(Key(kKeyA));
        db->Open();
        t = db->get_Table(String("F"));
        if (!dbKey) dynamic_cast<Encryptable_Imp&>(*t).UseEncryptionKey(Key(kKeyA));
        add(t.get(), records + 1, records + 2);
        std::string const before = values(t.get());
        (dbKey ? static_cast<Encryptable_Imp&>(Imp(db)) : dynamic_cast<Encryptable_Imp&>(*t)).Decrypt(Key(kKeyA));
        EXPECT_EQ(values(t.get()), before);
        sound();
        add(t.get(), records + 3, records + 5);
        sound();
        std::string const after = values(t.get());
        t = nullptr;
        db->Close();
        db = NewDatabase(name.c_str());
        db->Open();
        EXPECT_EQ(values(db->get_Table(String("F")).get()), after);
        sound();
        db->Close();
    }
}

// A reindex needs every table's and field's key: without one it is refused
// before any index is thrown out (a compound index could not be filled
// again and was lost with its schema item), and every index stays.
TEST_F(DatabaseEncryption, AReindexWithoutAKeyIsRefusedAndKeepsEveryIndex) {
    MakeDatabase();
    std::string contents = Contents();
    for (Root root : {Root::kTable, Root::kField}) {
        SCOPED_TRACE(root == Root::kTable ? "table key" : "field key");
        Object(root).Encrypt(Key(kKeyA));
        Reopen();
        EXPECT_EQ(ErrorOf([&] { Imp(db).Reindex(); }), 0x61502u);
        EXPECT_EQ(ErrorOf([&] { T()->ReindexCompoundIndexes(); }), 0x61502u);
        EXPECT_EQ(T()->get_CompoundIndexCount(), 1u);
        Object(root).UseEncryptionKey(Key(kKeyA));
        EXPECT_EQ(Contents(), contents);
        // With the key it is done.
        Imp(db).Reindex();
        EXPECT_EQ(Contents(), contents);
        Reopen();
        Object(root).UseEncryptionKey(Key(kKeyA));
        EXPECT_EQ(Contents(), contents);
        Object(root).Decrypt(Key(kKeyA));
    }
}

// An upgrade comes before any table key can be given: a table whose key is
// not supplied keeps its indexes as they are, compound ones included.
TEST_F(DatabaseEncryption, AnOldFileWithATableKeyIsUpgradedAndKeepsItsIndexes) {
    MakeDatabase();
    std::string contents = Contents();
    Object(Root::kTable).Encrypt(Key(kKeyA));
    db->Close();
    StampFormatVersion(0x250);
    db = NewDatabase();
    ASSERT_EQ(ErrorOf([&] { db->Open(); }), 0u);
    EXPECT_EQ(Imp(db).get_UpgradeSteps(), (std::vector<std::string>{"ConvertFormat_25_26", "TypeDescription"}));
    EXPECT_EQ(Imp(db).get_DbStorage().get_Header().get_FormatVersion(), kCurrentFormatVersion);
    ASSERT_EQ(T()->get_CompoundIndexCount(), 1u);
    Object(Root::kTable).UseEncryptionKey(Key(kKeyA));
    EXPECT_EQ(Contents(), contents);
    Reopen();
    EXPECT_TRUE(Imp(db).get_UpgradeSteps().empty());
    Object(Root::kTable).UseEncryptionKey(Key(kKeyA));
    EXPECT_EQ(Contents(), contents);
}

}  // namespace
}  // namespace orx::test
