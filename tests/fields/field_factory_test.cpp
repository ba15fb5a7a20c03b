// The field factory, flag correction, cloning, and a field's settings kept
// as schema properties and read back into a fresh field.
#include <gtest/gtest.h>

#include "expressions/enode.h"
#include "fields/field_fixture.h"
#include "fields/numeric/numeric_fields.h"
#include "fields/pseudo_fields.h"
#include "kernel/errors/exceptions.h"
#include "schema/routines/i_method.h"
#include "schema/routines/i_method_sql.h"
#include "support/error_of.h"
#include "zshared/system/property_container.h"

namespace orx::test {
namespace {

// Fields are made here without a table, so only the factory's choice of class is tested. Values
// must be registered first, because this test doesn't run the fixture's SetUp.
TEST(FieldFactory, MakesAClassForEveryCodeThatHasOneAndRefusesTheRest) {
    RegisterTestValues();
    std::uint32_t const made[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 28, 29, 30, 37};
    for (std::uint32_t code : made) {
        smart_ptr<I_FieldEx> f = MakeNewField(String("f"), code);
        ASSERT_TRUE(f) << code;
        EXPECT_EQ(f->get_Name(), String("f"));
        EXPECT_EQ(f->get_TableEx(), nullptr);
        // Both ids must lead to the same pointer; the ids in the next line only have to be
        // answered.
        EXPECT_EQ(f->QueryInterface(601), f->QueryInterface(I_FieldEx::kIID));
        for (unsigned iid : {502u, 554u, 0x7A0u, 608u}) EXPECT_NE(f->QueryInterface(iid), nullptr) << iid;
    }
    // Codes without a class; the classes of 2, 12-15, 19-25, 33, 34, 38 and
    // 39 come with their own value classes and are refused the same way.
    for (std::uint32_t code : {0u, 1u, 14u, 26u, 27u, 31u, 32u, 35u, 36u, 40u, 200u})
        EXPECT_EQ(ErrorOf([&] { MakeNewField(String("f"), code); }), 0x8050Au) << code;
    // The temporary smart pointer lives until the end of the full expression, so the raw pointer
    // is still valid during the cast.
    EXPECT_NE(dynamic_cast<ZByte*>(MakeNewField(String("b"), 3).get()), nullptr);
    EXPECT_NE(dynamic_cast<ZRecID*>(MakeNewField(String("r"), 28).get()), nullptr);
}

TEST(FieldFactory, NamesMustBeWellFormed) {
    // The last argument is the length and the first is one more. 128 characters are accepted, and
    // 129 give 0x80502.
    String longest(129, u'a', 128);
    EXPECT_EQ(ErrorOf([&] { MakeNewField(longest, 8); }), 0u);
    String tooLong(130, u'a', 129);
    // Besides the overlong name, an empty one, a leading digit and a leading # are refused; a
    // leading underscore passes below.
    for (String const& bad : {tooLong, String(""), String("1abc"), String("#tmp")})
        EXPECT_EQ(ErrorOf([&] { MakeNewField(bad, 8); }), 0x80502u);
    EXPECT_EQ(ErrorOf([&] { MakeNewField(String("_x"), 8); }), 0u);
}

// The first two fields go through creation, so their corrected flags are seen on the finished
// field. The identity checks call CorrectFlags directly, which shows the rule by class without
// making another field.
TEST_F(FieldTest, FlagCorrectionAddsIndexedToUniqueAndDropsTheRefusedBits) {
    I_FieldEx* u = NewField("u", kTypeLong, kFieldUnique);
    // Only kFieldUnique was passed, yet both bits of the mask must be set in the storage's flag
    // word.
    EXPECT_EQ(static_cast<Field_Imp*>(u)->get_FldStorage()->get_FlagWord() & 0x0006, 0x0006);
    I_FieldEx* h = NewField("h", kTypeLong, kFieldIndexHashed);
    EXPECT_FALSE(h->get_IndexHashed());
    // Identity survives only in the classes that allow it.
    I_FieldEx* s = NewField("s", kTypeShort);
    // The short field loses the identity bit, while the long field in the next check keeps it.
    EXPECT_EQ(static_cast<Field_Imp*>(s)->CorrectFlags(kFieldIdentity, nullptr) & kFieldIdentity, 0);
    EXPECT_EQ(static_cast<Field_Imp*>(u)->CorrectFlags(kFieldIdentity, nullptr) & kFieldIdentity, kFieldIdentity);
}

// An identity field stores nothing of its own here: creation turns it into a method with the text
// RecID, so its value follows from the record number. Narrow integers and money are refused, as is
// an identity that brings its own method text.
TEST_F(FieldTest, IdentityMakesACalculatedRecIDFieldOnlyForWideIntegers) {
    I_FieldEx* id = NewField("id", kTypeLong, kFieldIdentity);
    EXPECT_TRUE(id->get_Identity());
    EXPECT_TRUE(id->get_IsMethod());
    EXPECT_EQ(id->get_MethodText(), String("RecID"));
    // Two records are enough for reading record 2, and no WriteValue is needed since the value is
    // calculated.
    table->AddRecord();
    table->AddRecord();
    id->ReadValue(2);
    EXPECT_EQ(id->get_Value()->get_Long(), 2);
    // An identity field counts as a customer method although its text was supplied by creation; a
    // real RecID field does not.
    EXPECT_TRUE(IsCustomerMethod(id));
    EXPECT_FALSE(IsCustomerMethod(NewField("RecID", kTypeRecID)));

    // The refusal has the same code as a type without a class, 0x8050A.
    for (std::uint32_t code : {kTypeByte, kTypeShort, kTypeUShort, kTypeMoney})
        EXPECT_EQ(ErrorOf([&] { CreateFieldInstance(table.get(), String("x"), code, kFieldIdentity, nullptr); }),
                  0x8050Au);
    // Identity and a method text exclude each other, even for a type that allows identity.
    smart_ptr<I_PropertyContainer> props(new PropertyContainer);
    props->Add(smart_ptr<I_Property>(new Prop_MethodSql(String("a + 1"))));
    EXPECT_EQ(ErrorOf([&] { CreateFieldInstance(table.get(), String("y"), kTypeLong, kFieldIdentity, props); }),
              0x8050Du);
    // The name is already taken by the first field of this test, which gives the duplicate code
    // 0x80501.
    EXPECT_EQ(ErrorOf([&] { CreateFieldInstance(table.get(), String("id"), kTypeLong, 0, nullptr); }), 0x80501u);
}

// An enumeration without properties and an array without an item type fail alike with 0x96501. The
// container is reused: once it names an item type, array creation gets past that check and stops
// at a different one, 0xA000.
TEST_F(FieldTest, CreationChecksOfEnumerationsAndArrays) {
    EXPECT_EQ(ErrorOf([&] { CreateFieldInstance(table.get(), String("e"), kTypeEnum8, 0, nullptr); }), 0x96501u);
    smart_ptr<I_PropertyContainer> props(new PropertyContainer);
    EXPECT_EQ(ErrorOf([&] { CreateFieldInstance(table.get(), String("a"), kTypeArray, 0, props); }), 0x96501u);
    props->Add(smart_ptr<I_Property>(new Prop_Simple(String("arrayitemtype"), 8LL)));
    EXPECT_EQ(ErrorOf([&] { CreateFieldInstance(table.get(), String("a"), kTypeArray, 0, props); }), 0xA000u);
}

// A clone made for another table shares the source's storage instead of copying cells, so whatever
// the source writes can be read through the clone. Types bound to their own table become plain
// integers: a RecID source gives an unsigned long clone.
TEST_F(FieldTest, ClonesMapPseudoFieldsAndObjectPtrsToPlainIntegers) {
    struct Case {
        std::uint32_t source, clone;
    } const cases[] = {{kTypeRecID, kTypeULong}, {kTypeOID, kTypeLLong}, {kTypeObjectPtr, kTypeULong},
                       {kTypeLong, kTypeLong}};
    smart_ptr<TestTable> other(new TestTable(8, folder.str(), &cache));
    int n = 0;
    for (auto c : cases) {
        // The names count up from s0, which is the RecID field looked up again further down.
        std::string name = "s" + std::to_string(n++);
        I_FieldEx* src = NewField(name.c_str(), c.source);
        smart_ptr<I_FieldEx> clone = CloneField(src, other.get());
        EXPECT_EQ(clone->get_Type(), c.clone) << c.source;
        EXPECT_TRUE(AreBrothers(clone.get(), src));
        // Identical pointers, not merely equal settings: both fields work on one storage.
        EXPECT_EQ(clone->get_Storage().get(), src->get_Storage().get());
    }
    // A clone reads the source's cells.
    I_FieldEx* src = NewField("v", kTypeLong);
    RecID r = table->AddRecord();
    // WriteValue without an explicit value stores the one prepared here under kValueAccessNew.
    src->get_Value(kValueAccessNew)->put_Long(42);
    src->WriteValue(r);
    smart_ptr<I_FieldEx> clone = CloneField(src, other.get());
    clone->ReadValue(r);
    EXPECT_EQ(clone->get_Value()->get_Long(), 42);
    // A clone of the RecID field computes the RecID.
    I_FieldEx* rec = table->get_Field(String("s0"));
    // The clone's type is a plain unsigned long, but reading it must still give the record number
    // and not look for a stored cell.
    smart_ptr<I_FieldEx> recClone = CloneField(rec, other.get());
    recClone->ReadValue(r);
    EXPECT_EQ(recClone->get_Value()->get_ULong(), r);
    other = nullptr;
}

// A constant expression tree: the value 2 * record id, or NULL.
class ConstNode : public ENode {
public:
    explicit ConstNode(bool null = false) : mNull(null) {}
    std::uint32_t get_ResultType() const override { return kInt; }
    bool is_null() const override { return mNull; }
    bool is_fieldDependent() const override { return false; }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    // The other numeric forms derive from this one, so they all agree. Record 2 gives 4; a null
    // node gives 0, and is_null is what tells that apart from a real zero.
    long long llong_val(RecID id) override { return mNull ? 0 : 2LL * id; }
    double double_val(RecID id) override { return static_cast<double>(llong_val(id)); }
    // Text is not supported by this node: the buffer comes back untouched and the other form
    // returns null.
    char16_t* str_val(RecID, char16_t* buffer, int) override { return buffer; }
    std::unique_ptr<String> str_val(RecID, int) override { return nullptr; }
    std::uint32_t max_length(RecID) override { return 0; }
    // Kept so a test can see that the method passes the setting on to its tree.
    void UsePrevValues(bool use) override { prev = use; }
    void SetOwnValueMode(bool) override {}
    bool get_IsDirty() const override { return false; }
    bool DependOn(I_FieldEx const*) const override { return false; }
    void Set_JoinMixedFields_Values(MemPtr<unsigned int>*) override {}

