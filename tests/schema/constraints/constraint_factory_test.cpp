// The exported constraint factory: every kind built here from a property
// container, generated names, the refusals of bad containers, and the
// constraints that a field's own settings make through the table.
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "schema/constraints/constraint_factory.h"
#include "tables/constraint_fixture.h"
#include "zshared/values/field_types.h"

namespace orx::test {
namespace {

// Checks what the constraint factory makes, or refuses to make, on a table Item with one long and
// one string field, both nullable. Make hands a property container to the free function
// CreateConstraint at table level, and the tests then read the result and the table's constraint
// list. Fields packs several fields into one property value for the cases that pass an array. The
// last two tests leave the factory aside and switch settings on the field, which must show up in
// the same list. SetUp builds the table again before each test, so counts and generated names
// start afresh.
class Factory : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        t = MakeTable("Item");
        // code and text are raw pointers taken from temporary smart pointers, so they hold no
        // reference: they can be used as long as the table keeps its fields.
        code = t->CreateField(String("code"), kTypeLong, kFieldNullable, nullptr).get();
        text = t->CreateField(String("text"), kTypeString, kFieldNullable, nullptr).get();
    }
    // An empty name asks for a generated one. The table goes in through a second smart_ptr made
    // from the raw pointer, which works because the reference count lives in the object and not in
    // the pointer.
    smart_ptr<I_Constraint> Make(char const* name, EConstraintKind kind, smart_ptr<I_PropertyContainer const> props) {
        return CreateConstraint(smart_ptr<I_TableEx>(t.get()), String(name), kind, kConstraintLevel_Table, false,
                                std::move(props));
    }
    // The local smart pointer keeps the array alive while FieldProps stores it; afterwards the
    // container's own reference has to. An empty vector gives an array without items, which the
    // refusal cases need.
    smart_ptr<I_PropertyContainer const> Fields(char const* property, std::vector<I_FieldEx*> fields) {
        smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>> array =
            new ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>(2, kOwnItems);
        for (I_FieldEx* f : fields) array->AddItem(smart_ptr<I_FieldEx>(f));
        return FieldProps(property, array.get());
    }

    smart_ptr<Table> t;
    I_FieldEx* code = nullptr;
    I_FieldEx* text = nullptr;
};

TEST_F(Factory, MakesEachKindAndAppendsItWithAGeneratedName) {
    // The order of the rows matters, because every constraint made stays in the table. The second
    // and third unique keys over code find U_Item_code taken and get the suffixes 1 and 2.
    struct Case {
        EConstraintKind kind;
        char const* property;
        char const* name;
    } const cases[] = {{kConstraint_Unique, "Unique", "U_Item_code"},
                       {kConstraint_Unique, "unique", "U_Item_code1"},  // property names ignore case
                       {kConstraint_Unique, "UNIQUE", "U_Item_code2"},
                       {kConstraint_Index, "Index", "I_Item_code"},
                       {kConstraint_PrimaryKey, "PrimaryKey", "PK_Item_code"}};
    for (auto const& c : cases) {
        smart_ptr<I_Constraint> made = Make("", c.kind, FieldProps(c.property, code));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->get_Kind(), c.kind);
        EXPECT_EQ(made->get_Name().toUtf8(), c.name);
        EXPECT_EQ(made->get_Level(), kConstraintLevel_Table);
        EXPECT_EQ(made->get_FieldEx(1), code);
        EXPECT_TRUE(made->get_DependOn(code));
        EXPECT_FALSE(made->get_DependOn(text));
        // Compared as plain addresses: asking a constraint for I_Constraint must give back the
        // very pointer the factory returned.
        EXPECT_EQ(made->QueryInterface(I_Constraint::kIID), static_cast<void*>(made.get()));
        EXPECT_NE(made->QueryInterface(I_SchemaStorable::kIID), nullptr);
    }
    // The primary key was made last but is listed first, then the unique keys, then the index: the
    // list goes by kind, and by creation within a kind.
    EXPECT_EQ(ConstraintNames(*t), "PK_Item_code U_Item_code U_Item_code1 U_Item_code2 I_Item_code");
    // An array of one field stands for the field.
    smart_ptr<I_Constraint> viaArray = Make("", kConstraint_Index, Fields("Index", {text}));
    ASSERT_TRUE(viaArray);
    EXPECT_EQ(viaArray->get_FieldEx(1), text);
}

TEST_F(Factory, KindsOutsideTheRangeMakeNothing) {
    // The cast lets numbers through that name no kind. The container would do for a unique key, so
    // the null result comes from the kind alone, and it comes without an exception.
    for (int kind : {5, 9, -1}) {
        EXPECT_EQ(Make("x", static_cast<EConstraintKind>(kind), FieldProps("Unique", code)), nullptr);
        EXPECT_EQ(t->get_ConstraintCount(), 0);
    }
}

