// Primary keys and unique keys over one field and over a compound index:
// what they refuse on add, update, bulk update and upsert, that a refused
// record leaves the table, its files and its indexes as they were, adding a
// key over stored records that break it, dropping and disabling a key.
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "schema/constraints/constraint_factory.h"
#include "tables/constraint_fixture.h"
#include "zshared/values/field_types.h"

namespace orx::test {
namespace {

// Puts primary keys, unique keys and unique compound indexes on a table T with the nullable fields
// id, code and name, then tries records against them. Key and Compound make the keys, Set fills
// the record buffer, and Add and Update send it to the table and turn a refusal into an error
// code. Where a refusal must leave no trace, the test takes a Snapshot beforehand and compares it
// afterwards. The bulk and upsert checks judge the buffer as it stands, so Set has to run before
// them with the values meant.
class KeyConstraints : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        t = MakeTable("T");
        id = t->CreateField(String("id"), kTypeLong, kFieldNullable, nullptr).get();
        code = t->CreateField(String("code"), kTypeLong, kFieldNullable, nullptr).get();
        name = t->CreateField(String("name"), kTypeVarChar, kFieldNullable, nullptr).get();
    }
    // Takes the two single-field kinds: anything but a primary key is passed as "Unique". An empty
    // name lets the table generate one, such as PK_T_id.
    smart_ptr<I_Constraint> Key(EConstraintKind kind, I_FieldEx* field, char const* cname = "") {
        char const* property = kind == kConstraint_PrimaryKey ? "PrimaryKey" : "Unique";
        return t->CreateConstraint(String(cname), kind, false, FieldProps(property, field));
    }
    // The array does not own its items, because the fields belong to the table. With unique false
    // this makes a plain index, which still counts among the table's constraints.
    I_Index* Compound(bool unique, std::vector<I_FieldEx*> over, char const* iname = "ab") {
        smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
        for (I_FieldEx* f : over) fields->AddItem(f);
        return t->CreateCompoundIndex(String(iname), fields, unique).get();
    }
    // Adds a record of the three values ("" for NULL); 0 when refused.
    RecID Add(char const* i, char const* c, char const* n, std::uint32_t* error = nullptr) {
        Set(i, c, n);
        try {
            return t->AddRecord();
        } catch (xException const& e) {
            // Written on a refusal alone, so a caller that reads error must set it to 0 first.
            if (error) *error = e.get_ErrorCode();
            return 0;
        }
    }
    void Set(char const* i, char const* c, char const* n) {
        // Clears what an earlier record or a refused attempt left in the buffer; otherwise a field
        // skipped below would carry an old value.
        t->SetBlank(kValueAccessNew);
        char const* values[] = {i, c, n};
        I_FieldEx* fields[] = {id, code, name};
        for (int k = 0; k < 3; ++k) {
            // A null pointer leaves the field as SetBlank made it, while "" sets it to NULL
            // explicitly. The cases pk_not_given and pk_null differ in just this.
            if (!values[k]) continue;
            if (*values[k])
                Put(fields[k], values[k]);
            else
                fields[k]->put_IsNull(true);
        }
    }
    // Sets one field of record r and updates it; the error, or 0.
    std::uint32_t Update(RecID r, I_FieldEx* f, char const* value) {
        // Going to the record first fills the buffer with its stored values, so the update differs
        // from them in the one field set below. It also discards the value of an update refused
        // before.
        t->put_RecID(r);
        if (*value)
            Put(f, value);
        else
            f->put_IsNull(true);
        return ErrorOf([&] { t->UpdateRecord(r); });
    }

    smart_ptr<Table> t;
    I_FieldEx* id = nullptr;
    I_FieldEx* code = nullptr;
    I_FieldEx* name = nullptr;
};

// i, c and n are the values for id, code and name in the form Set takes: null for not given, ""
// for NULL.
struct RefusalCase {
    char const* what;
    int key;  // 0 primary key on id, 1 unique on code, 2 unique compound (code, name)
    char const* i;
    char const* c;
    char const* n;
    std::uint32_t error;  // 0: taken
};

