// Field storages and storage masters: file sizes through record-count
// changes, null bits, the cell layouts, the masters chosen by type code, and
// encrypted fields that read back with their key only.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "fields/field_fixture.h"
#include "kernel/encryption/create_encryptor.h"
#include "kernel/errors/exceptions.h"
#include "storage/fields/fld_storage.h"
#include "storage/fields/fld_storage_master.h"
#include "storage/tables/table_storage_doubles.h"
#include "support/error_of.h"
#include "zshared/codecs/encryption_key.h"

namespace orx::test {
namespace {

// The cast is unchecked, so call this for a field whose storage really is an FldStorage. The
// pointer is borrowed: the field goes on owning the storage.
FldStorage* StorageOf(I_FieldEx* f) { return static_cast<FldStorage*>(f->get_Storage().get()); }

TEST_F(FieldTest, RecordCountChangesResizeTheValueAndNullFiles) {
    I_FieldEx* f = NewField("f", kTypeLong, kFieldNullable);
    FldStorage* s = StorageOf(f);
    s->SetRecordCount(10);
    // Ten cells of 4 bytes. The file grows with the record count itself, before a value has been
    // written.
    EXPECT_EQ(s->get_File()->get_Length(), 40u);
    for (RecID r = 1; r <= 10; ++r) {
        f->ReadValue(r);
        EXPECT_TRUE(f->get_IsNull()) << r;  // new records are NULL until written
    }
    // Dropping to zero has to empty both files. Null bits left behind would speak for cells that
    // are gone.
    s->SetRecordCount(0);
    EXPECT_EQ(s->get_File()->get_Length(), 0u);
    EXPECT_EQ(s->get_NullFile()->get_Length(), 0u);
}

TEST_F(FieldTest, MakingAFieldNullableLeavesExistingRecordsNotNull) {
    I_FieldEx* f = NewField("f", kTypeLong);
    for (int i = 0; i < 20; ++i) table->AddRecord();
    // The 20 cells exist before MakeNullable runs, so that call has to supply null bits for
    // records written under the old layout.
    StorageOf(f)->SetRecordCount(20);
    StorageOf(f)->MakeNullable();
    ASSERT_NE(StorageOf(f)->get_NullFile(), nullptr);
    // The field was created as not nullable, so a nullable master is made by hand over the same
    // storage to read the new bits.
    smart_ptr<I_FldStorageMaster> m = CreateStorageMaster(kTypeLong, true, false, StorageOf(f));
    smart_ptr<I_Value> v = internal::CreateValue(kTypeLong, internal::kValueNullable);
    for (RecID r = 1; r <= 20; ++r) {
        m->ReadValue(r, v.get());
        EXPECT_FALSE(v->get_IsNull()) << r;
    }
    // A nullable column without nulls gives an empty set, not a null pointer. Its upper bound is
    // the record count, 20, and is not rounded up to a multiple of eight.
    smart_ptr<BitSet> nulls = m->FindNulls();
    ASSERT_TRUE(nulls);
    EXPECT_TRUE(nulls->get_IsEmpty());
    EXPECT_EQ(nulls->get_MaxValue(), 20u);
    StorageOf(f)->DropNullable();
    EXPECT_EQ(StorageOf(f)->get_NullFile(), nullptr);
}

TEST_F(FieldTest, NullableCellsKeepTheirBitAndARecordPastTheBitsIsNotNull) {
    I_FieldEx* f = NewField("f", kTypeLong, kFieldNullable);
    table->AddRecord();
    table->AddRecord();
    smart_ptr<I_Value> v = internal::CreateValue(kTypeLong, internal::kValueNullable);
    v->put_Long(9);
    f->WriteValue(1, v.get());
    v->put_IsNull(true);
    f->WriteValue(2, v.get());
    EXPECT_EQ(StorageOf(f)->get_File()->get_Length(), 8u);  // the NULL still writes its cell
    // The NULL record is read first and the filled one after it, which shows that each read sets
    // the null state again instead of keeping the previous one.
    f->ReadValue(2);
    EXPECT_TRUE(f->get_IsNull());
    f->ReadValue(1);
    EXPECT_EQ(f->get_Value()->get_Long(), 9);
    // The table has two records, so record 100 has no bit to look up. The read neither throws nor
    // reports NULL.
    f->ReadValue(100);  // beyond the null file's bits
    EXPECT_FALSE(f->get_IsNull());
}

TEST_F(FieldTest, MastersByTypeCode) {
    I_FieldEx* f = NewField("f", kTypeLong);
    smart_ptr<FldStorage> s(StorageOf(f));
    struct Case {
        std::uint32_t type;
        // The last flag says whether a master comes back at all. Code 28 gets one as a calculated
        // field but not as a plain one, while 23 is the reverse: a nullable cell works and a
        // calculated one does not.
        bool nullable, calculated, made;
    } const cases[] = {
        {8, false, false, true},  {8, true, false, true},   {8, false, true, true},  {28, false, false, false},
        {28, false, true, true},  {23, true, false, true},  {23, false, true, false}, {30, false, true, false},
        {15, false, false, true}, {15, true, false, true},  {14, false, false, false}, {31, false, false, false},
        {21, true, false, true},  {19, false, false, true}, {40, true, true, false},
    };
    for (auto const& c : cases) {
        // An unsupported combination is answered with a null pointer, not an exception, so a
        // caller must test the result before using it.
        smart_ptr<I_FldStorageMaster> m = CreateStorageMaster(c.type, c.nullable, c.calculated, s);
        EXPECT_EQ(m != nullptr, c.made) << c.type << " " << c.nullable << " " << c.calculated;
    }
    // A BLOB cell keeps no null bits, nullable or not.
    EXPECT_EQ(CreateStorageMaster(23, true, false, s)->FindNulls(), nullptr);
    // Without null bits there is no set to return. Null here means that the question does not
    // apply, unlike the empty set a nullable master gives when no record is NULL.
    EXPECT_EQ(CreateStorageMaster(8, false, false, s)->FindNulls(), nullptr);
}

TEST_F(FieldTest, LengthPrefixedCellsWriteTheirLengthAndRefuseAnOversizedOne) {
    I_FieldEx* f = NewField("f", kTypeLong);
    smart_ptr<FldStorage> s(StorageOf(f));
    smart_ptr<I_FldStorageMaster> m = CreateStorageMaster(kTypeFixedBinary, false, false, s);
    smart_ptr<I_Value> v = internal::CreateValue_Raw(kTypeFixedBinary, 0, 8);
    // Eight bytes of capacity plus a 2-byte length in front make a cell of 10.
    ASSERT_EQ(v->get_StorageSize(), 10u);
    v->put_String("abc", nullptr);
    ASSERT_EQ(v->get_ByteLength(), 3u);
    // Record 2 is written while record 1 has no cell yet. Its cell starts at (2 - 1) * 10 = 10, so
    // the file must reach 20 bytes although the text takes 3.
    EXPECT_EQ(m->WriteValue(2, v.get()), 10u);
    I_LogicalFile* file = s->get_File();
    EXPECT_EQ(file->get_Length(), 20u);  // the whole capacity is written
    // A second value object receives the read, so the text compared below cannot be left over from
    // the write.
    smart_ptr<I_Value> back = internal::CreateValue_Raw(kTypeFixedBinary, 0, 8);
    m->ReadValue(2, back.get());
    EXPECT_EQ(back->get_ByteLength(), 3u);
    EXPECT_EQ(std::string(back->begin(), 3), "abc");
    // Nine is one more than the capacity of 8. Written at offset 10, it replaces the length of
    // record 2, and the read must fail with 0x9952C instead of copying past the value's buffer.
    std::uint16_t bad = 9;
    file->Write(reinterpret_cast<char const*>(&bad), 10, 2);
    EXPECT_EQ(ErrorOf([&] { m->ReadValue(2, back.get()); }), 0x9952Cu);
}

TEST(FldStorageLength, EncryptedFilesArePaddedButNeverCutBelowTheirCells) {
    struct Case {
        std::uint32_t width, count;
        bool encrypted;
        // Cells of 4 bytes show the padding: ten take 40 bytes plain and 80 encrypted. At 4097
        // bytes a single cell grows to 4104, the next multiple of eight, while 5000 is such a
        // multiple already and three cells stay at 15000. The encrypted lengths here are all
        // multiples of eight, the Blowfish block size, and none is below width times count.
        std::uint64_t length;
    } const cases[] = {
        {4, 10, false, 40},        {4, 10, true, 80},         {10, 3, true, 72},   {12, 2, true, 48},
        {16, 5, true, 80},         {5000, 3, true, 15000},    {5000, 1, true, 5000}, {4097, 1, true, 4104},
        {5000, 3, false, 15000},
    };
    for (auto const& c : cases)
        EXPECT_EQ(FldStorage::ValueFileLength(c.width, c.count, c.encrypted), c.length) << c.width << "x" << c.count;
}

// A field whose cells are wider than a page, for the encrypted resize rule.
class WideField : public Field_Imp {
    ORX_FIELD_UNKNOWN
public:
    using Field_Imp::Field_Imp;

protected:
    // The type and flags passed in are ignored. A capacity of 4998 plus the 2-byte length gives a
    // cell of exactly 5000 bytes, the wide case of the length table above.
    void MakeValue(std::uint32_t, std::uint16_t, I_PropertyContainer const*) override {
        mpValue = internal::CreateValue_Raw(kTypeFixedBinary, 0, 4998);
        // The previous value is cloned from the current one so that both have the same capacity.
        mpPrevValue = mpValue->Clone(false);
    }
};

struct KeyPair {
    // Both directions come from one key object, so what enc writes dec can read. Two pairs with
    // different texts stand for a right and a wrong key.
    explicit KeyPair(char const* text) : key(new EncryptionKey(text)) {
        enc = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt);
        dec = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt);
    }
    smart_ptr<EncryptionKey> key;
    smart_ptr<I_Encryptor> enc, dec;
};

