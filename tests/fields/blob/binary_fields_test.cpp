// Fixed and variable binary fields: values of every length up to the
// maximum, NULLs, updates, deletes and reopen, index and scan searches, the
// maximum-length rules, diagnosis and the format-24 upgrades.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>

#include "fields/blob/binary_fields.h"
#include "fields/blob/blob_fixture.h"
#include "storage/fields/fld_storage_varchar.h"
#include "storage/varchar/varchar_file.h"
#include "zshared/system/property_container.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/streams/string_stream.h"

namespace orx::test {
namespace {

smart_ptr<I_PropertyContainer> MaxLen(long long n) {
    smart_ptr<I_PropertyContainer> c(new PropertyContainer);
    c->Add(smart_ptr<I_Property>(new Prop_MaxLen(n)));
    return c;
}

class BinaryFieldTest : public BlobFieldTest {
protected:
    I_FieldEx* NewBinary(std::uint32_t type, std::uint16_t flags, long long maxLen) {
        // A negative maxLen passes no property at all, which leaves the field with its default
        // maximum.
        return NewField("b", type, flags, maxLen < 0 ? nullptr : MaxLen(maxLen));
    }
    // As a table does: the old pair of an existing record leaves the index.
    static void PutBytes(I_FieldEx* f, RecID r, Bytes const& v, bool indexed, bool existing = false) {
        // The old value is read back first so that the field holds the old key when the pair is
        // removed. Once the new bytes are in place, that key is gone from the field and its pair
        // would stay in the index.
        if (indexed && existing) {
            f->ReadValue(r);
            f->DeleteFromIndex(r, false);
        }
        smart_ptr<I_Value> value = f->get_Value(kValueAccessUpdate);
        if (v) {
            // The field's value may still be NULL from the record handled before, so the mark is
            // cleared before the bytes go in.
            value->put_IsNull(false);
            auto* bin = static_cast<I_ValueBinary*>(value->QueryInterface(IID_I_ValueBinary));
            bin->put_Data(reinterpret_cast<std::uint8_t const*>(v->data()), static_cast<std::uint32_t>(v->size()));
        } else {
            value->put_IsNull(true);
        }
        f->WriteValue(r);
        // The new pair is added after the write, while the field still holds the value just
        // stored.
        if (indexed) f->AddToIndex(r);
        f->put_IsDirty(false);
    }
    static Bytes GetBytes(I_FieldEx* f, RecID r) {
        f->ReadValue(r);
        smart_ptr<I_Value> v = f->get_Value();
        if (v->get_IsNull()) return std::nullopt;
        return std::string(v->begin(), v->get_ByteLength());
    }
    smart_ptr<I_Value> Probe(I_FieldEx* f, std::string const& bytes) {
        // Working on a clone leaves the field's current value alone. The mark is cleared because
        // the value cloned may have been NULL.
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        v->put_IsNull(false);
        static_cast<I_ValueBinary*>(v->QueryInterface(IID_I_ValueBinary))
            ->put_Data(reinterpret_cast<std::uint8_t const*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
        return v;
    }
};

struct BinaryCase {
    char const* name;
    std::uint32_t type;
    std::uint16_t flags;
    long long maxLen;
};

class BinaryModel : public BinaryFieldTest, public testing::WithParamInterface<BinaryCase> {};

// The model map is the reference. Each record is read back and compared with it, and each probe is
// searched by index and by scan, first on the live field and then after its files were closed and
// opened again.
TEST_P(BinaryModel, ValuesRoundTripAndSearchesAgree) {
    BinaryCase const& c = GetParam();
    I_FieldEx* f = NewBinary(c.type, c.flags, c.maxLen);
    bool nullable = (c.flags & kFieldNullable) != 0, indexed = (c.flags & kFieldIndexed) != 0;
    std::uint32_t max = f->get_MaxLength();
    // Seeding from type and flags gives each case a sequence of its own that repeats from run to
    // run.
    std::mt19937 rng(static_cast<unsigned>(c.type * 7 + c.flags));
    std::map<RecID, Bytes> model;
    // Short values from few bytes, so that searches find several records.
    auto value = [&](int i) -> Bytes {
        if (nullable && i % 9 == 4) return std::nullopt;
        // The first value is empty and the second fills the maximum. The others have at most 3
        // bytes, because min(max + 1, 4) is 4 for a maximum of 3 or more and the remainder is then
        // 0 to 3.
        std::size_t n = i == 0 ? 0 : i == 1 ? max : rng() % std::min<std::uint32_t>(max + 1, 4);
        std::string s(n, '\0');
        // The four bytes are a, b, zero and 0xFF. Zero would end a text string and 0xFF is
        // negative as a signed char, so handling the value as text would show.
        for (char& ch : s) ch = static_cast<char>("ab\0\xFF"[rng() % 4]);
        return s;
    };
    for (int i = 0; i < 150; ++i) {
        RecID r = table->AddRecord();
        Bytes v = value(i);
        PutBytes(f, r, v, indexed);
        model[r] = v;
    }
    // Updates hit records 1 to 150, some perhaps more than once. Passing true as the last argument
    // takes the old pair out of the index first.
    for (int i = 0; i < 50; ++i) {
        RecID r = 1 + rng() % model.size();
        // Adding 2 skips the two special lengths of value(), so updates write short values or, in
        // nullable fields, NULLs.
        Bytes v = value(i + 2);
        PutBytes(f, r, v, indexed, true);
        model[r] = v;
    }
    auto check = [&] {
        for (auto const& [r, v] : model) ASSERT_EQ(GetBytes(f, r), v) << r;
        // The last probe is a single zero byte, built by count since a literal would give an empty
        // string. It must not match the empty value.
        for (std::string probe : {std::string(), std::string("a"), std::string("ab"), std::string(1, '\0')}) {
            // Cases without an index run this search as well, and it must then give the same
            // answer as the scan.
            smart_ptr<BitSet> byIndex = f->FindValue(Probe(f, probe), nullptr, kSearchUseIndex);
            smart_ptr<BitSet> byScan = f->FindValue(Probe(f, probe), nullptr, kSearchScan);
            for (auto const& [r, v] : model) {
                // A search may return no set at all, which counts as no hits.
                ASSERT_EQ(byIndex && byIndex->Contains(r), byScan && byScan->Contains(r)) << r;
                // Comparing the scan with the model keeps both searches from being wrong in the
                // same way. A NULL record must not match the empty probe, so NULL and empty stay
                // distinct.
                ASSERT_EQ(byScan && byScan->Contains(r), v && *v == probe) << r;
            }
        }
    };
    check();
    auto* fs = static_cast<FldStorage*>(f->get_Storage().get());
    fs->Close();
    fs->Open();
    check();
    EXPECT_TRUE(f->Diagnose(nullptr, kVerbose_None));
}

// Both kinds run without an index, with a plain one and with a hashed one. The 2,044 of the first
// variable case is the largest maximum that kind takes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BinaryModel,
    testing::Values(BinaryCase{"Fixed", kTypeFixedBinary, 0, 12}, BinaryCase{"FixedNullable", kTypeFixedBinary, kFieldNullable, 70},
                    BinaryCase{"FixedIndexed", kTypeFixedBinary, kFieldIndexed | kFieldNullable, 16},
                    BinaryCase{"FixedHashed", kTypeFixedBinary, kFieldIndexed | kFieldIndexHashed, 16},
                    BinaryCase{"Var", kTypeVarBinary, 0, 2044}, BinaryCase{"VarNullable", kTypeVarBinary, kFieldNullable, 300},
                    BinaryCase{"VarIndexed", kTypeVarBinary, kFieldIndexed, 100},
                    BinaryCase{"VarHashed", kTypeVarBinary, kFieldIndexed | kFieldIndexHashed | kFieldNullable, 100}),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(BinaryFieldTest, MaximumLengthsHaveTheirLimits) {
    // The two kinds treat a surplus differently on creation: 70,000 is refused for a fixed field,
    // while 5,000 is cut to 2,044 for a variable one. With no maximum given, both get 40.
    struct Case {
        std::uint32_t type;
        long long maxLen;
        std::uint32_t want;  // 0: refused with 0x80511
    } cases[] = {{kTypeFixedBinary, -1, 40}, {kTypeVarBinary, -1, 40},     {kTypeFixedBinary, 65535, 65535},
                 {kTypeFixedBinary, 70000, 0}, {kTypeVarBinary, 2044, 2044}, {kTypeVarBinary, 5000, 2044}};
    // The cases share a folder and a cache, so each table gets an id of its own.
    std::uint32_t id = 30;
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.maxLen);
        table = new TestTable(id++, folder.str(), &cache);
        if (c.want == 0) {
            EXPECT_EQ(ErrorOf([&] { NewBinary(c.type, 0, c.maxLen); }), 0x80511u);
            // The refused field left the table's record.
            EXPECT_EQ(table->get_FieldCount(), 0u);
            continue;
        }
        EXPECT_EQ(NewBinary(c.type, 0, c.maxLen)->get_MaxLength(), c.want);
    }
    table = new TestTable(id, folder.str(), &cache);
    I_FieldEx* v = NewBinary(kTypeVarBinary, 0, 100);
    EXPECT_EQ(v->get_Type(), kTypeVarBinary);
    EXPECT_EQ(v->get_TypeString("de_DE").toUtf8(), "VarBinary");
    // Unlike on creation, a later change to a value above 2,044 is refused and not cut, and the
    // old maximum of 100 must still stand.
    EXPECT_EQ(ErrorOf([&] { v->put_MaxLength(2045); }), 0x80511u);
    EXPECT_EQ(v->get_MaxLength(), 100u);
    v->put_MaxLength(2044);
    EXPECT_EQ(v->get_MaxLength(), 2044u);
}

TEST_F(BinaryFieldTest, IndexKindsFollowTheFlags) {
    // The argument outranks the unique flag: a hashed unique field gives 7, and the same flags
    // with notUnique set give 6. Fields without hashing give 2 when unique and 3 when not.
    struct Case {
        std::uint16_t flags;
        bool notUnique;
        std::uint32_t kind;
    } cases[] = {{kFieldIndexHashed | kFieldUnique, false, 7}, {kFieldIndexHashed | kFieldUnique, true, 6},
                 {kFieldUnique, false, 2}, {0, false, 3}};
    std::uint32_t id = 40;
    for (Case const& c : cases)
        for (std::uint32_t type : {kTypeFixedBinary, kTypeVarBinary}) {
            table = new TestTable(id++, folder.str(), &cache);
            // The index flag is added here for each case, so the table above lists just the flags
            // that choose the kind.
            I_FieldEx* f = NewBinary(type, c.flags | kFieldIndexed, 8);
            EXPECT_EQ(f->DefineIndexType(c.notUnique), c.kind) << type << " " << c.flags;
            EXPECT_FALSE(f->get_Identity());
        }
}

TEST_F(BinaryFieldTest, ARecordPastTheNullBitsIsNotNull) {
    I_FieldEx* f = NewBinary(kTypeVarBinary, kFieldNullable, 20);
    RecID r = table->AddRecord();
    PutBytes(f, r, std::string("xy"), false);
    // A record added past the null bits of the file.
    for (int i = 0; i < 20; ++i) table->AddRecord();
    // The field wrote nothing for the records added after r. The missing null bit must read as
    // "not NULL".
    f->ReadValue(table->storage->physical);
    EXPECT_FALSE(f->get_IsNull());
}

TEST_F(BinaryFieldTest, TheFixedUpgradeCutsOnlyTheSurplusOfFormat24) {
    // A maximum of 6 gives cells of 8 bytes, so the three records fill 24 bytes.
    auto* f = dynamic_cast<ZFixedBinary*>(NewBinary(kTypeFixedBinary, 0, 6));
    for (int i = 0; i < 3; ++i) PutBytes(f, table->AddRecord(), std::string("ab"), false);
    I_LogicalFile* file = f->get_Storage()->get_File();
    ASSERT_EQ(file->get_Length(), 24u);
    // With no surplus the conversion must change nothing, so running it on a file that is already
    // right does no harm.
    f->Convert_24_25();
    EXPECT_EQ(file->get_Length(), 24u);
    // 26 bytes are three cells and a surplus of 2, which the conversion cuts back to 24. The last
    // record is read afterwards to show that the cut did not reach into its cell.
    file->put_Length(26, true);
    f->Convert_24_25();
    EXPECT_EQ(file->get_Length(), 24u);
    EXPECT_EQ(GetBytes(f, 3), std::string("ab"));
    // A partial cell is a problem the diagnosis reports.
    file->put_Length(27, true);
    smart_ptr<String_Stream> report(new String_Stream);
    // 27 bytes leave 3 bytes after the third cell, which is no whole cell of 8. Diagnose must
    // return false and also name the length in its report.
    EXPECT_FALSE(f->Diagnose(smart_ptr<I_OStream>(report.get()), kVerbose_VeryHigh));
    EXPECT_NE(report->get_String().toUtf8().find("The file length is 27"), std::string::npos);
}

TEST_F(BinaryFieldTest, TheVariableUpgradeMovesFixedCellsIntoAVarCharFile) {
    // An old cell is a 2-byte length, low byte first, and then the full 4 bytes of room, 6 bytes
    // in all. In the third case "z" has length 1 and its three 9s are leftovers that must not come
    // back. Two bytes alone make no whole cell and so give no record. In the last case the length
    // 9 exceeds the 4 bytes of room.
    struct Case {
        char const* name;
        std::vector<std::uint8_t> cells;  // the old file of 4-byte values
        std::vector<std::string> want;    // empty and damaged: refused
        bool damaged;
    } cases[] = {
        {"empty", {}, {}, false},
        {"two bytes", {1, 0}, {}, false},
        {"two records", {2, 0, 'a', 'b', 0, 0, 1, 0, 'z', 9, 9, 9}, {"ab", "z"}, false},
        {"length past the cell", {9, 0, 'a', 'b', 'c', 'd'}, {}, true},
    };
    std::uint32_t id = 60;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        table = new TestTable(id++, folder.str(), &cache);
        auto* f = dynamic_cast<ZVarBinary*>(NewBinary(kTypeVarBinary, 0, 4));
        // The value file as format 24 left it.
        I_LogicalFile* old = f->get_Storage()->get_File();
        smart_ptr<I_File> raw = old->get_FileStorage();
        // The new field has already set up its own file, so the content is emptied and replaced
        // beneath the logical file. That way the conversion finds just the old cells.
        raw->put_Length(0, true);
        if (!c.cells.empty()) raw->Write(reinterpret_cast<char const*>(c.cells.data()), 0, static_cast<std::uint32_t>(c.cells.size()));
        // The table needs as many records as the old file has cells, or the converted values could
        // not be read by record number.
        for (std::size_t i = 0; i < c.want.size(); ++i) table->AddRecord();
        if (c.damaged) {
            EXPECT_EQ(ErrorOf([&] { f->Convert_24_25(); }), 0x80514u);
            // A refused conversion must leave the field on the same file object with the same
            // length, so the old data is still there.
            EXPECT_EQ(f->get_Storage()->get_File(), old);
            EXPECT_EQ(raw->get_Length(), c.cells.size());
            continue;
        }
        f->Convert_24_25();
        // The storage is asked for again after the conversion, since the pointer taken before it
        // belongs to the old file.
        auto* vc = static_cast<VarCharStorage*>(f->get_Storage().get())->get_VarCharFile();
        EXPECT_EQ(vc->get_RecordCount(), c.want.size());
        for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(GetBytes(f, RecID(i + 1)), c.want[i]);
    }
}

TEST_F(BinaryFieldTest, TheMaximumLengthIsASchemaPropertyCheckedAtOpen) {
    smart_ptr<TestSchema> schema(new TestSchema);
    for (std::uint32_t type : {kTypeFixedBinary, kTypeVarBinary}) {
        table = new TestTable(type, folder.str(), &cache);
        auto* f = dynamic_cast<Field_Imp*>(NewBinary(type, 0, 33));
        f->put_Schema(schema.get());
        // The type serves as table id and as schema object id, so the two fields keep separate
        // entries in the one schema.
        f->put_SchemaObjectID(type);
        f->WriteProperties();
        EXPECT_EQ(schema->GetPropertyAsLong(type, kProp_MaxLength, nullptr), 33);
        // The field is detached while the schema is still alive, before the next pass replaces the
        // table.
        f->put_Schema(nullptr);
    }
}

}  // namespace
}  // namespace orx::test
