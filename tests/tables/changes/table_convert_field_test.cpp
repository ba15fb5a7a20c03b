// Field conversion: a field's type changed with its data, keeping its id,
// name and position; the refusals before anything changes; conversion to an
// enumeration checks every stored value first; a data copy that fails puts
// the old field back whole.
#include <gtest/gtest.h>

#include <vector>

#include "fields/blob/blob_field.h"
#include "fields/numeric/enum_fields.h"
#include "kernel/process/process_settings.h"
#include "tables/constraint_fixture.h"
#include "tables/table_fixture.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"

namespace orx::test {
namespace {

// Converts the type of field b in a small table and checks the values, id and position that come
// out, both when ConvertField succeeds and when it throws. Fill writes the rows, ConvertField
// answers the field that now stands at position 2, and Column reads the stored values back as
// text, looking the field up by name so that it meets whichever one is current. Fruit is the
// enumeration type handed over through EnumProps; it names the numbers 1 to 3 and counts its own
// references.
class Fruit : public I_Type_Enumerated, public I_Type {
public:
    std::uint32_t AddRef() const override { return mRefCount.Increment(); }
    std::uint32_t Release() const override {
        // The count is kept in a local because the member is gone once delete this has run.
        std::uint32_t n = mRefCount.Decrement();
        if (n == 0) delete this;
        return n;
    }
    void* QueryInterface(unsigned int iid) const override {
        // Each interface has its own place inside the object, so the cast to the base must come
        // before the pointer turns into void*. No reference is added for the caller.
        if (iid == IID_I_Type_Enumerated) return const_cast<I_Type_Enumerated*>(static_cast<I_Type_Enumerated const*>(this));
        if (iid == IID_I_Type) return const_cast<I_Type*>(static_cast<I_Type const*>(this));
        return nullptr;
    }
    String get_IdentAsString(std::uint16_t n) const override {
        static char const* const names[] = {"apple", "pear", "plum"};
        // Numbers start at 1, so 2 gives names[1], "pear"; 0 and anything above 3 give an empty
        // text.
        return n >= 1 && n <= 3 ? String(names[n - 1]) : String();
    }
    std::uint16_t get_IdentAsLong(String const& ident) const override {
        for (std::uint16_t i = 1; i <= 3; ++i)
            if (get_IdentAsString(i) == ident) return i;
        return 0;
    }
    // Far more than the three names, so 4 lies below this count and still has no identifier.
    std::uint32_t get_MaxIdentCount() const override { return 255; }
    TYPE_CATEGORY get_Category() const override { return tcEnumeratedType; }
    std::uint32_t get_MaxChars() const override { return 5; }
    String get_TypeName() const override { return String("Fruit"); }
    String get_DefaultValue() const override { return String(); }

private:
    RefCount mRefCount;
};

smart_ptr<I_PropertyContainer> EnumProps(I_Type* type) {
    smart_ptr<I_PropertyContainer> c(new PropertyContainer);
    c->Add(smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(type))));
    return c;
}

class ConvertFieldTest : public TableTest {
protected:
    // A table of a, b, c with a row per given text of b (nullptr: NULL).
    smart_ptr<Table> Fill(std::uint32_t typeOfB, std::vector<char const*> const& values,
                          std::uint16_t flags = kFieldNullable) {
        smart_ptr<Table> t = MakeTable("T");
        t->CreateField(String("a"), kTypeLong, 0, nullptr);
        t->CreateField(String("b"), typeOfB, flags, nullptr);
        t->CreateField(String("c"), kTypeLong, 0, nullptr);
        int i = 0;
        for (char const* v : values) {
            t->SetBlank(kValueAccessNew);
            Put(t->get_Field(String("a")), std::to_string(++i).c_str());
            // Tests the pointer and not the text: nullptr stores NULL, while "" goes through Put
            // as an empty text.
            if (v)
                Put(t->get_Field(String("b")), v);
            else
                t->get_Field(String("b"))->put_IsNull(true, kValueAccessNew);
            Put(t->get_Field(String("c")), "7");
            t->AddRecord();
        }
        return t;
    }
    static std::vector<std::string> Column(Table& t, char const* name) {
        std::vector<std::string> out;
        I_FieldEx* f = t.get_Field(String(name));
        // Walks the physical records without asking whether each exists, which fits because Fill
        // deletes none.
        for (RecID r = 1; r <= t.get_PhysicalRecordCount(); ++r) {
            f->ReadValue(r);
            out.push_back(f->get_IsNull() ? "NULL" : Get(f));
        }
        return out;
    }
};