    bool prev = false;

private:
    bool mNull;
};

// A null object still yields a METHOD_TREE property. Creation then sees that a tree was announced
// but finds none, which is the case tested last below.
smart_ptr<I_PropertyContainer> TreeProps(smart_ptr<I_Unknown> object) {
    smart_ptr<I_PropertyContainer> props(new PropertyContainer);
    props->Add(smart_ptr<I_Property>(new Prop_Simple(String("METHOD_TREE"), std::move(object))));
    return props;
}

// A tree handed over at creation becomes an SQL method without text that
// computes the field's value; an object that is no tree gives a method
// without a tree, whose reads answer NULL rather than whatever the value
// held before.
TEST_F(FieldTest, AMethodTreeBecomesAnSqlMethod) {
    // The test keeps its own reference so it can compare the node's address and look at prev
    // later; the property shares the same counted object.
    smart_ptr<ConstNode> node(new ConstNode);
    I_FieldEx* f = NewField("m", kTypeLLong, kFieldNullable, TreeProps(smart_ptr<I_Unknown>(node.get())));
    EXPECT_TRUE(f->get_IsMethod());
    smart_ptr<I_Method> m = f->get_Method();
    ASSERT_TRUE(m);
    // QueryInterface returns a void pointer, so the cast is valid only for the very interface
    // whose id was asked for.
    auto* sql = static_cast<I_Method_SQL*>(m->QueryInterface(I_Method_SQL::kIID));
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(sql->get_ExpressionNode(), static_cast<I_JoinMixedFieldsNode*>(node.get()));
    EXPECT_TRUE(f->get_MethodText().isEmpty());
    // After two records r is 2, so the expected 4 can't be mistaken for the record number itself.
    RecID r = table->AddRecord();
    r = table->AddRecord();
    f->ReadValue(r);
    EXPECT_EQ(f->get_Value()->get_LLong(), 2LL * r);
    EXPECT_FALSE(f->get_IsNull());
    m->UsePrevValues(true);
    EXPECT_TRUE(node->prev);
    m->UsePrevValues(false);

    I_FieldEx* n = NewField("n", kTypeLLong, kFieldNullable, TreeProps(smart_ptr<I_Unknown>(new ConstNode(true))));
    // A leftover 77 is planted so that a read which merely leaves the value alone would be
    // noticed.
    n->get_Value(kValueAccessNew)->put_LLong(77);
    n->ReadValue(r);
    EXPECT_TRUE(n->get_IsNull());

    I_FieldEx* none = NewField("x", kTypeLLong, kFieldNullable, TreeProps(nullptr));
    EXPECT_TRUE(none->get_IsMethod());
    // The method object exists even without a tree; it is the read that has to answer NULL.
    ASSERT_TRUE(none->get_Method());
    none->get_Value(kValueAccessNew)->put_LLong(77);
    none->ReadValue(r);
    EXPECT_TRUE(none->get_IsNull());
}

// A method text that gives no code (it does not parse, is empty, or names
// no field) is refused with a coded error and its table keeps only the
// fields it had.
TEST_F(FieldTest, AMethodTextWithoutCodeIsRefused) {
    // With this field present, "a +" and "a + 1 a" fail for their form and not for an unknown
    // name.
    NewField("a", kTypeLong);
    std::uint16_t fields = table->record->get_FieldCount();
    for (char const* text : {"a +", "", "recid2", "a + 1 a"}) {
        SCOPED_TRACE(text);
        smart_ptr<I_PropertyContainer> props(new PropertyContainer);
        props->Add(smart_ptr<I_Property>(new Prop_MethodSql(String(text))));
        EXPECT_EQ(ErrorOf([&] { CreateFieldInstance(table.get(), String("c"), kTypeLong, 0, props); }), 0x80514u);
        // A refused creation must not leave a half-made field in the table's record: the count
        // stays at 1.
        EXPECT_EQ(table->record->get_FieldCount(), fields);
    }
    smart_ptr<I_PropertyContainer> props(new PropertyContainer);
    // The counterpart that must pass: oid is accepted although no field of that name was made in
    // this table.
    props->Add(smart_ptr<I_Property>(new Prop_MethodSql(String("oid"))));
    EXPECT_TRUE(CreateFieldInstance(table.get(), String("c"), kTypeLLong, 0, props)->get_IsMethod());
}

class PropertiesRoundTrip : public FieldTest, public ::testing::WithParamInterface<int> {};

// One field writes its settings to the schema and a second, made without a table, reads them under
// the same object ID. The parameter is the length of the method text, which decides the store it
// travels through.
TEST_P(PropertiesRoundTrip, WrittenSettingsReadBackIntoAFreshField) {
    int length = GetParam();
    smart_ptr<TestSchema> schema(new TestSchema);
    String text(length + 1, u'x', length);
    // A calculated field whose method carries the long text.
    smart_ptr<I_PropertyContainer> props = TreeProps(smart_ptr<I_Unknown>(new ConstNode));
    props->Add(smart_ptr<I_Property>(new Prop_Simple(String("INDEX_NAME"), String("idx_m"))));
    I_FieldEx* f = NewField("m", kTypeLong, kFieldNullable, props);
    auto* fi = dynamic_cast<Field_Imp*>(f);
    fi->put_MethodText(text);
    EXPECT_EQ(f->get_MethodText(), text);
    fi->put_Schema(schema.get());
    // The schema is keyed by object ID and kind; the fresh field gets 55 too, or it would find
    // nothing.
    fi->put_SchemaObjectID(55);
    fi->WriteProperties();
    // Texts of 504 characters or more go to the long text store and 503 still goes to the plain
    // one. A text must be in exactly one of them.
    EXPECT_EQ(schema->text.count({55, kProp_MethodText}), length >= 504 ? 1u : 0u);
    EXPECT_EQ(schema->plain.count({55, kProp_MethodText}), length >= 504 ? 0u : 1u);

    smart_ptr<I_FieldEx> fresh = MakeNewField(String("m"), kTypeLong);
    auto* ff = dynamic_cast<Field_Imp*>(fresh.get());
    ff->put_Schema(schema.get());
    ff->put_SchemaObjectID(55);
    // The table has two interface bases, so the cast picks the one that serves as parent.
    ff->put_ParentObject(static_cast<I_SchemaStorable*>(table.get()));
    // The text comes back through the creation property; with no expression
    // compiler it has no code, so the field is refused rather than left
    // calculated without a method.
    smart_ptr<I_PropertyContainer> collected(new PropertyContainer);
    std::uint16_t flags = 0;
    // Flags come back through the first argument and the rest through the container; starting from
    // 0 shows that nullable was read from the schema.
    ff->CollectProperties(flags, *collected);
    ASSERT_TRUE(collected->get_Property(String("METHOD_TEXT")));
    EXPECT_EQ(collected->get_Property(String("METHOD_TEXT"))->get_StringValue(), text);
    EXPECT_EQ(flags, kFieldNullable);
    EXPECT_EQ(ErrorOf([&] { ff->ReadProperties(); }), 0x80514u);
    // The refusal comes before any storage is attached to the field.
    EXPECT_EQ(fresh->get_Storage(), nullptr);
}

// The two lengths stand on either side of the limit at which the store changes.
INSTANTIATE_TEST_SUITE_P(MethodTextLengths, PropertiesRoundTrip, ::testing::Values(503, 504),
    ::testing::PrintToStringParamName());

// For a temporary table every change to a field's settings raises the schema's counter by one and
// leaves its properties empty. The running totals below therefore show how many changes each call
// made.
TEST_F(FieldTest, TemporaryTablesCountChangesInsteadOfWriting) {
    smart_ptr<TestSchema> schema(new TestSchema);
    table->temporary = true;
    auto* f = dynamic_cast<Field_Imp*>(NewField("t", kTypeLong));
    f->put_Schema(schema.get());
    f->WriteProperties();
    f->put_ColumnIndex(3);
    EXPECT_TRUE(schema->plain.empty());
    // One from WriteProperties and one from put_ColumnIndex.
    EXPECT_EQ(schema->changes, 2);
    // Replacing a default value by an expression counts the cleared value
    // too; an expression that does not parse counts nothing.
    smart_ptr<I_Value> d = internal::CreateValue(kTypeLong);
    d->put_Long(4);
    f->put_DefaultValue(d.get());
    EXPECT_EQ(schema->changes, 3);
    // The old default is cleared before the expression is parsed, so the counter rises to 4 and
    // the default stays gone although the call fails.
    EXPECT_EQ(ErrorOf([&] { f->put_DefaultExpression(String("1 +")); }), 0x80514u);
    EXPECT_EQ(schema->changes, 4);
    EXPECT_FALSE(f->get_DefaultValue());
    EXPECT_TRUE(schema->plain.empty());
}

// A clone names the field and table whose storage it shares; a field that
// owns its storage names none.
TEST_F(FieldTest, OriginalIDsOfAClone) {
    // Takes ID 1, so the source has ID 2 and a constant 1 would not pass as the original field ID.
    NewField("a", kTypeLong);
    I_FieldEx* src = NewField("b", kTypeLong);
    EXPECT_EQ(src->get_OriginalFieldID(), 0);
    EXPECT_EQ(src->get_OriginalTableID(), 0u);
    smart_ptr<TestTable> other(new TestTable(8, folder.str(), &cache));
    smart_ptr<I_FieldEx> clone = CloneField(src, other.get());
    EXPECT_EQ(clone->get_OriginalFieldID(), src->get_ID());
    EXPECT_EQ(clone->get_OriginalTableID(), table->get_ID());
    // A field makes no child element for this kind and answers null instead of throwing.
    EXPECT_FALSE(dynamic_cast<Field_Imp*>(clone.get())->CreateElementInstance(kSysItem_Field, 1));
    clone = nullptr;
    other = nullptr;
}

// Failed renames come first, then one without effect and one that takes hold. Last, a read-only
// schema refuses a valid name, and the old one must survive.
TEST_F(FieldTest, RenameChecksNameSchemaAndCase) {
    smart_ptr<TestSchema> schema(new TestSchema);
    auto* f = dynamic_cast<Field_Imp*>(NewField("a", kTypeLong));
    NewField("b", kTypeLong);
    f->put_Schema(schema.get());
    EXPECT_EQ(ErrorOf([&] { f->put_Name(String("9x")); }), 0x80502u);
    // Collides with field b, since names are compared without regard to case.
    EXPECT_EQ(ErrorOf([&] { f->put_Name(String("B")); }), 0x80501u);
    f->put_Name(String("A"));  // identifiers ignore case: nothing changes
    EXPECT_EQ(f->get_Name(), String("a"));
    f->put_Name(String("c"));
    EXPECT_EQ(f->get_Name(), String("c"));
    // The field was never given an object ID, so its properties are filed under 0.
    EXPECT_EQ(schema->GetProperty(0, kProp_Name), String("c"));
    // Only the change to c reached the record; the refused names and the change of case did not.
    EXPECT_EQ(table->record->renames, 1);
    schema->readOnly = true;
    EXPECT_EQ(ErrorOf([&] { f->put_Name(String("d")); }), 0x51503u);
    EXPECT_EQ(f->get_Name(), String("c"));
}

// IDs come from the table's counter, which is raised before it is returned and so starts at 1.
// Column numbers start at 1 as well.
TEST_F(FieldTest, FirstFieldGetsColumnOneAndTheNextFreeID) {
    I_FieldEx* a = NewField("a", kTypeLong);
    I_FieldEx* b = NewField("b", kTypeLong);
    EXPECT_EQ(a->get_ColumnIndex(), 1);
    EXPECT_EQ(b->get_ColumnIndex(), 2);
    EXPECT_EQ(a->get_ID(), 1);
    EXPECT_EQ(b->get_ID(), 2);
    EXPECT_EQ(dynamic_cast<Field_Imp*>(a)->DescribeSelf(), String("field 'T.a'"));
}

// Code 0 and code 1 map to a property each; the next code is refused with 0x99000.
TEST(FieldItemKinds, EncryptionItemCodesMapToTheirProperties) {
    RegisterTestValues();
    smart_ptr<I_FieldEx> f = MakeNewField(String("f"), 8);
    auto* fi = dynamic_cast<Field_Imp*>(f.get());
    EXPECT_EQ(fi->ItemKindFromCode(0), kProp_IsEncrypted);
    EXPECT_EQ(fi->ItemKindFromCode(1), kProp_EncryptedExample);
    EXPECT_EQ(ErrorOf([&] { fi->ItemKindFromCode(2); }), 0x99000u);
}

}  // namespace
}  // namespace orx::test