class KeyRefusals : public KeyConstraints, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(KeyRefusals, OnAddTheRefusedRecordLeavesNoTrace) {
    RefusalCase const& c = GetParam();
    if (c.key == 0) Key(kConstraint_PrimaryKey, id);
    if (c.key == 1) Key(kConstraint_Unique, code);
    if (c.key == 2) Compound(true, {code, name});
    // The two records every case meets: (1, 10, x) and (2, NULL, NULL). The second lets the cases
    // named null_again repeat a NULL, or a pair of NULLs, that is already stored.
    ASSERT_NE(Add("1", "10", "x"), 0u);
    ASSERT_NE(Add("2", "", ""), 0u);
    // Taken after the key and both records are in, so a difference can come from the refused add
    // alone.
    std::string before = Snapshot(*t);
    std::uint32_t error = 0;
    RecID r = Add(c.i, c.c, c.n, &error);
    EXPECT_EQ(error, c.error) << c.what;
    if (c.error) {
        EXPECT_EQ(r, 0u);
        EXPECT_EQ(Snapshot(*t), before) << c.what;
    } else {
        EXPECT_NE(r, 0u);
    }
}

// A primary key refuses NULL and a repeated value with the same code. A unique key takes any
// number of NULLs, and the compound key compares the whole pair: beside (10, x) it takes (10, y),
// (11, x) and (10, NULL), and refuses just (10, x).
INSTANTIATE_TEST_SUITE_P(
    Add, KeyRefusals,
    ::testing::Values(RefusalCase{"pk_duplicate", 0, "1", "11", "y", 0x23508},
                      RefusalCase{"pk_new", 0, "3", "10", "x", 0},
                      // The key field is not nullable: the NULL must not become a key of 0.
                      RefusalCase{"pk_null", 0, "", "12", "y", 0x23508},
                      RefusalCase{"pk_not_given", 0, nullptr, "12", "y", 0x23508},
                      RefusalCase{"unique_duplicate", 1, "3", "10", "y", 0x23503},
                      RefusalCase{"unique_null_again", 1, "3", "", "y", 0},
                      RefusalCase{"unique_new", 1, "3", "12", "y", 0},
                      RefusalCase{"pair_duplicate", 2, "3", "10", "x", 0x23503},
                      RefusalCase{"pair_other_text", 2, "3", "10", "y", 0},
                      RefusalCase{"pair_other_number", 2, "3", "11", "x", 0},
                      RefusalCase{"pair_all_null_again", 2, "3", "", "", 0},
                      RefusalCase{"pair_half_null_new", 2, "3", "10", "", 0}),
    [](auto const& info) { return std::string(info.param.what); });

TEST_F(KeyConstraints, UpdatesRefuseAnotherRecordsKeyAndKeepTheirOwn) {
    Key(kConstraint_PrimaryKey, id);
    Key(kConstraint_Unique, code);
    RecID r1 = Add("1", "10", "x");
    RecID r2 = Add("2", "20", "y");
    Add("3", "", "z");
    std::string before = Snapshot(*t);
    struct Case {
        RecID r;
        I_FieldEx* f;
        char const* value;
        std::uint32_t error;
    } const refused[] = {{r2, id, "1", 0x23508},
                         {r2, code, "10", 0x23503},
                         {r1, code, "20", 0x23503},
                         {r1, id, "", 0x23508}};
    for (auto const& c : refused) {
        EXPECT_EQ(Update(c.r, c.f, c.value), c.error) << c.f->get_Name().toUtf8() << "=" << c.value;
        // Compared after each refusal, so that a change made by one case is not blamed on the
        // next.
        EXPECT_EQ(Snapshot(*t), before);
    }
    // The record keeps its own key; a unique field takes NULL again.
    EXPECT_EQ(Update(r1, id, "1"), 0u);
    EXPECT_EQ(Update(r1, code, ""), 0u);
    // 10 was r1's value until the update just before set it to NULL, so this passes only if the
    // old key has left the index.
    EXPECT_EQ(Update(r2, code, "10"), 0u);
    EXPECT_EQ(Update(r2, id, "7"), 0u);
    // Cloning the field's own value gives an object of the right type to search with. Finding r2
    // under 7 shows that the index followed the update.
    smart_ptr<I_Value> seven = id->get_Value()->Clone(false);
    seven->put_String(String("7"));
    EXPECT_EQ(id->FindSingleValue(seven, nullptr), r2);
}

