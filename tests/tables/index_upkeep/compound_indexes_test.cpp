// Compound indexes of a table: made under a name with a constraint of the
// same name, refused names, dropped through the constraint or with one of
// their fields, rebuilt; and their files, one for each index, so that drops,
// new indexes and rebuilds never give two indexes one file and every index's
// searches stay right.
#include <random>
#include <set>

#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "storage/files/i_logical_file.h"
#include "storage/files/i_numerically_named_file.h"
#include "storage/tables/table_storage.h"
#include "tables/compound_index_check.h"
#include "tables/constraint_fixture.h"
#include "zshared/values/field_types.h"

namespace orx::test {
namespace {

// Puts one table with three nullable fields through the making, dropping, rebuilding and closing
// of compound indexes. Make and Add bring in indexes and records through the table, so the upkeep
// under test is the table's own. CheckIndexes then compares two views that must agree: the file
// numbers the listed indexes say they use, read by NumberOf, and the files found in storage by
// FileExists. The raw field and index pointers are borrowed from the table, so none may be used
// once its field or index has been dropped.
class CompoundIndexes : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        t = MakeTable("T", 5);
        a = t->CreateField(String("a"), kTypeLong, kFieldNullable, nullptr).get();
        b = t->CreateField(String("b"), kTypeVarChar, kFieldNullable, nullptr).get();
        c = t->CreateField(String("c"), kTypeLong, kFieldNullable, nullptr).get();
    }
    // The array does not own its items, so letting it go leaves the fields alone. The result is a
    // bare pointer out of a temporary smart_ptr and stays good only while the table keeps the
    // index.
    I_Index* Make(char const* name, std::vector<I_FieldEx*> over, bool unique = false) {
        smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
        for (I_FieldEx* f : over) fields->AddItem(f);
        return t->CreateCompoundIndex(String(name), fields, unique).get();
    }
    // SetBlank has to come first: it clears the values for a new record, which are then filled in
    // and taken by AddRecord.
    RecID Add(int x, char const* y, int z) {
        t->SetBlank(kValueAccessNew);
        a->get_Value(kValueAccessNew)->put_Long(x);
        b->get_Value(kValueAccessNew)->put_String(String(y));
        c->get_Value(kValueAccessNew)->put_Long(z);
        return t->AddRecord();
    }
    // Builds a file object for the number and asks whether its file is there; no object at all
    // counts as no file.
    bool FileExists(std::uint16_t number) {
        smart_ptr<I_File> f = t->get_Storage()->MakeNewFile(kEmbeded_CompoundIndex, number, kStorage_Default, true, false);
        return f && f->get_Exists();
    }
    // The index number sits in the top 16 bits of the 64-bit numeric name: 0x0002000000000000 >>
    // 48 is 2. A file without a numeric name gives 0, a number CheckIndexes never probes, as it
    // starts at 1.
    std::uint64_t NumberOf(I_Index* index) {
        auto* lf = static_cast<I_LogicalFile*>(index->QueryInterface(I_LogicalFile::kIID));
        smart_ptr<I_File> f = lf->get_FileStorage();
        auto* named = static_cast<I_NumericallyNamedFile*>(f->QueryInterface(I_NumericallyNamedFile::kIID));
        return named ? named->get_NumericName() >> 48 : 0;
    }
    // Every compound index holds every record under its stored key and has
    // a file of its own; no file of a dropped one is left.
    void CheckIndexes(char const* when) {
        std::uint32_t n = t->get_CompoundIndexCount();
        std::set<std::uint64_t> numbers;
        for (std::uint32_t i = 1; i <= n; ++i) {
            I_Index* index = t->get_CompoundIndex(i);
            // insert reports false for a number already in the set, so two indexes on one file
            // fail here.
            EXPECT_TRUE(numbers.insert(NumberOf(index)).second) << when << ", " << index->get_Name().toUtf8();
            ExpectEveryRecordUnderItsKey(*t, *index, when);
        }
        // Probing runs one past the count to catch a leftover file. With a single index left, on
        // file 2, n is 1 and k takes 1 and 2: file 1 must be gone and file 2 present.
        for (std::uint16_t k = 1; k <= n + 1; ++k) EXPECT_EQ(FileExists(k), numbers.count(k) != 0) << when << " " << k;
    }

    smart_ptr<Table> t;
    I_FieldEx* a = nullptr;
    I_FieldEx* b = nullptr;
    I_FieldEx* c = nullptr;
};