TEST_F(FieldTest, EncryptedWideCellsKeepEveryByteThroughRecordCountChanges) {
    smart_ptr<WideField> w(new WideField(String("w")));
    KeyPair keys("wide key");
    w->FinishCreate(table.get(), kTypeFixedBinary, 0, nullptr);
    // The encryptors are set before the storage is created, so no cell is ever written in the
    // clear.
    w->EncryptEx(keys.enc, keys.dec);
    w->get_Storage()->Create();
    std::string cell(4998, '\0');
    for (RecID r = 1; r <= 3; ++r) {
        table->AddRecord();
        // The pattern shifts with the record number: record 1 starts with 'b' and record 2 with
        // 'c'. A cell read from the wrong place would therefore not compare equal.
        for (std::size_t i = 0; i < cell.size(); ++i) cell[i] = static_cast<char>('a' + (i + r) % 26);
        w->get_Value(kValueAccessNew)->put_String(cell.data(), cell.data() + cell.size());
        w->WriteValue(r);
        w->put_IsDirty(false);
    }
    // Shrinking to two records drops the third cell, and growing again makes room for a new one. A
    // cut made too short would damage the tail of record 2, which is why the loop below compares
    // records 1 and 2 over their full length.
    w->get_FldStorage()->SetRecordCount(2);
    w->get_FldStorage()->SetRecordCount(3);
    EXPECT_EQ(w->get_FldStorage()->get_File()->get_Length(), 15000u);
    for (RecID r = 1; r <= 2; ++r) {
        w->ReadValue(r);
        ASSERT_EQ(w->get_Value()->get_ByteLength(), 4998u) << r;
        for (std::size_t i = 0; i < cell.size(); ++i) cell[i] = static_cast<char>('a' + (i + r) % 26);
        EXPECT_EQ(std::string(w->get_Value()->begin(), 4998), cell) << r;
    }
    w->get_Storage()->Close();
}