TEST_F(KeyConstraints, UpdatingAnotherRecordThanTheCurrentOneSeesItsStoredValues) {
    Compound(true, {code, name});
    RecID r1 = Add("1", "10", "x");
    RecID r2 = Add("2", "10", "y");
    // The buffer stands on r2; r1 gets name "y" beside its stored code 10.
    t->put_RecID(r2);
    Put(name, "y");
    // The check has to combine the new name with the stored code of r1: that makes (10, y), which
    // r2 already holds.
    EXPECT_EQ(ErrorOf([&] { t->UpdateRecord(r1); }), 0x23503u);
    t->put_RecID(r2);
    Put(name, "z");
    // (10, z) is free, so the same update passes. r1 is then loaded again, since the buffer last
    // stood on r2.
    EXPECT_EQ(ErrorOf([&] { t->UpdateRecord(r1); }), 0u);
    t->put_RecID(r1);
    EXPECT_EQ(Get(name), "z");
    EXPECT_EQ(Get(code), "10");
}

TEST_F(KeyConstraints, BulkUpdatesAndUpserts) {
    smart_ptr<I_Constraint> pk = Key(kConstraint_PrimaryKey, id);
    smart_ptr<I_Constraint> unique = Key(kConstraint_Unique, code);
    Compound(true, {code, name});
    RecID r1 = Add("1", "10", "x");
    RecID r2 = Add("2", "20", "y");
    // The sets hold record numbers, so they are sized by the physical record count.
    BitSet two(t->get_PhysicalRecordCount());
    two.Include(r1);
    two.Include(r2);
    BitSet one(t->get_PhysicalRecordCount());
    one.Include(r2);
    // Many records cannot take one key value.
    Set("5", "", "q");
    // 5 is a free id, yet it is refused, because two records would end up with the same key.
    EXPECT_EQ(ErrorOf([&] { pk->Check_OnUpdateAllRecords(two); }), 0x23508u);
    EXPECT_EQ(ErrorOf([&] { unique->Check_OnUpdateAllRecords(two); }), 0u);  // NULL for all is fine
    Set("5", "30", "q");
    EXPECT_EQ(ErrorOf([&] { unique->Check_OnUpdateAllRecords(two); }), 0x23503u);
    Set("1", "30", "q");
    // With a single record the value itself decides: r2 would take id 1, which belongs to r1.
    EXPECT_EQ(ErrorOf([&] { pk->Check_OnUpdateAllRecords(one); }), 0x23508u);
    // With no record in the set there is nothing to refuse, although the buffer still holds the
    // taken id 1.
    EXPECT_EQ(ErrorOf([&] { pk->Check_OnUpdateAllRecords(BitSet(2)); }), 0u);

    // An upsert names the record the buffer's key collides with.
    Set("2", "99", "n");
    // No record is written by these checks, so r1 stays (1, 10, x) and r2 stays (2, 20, y). Here
    // id 2 leads to r2, then code 10 to r1, and then code 20 to r2; with neither value taken the
    // answer is 0.
    EXPECT_EQ(t->Check_OnUpsertRecord(), r2);
    Set("9", "10", "n");
    EXPECT_EQ(t->Check_OnUpsertRecord(), r1);
    Set("9", "20", "y");
    EXPECT_EQ(t->Check_OnUpsertRecord(), r2);
    Set("9", "99", "n");
    EXPECT_EQ(t->Check_OnUpsertRecord(), 0u);
    Set("2", "99", "n");
    // A disabled key is left out of the search: id 2 still repeats that of r2, but code 99 is
    // free, so no record is named.
    pk->put_Enabled(false);
    EXPECT_EQ(t->Check_OnUpsertRecord(), 0u);
}