TEST_F(ConvertFieldTest, AFieldKeepsItsValuesIdNameAndPositionAcrossTypes) {
    smart_ptr<Table> t = Fill(kTypeLong, {"12", nullptr, "-3", "0"});
    I_FieldEx* b = t->get_Field(String("b"));
    std::uint16_t id = b->get_ID();
    smart_ptr<I_FieldEx> text = t->ConvertField(smart_ptr<I_FieldEx>(b), kTypeVarChar, kFieldNullable, nullptr);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->get_Type(), kTypeVarChar);
    EXPECT_EQ(t->get_FieldEx(2), text.get());
    EXPECT_EQ(text->get_ID(), id);
    EXPECT_EQ(text->get_Name(), String("b"));
    EXPECT_EQ(Column(*t, "b"), (std::vector<std::string>{"12", "NULL", "-3", "0"}));
    // Starts from the field the first conversion returned, for b no longer stands in the table.
    smart_ptr<I_FieldEx> back = t->ConvertField(text, kTypeLLong, kFieldNullable, nullptr);
    EXPECT_EQ(t->get_FieldEx(2), back.get());
    EXPECT_EQ(back->get_ID(), id);
    EXPECT_EQ(Column(*t, "b"), (std::vector<std::string>{"12", "NULL", "-3", "0"}));
    EXPECT_EQ(Column(*t, "c"), (std::vector<std::string>{"7", "7", "7", "7"}));
    // The files now carry the old field's names: they open again as its.
    t->get_Storage()->Close();
    t->get_Storage()->Open();
    EXPECT_EQ(Column(*t, "b"), (std::vector<std::string>{"12", "NULL", "-3", "0"}));
    // Into a BLOB and a text: the values' bytes and texts.
    smart_ptr<I_FieldEx> blob = t->ConvertField(back, kTypeText, 0, nullptr);
    // The flags were 0 this time, without kFieldNullable, and record 2 still reads as NULL and not
    // as an empty text.
    EXPECT_EQ(Column(*t, "b"), (std::vector<std::string>{"12", "NULL", "-3", "0"}));
    // RecID and OID answer the field unchanged.
    EXPECT_EQ(t->ConvertField(blob, kTypeRecID, 0, nullptr), blob);
    EXPECT_EQ(t->ConvertField(blob, kTypeOID, 0, nullptr), blob);
    EXPECT_EQ(t->ConvertField(nullptr, kTypeLong, 0, nullptr), nullptr);
}

TEST_F(ConvertFieldTest, RefusalsComeBeforeAnyChange) {
    smart_ptr<Table> t = Fill(kTypeLong, {"1"});
    smart_ptr<I_FieldEx> b(t->get_Field(String("b")));
    smart_ptr<I_PropertyContainer> method(new PropertyContainer);
    method->Add(smart_ptr<I_Property>(new Prop_MethodSql(String("a + 1"))));
    smart_ptr<I_PropertyContainer> itemsOnly(new PropertyContainer);
    itemsOnly->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(kTypeLong)));
    smart_ptr<I_PropertyContainer> badItems(new PropertyContainer);
    badItems->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(kTypeString)));
    // The count is given too, so this case ends in 0x96501 and not in the 0xA000 of itemsOnly,
    // which lacks it.
    badItems->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(3)));
    struct Case {
        std::uint32_t type;
        smart_ptr<I_PropertyContainer> props;
        std::uint32_t code;
    } cases[] = {{kTypeVarChar, method, 0x8050D},
                 {kTypeArray, nullptr, 0x96501},
                 {kTypeArray, itemsOnly, 0xA000},
                 {kTypeArray, badItems, 0x96501}};
    // The cases share one field, so each needs the refusal before it to have left b at position 2.
    for (Case const& c : cases) {
        EXPECT_EQ(ErrorOf([&] { t->ConvertField(b, c.type, 0, c.props); }), c.code) << c.type;
        EXPECT_EQ(t->get_FieldEx(2), b.get());
    }
}

