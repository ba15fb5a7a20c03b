// The schema read back at open: a database whose tables hold a field of
// every type, indexed and not, closes and reopens with the same structure
// and data; renames and drops persist; tables declared in code are matched
// by name, and a declared table or field that the file lacks stops the open.
#include <sstream>

#include "database/database_fixture.h"
#include "database/schema/schema_on_sys_tables.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"

namespace orx::test {
namespace {

struct TypeCase {
    char const* field;
    std::uint32_t type;
    std::uint16_t flags;
    std::vector<std::string> values;  // record 1, 2, 3
};

std::vector<TypeCase> const kTypes{
    {"fBool", kTypeBoolean, 0, {"1", "0", "1"}},
    {"fByte", kTypeByte, kFieldIndexed, {"7", "255", "0"}},
    {"fShort", kTypeShort, kFieldNullable, {"-300", "<null>", "12"}},
    {"fUShort", kTypeUShort, 0, {"65535", "1", "2"}},
    {"fMedium", kTypeMedium, kFieldIndexed, {"-8388608", "5", "6"}},
    {"fUMedium", kTypeUMedium, 0, {"16777215", "0", "9"}},
    {"fLong", kTypeLong, kFieldIndexed | kFieldUnique, {"-2147483648", "2", "3"}},
    {"fULong", kTypeULong, kFieldNullable | kFieldIndexed, {"4294967295", "<null>", "8"}},
    {"fLLong", kTypeLLong, 0, {"-9223372036854775807", "1", "2"}},
    {"fULLong", kTypeULLong, kFieldIndexed, {"18446744073709551615", "3", "4"}},
    {"fFloat", kTypeFloat, 0, {"1.5", "-2.25", "0"}},
    {"fDouble", kTypeDouble, kFieldIndexed, {"3.125", "1e+100", "-7.5"}},
    {"fDate", kTypeDate, kFieldIndexed, {"2024-02-29", "1999-12-31", "2000-01-01"}},
    {"fTime", kTypeTime, 0, {"23:59:59", "00:00:00", "12:30:00"}},
    {"fDateTime", kTypeDateTime, kFieldNullable, {"2024-02-29 10:11:12", "<null>", "2001-01-01 00:00:00"}},
    {"fString", kTypeString, kFieldIndexed | kFieldNullable, {"alpha", "<null>", "Gamma"}},
    {"fVarChar", kTypeVarChar, kFieldIndexed, {"short", std::string(300, 'v'), ""}},
    {"fText", kTypeText, 0, {std::string(3000, 't'), "<null>", ""}},
    {"fPtr", kTypeObjectPtr, kFieldIndexed, {"1", "0", "3"}},
};

// The structure of a database as text: tables with their IDs, fields with
// their IDs, types and flags.
std::string Listing(I_Database& db) {
    std::ostringstream out;
    for (std::uint32_t i = 1; i <= db.get_TableCount(); ++i) {
        smart_ptr<I_TableEx> t = db.get_TableEx(i);
        out << t->get_Name().toUtf8() << " #" << t->get_ID() << " records " << t->get_RecordCount() << "\n";
        for (std::uint16_t f = 1; f <= t->get_FieldCount(); ++f) {
            I_FieldEx* field = t->get_FieldEx(f);
            out << "  " << field->get_Name().toUtf8() << " #" << field->get_ID() << " type " << field->get_Type()
                << (field->get_Nullable() ? " nullable" : "") << (field->get_Indexed() ? " indexed" : "")
                << (field->get_Unique() ? " unique" : "") << "\n";
        }
    }
    return out.str();
}

class SchemaReopen : public DatabaseTest {
protected:
    std::string Values(I_TableEx* t) {
        std::ostringstream out;
        for (RecID r = 1; r <= t->get_PhysicalRecordCount(); ++r) {
            if (!t->put_RecID(r)) continue;
            out << r << ":";
            for (auto const& c : kTypes) out << " " << Get(t, c.field);
            out << "\n";
        }
        return out.str();
    }
};

TEST_F(SchemaReopen, EveryFieldTypeKeepsItsStructureAndData) {
    std::string listing, values, second;
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("AllTypes"));
        for (auto const& c : kTypes) ASSERT_NE(AddField(t.get(), c.field, c.type, c.flags), nullptr) << c.field;
        for (int r = 0; r < 3; ++r) {
            t->SetBlank(kValueAccessNew);
            for (auto const& c : kTypes) Put(t.get(), c.field, c.values[r]);
            t->AddRecord();
        }
        smart_ptr<I_TableEx> u = db->CreateTable(String("Other"));
        AddField(u.get(), "x", kTypeLong, kFieldIndexed);
        listing = Listing(*db);
        values = Values(t.get());
        db->Close();
    }
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    EXPECT_EQ(Listing(*db), listing);
    smart_ptr<I_TableEx> t = db->get_Table(String("AllTypes"));
    ASSERT_TRUE(t);
    EXPECT_EQ(Values(t.get()), values);
    // Indexes answer after the reopen.
    smart_ptr<I_Value> key = t->get_Field(String("fVarChar"))->get_Value()->Clone(false);
    key->put_String(String("short"));
    EXPECT_EQ(t->get_Field(String("fVarChar"))->FindSingleValue(smart_ptr<I_Value const>(key.get()), nullptr), 1u);
    // New fields and tables continue after the largest IDs.
    EXPECT_EQ(AddField(t.get(), "later", kTypeLong)->get_ID(), kTypes.size() + 3);
    EXPECT_EQ(db->CreateTable(String("Third"))->get_ID(), 5u);
}