TEST_F(KeyConstraints, AKeyOverStoredRecordsThatBreakItIsRefusedAndLeavesNoTrace) {
    // Every field holds a repeat: id has 1 twice and a NULL as well, code has 10 twice and name
    // has x twice. So no key over a single field can be made.
    Add("1", "10", "x");
    Add("1", "10", "y");
    Add("", "20", "x");
    // Gives code an index before the snapshot, so that a refused key on it has to leave an
    // existing index as it was, not merely remove a new one.
    code->put_Indexed(true);
    std::string before = Snapshot(*t);
    struct Case {
        EConstraintKind kind;
        I_FieldEx* field;
        std::uint32_t error;
        char const* arg;
    } const cases[] = {{kConstraint_PrimaryKey, id, 0x23508, "T"},
                       {kConstraint_PrimaryKey, code, 0x23508, "T"},
                       {kConstraint_PrimaryKey, name, 0x23508, "T"},
                       {kConstraint_Unique, code, 0x23503, "T.code"},
                       {kConstraint_Unique, name, 0x23503, "T.name"}};
    for (auto const& c : cases) {
        // Making a key changes the field's settings, such as unique and nullable; the flags must
        // be back to these after a refusal.
        std::uint16_t flags = c.field->get_Storage()->get_Flags();
        std::uint16_t constraints = t->get_ConstraintCount();
        try {
            Key(c.kind, c.field);
            ADD_FAILURE() << c.field->get_Name().toUtf8();
        } catch (xConstraintError const& e) {
            EXPECT_EQ(e.get_ErrorCode(), c.error);
            // A primary key error names the table, a unique key error names the table and the
            // field.
            EXPECT_EQ(String(e.get_Arg(0)).toUtf8(), c.arg);
        }
        EXPECT_EQ(c.field->get_Storage()->get_Flags(), flags) << c.field->get_Name().toUtf8();
        EXPECT_EQ(t->get_ConstraintCount(), constraints);
        EXPECT_EQ(Snapshot(*t), before);
    }
    // The compound key refuses its repeated pair and leaves no index.
    EXPECT_EQ(ErrorOf([&] { Compound(true, {id, code}); }), 0x23503u);
    // The pair (1, 10) occurs twice in id and code, so the index begun for it must be gone again.
    EXPECT_EQ(t->get_CompoundIndexCount(), 0u);
    EXPECT_EQ(t->get_ConstraintCount(), 1);  // code's index constraint
    EXPECT_EQ(Snapshot(*t), before);
    // The record count of the searches is still right.
    smart_ptr<I_Value> ten = code->get_Value()->Clone(false);
    ten->put_String(String("10"));
    smart_ptr<BitSet> found = code->FindValue(ten, nullptr);
    ASSERT_TRUE(found);
    // Both records with code 10 are still found through the index that the refused keys worked on.
    EXPECT_EQ(found->get_Count(), 2u);
}

TEST_F(KeyConstraints, AKeyOverGoodRecordsMakesTheFieldUniqueAndNotNullable) {
    Add("1", "10", "x");
    // A NULL in code is no obstacle to the unique key made further down, but it would be to a
    // primary key.
    Add("2", "", "y");
    smart_ptr<I_Constraint> pk = Key(kConstraint_PrimaryKey, id);
    EXPECT_TRUE(id->get_Unique());
    // id was created nullable; the primary key changed that, which needed no NULL among the stored
    // values.
    EXPECT_FALSE(id->get_Nullable());
    smart_ptr<I_Index> index = id->get_Storage()->get_IndexFile(true);
    ASSERT_TRUE(index);
    // Uniqueness must be set on the index too, not just on the field.
    EXPECT_TRUE(index->get_IsUnique());
    EXPECT_EQ(pk->get_Name().toUtf8(), "PK_T_id");
    // A primary-key field never takes NULL back, so its key always has a value.
    id->put_Nullable(true);
    EXPECT_FALSE(id->get_Nullable());
    // Like put_Nullable above, this is ignored without an error, and the field keeps a value.
    id->put_IsNull(true);
    EXPECT_FALSE(id->get_IsNull());

    Key(kConstraint_Unique, code);  // NULLs are fine
    EXPECT_TRUE(code->get_Unique());
    // Unlike a primary key, a unique key leaves the field nullable.
    EXPECT_TRUE(code->get_Nullable());
}

