// Enumeration fields over a small enumeration type double: identifiers and
// numbers of the type stored per record and searched by index and scan,
// others refused; the binding to the type at creation, cloning and in the
// schema; search values and ranges cast into the type.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "fields/blob/blob_fixture.h"
#include "fields/numeric/enum_fields.h"
#include "support/fake_enum_type.h"
#include "values/value_enum.h"
#include "zshared/system/property_container.h"

namespace orx::test {
namespace {

// An enumeration type over a list of identifiers that keeps its users.
class TestEnumType : public FakeEnumType {
public:
    // The default maximum of 255 suits an 8-bit field, and tests of 16-bit fields pass 65535. The
    // id is what a field writes to its schema.
    TestEnumType(std::vector<char const*> const& idents, std::uint32_t maxIdents = 255, std::int32_t id = 5)
        : FakeEnumType(idents) {
        typeName = "Fruit";
        this->maxIdents = maxIdents;
        this->id = id;
    }
};

// The container carries the type as its single property, which is how a field learns its
// enumeration at creation.
smart_ptr<I_PropertyContainer> EnumProps(TestEnumType* type) {
    smart_ptr<I_PropertyContainer> c(new PropertyContainer);
    c->Add(smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(static_cast<I_Type*>(type)))));
    return c;
}

class EnumFieldTest : public BlobFieldTest {
protected:
    // Numbers follow the order of the list from 1: apple is 1, pear 2, plum 3. Number 0 is
    // accepted but names nothing.
    smart_ptr<TestEnumType> fruit{new TestEnumType({"apple", "pear", "plum"})};
    ZEnum_imp* NewEnum(std::uint32_t type = kTypeEnum8, std::uint16_t flags = 0, TestEnumType* enumType = nullptr) {
        return dynamic_cast<ZEnum_imp*>(NewField("e", type, flags, EnumProps(enumType ? enumType : fruit.get())));
    }
    // For a record already in the index, the order matters: its stored value is read and its entry
    // removed while the field still holds the old value, and only then is the new value set,
    // written and added. A null text stores NULL, so callers pass it for nullable fields only.
    static void Put(I_FieldEx* f, RecID r, char const* text, bool indexed, bool existing) {
        if (indexed && existing) {
            f->ReadValue(r);
            f->DeleteFromIndex(r, false);
        }
        smart_ptr<I_Value> v = f->get_Value(kValueAccessUpdate);
        if (text)
            v->put_String(String(text));
        else
            v->put_IsNull(true);
        f->WriteValue(r);
        if (indexed) f->AddToIndex(r);
        f->put_IsDirty(false);
    }
    // Cloning the field's value gives a probe bound to the field's own type, and setting its text
    // leaves the field's value alone.
    smart_ptr<I_Value> Probe(I_FieldEx* f, char const* text) {
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        v->put_String(String(text));
        return v;
    }
};

struct EnumCase {
    char const* name;
    std::uint32_t type;
    std::uint16_t flags;
};

class EnumModel : public EnumFieldTest, public testing::WithParamInterface<EnumCase> {};