namespace orx::test {
namespace {

// The default is written as text, parsed again by a fresh field and used to fill a blank value.
// The number needs more than 32 bits, so a narrowing on the way would change it.
TEST_F(FieldTest, DefaultValueTravelsThroughTheSchema) {
    smart_ptr<TestSchema> schema(new TestSchema);
    auto* f = dynamic_cast<Field_Imp*>(NewField("d", kTypeLLong, kFieldNullable));
    smart_ptr<I_Value> d = internal::CreateValue(kTypeLLong);
    d->put_LLong(-123456789012LL);
    f->put_Schema(schema.get());
    f->put_DefaultValue(d.get());
    EXPECT_EQ(schema->GetProperty(0, kProp_DefaultValue), String("-123456789012"));
    // Writes the remaining settings, which the fresh field reads back along with the default.
    f->WriteProperties();

    smart_ptr<I_FieldEx> fresh = MakeNewField(String("d"), kTypeLLong);
    auto* ff = dynamic_cast<Field_Imp*>(fresh.get());
    ff->put_Schema(schema.get());
    ff->put_ParentObject(static_cast<I_SchemaStorable*>(table.get()));
    ff->ReadProperties();
    ASSERT_TRUE(fresh->get_DefaultValue());
    EXPECT_EQ(fresh->get_DefaultValue()->get_LLong(), -123456789012LL);
    // Blanking the new value fills in the default, here one that was only ever read from the
    // schema.
    fresh->SetBlank(kValueAccessNew);
    EXPECT_EQ(fresh->get_Value()->get_LLong(), -123456789012LL);
    f->put_DefaultValue(nullptr);
    EXPECT_TRUE(schema->GetProperty(0, kProp_DefaultValue).isEmpty());
    // This field is not in the fixture's list, which TearDown empties, so its storage is closed by
    // hand.
    fresh->get_Storage()->Close();
}

// ReadProperties on a static field compares the schema with the field and raises an error where
// they differ. Matching settings pass, a changed nullable flag gives 0x8050F and a changed type
// 0x8050A.
TEST_F(FieldTest, AStaticFieldIsCheckedAgainstTheSchema) {
    smart_ptr<TestSchema> schema(new TestSchema);
    auto* f = dynamic_cast<Field_Imp*>(NewField("s", kTypeLong, kFieldNullable));
    f->put_Schema(schema.get());
    f->WriteProperties();
    f->put_IsStatic(true);
    EXPECT_EQ(ErrorOf([&] { f->ReadProperties(); }), 0u);
    schema->SetProperty(0, kProp_Nullable, 0LL, true);
    EXPECT_EQ(ErrorOf([&] { f->ReadProperties(); }), 0x8050Fu);
    schema->SetProperty(0, kProp_Type, static_cast<long long>(kTypeShort), true);
    // The nullable mismatch is still there, so getting 0x8050A shows that the type is compared
    // first.
    EXPECT_EQ(ErrorOf([&] { f->ReadProperties(); }), 0x8050Au);
}

// A conversion field carries the name of the field it will replace without tripping the duplicate
// check. It stays outside the record under ID 0xFFFF, and its files are separate, so both fields
// can exist side by side.
TEST_F(FieldTest, AConversionFieldHasItsOwnFilesAndTheMarkerID) {
    I_FieldEx* f = NewField("c", kTypeLong, kFieldNullable);
    smart_ptr<I_FieldEx> conv = MakeNewField(String("c"), kTypeLLong);
    conv->FinishConvert(table.get(), kTypeLLong, kFieldNullable, nullptr);
    EXPECT_EQ(conv->get_ID(), 0xFFFF);
    EXPECT_EQ(table->get_FieldCount(), 1);  // not added to the record
    auto* cs = static_cast<FldStorage*>(conv->get_Storage().get());
    EXPECT_NE(cs->get_File(), nullptr);
    // The conversion was asked for as nullable, hence the second file for NULL marks.
    EXPECT_NE(cs->get_NullFile(), nullptr);
    EXPECT_NE(cs->get_File(), static_cast<FldStorage*>(f->get_Storage().get())->get_File());
}

}  // namespace
}  // namespace orx::test