TEST_F(KeyConstraints, DroppingAKeyKeepsUniquenessWhileAnotherKeyHoldsIt) {
    Add("1", "10", "x");
    smart_ptr<I_Constraint> pk = Key(kConstraint_PrimaryKey, id);
    // A second key over the same field: both rely on its uniqueness, so dropping one must not take
    // it from the other.
    smart_ptr<I_Constraint> unique = Key(kConstraint_Unique, id);
    t->DropConstraint(pk);
    EXPECT_TRUE(id->get_Unique());
    EXPECT_FALSE(id->get_Nullable());  // a dropped key leaves the field not nullable
    // Refused by the unique key alone, as the primary key is gone. The same record is taken once
    // that key is dropped as well.
    EXPECT_EQ(Add("1", "11", "y"), 0u);
    t->DropConstraint(unique);
    EXPECT_FALSE(id->get_Unique());
    EXPECT_NE(Add("1", "11", "y"), 0u);
}

TEST_F(KeyConstraints, ADisabledKeyTakesRepeatsAndIsRefusedBackWhileTheyStay) {
    smart_ptr<I_Constraint> unique = Key(kConstraint_Unique, code);
    RecID r1 = Add("1", "10", "x");
    // While the key is off, the second record with code 10 is stored.
    unique->put_Enabled(false);
    RecID r2 = Add("2", "10", "y");
    ASSERT_NE(r2, 0u);
    // Enabling checks the stored values: the repeat keeps it off.
    EXPECT_EQ(ErrorOf([&] { unique->put_Enabled(true); }), 0x23503u);
    EXPECT_FALSE(unique->get_Enabled());
    // Removes the repeat, leaving 10 and 20, so that enabling the key succeeds on the next try.
    EXPECT_EQ(Update(r2, code, "20"), 0u);
    unique->put_Enabled(true);
    EXPECT_TRUE(unique->get_Enabled());
    EXPECT_EQ(Add("3", "10", "z"), 0u);
    smart_ptr<I_Index> index = code->get_Storage()->get_IndexFile(true);
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->get_IsUnique());
    // One entry each for 10 and 20: enabling brought the index in line with the stored records,
    // and the refused third record added nothing.
    EXPECT_EQ(index->get_RecordCount(), 2u);
    (void)r1;
}

TEST_F(KeyConstraints, DroppingAPrimaryKeyFieldIsRefusedAndOthersTakeTheirConstraintsAlong) {
    Key(kConstraint_PrimaryKey, id);
    Key(kConstraint_Unique, code);
    // A plain compound index over code and name, to see what happens to it when one of its two
    // fields goes.
    Compound(false, {code, name}, "cn");
    Add("1", "10", "x");
    try {
        t->DropField(id);
        ADD_FAILURE();
    } catch (xConstraintError const& e) {
        // The refusal names the field and the constraint that holds it. Nothing may be dropped by
        // then: the lists below are still complete.
        EXPECT_EQ(e.get_ErrorCode(), 0x23508u);
        EXPECT_EQ(String(e.get_Arg(0)).toUtf8(), "id");
        EXPECT_EQ(String(e.get_Arg(1)).toUtf8(), "PK_T_id");
    }
    EXPECT_EQ(ConstraintNames(*t), "PK_T_id U_T_code cn");
    EXPECT_EQ(t->get_FieldCount(), 3);
    t->DropField(code);
    // The unique key on code went with the field, and so did the compound index, although its
    // other field, name, is still there.
    EXPECT_EQ(ConstraintNames(*t), "PK_T_id");
    EXPECT_EQ(t->get_CompoundIndexCount(), 0u);
}

}  // namespace
}  // namespace orx::test