TEST_F(FieldTest, EncryptedFieldReadsBackWithItsKeyAndRefusesWritesWithoutIt) {
    KeyPair keys("the key");
    constexpr int kMagic = 0x5A17C0DE;
    std::string example;
    {
        auto* f = dynamic_cast<Field_Imp*>(NewField("f", kTypeLong));
        f->EncryptEx(keys.enc, keys.dec);
        // The check text outlives this field. The reopened field gets it below and can tell a
        // wrong key from the right one by it.
        example = f->get_EncryptedExample();
        EXPECT_FALSE(example.empty());
        for (RecID r = 1; r <= 1000; ++r) {
            table->AddRecord();
            f->get_Value(kValueAccessNew)->put_Long(kMagic);
            f->WriteValue(r);
            f->put_IsDirty(false);
        }
        // The storage is closed before the file is read from outside and before a second field
        // opens it.
        f->get_Storage()->Close();
    }
    // The file on disk holds no value in the clear.
    std::string path = folder.str() + "/f_7_3_1";
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A thousand cells of 4 bytes each.
    ASSERT_EQ(bytes.size(), 4000u);
    std::string plain(reinterpret_cast<char const*>(&kMagic), 4);
    // The search covers every byte offset, not just the cell starts. All thousand records hold the
    // same number, so one unencrypted cell would be enough to fail.
    EXPECT_EQ(bytes.find(plain), std::string::npos);

    // The same field opened again, as the schema describes it: encrypted,
    // with the key's check text, but no key yet.
    smart_ptr<TestTable> again(new TestTable(7, folder.str(), &cache));
    // No records are added to this table, so both counts are set by hand to match the cells
    // already on disk.
    again->storage->put_RecordCount(1000);
    again->storage->physical = 1000;
    smart_ptr<I_FieldEx> g = MakeNewField(String("f"), kTypeLong);
    auto* gi = dynamic_cast<Field_Imp*>(g.get());
    gi->put_RequiresEncryptionKey(true);
    gi->put_EncryptedExample(example);
    g->FinishCreate(again.get(), kTypeLong, 0, nullptr);
    g->get_Storage()->Open();
    // A missing key and a wrong key give the same code, 0x61502. The wrong attempt must also leave
    // the field able to take the right key afterwards.
    EXPECT_EQ(ErrorOf([&] { g->WriteValue(1); }), 0x61502u);
    KeyPair wrong("not the key");
    EXPECT_EQ(ErrorOf([&] { gi->UseEncryptionKey(wrong.key); }), 0x61502u);
    gi->UseEncryptionKey(keys.key);
    // The first, a middle and the last record are read.
    for (RecID r : {1u, 500u, 1000u}) {
        g->ReadValue(r);
        EXPECT_EQ(g->get_Value()->get_Long(), kMagic) << r;
    }
    // This field was given a key but no encryptors, so a write that succeeds shows that the key
    // alone serves both directions.
    g->get_Value(kValueAccessNew)->put_Long(1);
    EXPECT_NO_THROW(g->WriteValue(2));
    g->get_Storage()->Close();
    // The field was created with a raw pointer to its table, so it is released before the table.
    g = nullptr;
    again = nullptr;
}

