// Calls a host makes with arguments that cannot be served: a null object, a
// field of another table, a database that is open (for Create and Open) or
// closed (for new definitions), NOT NULL over stored NULLs, links over
// tables that went. Each is refused with its coded error before anything
// changes: the held objects still work, and the database opens again with
// its data and passes diagnose.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "indexes/i_index.h"
#include "storage/fields/i_fld_storage.h"
#include "links/link_fixture.h"
#include "tables/table.h"
#include "tables/constraints/i_constrainable.h"
#include "values/array_forms.h"
#include "zshared/containers/range.h"
#include "zshared/values/value_factory.h"
#include "support/diagnose_report.h"

namespace orx::test {
namespace {

// Public, so that the table of cases below can reach it.
class HostApiRefusals : public LinkTest {
public:
    using LinkTest::db;
    using LinkTest::LinkOnValues;
    using LinkTest::NewDatabase;
    using LinkTest::Props;
    using LinkTest::Table;

    // The files hold T and U (MakeTables); a new object over them declares
    // S(a), a table they lack, so its open fails part way (0x70503).
    smart_ptr<I_TableEx> DeclareATableTheFilesLack() {
        MakeTables();
        db->Close();
        db = NewDatabase();
        smart_ptr<I_TableEx> s = db->CreateTable(String("S"));
        AddField(s.get(), "a", kTypeLong, kFieldNullable);
        return s;
    }

    // T(n indexed, m, u unique, s) and U(n, m), three records each; T's m
    // and u hold a NULL in record 2.
    void MakeTables() {
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        AddField(t.get(), "n", kTypeLong, kFieldNullable | kFieldIndexed);
        AddField(t.get(), "m", kTypeLong, kFieldNullable);
        AddField(t.get(), "u", kTypeLong, kFieldNullable | kFieldUnique);
        AddField(t.get(), "s", kTypeVarChar, kFieldNullable);
        Add(t.get(), {{"n", "1"}, {"m", "10"}, {"u", "100"}, {"s", "a"}});
        Add(t.get(), {{"n", "2"}, {"m", "<null>"}, {"u", "<null>"}, {"s", "b"}});
        Add(t.get(), {{"n", "3"}, {"m", "30"}, {"u", "300"}, {"s", "c"}});
        smart_ptr<I_TableEx> u = db->CreateTable(String("U"));
        AddField(u.get(), "n", kTypeLong, kFieldNullable);
        AddField(u.get(), "m", kTypeLong, kFieldNullable);
        for (int i = 1; i <= 3; ++i) Add(u.get(), {{"n", std::to_string(i)}, {"m", std::to_string(i * 7)}});
    }

    static smart_ptr<I_Value const> Long(long long v) {
        smart_ptr<I_Value> x = internal::CreateValue(kTypeLong);
        x->put_Long(v);
        return x;
    }
    I_FieldEx* F(char const* table, char const* field) { return Table(table)->get_Field(String(field)); }
    static smart_ptr<ArrayOfPtrs<I_FieldEx*>> Fields(std::vector<I_FieldEx*> over) {
        smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
        for (I_FieldEx* f : over) fields->AddItem(f);
        return fields;
    }
    smart_ptr<I_Link> Binary(char const* name, I_TableEx* left, I_TableEx* right) {
        smart_ptr<PropertyContainer> c =
            Props({{"LeftTable", left}, {"RightTable", right}}, {{"LeftType", 0}, {"RightType", 0}, {"StorageType", 1}});
        return db->CreateLink(String(name), kLink_Binary, smart_ptr<I_PropertyContainer const>(c.get()), false,
                              true);
    }

    void KeyOver(char const* property, EConstraintKind kind, I_FieldEx* field) {
        smart_ptr<PropertyContainer> c = Props({{property, field}}, {});
        Table("T")->CreateConstraint(String("key"), kind, false, smart_ptr<I_PropertyContainer const>(c.get()));
    }