TEST_F(CompoundIndexes, AnIndexComesWithItsConstraintAndGoesWithIt) {
    EXPECT_EQ(t->get_CompoundIndexCount(), 0u);
    I_Index* ab = Make("ab", {a, b}, true);
    I_Index* ca = Make("ca", {c, a});
    ASSERT_TRUE(ab && ca);
    // Positions start at 1; 0 and one past the last give null, not an error.
    EXPECT_EQ(t->get_CompoundIndex(0u), nullptr);
    EXPECT_EQ(t->get_CompoundIndex(1u), ab);
    EXPECT_EQ(t->get_CompoundIndex(3u), nullptr);
    EXPECT_TRUE(ab->get_IsUnique());
    EXPECT_EQ(ConstraintNames(*t), "ab ca");
    EXPECT_EQ(t->get_Constraint(String("ab"))->get_Kind(), kConstraint_Unique);
    EXPECT_EQ(t->get_Constraint(String("ca"))->get_Kind(), kConstraint_Index);
    EXPECT_TRUE(t->get_Constraint(String("ab"))->get_IsCompound());
    EXPECT_EQ(t->get_Constraint(String("ab"))->get_Index().get(), ab);
    // The index is found under "AB" though it was made as "ab": case does not count in the search.
    EXPECT_EQ(db->get_Index(String("AB")).get(), ab);

    Add(1, "x", 7);
    // The key of ab is (a, b), so (1, "x") is refused again even though c differs; (1, "y") is a
    // new key and goes in.
    EXPECT_EQ(ErrorOf([&] { Add(1, "x", 8); }), 0x23503u);
    EXPECT_NE(Add(1, "y", 7), 0u);
    // Dropping the constraint drops the index and its file.
    EXPECT_TRUE(FileExists(1));
    t->DropConstraint(String("ab"));
    EXPECT_EQ(t->get_CompoundIndexCount(), 1u);
    EXPECT_EQ(t->get_CompoundIndex(1u), ca);
    // The same (1, "x") that was refused above now goes in, which shows that nothing of the unique
    // check outlived the constraint.
    EXPECT_NE(Add(1, "x", 9), 0u);
    CheckIndexes("after the drop");
    // Dropping a field drops the indexes over it; the last one empties the list.
    t->DropField(a);
    // The remaining index ca has a as its second field, so it must go too.
    EXPECT_EQ(t->get_CompoundIndexCount(), 0u);
    EXPECT_EQ(t->get_ConstraintCount(), 0);
    EXPECT_FALSE(FileExists(1));
    t->SetBlank(kValueAccessNew);
    EXPECT_NE(t->AddRecord(), 0u);
}

TEST_F(CompoundIndexes, RefusedNamesMakeNoFile) {
    Make("ab", {a, b});
    t->CreateConstraint(String("PK_T_c"), kConstraint_PrimaryKey, false, FieldProps("PrimaryKey", c));
    // Gives a an index of its own; the case "T_a_idx" below expects that name to be taken.
    a->put_Indexed(true);
    smart_ptr<Table> other = MakeTable("U", 6);
    I_FieldEx* x = other->CreateField(String("x"), kTypeLong, 0, nullptr).get();
    I_FieldEx* y = other->CreateField(String("y"), kTypeLong, 0, nullptr).get();
    smart_ptr<ArrayOfPtrs<I_FieldEx*>> xy = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
    xy->AddItem(x);
    xy->AddItem(y);
    // This index belongs to table U, yet its name is refused for T as well: names are shared by
    // the tables of the database.
    other->CreateCompoundIndex(String("xy"), xy, false);
    struct Case {
        char const* name;
        std::uint32_t error;
    } const cases[] = {{"", 0x2350A},        {"AB", 0x2350A},        {"pk_t_c", 0x2350A},
                       {"XY", 0x2350A},      {"T_a_idx", 0x2350A}};
    for (auto const& k : cases) {
        EXPECT_EQ(ErrorOf([&] { Make(k.name, {b, c}); }), k.error) << k.name;
        // File 1 belongs to ab, so a refused index that had got as far as its file would show up
        // as number 2.
        EXPECT_FALSE(FileExists(2)) << k.name;
    }
    EXPECT_EQ(t->get_CompoundIndexCount(), 1u);
    // Fields of another table, or none, are no index.
    EXPECT_EQ(ErrorOf([&] { Make("bad", {a, x}); }), 0x9050Bu);
    EXPECT_EQ(ErrorOf([&] { Make("none", {}); }), 0x9050Bu);
    EXPECT_EQ(t->get_CompoundIndexCount(), 1u);
}