// The schema is read back alike whether the item tree comes from the
// pointer columns read whole (the machine's byte order) or by searches
// (the other order), with dropped tables and fields between.
class SchemaReopenByteOrder : public SchemaReopen, public ::testing::WithParamInterface<bool> {};

TEST_P(SchemaReopenByteOrder, TheTreeReadsBackTheSameSchema) {
    std::string listing;
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->put_BigEndian(GetParam());
        db->Create();
        for (int n = 1; n <= 6; ++n) {
            smart_ptr<I_TableEx> t = db->CreateTable(String("T") << n);
            for (auto const& c : kTypes) ASSERT_NE(AddField(t.get(), c.field, c.type, c.flags), nullptr) << c.field;
            if (n % 2 == 0) t->DropField(t->get_Field(String(kTypes.front().field)));
        }
        db->DropTable(db->get_Table(String("T3")));
        listing = Listing(*db);
        db->Close();
    }
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    EXPECT_EQ(Listing(*db), listing);
    EXPECT_EQ(db->get_TableCount(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Order, SchemaReopenByteOrder, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "BigEndian" : "LittleEndian"; });

TEST_F(SchemaReopen, RenamesAndDropsPersist) {
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("Old"));
        AddField(t.get(), "a", kTypeLong);
        AddField(t.get(), "b", kTypeVarChar);
        AddField(t.get(), "c", kTypeLong);
        db->CreateTable(String("Dropped"));
        db->Close();
        db->Open();
        t = db->get_Table(String("Old"));
        t->put_Name(String("New"));
        t->get_Field(String("a"))->put_Name(String("a2"));
        t->DropField(t->get_Field(String("b")));
        db->DropTable(db->get_Table(String("Dropped")));
        db->Close();
    }
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    EXPECT_EQ(Listing(*db), "New #3 records 0\n  a2 #3 type 8\n  c #5 type 8\n");
}