    // What the refusals must leave: both tables with their fields and rows,
    // T's m and u still nullable, and no link.
    void ExpectTablesAsMade() {
        ASSERT_TRUE(Table("T"));
        ASSERT_TRUE(Table("U"));
        EXPECT_EQ(Table("T")->get_FieldCount(), 4);
        EXPECT_EQ(Table("U")->get_FieldCount(), 2);
        EXPECT_EQ(Column(Table("T").get(), "m"), "1:10 2:<null> 3:30");
        EXPECT_EQ(Column(Table("T").get(), "u"), "1:100 2:<null> 3:300");
        EXPECT_EQ(Column(Table("U").get(), "m"), "1:7 2:14 3:21");
        EXPECT_TRUE(F("T", "m")->get_Nullable());
        EXPECT_TRUE(F("T", "u")->get_Nullable());
        EXPECT_EQ(db->get_LinkCount(), 0u);
        EXPECT_EQ(Table("T")->get_CompoundIndexCount(), 0u);
    }
};

struct Refusal {
    char const* name;
    std::uint32_t code;
    // Returns nothing; may change the database before the call it tests
    // (the call that must be refused is the last one it makes).
    std::function<void(HostApiRefusals&)> call;
};

std::ostream& operator<<(std::ostream& out, Refusal const& r) { return out << r.name; }

std::vector<Refusal> const& Refusals() {
    using T = HostApiRefusals;
    static std::vector<Refusal> const cases = {
        {"FindRangeWithoutRangeOnAnIndex", 0x9050B, [](T& f) { f.F("T", "n")->FindRange(nullptr, nullptr); }},
        {"FindRangeWithoutRangeByScan", 0x9050B, [](T& f) { f.F("T", "m")->FindRange(nullptr, nullptr); }},
        {"FindRangeAsArraySetWithoutRange", 0x9050B,
         [](T& f) { f.F("T", "n")->FindRangeAsArraySet(nullptr, nullptr, 5); }},
        {"FindRangesWithANullRange", 0x9050B,
         [](T& f) {
             RangeList ranges{smart_ptr<Range const>(new Range(true, T::Long(1), T::Long(2), true)), nullptr};
             f.F("T", "m")->FindRanges(ranges, nullptr);
         }},
        {"CreateOnAnOpenDatabase", 0xA000, [](T& f) { f.db->Create(); }},
        {"OpenOnAnOpenDatabase", 0xA000, [](T& f) { f.db->Open(); }},
        {"DropFieldOfAnotherTable", 0x8050B, [](T& f) { f.Table("T")->DropField(f.F("U", "m")); }},
        {"DropFieldDroppedBefore", 0x8050B,
         [](T& f) {
             smart_ptr<I_FieldEx> z = f.Table("U")->CreateField(String("z"), kTypeLong, 0, nullptr);
             f.Table("U")->DropField(z.get());
             f.Table("U")->DropField(z.get());
         }},
        {"DropFieldWithoutField", 0x9050B, [](T& f) { f.Table("T")->DropField(nullptr); }},
        {"ConvertFieldOfAnotherTable", 0x8050B,
         [](T& f) {
             dynamic_cast<orx::Table*>(f.Table("T").get())
                 ->ConvertField(smart_ptr<I_FieldEx>(f.F("U", "m")), kTypeVarChar, kFieldNullable, nullptr);
         }},
        {"NotNullOverAStoredNull", 0x23504, [](T& f) { f.F("T", "m")->put_Nullable(false); }},
        {"NotNullOverAStoredNullOfAUniqueField", 0x23504, [](T& f) { f.F("T", "u")->put_Nullable(false); }},
        {"DropTableWithoutTable", 0x9050B, [](T& f) { f.db->DropTable(nullptr); }},
        {"DropTableDroppedBefore", 0x70503,
         [](T& f) {
             smart_ptr<I_TableEx> x = f.db->CreateTable(String("X"));
             f.db->DropTable(x);
             f.db->DropTable(x);
         }},
        {"DropLinkWithoutLink", 0x9050B, [](T& f) { f.db->DropLink(nullptr); }},
        {"BinaryLinkWithoutTables", 0x23507,
         [](T& f) {
             smart_ptr<PropertyContainer> c =
                 T::Props({{"LeftTable", nullptr}, {"RightTable", nullptr}}, {{"StorageType", 1}});
             f.db->CreateLink(String("lk"), kLink_Binary, smart_ptr<I_PropertyContainer const>(c.get()), false, true);
         }},
        {"LinkOfAnUnknownKind", 0x23507,
         [](T& f) {
             smart_ptr<PropertyContainer> c = T::Props({{"LeftTable", f.Table("T").get()}});
             f.db->CreateLink(String("lk"), static_cast<ELinkKind>(4), smart_ptr<I_PropertyContainer const>(c.get()),
                              false, true);
         }},
        {"BinaryLinkToADroppedTable", 0x70503,
         [](T& f) {
             smart_ptr<I_TableEx> x = f.db->CreateTable(String("X"));
             f.db->DropTable(x);
             f.Binary("lk", f.Table("T").get(), x.get());
         }},
        {"BinaryLinkToATableOfAnotherDatabase", 0x70503,
         [](T& f) {
             smart_ptr<I_Database> other = f.NewDatabase("other");
             other->Create();
             smart_ptr<I_TableEx> x = other->CreateTable(String("X"));
             try {
                 f.Binary("lk", f.Table("T").get(), x.get());
             } catch (...) {
                 other->Close();
                 throw;
             }
             other->Close();
         }},
        {"LinkOnValuesOverADroppedField", 0x8050B,
         [](T& f) {
             smart_ptr<I_FieldEx> z = f.Table("U")->CreateField(String("z"), kTypeLong, kFieldNullable, nullptr);
             f.Table("U")->DropField(z.get());
             f.LinkOnValues("lk", f.F("T", "u"), z.get(), kOnDelete_SetNull, kOnUpdate_SetNull);
         }},
        {"CompoundIndexOverADroppedField", 0x8050B,
         [](T& f) {
             smart_ptr<I_FieldEx> z = f.Table("T")->CreateField(String("z"), kTypeLong, 0, nullptr);
             f.Table("T")->DropField(z.get());
             f.Table("T")->CreateCompoundIndex(String("ci"), T::Fields({f.F("T", "n"), z.get()}), false);
         }},
        {"CompoundIndexOverAFieldOfAnotherTable", 0x9050B,
         [](T& f) {
             f.Table("T")->CreateCompoundIndex(String("ci"), T::Fields({f.F("T", "n"), f.F("U", "n")}), false);
         }},
        // A key over a field of another table would hang in the schema
        // under a field its table does not have.
        {"PrimaryKeyOverAFieldOfAnotherTable", 0x8050B,
         [](T& f) { f.KeyOver("PrimaryKey", kConstraint_PrimaryKey, f.F("U", "m")); }},
        {"UniqueKeyOverAFieldOfAnotherTable", 0x8050B,
         [](T& f) { f.KeyOver("Unique", kConstraint_Unique, f.F("U", "m")); }},
        {"IndexKeyOverAFieldOfAnotherTable", 0x8050B,
         [](T& f) { f.KeyOver("Index", kConstraint_Index, f.F("U", "m")); }},
        {"CalculatedFieldWithoutItsMethod", 0x80514,
         [](T& f) { f.Table("T")->CreateField(String("z"), kTypeLong, kFieldMethod, nullptr); }},
        {"RecIDFieldMadeByAHost", 0x8050A,
         [](T& f) { f.Table("T")->CreateField(String("z"), kTypeRecID, kFieldNullable, nullptr); }},
        // The records hold 0 in the new field: a unique index over them
        // refuses, and the field must leave no file, item or constraint.
        {"UniqueFieldOverStoredRecords", 0x83504,
         [](T& f) { f.Table("T")->CreateField(String("z"), kTypeLong, kFieldUnique, nullptr); }},
        {"DropKeyValueOfAnotherTable", 0x69503,
         [](T& f) {
             smart_ptr<I_KeyValue> store = f.Table("U")->CreateKeyValue(String("kv"), 0);
             f.Table("T")->DropKeyValue(store.get());
         }},
        {"DropKeyValueOfATableFromTheDatabase", 0xA000,
         [](T& f) { f.db->DropKeyValue(f.Table("U")->CreateKeyValue(String("kv"), 0)); }},
        {"DropKeyValueOfAnotherDatabase", 0x69503,
         [](T& f) {
             smart_ptr<I_Database> other = f.NewDatabase("other");
             other->Create();
             smart_ptr<I_KeyValue> store = other->CreateKeyValue(String("kv"), 0);
             try {
                 f.db->DropKeyValue(store);
             } catch (...) {
                 store = nullptr;
                 other->Close();
                 throw;
             }
         }},
        {"DropKeyValueWithoutStoreOfATable", 0x9050B, [](T& f) { f.Table("T")->DropKeyValue(nullptr); }},
        {"DropKeyValueWithoutStoreOfTheDatabase", 0x9050B, [](T& f) { f.db->DropKeyValue(nullptr); }},
        {"CreateTableOnAClosedDatabase", 0x59505,
         [](T& f) {
             f.db->Close();
             f.db->CreateTable(String("X"));
         }},
        {"DropTableOnAClosedDatabase", 0x59505,
         [](T& f) {
             smart_ptr<I_TableEx> t = f.Table("T");
             f.db->Close();
             f.db->DropTable(t);
         }},
        {"CreateLinkOnAClosedDatabase", 0x59505,
         [](T& f) {
             smart_ptr<I_TableEx> t = f.Table("T");
             f.db->Close();
             f.Binary("lk", t.get(), t.get());
         }},
    };
    return cases;
}

class HostApiRefusal : public HostApiRefusals, public ::testing::WithParamInterface<Refusal> {};

TEST_P(HostApiRefusal, IsCodedAndLeavesTheDatabaseAsItWas) {
    MakeTables();
    // Held across the call: it must stay usable (or, once the database is
    // closed, answer so).
    smart_ptr<I_FieldEx> held(F("T", "m"));
    EXPECT_EQ(ErrorOf([&] { GetParam().call(*this); }), GetParam().code);
    if (db->get_IsOpen()) {
        EXPECT_EQ(ErrorOf([&] { held->ReadValue(3); }), 0u);
        EXPECT_EQ(held->get_Value()->get_String().toUtf8(), "30");
        ExpectTablesAsMade();
        EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
        db->Close();
    } else {
        EXPECT_EQ(ErrorOf([&] { held->ReadValue(3); }), 0x59505u);
    }
    db = NewDatabase();
    db->Open();
    ExpectTablesAsMade();
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostApiRefusal, ::testing::ValuesIn(Refusals()),
                         [](auto const& info) { return std::string(info.param.name); });

// A database object not opened yet takes its static declarations: its
// tables and fields get their files at Create. Once it was open and closed,
// it takes none: they would reach no file and the next open would miss them.
TEST_F(HostApiRefusals, DefinitionsWaitForAnOpenOnceTheDatabaseWasUsed) {
    db->Close();
    db = NewDatabase("static");
    smart_ptr<I_TableEx> s = db->CreateTable(String("S"));
    AddField(s.get(), "a", kTypeLong, kFieldNullable);
    db->Create();
    Add(s.get(), {{"a", "5"}});
    db->Close();
    EXPECT_EQ(ErrorOf([&] { s->CreateField(String("b"), kTypeLong, 0, nullptr); }), 0x59505u);
    EXPECT_EQ(ErrorOf([&] { s->DropField(s->get_Field(String("a"))); }), 0x59505u);
    EXPECT_EQ(ErrorOf([&] { db->CreateTable(String("X")); }), 0x59505u);
    db->Open();
    EXPECT_EQ(s->get_FieldCount(), 1);
    EXPECT_EQ(Column(s.get(), "a"), "1:5");
    EXPECT_FALSE(Table("X"));
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
}

// Without stored NULLs the field takes NOT NULL, and then refuses NULL.
TEST_F(HostApiRefusals, NotNullWithoutStoredNullsIsTaken) {
    MakeTables();
    I_FieldEx* n = F("T", "n");
    n->put_Nullable(false);
    EXPECT_FALSE(n->get_Nullable());
    Reopen();
    EXPECT_FALSE(F("T", "n")->get_Nullable());
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
}

// A link of another database object (the same files opened anew, or
// another database) is not dropped: its schema item ID would name a link
// of this one, whose files would stay behind without it.
TEST_F(HostApiRefusals, ALinkOfAnotherDatabaseObjectIsNotDropped) {
    MakeTables();
    smart_ptr<I_Link> before = Binary("lk", Table("T").get(), Table("U").get());
    db->Close();
    db = NewDatabase();
    db->Open();
    EXPECT_EQ(ErrorOf([&] { db->DropLink(before); }), 0x59505u);
    smart_ptr<I_Database> other = NewDatabase("other");
    other->Create();
    smart_ptr<I_TableEx> x = other->CreateTable(String("X"));
    smart_ptr<PropertyContainer> c =
        Props({{"LeftTable", x.get()}, {"RightTable", x.get()}}, {{"LeftType", 0}, {"RightType", 0}, {"StorageType", 1}});
    smart_ptr<I_Link> foreign =
        other->CreateLink(String("lk"), kLink_Binary, smart_ptr<I_PropertyContainer const>(c.get()), false, true);
    EXPECT_EQ(ErrorOf([&] { db->DropLink(foreign); }), 0x81502u);
    EXPECT_EQ(other->get_LinkCount(), 1u);
    foreign = nullptr;
    x = nullptr;
    other->Close();
    ASSERT_TRUE(db->get_Link(String("lk")));
    Reopen();
    EXPECT_EQ(db->get_LinkCount(), 1u);
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
}

// Flag bits that mean nothing to a host (the RecID clone mark of result
// columns, bits past the last flag) are not taken: the field is made with
// the others and reads back the same after a reopen.
TEST_F(HostApiRefusals, FlagsOfNoMeaningToAHostAreNotTaken) {
    MakeTables();
    smart_ptr<I_FieldEx> z =
        Table("U")->CreateField(String("z"), kTypeLong, kFieldNullable | kFieldRecIDClone | 0xF000, nullptr);
    EXPECT_EQ(z->get_Storage()->get_Flags(), kFieldNullable);
    Add(Table("U").get(), {{"n", "4"}, {"z", "8"}});
    z = nullptr;
    Reopen();
    EXPECT_EQ(F("U", "z")->get_Storage()->get_Flags(), kFieldNullable);
    EXPECT_EQ(Column(Table("U").get(), "z"), "1:<null> 2:<null> 3:<null> 4:8");
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
}

// A cell is written through a field only for a record its table holds:
// record 0, one past the last and 0xFFFFFFFF are refused as records that do
// not exist, with the record and the table named, and the file does not
// grow (a write at 0xFFFFFFFF used to make the field's files gigabytes
// long). Reading record 0 is refused the same way where a read takes a cell.
TEST_F(HostApiRefusals, CellsOfRecordsTheTableDoesNotHoldAreRefused) {
    smart_ptr<I_TableEx> k = db->CreateTable(String("K"));
    struct Kind {
        char const* name;
        std::uint32_t type;
        long long maxLength;  // 0: none
    } const kinds[] = {{"bool", kTypeBoolean, 0},     {"byte", kTypeByte, 0},         {"long", kTypeLong, 0},
                       {"llong", kTypeLLong, 0},      {"double", kTypeDouble, 0},     {"date", kTypeDate, 0},
                       {"str", kTypeString, 10},      {"vchar", kTypeVarChar, 40},    {"text", kTypeText, 0},
                       {"blob", kTypeBLOB, 0},        {"fbin", kTypeFixedBinary, 8},  {"vbin", kTypeVarBinary, 8},
                       {"money", kTypeMoney, 0},      {"variant", kTypeVariant, 0}};
    for (Kind const& kind : kinds)
        AddField(k.get(), kind.name, kind.type, kFieldNullable, kind.maxLength ? MaxLength(kind.maxLength) : nullptr);
    for (int i = 0; i < 2; ++i) {
        k->SetBlank(kValueAccessNew);
        k->AddRecord();
    }
    db->Flush();
    auto const size = std::filesystem::file_size(Path());
    for (Kind const& kind : kinds) {
        I_FieldEx* f = k->get_Field(String(kind.name));
        for (RecID id : {RecID(0), RecID(3), RecID(0xFFFFFFFF)}) {
            SCOPED_TRACE(std::string(kind.name) + " record " + std::to_string(id));
            try {
                f->WriteValue(id);
                ADD_FAILURE() << "written";
            } catch (xException const& e) {
                EXPECT_EQ(e.get_ErrorCode(), 0x70504u);
                EXPECT_NE(std::string(e.what()).find(std::to_string(id)), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find("K"), std::string::npos) << e.what();
            }
            smart_ptr<I_Value> v = f->get_Value()->Clone(false);
            EXPECT_EQ(ErrorOf([&] { f->WriteValue(id, v.get()); }), 0x70504u);
        }
        EXPECT_EQ(ErrorOf([&] { f->WriteValue(2); }), 0u);
        // A read past the last record takes nothing from the files.
        for (RecID id : {RecID(3), RecID(0xFFFFFFFF)}) {
            std::uint32_t const read = ErrorOf([&] { f->ReadValue(id); });
            EXPECT_TRUE(read == 0 || read == 0x70504u) << std::hex << read << " " << kind.name << " " << id;
        }
        std::uint32_t const read0 = ErrorOf([&] { f->ReadValue(0); });
        EXPECT_TRUE(read0 == 0 || read0 == 0x70504u) << std::hex << read0 << " " << kind.name;
    }
    db->Flush();
    EXPECT_EQ(std::filesystem::file_size(Path()), size);
    EXPECT_EQ(k->get_PhysicalRecordCount(), 2u);
    k = nullptr;
    Reopen();
    EXPECT_EQ(Table("K")->get_PhysicalRecordCount(), 2u);
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
}

// An open that fails part-way (a declared table the file lacks) leaves
// nothing of what it read behind: a Create on the same object then makes a
// whole new database with the declared table, which opens again, passes
// diagnose and holds the record added after the Create.
TEST_F(HostApiRefusals, CreateAfterAFailedOpenMakesASoundDatabase) {
    smart_ptr<I_TableEx> s = DeclareATableTheFilesLack();
    // Twice: the second open starts from what the first one left.
    EXPECT_EQ(ErrorOf([&] { db->Open(); }), 0x70503u);
    EXPECT_EQ(ErrorOf([&] { db->Open(); }), 0x70503u);
    EXPECT_FALSE(db->get_IsOpen());
    db->Create();
    EXPECT_EQ(db->get_TableCount(), 1u);
    Add(s.get(), {{"a", "5"}});
    db->Close();
    s = nullptr;
    db = NewDatabase();
    db->Open();
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    ASSERT_TRUE(Table("S"));
    EXPECT_EQ(Column(Table("S").get(), "a"), "1:5");
    EXPECT_FALSE(Table("T"));
    // A declared table the failed open found in the files (S) took their
    // items: the Create is refused and leaves the files as they were.
    db->Close();
    db = NewDatabase();
    smart_ptr<I_TableEx> s2 = db->CreateTable(String("S"));
    AddField(s2.get(), "a", kTypeLong, kFieldNullable);
    smart_ptr<I_TableEx> v = db->CreateTable(String("V"));
    AddField(v.get(), "b", kTypeLong, kFieldNullable);
    EXPECT_EQ(ErrorOf([&] { db->Open(); }), 0x70503u);
    EXPECT_EQ(ErrorOf([&] { db->Create(); }), 0xA000u);
    EXPECT_FALSE(db->get_IsOpen());
    s2 = v = nullptr;
    Reopen();
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    EXPECT_EQ(db->get_TableCount(), 1u);
    EXPECT_EQ(Column(Table("S").get(), "a"), "1:5");
}

// What a host defines after an open that failed (a field of a declared
// table, indexed, a new table and its field) is made by the Create that
// follows, as what it declared before any open: the field's files had been
// made on the failed open's closed volumes, which the Create replaced, and
// the Create then failed part way with the old files gone.
TEST_F(HostApiRefusals, DefinitionsAfterAFailedOpenAreMadeByTheCreate) {
    smart_ptr<I_TableEx> s = DeclareATableTheFilesLack();
    EXPECT_EQ(ErrorOf([&] { db->Open(); }), 0x70503u);
    AddField(s.get(), "b", kTypeLong, kFieldNullable | kFieldIndexed);
    smart_ptr<I_TableEx> late = db->CreateTable(String("Late"));
    AddField(late.get(), "c", kTypeString, kFieldNullable, MaxLength(10));
    db->Create();
    Add(s.get(), {{"a", "5"}, {"b", "7"}});
    Add(late.get(), {{"c", "x"}});
    s = late = nullptr;
    Reopen();
    EXPECT_EQ(orx::test::DiagnoseReport(*db, kVerbose_Low), "");
    EXPECT_EQ(db->get_TableCount(), 2u);
    EXPECT_EQ(Column(Table("S").get(), "b"), "1:7");
    EXPECT_EQ(Column(Table("Late").get(), "c"), "1:x");
    EXPECT_FALSE(Table("T"));
}

// A temporary field goes with the session, also one declared before the
// Create (as one made in an open table): the Create wrote it into the
// schema, and the reopened table named files the session had taken away.
TEST_F(HostApiRefusals, ATemporaryFieldDeclaredBeforeTheCreateGoesWithTheSession) {
    db->Close();
    db = NewDatabase();
    smart_ptr<I_TableEx> d = db->CreateTable(String("D"));
    AddField(d.get(), "keep", kTypeLong, kFieldNullable);
    AddField(d.get(), "gone", kTypeByte, kFieldNullable | kFieldTemporary | kFieldIndexed);
    db->Create();
    Add(d.get(), {{"keep", "3"}, {"gone", "4"}});
    EXPECT_EQ(Column(d.get(), "gone"), "1:4");
    d = nullptr;
    Reopen();
    EXPECT_EQ(orx::test::DiagnoseReport(*db, kVerbose_Low), "");
    ASSERT_TRUE(Table("D"));
    EXPECT_EQ(Column(Table("D").get(), "keep"), "1:3");
    EXPECT_FALSE(Table("D")->get_Field(String("gone")));
}

// A key or index constraint over a field no index holds (a picture, a
// BLOB) is refused: the index it made stayed in the files as one no table
// owns, and a reopened database failed diagnose.
TEST_F(HostApiRefusals, AKeyOverAFieldNoIndexHoldsIsRefused) {
    MakeTables();
    smart_ptr<I_TableEx> u = Table("U");
    smart_ptr<I_FieldEx> picture = u->CreateField(String("pic"), kTypePicture, kFieldNullable, nullptr);
    smart_ptr<I_FieldEx> blob = u->CreateField(String("bytes"), kTypeBLOB, kFieldNullable, nullptr);
    for (I_FieldEx* field : {picture.get(), blob.get()})
        for (auto [kind, property] : {std::pair{0, "PrimaryKey"}, {1, "Unique"}, {4, "Index"}}) {
            smart_ptr<PropertyContainer> props = Props({{property, field}}, {});
            // A plain variable: a lambda may not take a structured binding.
            auto const constraintKind = static_cast<EConstraintKind>(kind);
            EXPECT_EQ(ErrorOf([&] {
                          u->CreateConstraint(String("k"), constraintKind, false,
                                              smart_ptr<I_PropertyContainer const>(props.get()));
                      }),
                      0x2350Du)
                << property;
        }
    picture = blob = nullptr;
    u = nullptr;
    Reopen();
    EXPECT_EQ(orx::test::DiagnoseReport(*db, kVerbose_Low), "");
    EXPECT_TRUE(Table("U")->get_Field(String("pic")));
}

}  // namespace
}  // namespace orx::test