TEST_F(FieldTest, StorageWithoutValueFileRefusesReadOnlyQuestions) {
    // An identity field has no value file. Reading or setting the read-only state is then an
    // error, while asking whether the storage exists simply answers false.
    I_FieldEx* id = NewField("id", kTypeLong, kFieldIdentity);
    EXPECT_EQ(ErrorOf([&] { (void)id->get_Storage()->get_IsReadOnly(); }), 0xA000u);
    EXPECT_EQ(ErrorOf([&] { id->get_Storage()->put_IsReadOnly(true); }), 0xA000u);
    EXPECT_FALSE(id->get_Storage()->get_Exists());
}

}  // namespace
}  // namespace orx::test

namespace orx::test {
namespace {

TEST_F(FieldTest, AKeyForAFieldThatIsNotEncryptedIsRefusedAndTheFieldStaysUsable) {
    auto* f = dynamic_cast<Field_Imp*>(NewField("f", kTypeLong));
    RecID r = table->AddRecord();
    f->get_Value(kValueAccessNew)->put_Long(5);
    f->WriteValue(r);
    smart_ptr<EncryptionKey> key(new EncryptionKey("k"));
    EXPECT_EQ(ErrorOf([&] { f->UseEncryptionKey(key); }), 0x61504u);
    // The value is read from storage again after the refusal, so a half-applied key would show up
    // as a wrong number or an error.
    f->ReadValue(r);
    EXPECT_EQ(f->get_Value()->get_Long(), 5);
}

// Record 0 is no record of the table (0x70504); a storage closed under its
// field is our own fault (0x99000), and the error says which field.
TEST_F(FieldTest, RecordZeroAndAClosedStorageHaveNoCells) {
    I_FieldEx* f = NewField("f", kTypeLong, kFieldNullable);
    EXPECT_EQ(ErrorOf([&] { f->ReadValue(0); }), 0x70504u);
    EXPECT_EQ(ErrorOf([&] { f->WriteValue(0); }), 0x70504u);
    table->AddRecord();
    f->get_Storage()->Close();
    // The message is needed as well as the code, hence the try block instead of ErrorOf.
    try {
        f->ReadValue(1);
        ADD_FAILURE() << "a closed storage read";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x99000u);
        EXPECT_NE(std::string(e.what()).find("field 'f'"), std::string::npos) << e.what();
    }
    // A failed read changes nothing: the next one fails in the same way until the storage is
    // opened again.
    EXPECT_EQ(ErrorOf([&] { f->ReadValue(1); }), 0x99000u);
    f->get_Storage()->Open();
    // ErrorOf gives 0 when nothing is thrown.
    EXPECT_EQ(ErrorOf([&] { f->ReadValue(1); }), 0u);
}

// A table of an open database: a new maximum length carries the column into
// new files, which the field takes over (renamed after it where files carry
// numeric names), and its index is built again over the carried values.
TEST_F(FieldTest, ANewMaximumLengthCarriesTheColumnIntoNewFiles) {
    class TableInDatabase : public TestTable {
    public:
        using TestTable::TestTable;
        // Overriding this puts the table inside a database. The table holds that database itself,
        // so the two live equally long.
        I_DatabaseEx* get_DatabaseEx() const override { return db.get(); }
        smart_ptr<TestDatabase> db{new TestDatabase(new TestDbStorage)};
    };
    // The table is replaced before NewField runs, so that the field is created on the one with a
    // database.
    table = new TableInDatabase(7, folder.str(), &cache);
    I_FieldEx* f = NewField("v", kTypeLong, kFieldNullable | kFieldIndexed);
    for (int i = 1; i <= 30; ++i) {
        RecID r = table->AddRecord();
        // Records 5, 10 and so on up to 30 are NULL. The null bits have to move to the new files
        // along with the cells.
        if (i % 5 == 0)
            f->put_IsNull(true, kValueAccessNew);
        else
            f->get_Value(kValueAccessNew)->put_Long(i * 3);
        f->WriteValue(r);
        f->AddToIndex(r);
        f->put_IsDirty(false);
    }
    auto* fs = static_cast<FldStorage*>(f->get_Storage().get());
    // Kept for comparison only. The call below replaces the file, so this pointer must not be
    // followed afterwards.
    I_LogicalFile* before = fs->get_File();
    // A long already takes 4 bytes, so the values must come through unchanged although the files
    // are new.
    f->put_MaxLength(4);
    EXPECT_NE(fs->get_File(), before);
    for (RecID r = 1; r <= 30; ++r) {
        f->ReadValue(r);
        ASSERT_EQ(f->get_IsNull(), r % 5 == 0) << r;
        if (r % 5 != 0) {
            ASSERT_EQ(f->get_Value()->get_Long(), static_cast<int>(r) * 3) << r;
        }
    }
    smart_ptr<I_Value> probe = internal::CreateValue(kTypeLong);
    // 21 is 7 * 3, so record 7 alone matches. A count of one also rules out doubled entries after
    // the index is rebuilt.
    probe->put_Long(21);
    smart_ptr<BitSet> found = f->FindValue(probe, nullptr);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->get_Count(), 1u);
    EXPECT_TRUE(found->Contains(7));
}

}  // namespace
}  // namespace orx::test