TEST_F(Factory, BadContainersAreRefusedWithTheirCodes) {
    // Used in two ways: as a container that lacks the property asked for, and as a property value
    // that is an object but not a field.
    smart_ptr<PropertyContainer> empty = new PropertyContainer;
    smart_ptr<PropertyContainer> emptyText = new PropertyContainer;
    emptyText->Add(new Prop_Simple(String("METHOD_TEXT"), String()));
    smart_ptr<PropertyContainer> noDatabase = new PropertyContainer;
    noDatabase->Add(new Prop_Simple(String("IndexName"), String("ab")));
    // The database is given here, so the lookup gets past that check and fails on the index name
    // instead.
    smart_ptr<PropertyContainer> noIndex = new PropertyContainer;
    noIndex->Add(new Prop_Simple(String("IndexName"), String("none")));
    noIndex->Add(new Prop_Simple(String("Database"), smart_ptr<I_Unknown>(static_cast<I_DatabaseEx*>(db.get()))));
    // Has the key side of a foreign key but no pointer side. It is refused with the same code and
    // text as a primary key over two fields.
    smart_ptr<PropertyContainer> keyOnly = new PropertyContainer;
    keyOnly->Add(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(code)));
    auto c = [](PropertyContainer* p) { return smart_ptr<I_PropertyContainer const>(p); };
    struct Case {
        char const* what;
        EConstraintKind kind;
        smart_ptr<I_PropertyContainer const> props;
        std::uint32_t error;
        char const* arg0;
        char const* arg1;
    } const cases[] = {
        {"no key property", kConstraint_PrimaryKey, c(empty.get()), 0x23507, "PrimaryKey", nullptr},
        {"no unique property", kConstraint_Unique, c(empty.get()), 0x23507, "Unique", nullptr},
        {"not a field", kConstraint_PrimaryKey, FieldProps("PrimaryKey", empty.get()), 0x2350D, "PrimaryKey",
         "I_FieldEx or ArrayOfFields"},
        {"not a field either", kConstraint_Index, FieldProps("Index", empty.get()), 0x2350D, "Index",
         "I_FieldEx_Ptr or ArrayOfFields_Ptr"},
        {"two fields", kConstraint_PrimaryKey, Fields("PrimaryKey", {code, text}), 0xA000,
         "Multiple field based constraint", nullptr},
        {"no field", kConstraint_PrimaryKey, Fields("PrimaryKey", {}), 0x9050B, "CreateConstraint_PrimaryKey",
         "inProperties"},
        {"no field to be unique", kConstraint_Unique, Fields("Unique", {}), 0x9050B, "CreateConstraint_Unique",
         "inProperties"},
        {"compound without database", kConstraint_Unique, c(noDatabase.get()), 0x23507, "Database", nullptr},
        {"unknown compound index", kConstraint_Index, c(noIndex.get()), 0x23507, "Compound index name", nullptr},
        {"check without text", kConstraint_Check, c(empty.get()), 0x23507, "METHOD_TEXT", nullptr},
        {"check with empty text", kConstraint_Check, c(emptyText.get()), 0x2350D, "Text", "String"},
        {"foreign key without pointer", kConstraint_ForeignKey, c(keyOnly.get()), 0xA000,
         "Multiple field based constraint", nullptr},
    };
    // A case that is not refused adds a failure and the loop goes on. The count is checked after
    // every case, so a constraint left behind is reported under the case that left it.
    for (auto const& k : cases) {
        try {
            Make("x", k.kind, k.props);
            ADD_FAILURE() << k.what;
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), k.error) << k.what;
            EXPECT_EQ(String(e.get_Arg(0)).toUtf8(), k.arg0) << k.what;
            // A null arg1 in the table means that the second argument is not compared.
            if (k.arg1) {
                EXPECT_EQ(String(e.get_Arg(1)).toUtf8(), k.arg1) << k.what;
            }
        }
        EXPECT_EQ(t->get_ConstraintCount(), 0) << k.what;
    }
    // A missing table and a missing container give the same code as an array without fields.
    EXPECT_EQ(ErrorOf([&] { CreateConstraint(nullptr, String(), kConstraint_Unique, kConstraintLevel_Table, false,
                                             FieldProps("Unique", code)); }),
              0x9050Bu);
    EXPECT_EQ(ErrorOf([&] { Make("x", kConstraint_Unique, nullptr); }), 0x9050Bu);
}