TEST_P(EnumModel, IdentifiersAreStoredSearchedAndReopened) {
    EnumCase const& c = GetParam();
    // A 16-bit field refuses a type whose maximum is 255, so it gets the same identifiers in a
    // type with the larger one.
    smart_ptr<TestEnumType> wide(new TestEnumType({"apple", "pear", "plum"}, 65535));
    ZEnum_imp* f = NewEnum(c.type, c.flags, c.type == kTypeEnum16 ? wide.get() : nullptr);
    bool nullable = (c.flags & kFieldNullable) != 0, indexed = (c.flags & kFieldIndexed) != 0;
    // The last two are numbers given as text: "2" is stored as pear, "0" as no identifier.
    char const* const texts[] = {"apple", "pear", "plum", "0", "2"};
    // The seed depends on the case alone, so each run draws the same data.
    std::mt19937 rng(c.type + c.flags);
    std::map<RecID, std::string> model;  // "" for NULL
    // Gives the text the model keeps. "0" stays "0" here, although it reads back as an empty text,
    // because the empty string already stands for NULL.
    auto want = [](char const* t) -> std::string {
        std::string s(t);
        if (s == "0") return "0";
        if (s == "2") return "pear";
        return s;
    };
    for (int i = 0; i < 80; ++i) {
        RecID r = table->AddRecord();
        // For a nullable field i = 3, 10, 17 and so on up to 73 become NULL, which makes 11 of the
        // 80 records.
        char const* t = nullable && i % 7 == 3 ? nullptr : texts[rng() % 5];
        Put(f, r, t, indexed, false);
        model[r] = t ? want(t) : "";
    }
    for (int i = 0; i < 30; ++i) {
        // The draw gives 1 to 80, so it relies on record numbers without gaps. An update may
        // replace a NULL by a value, but does not write one.
        RecID r = 1 + rng() % model.size();
        char const* t = texts[rng() % 5];
        Put(f, r, t, indexed, true);
        model[r] = want(t);
    }
    auto check = [&] {
        for (auto const& [r, t] : model) {
            f->ReadValue(r);
            if (t.empty()) {
                ASSERT_TRUE(f->get_IsNull()) << r;
                continue;
            }
            // Number 0 is no identifier: its text is empty.
            ASSERT_EQ(f->get_Value()->get_String().toUtf8(), t == "0" ? "" : t) << r;
        }
        // "3" has to find the records stored as plum, which shows that a number given as text is
        // searched as its identifier.
        for (char const* probe : {"apple", "pear", "3"}) {
            // The index search is also asked of fields without an index and must still agree with
            // the scan. A missing result counts as an empty one.
            smart_ptr<BitSet> byIndex = f->FindValue(Probe(f, probe), nullptr, kSearchUseIndex);
            smart_ptr<BitSet> byScan = f->FindValue(Probe(f, probe), nullptr, kSearchScan);
            std::string w = std::string(probe) == "3" ? "plum" : probe;
            for (auto const& [r, t] : model) {
                ASSERT_EQ(byIndex && byIndex->Contains(r), byScan && byScan->Contains(r)) << r;
                ASSERT_EQ(byScan && byScan->Contains(r), t == w) << r << " " << probe;
            }
        }
    };
    check();
    // After this the same model must be met from what the files hold.
    Reopen(f);
    check();
}