TEST_F(SchemaReopen, DeclaredTablesAreMatchedByName) {
    {
        smart_ptr<I_Database> db = NewDatabase();
        smart_ptr<I_TableEx> t = db->CreateTable(String("Declared"));  // before Create: static
        AddField(t.get(), "v", kTypeLong);
        db->Create();
        t->SetBlank(kValueAccessNew);
        Put(t.get(), "v", "5");
        t->AddRecord();
        db->CreateTable(String("FromFile"));
        db->Close();
        // A static table stays with the closed database.
        EXPECT_EQ(db->get_TableCount(), 1u);
        db->Open();
        EXPECT_EQ(db->get_TableCount(), 2u);
        EXPECT_EQ(db->get_TableEx(1), t);
        ASSERT_TRUE(t->put_RecID(1));
        EXPECT_EQ(Get(t.get(), "v"), "5");
        db->Close();
    }
    // A table declared in code that the file lacks stops the open.
    smart_ptr<I_Database> db = NewDatabase();
    smart_ptr<I_TableEx> missing = db->CreateTable(String("NotInFile"));
    AddField(missing.get(), "q", kTypeLong);
    try {
        db->Open();
        FAIL() << "opened";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x70503u);
        EXPECT_EQ(String(e.get_Arg(0)), String("NotInFile"));
    }
    EXPECT_FALSE(db->get_IsOpen());
}

TEST_F(SchemaReopen, DeclaredFieldThatTheFileLacksStopsTheOpen) {
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        AddField(db->CreateTable(String("T")).get(), "a", kTypeLong);
        db->Close();
    }
    smart_ptr<I_Database> db = NewDatabase();
    smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
    AddField(t.get(), "a", kTypeLong);
    AddField(t.get(), "extra", kTypeLong);
    try {
        db->Open();
        FAIL() << "opened";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x8050Bu);
        EXPECT_EQ(String(e.get_Arg(0)), String("extra"));
    }
}

TEST_F(SchemaReopen, ManyTablesReopenOnceTheFilesTableSpansSeveralSegments) {
    // Small segments: the data volume's files table grows past two
    // segments, where its record names the root of its segment tree.
    constexpr int kTables = 40;
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->put_SegmentSize(4096);
        db->Create();
        for (int i = 1; i <= kTables; ++i) {
            smart_ptr<I_TableEx> t = db->CreateTable(String("t") << i);
            for (int f = 1; f <= 6; ++f) AddField(t.get(), ("f" + std::to_string(f)).c_str(), kTypeLong, f == 1 ? kFieldIndexed : 0);
        }
        db->Close();
    }
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    EXPECT_EQ(db->get_TableCount(), static_cast<std::uint32_t>(kTables));
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_Low));
}

TEST_F(SchemaReopen, ABadItemIsSkippedWithOneWarning) {
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        AddField(t.get(), "good", kTypeLong);
        I_FieldEx* bad = AddField(t.get(), "bad", kTypeLong);
        AddField(t.get(), "after", kTypeVarChar);
        // A type code that no field class has.
        auto* s = static_cast<I_SchemaStorable*>(bad->QueryInterface(I_SchemaStorable::kIID));
        Imp(db).get_Schema()->SetProperty(s->get_SchemaObjectID(), kProp_Type, 99LL, true);
        db->Close();
    }
    gWarnings = LogArrayPtr(new LogArray(0, kNotOwnItems));
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    // The table's fields are read at its first use, and the warning with them.
    smart_ptr<I_TableEx> t = db->get_Table(String("T"));
    LogArrayPtr warnings = gWarnings;
    gWarnings = nullptr;
    ASSERT_TRUE(t);
    EXPECT_EQ(t->get_FieldCount(), 2);
    EXPECT_TRUE(t->get_Field(String("after")));
    EXPECT_EQ(Get(t.get(), "bad"), "<no field>");
    std::uint32_t seen = 0;
    for (std::uint32_t i = 1; i <= warnings->get_Count(); ++i)
        if (warnings->get_ItemAt(i).toUtf8().find("Exception catched during read of system tables.") == 0) ++seen;
    EXPECT_EQ(seen, 1u);
    // The table still takes new fields after the largest stored ID.
    EXPECT_EQ(AddField(t.get(), "new", kTypeLong)->get_ID(), 6);
}

}  // namespace
}  // namespace orx::test