TEST_F(Factory, IndexTypeSetsTheHashIndexOnlyWhenGiven) {
    // The rows build on each other, since they share the field text: 2 turns hashing on, 1 turns
    // it off, and a row without IndexType must keep what the row before left. So the third row
    // expects false and the last one true, and their type of 0 is never passed.
    struct Case {
        bool give;
        long long type;
        bool hashed;
    } const cases[] = {{true, 2, true}, {true, 1, false}, {false, 0, false}, {true, 2, true}, {false, 0, true}};
    int n = 0;
    for (auto const& c : cases) {
        smart_ptr<PropertyContainer> p = new PropertyContainer;
        p->Add(new Prop_Simple(String("Index"), smart_ptr<I_Unknown>(text)));
        if (c.give) p->Add(new Prop_Simple(String("IndexType"), c.type));
        // Counting n up gives the names i1 to i5, so no row clashes with the constraint of an
        // earlier one on the same field.
        ASSERT_TRUE(Make(("i" + std::to_string(++n)).c_str(), kConstraint_Index, smart_ptr<I_PropertyContainer const>(p.get())));
        EXPECT_EQ(text->get_IndexHashed(), c.hashed) << n;
    }
}

TEST_F(Factory, AFieldsOwnSettingsBecomeItsConstraints) {
    code->put_Indexed(true);
    EXPECT_EQ(ConstraintNames(*t), "I_Item_code");
    // Constraints are counted from 1 here. One made by a field setting has field level, unlike
    // those from Make.
    EXPECT_EQ(t->get_Constraint(std::uint16_t(1))->get_Level(), kConstraintLevel_Field);
    EXPECT_TRUE(code->get_Indexed());
    code->put_Indexed(false);
    EXPECT_EQ(t->get_ConstraintCount(), 0);
    EXPECT_FALSE(code->get_Indexed());

    code->put_Unique(true);
    // The unique field is indexed too, yet only the unique constraint is listed. That is why the
    // index can outlive it below with no constraint in the table.
    EXPECT_EQ(ConstraintNames(*t), "U_Item_code");
    EXPECT_TRUE(code->get_Unique());
    code->put_Unique(false);
    EXPECT_EQ(t->get_ConstraintCount(), 0);
    EXPECT_FALSE(code->get_Unique());

    // Uniqueness went, its index stays (as a plain one).
    EXPECT_TRUE(code->get_Indexed());
    // Removes the index that uniqueness left, so that the check after the refusal below starts
    // from a field without one.
    code->put_Indexed(false);

    // Repeated values refuse uniqueness and leave neither constraint nor index.
    RecID records[2];
    // Both records get the value 1. Their numbers are kept so that they can be deleted before the
    // table gets new fields.
    for (RecID& r : records) {
        t->SetBlank(kValueAccessNew);
        Put(code, "1");
        r = t->AddRecord();
    }
    EXPECT_EQ(ErrorOf([&] { code->put_Unique(true); }), 0x23503u);
    EXPECT_EQ(t->get_ConstraintCount(), 0);
    EXPECT_FALSE(code->get_Indexed());
    EXPECT_FALSE(code->get_Unique());
    for (RecID r : records) t->DeleteRecord(r);

    // A new field's flags make its constraint: unique, or else index.
    I_FieldEx* u = t->CreateField(String("u"), kTypeLong, kFieldUnique | kFieldNullable, nullptr).get();
    I_FieldEx* i = t->CreateField(String("i"), kTypeLong, kFieldIndexed, nullptr).get();
    EXPECT_EQ(ConstraintNames(*t), "U_Item_u I_Item_i");
    EXPECT_TRUE(u->get_Unique());
    EXPECT_TRUE(i->get_Indexed());

    // Clearing every index setting takes a primary key along.
    t->CreateConstraint(String(), kConstraint_PrimaryKey, false, FieldProps("PrimaryKey", i));
    EXPECT_EQ(ConstraintNames(*t), "PK_Item_i U_Item_u I_Item_i");
    // Drops both the primary key and the index constraint of i; the unique key of u, another
    // field, stays.
    i->ClearAllIndexedFlags();
    EXPECT_EQ(ConstraintNames(*t), "U_Item_u");
    EXPECT_FALSE(i->get_Indexed());
    EXPECT_FALSE(i->get_Unique());
}

TEST_F(Factory, DroppingAnIndexOfAUniqueFieldWaitsForUniqueness) {
    code->put_Unique(true);
    code->put_Indexed(false);  // no index constraint: the drop waits
    EXPECT_TRUE(code->get_Indexed());
    EXPECT_EQ(ConstraintNames(*t), "U_Item_code");
    // Now the waiting drop takes effect and the index goes together with uniqueness. Without the
    // earlier put_Indexed(false) the index would stay, as the test before this one shows.
    code->put_Unique(false);
    EXPECT_FALSE(code->get_Unique());
    EXPECT_FALSE(code->get_Indexed());
}

}  // namespace
}  // namespace orx::test