INSTANTIATE_TEST_SUITE_P(Kinds, EnumModel,
                         testing::Values(EnumCase{"Enum8", kTypeEnum8, 0}, EnumCase{"Enum8Nullable", kTypeEnum8, kFieldNullable},
                                         EnumCase{"Enum8Indexed", kTypeEnum8, kFieldIndexed},
                                         EnumCase{"Enum16", kTypeEnum16, kFieldNullable},
                                         EnumCase{"Enum16Indexed", kTypeEnum16, kFieldIndexed | kFieldNullable}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(EnumFieldTest, ValuesOutsideTheTypeAreRefused) {
    ZEnum_imp* f = NewEnum();
    table->AddRecord();
    smart_ptr<I_Value> v = f->get_Value(kValueAccessUpdate);
    EXPECT_EQ(ErrorOf([&] { v->put_String(String("grape")); }), 0x62509u);
    // Plum is 3, so 4 is the first number outside the type. The text "4" below gets the same error
    // as the number.
    EXPECT_EQ(ErrorOf([&] { v->put_Long(4); }), 0x62509u);
    EXPECT_EQ(ErrorOf([&] { v->put_String(String("4")); }), 0x62509u);
    // The same value object still takes a valid number after three refusals.
    v->put_Long(3);
    EXPECT_EQ(v->get_String().toUtf8(), "plum");
    EXPECT_EQ(f->get_Type(), kTypeEnum8);
    EXPECT_EQ(f->get_TypeString().toUtf8(), "Fruit");
}

TEST_F(EnumFieldTest, TheFactoryAsksForATypeThatFitsTheField) {
    // This type has one identifier but a maximum of 65535. An 8-bit field refuses it all the same,
    // so the declared maximum decides and not the number of identifiers.
    smart_ptr<TestEnumType> wide(new TestEnumType({"a"}, 65535));
    struct Case {
        std::uint32_t code;
        TestEnumType* type;
        std::uint32_t error;
    } cases[] = {{kTypeEnum8, nullptr, 0x96501}, {kTypeEnum16, fruit.get(), 0x8050A}, {kTypeEnum8, wide.get(), 0x8050A},
                 {kTypeEnum8, fruit.get(), 0}, {kTypeEnum16, wide.get(), 0}};
    std::uint32_t id = 40;
    for (Case const& c : cases) {
        // Each case starts on a new table with its own id, so the field "e" of an earlier case is
        // not on it.
        table = new TestTable(id++, folder.str(), &cache);
        smart_ptr<I_PropertyContainer> props = c.type ? EnumProps(c.type) : nullptr;
        // An expected error of 0 means that the field is created.
        EXPECT_EQ(ErrorOf([&] { NewField("e", c.code, 0, props); }), c.error) << c.code;
    }
}

TEST_F(EnumFieldTest, SearchValuesAndRangesAreCastIntoTheType) {
    ZEnum_imp* f = NewEnum();
    smart_ptr<I_Value const> own = Probe(f, "pear");
    // A value already of the field's type comes back as the same object, not as a copy.
    EXPECT_EQ(f->CastValueType(own).get(), own.get());
    // The same identifiers in another order: looked up by name.
    smart_ptr<TestEnumType> other(new TestEnumType({"plum", "apple", "pear"}));
    smart_ptr<I_Value> foreign = CreateEnumValue(smart_ptr<I_Type_Enumerated>(other.get()), false, false);
    foreign->put_String(String("pear"));
    // Pear is 3 in this type but 2 in the field's, where 3 is plum. A cast that kept the number
    // would therefore search for the wrong fruit, and the check for 2 below catches that.
    ASSERT_EQ(foreign->get_ULong(), 3u);
    smart_ptr<I_Value const> cast = f->CastValueType(smart_ptr<I_Value const>(foreign.get()));
    EXPECT_NE(cast.get(), foreign.get());
    EXPECT_EQ(cast->get_ULong(), 2u);
    // A range of the field's own values is returned unchanged; a missing
    // bound stays missing.
    smart_ptr<Range const> same(new Range(true, own, own, false));
    EXPECT_EQ(f->CastRangeType(same).get(), same.get());
    // Only the left bound needs a cast here. The new range must keep that bound included and leave
    // the right one empty.
    smart_ptr<Range const> left(new Range(true, smart_ptr<I_Value const>(foreign.get()), nullptr, false));
    smart_ptr<Range const> castLeft = f->CastRangeType(left);
    EXPECT_NE(castLeft.get(), left.get());
    EXPECT_EQ(castLeft->get_Left()->get_ULong(), 2u);
    EXPECT_FALSE(castLeft->get_Right());
    EXPECT_TRUE(castLeft->get_LeftIncluded());
}

TEST_F(EnumFieldTest, AFieldIsAUserOfItsTypeWhileItLivesAndStoresItsID) {
    {
        ZEnum_imp* f = NewEnum();
        EXPECT_EQ(fruit->consumers.size(), 1u);
        smart_ptr<I_FieldEx> clone = CloneField(f, table.get());
        EXPECT_EQ(fruit->consumers.size(), 2u);
        // Letting go of the only pointer to the clone must also end its use of the type.
        clone = nullptr;
        EXPECT_EQ(fruit->consumers.size(), 1u);
        smart_ptr<TestSchema> schema(new TestSchema);
        // The schema and the object number have to be set before WriteProperties, as the property
        // is looked up under object 4 afterwards.
        f->put_Schema(schema.get());
        f->put_SchemaObjectID(4);
        f->WriteProperties();
        // The 5 is the default id of TestEnumType.
        EXPECT_EQ(schema->GetPropertyAsLong(4, kProp_TypeID, nullptr), 5);
        // The field outlives this block in the fixture's list while the schema pointer does not,
        // so the field is detached first.
        f->put_Schema(nullptr);
    }
    // The list held the last field, so the type is left with no users.
    fields.clear();
    EXPECT_TRUE(fruit->consumers.empty());
}

}  // namespace
}  // namespace orx::test