TEST_F(CompoundIndexes, ANewIndexOverStoredRecordsHoldsThemAll) {
    // The keys of ab repeat: i = 0, 12 and 24 all give (0, "q"). Those of ca do not, since c is i
    // itself, so ca can be unique.
    for (int i = 0; i < 30; ++i) Add(i % 4, (i % 3) ? "p" : "q", i);
    Make("ab", {a, b});
    Make("ca", {c, a}, true);
    CheckIndexes("new over records");
}

// Drops, new indexes and rebuilds keep one file per index, in order.
TEST_F(CompoundIndexes, DropsCreatesAndRebuildsKeepEveryIndexRight) {
    std::mt19937 rng(3);
    auto change = [&](int n) {
        for (int i = 0; i < n; ++i) {
            RecID r = Add(static_cast<int>(rng() % 5), rng() % 2 ? "u" : "v", static_cast<int>(rng() % 7));
            if (rng() % 3 == 0) {
                t->put_RecID(r);
                c->get_Value(kValueAccessUpdate)->put_Long(static_cast<int>(rng() % 9));
                t->UpdateRecord(r);
            }
            // A record was just added, so the count is not zero and the result lies between 1 and
            // the count.
            if (rng() % 4 == 0) t->DeleteRecord(1 + rng() % t->get_PhysicalRecordCount() % t->get_PhysicalRecordCount());
        }
    };
    I_Index* first = Make("first", {a, b});
    Make("second", {b, c});
    change(20);
    // From here on the pointer first must not be used. The index third, made next, must not end up
    // on the file that second uses.
    t->DropCompoundIndex(first);
    CheckIndexes("first dropped");
    Make("third", {c, a});
    change(20);
    CheckIndexes("third made");
    t->ReindexCompoundIndexes();
    CheckIndexes("all rebuilt");
    change(20);
    CheckIndexes("after more changes");
    std::string names;
    for (std::uint32_t i = 1; i <= t->get_CompoundIndexCount(); ++i)
        names += t->get_CompoundIndex(i)->get_Name().toUtf8() + " ";
    // The drop closes the gap in the list and the rebuild keeps the order.
    EXPECT_EQ(names, "second third ");
}

TEST_F(CompoundIndexes, RebuildingAllKeepsTheirOrderAndNames) {
    for (int i = 0; i < 10; ++i) Add(i, "t", i * 2);
    // A braced list is evaluated from left to right, so the indexes are made in the order i1, i2,
    // i3. The unique i2 accepts the records because c differs in each, though b is "t" throughout.
    std::vector<I_Index*> before{Make("i1", {a, b}), Make("i2", {b, c}, true), Make("i3", {c, a})};
    t->ReindexCompoundIndexes();
    ASSERT_EQ(t->get_CompoundIndexCount(), 3u);
    for (std::uint32_t i = 1; i <= 3; ++i) {
        I_Index* now = t->get_CompoundIndex(i);
        EXPECT_EQ(now->get_Name().toUtf8(), "i" + std::to_string(i));
        // Only the addresses are compared; the old indexes may no longer exist, so before must not
        // be followed.
        EXPECT_NE(now, before[i - 1]);  // made again
    }
    EXPECT_TRUE(t->get_CompoundIndex(2u)->get_IsUnique());
    // The constraints are expected in another order than the indexes: the unique i2 comes ahead of
    // i1 and i3.
    EXPECT_EQ(ConstraintNames(*t), "i2 i1 i3");
    CheckIndexes("rebuilt");
}

TEST_F(CompoundIndexes, ClosingLetsGoOfTheIndexesAndTheirConstraintsOnly) {
    Make("ab", {a, b}, true);
    // Taken after Make, so that only drops caused by the closing would show. Closing empties both
    // lists but, unlike a drop, leaves the schema and the file as they are.
    int drops = db->Schema().drops;
    t->CloseAllCompoundIndexes();
    EXPECT_EQ(t->get_CompoundIndexCount(), 0u);
    EXPECT_EQ(t->get_ConstraintCount(), 0);
    EXPECT_EQ(db->Schema().drops, drops);
    EXPECT_TRUE(FileExists(1));
}

}  // namespace
}  // namespace orx::test