TEST_F(ConvertFieldTest, AnEnumerationTakesOnlyValuesThatFitIt) {
    smart_ptr<Fruit> fruit(new Fruit);
    auto props = [&] { return EnumProps(static_cast<I_Type*>(fruit.get())); };
    struct Case {
        char const* name;
        std::uint32_t from;
        std::vector<char const*> values;
        char const* refused;  // the value named by 0x62509, or nullptr
    } cases[] = {
        {"empty table", kTypeLong, {}, nullptr},
        {"texts", kTypeVarChar, {"pear", nullptr, "", "apple"}, nullptr},
        {"a text that is no identifier", kTypeVarChar, {"pear", "grape"}, "grape"},
        {"numbers up to the count", kTypeLong, {"0", "1", "2", "3"}, nullptr},
        {"a number past it", kTypeLong, {"1", "4"}, "4"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework runs SetUp once per test, so the loop renews the fixture itself and each
        // case fills its own table T. The pointers t, b and e are local to the loop body and so
        // are released before the next TearDown.
        TearDown();
        SetUp();
        smart_ptr<Table> t = Fill(c.from, c.values);
        smart_ptr<I_FieldEx> b(t->get_Field(String("b")));
        if (c.refused) {
            try {
                t->ConvertField(b, kTypeEnum8, kFieldNullable, props());
                ADD_FAILURE() << "not refused";
            } catch (xException const& e) {
                EXPECT_EQ(e.get_ErrorCode(), 0x62509u);
                // The error names the offending value first and then the type: for {"pear",
                // "grape"} the arguments are "grape" and "Fruit", though the first row would have
                // fitted.
                EXPECT_EQ(String(e.get_Arg(0)).toUtf8(), c.refused);
                EXPECT_EQ(String(e.get_Arg(1)).toUtf8(), "Fruit");
            }
            EXPECT_EQ(t->get_FieldEx(2), b.get());
            continue;
        }
        smart_ptr<I_FieldEx> e = t->ConvertField(b, kTypeEnum8, kFieldNullable, props());
        ASSERT_TRUE(e);
        EXPECT_EQ(e->get_Type(), kTypeEnum8);
        // The empty text stays empty and the NULL stays NULL; neither is refused, though Fruit has
        // no identifier for "".
        if (c.from == kTypeVarChar) {
            EXPECT_EQ(Column(*t, "b"), (std::vector<std::string>{"pear", "NULL", "", "apple"}));
        } else if (!c.values.empty()) {
            // 0 is kept and reads as an empty text, 1 to 3 read as their names. An empty table has
            // no values to compare and ends with the type check.
            EXPECT_EQ(Column(*t, "b"), (std::vector<std::string>{"", "apple", "pear", "plum"}));
        }
    }
}

TEST_F(ConvertFieldTest, AFailedCopyPutsTheOldFieldBackWhole) {
    smart_ptr<Table> t = MakeTable("T");
    t->CreateField(String("a"), kTypeLong, 0, nullptr);
    smart_ptr<I_FieldEx> b = t->CreateField(String("b"), kTypeBLOB, 0, nullptr);
    auto* blob = dynamic_cast<ZBlob*>(b.get());
    std::string bytes(3000, 'z');
    for (int i = 0; i < 3; ++i) {
        t->SetBlank(kValueAccessNew);
        blob->WriteData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        t->AddRecord();
    }
    // Record 3's chain is damaged: the copy stops there.
    t->put_RecID(3);
    std::uint32_t first = blob->get_FirstSegment();
    // Segments are counted from 1, so segment 1 begins at kDataStart itself and segment 3 two
    // segment sizes later. The cast makes the product 64 bits wide.
    blob->get_SegmentFile()->Write_ulong(SegmentFile::kDataStart + std::uint64_t(first - 1) * blob->get_SegmentSize() + 12, 5);
    std::uint16_t id = b->get_ID();
    EXPECT_NE(ErrorOf([&] { t->ConvertField(b, kTypeVarChar, 0, nullptr); }), 0u);
    EXPECT_EQ(t->get_FieldEx(2), b.get());
    EXPECT_EQ(t->get_Field(String("b")), b.get());
    EXPECT_EQ(b->get_ID(), id);
    // Reading the 3000 bytes of record 1 through the old pointer shows that the field has its data
    // again and not just its place.
    t->put_RecID(1);
    EXPECT_EQ(blob->get_DataSize(), 3000u);
    std::string got(3000, '\0');
    blob->ReadData(got.data(), 3000);
    EXPECT_EQ(got, bytes);
}

TEST_F(ConvertFieldTest, ConstraintsOnTheFieldGoAndObjectPtrValuesMayBeZeroed) {
    smart_ptr<Table> t = Fill(kTypeLong, {"1", "2"}, 0);
    smart_ptr<I_FieldEx> b(t->get_Field(String("b")));
    t->CreateConstraint(String("PK_T_b"), kConstraint_PrimaryKey, false, FieldProps("PrimaryKey", b.get()));
    // Without this, a count of 0 after the conversion would prove nothing.
    ASSERT_EQ(t->get_ConstraintCount(), 1);
    smart_ptr<I_FieldEx> p = t->ConvertField(b, kTypeObjectPtr, 0, nullptr);
    EXPECT_EQ(t->get_ConstraintCount(), 0);
    // The switch is global, so its previous value is kept and put back right after the one
    // conversion that needs it.
    bool saved = gOnChangeTypeZeroedObjectPtr.exchange(true);
    smart_ptr<I_FieldEx> n = t->ConvertField(p, kTypeLong, kFieldNullable, nullptr);
    gOnChangeTypeZeroedObjectPtr = saved;
    // With the switch on, 1 and 2 come out as NULL and not as 0.
    EXPECT_EQ(Column(*t, "b"), (std::vector<std::string>{"NULL", "NULL"}));
}

}  // namespace
}  // namespace orx::test
