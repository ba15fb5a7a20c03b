// The field factory, flag correction, cloning, and a field's settings kept
// as schema properties and read back into a fresh field.
#include <gtest/gtest.h>

#include "fields/field_fixture.h"
#include "fields/numeric_fields.h"
#include "fields/pseudo_fields.h"
#include "kernel/exceptions.h"
#include "schema/i_method.h"
#include "zshared/property_container.h"

namespace orx::test {
namespace {

std::uint32_t CodeOf(std::function<void()> f) {
    try {
        f();
    } catch (xException const& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

TEST(FieldFactory, MakesAClassForEveryCodeThatHasOneAndRefusesTheRest) {
    RegisterTestValues();
    std::uint32_t const made[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 28, 29, 30, 37};
    for (std::uint32_t code : made) {
        smart_ptr<I_FieldEx> f = MakeNewField(String("f"), code);
        ASSERT_TRUE(f) << code;
        EXPECT_EQ(f->get_Name(), String("f"));
        EXPECT_EQ(f->get_TableEx(), nullptr);
        EXPECT_EQ(f->QueryInterface(601), f->QueryInterface(I_FieldEx::kIID));
        for (unsigned iid : {502u, 554u, 0x7A0u, 608u}) EXPECT_NE(f->QueryInterface(iid), nullptr) << iid;
    }
    // Codes without a class; the classes of 2, 12-15, 19-25, 33, 34, 38 and
    // 39 come with their own value classes and are refused the same way.
    for (std::uint32_t code : {0u, 1u, 14u, 26u, 27u, 31u, 32u, 35u, 36u, 40u, 200u})
        EXPECT_EQ(CodeOf([&] { MakeNewField(String("f"), code); }), 0x8050Au) << code;
    EXPECT_NE(dynamic_cast<ZByte*>(MakeNewField(String("b"), 3).get()), nullptr);
    EXPECT_NE(dynamic_cast<ZRecID*>(MakeNewField(String("r"), 28).get()), nullptr);
}

TEST(FieldFactory, NamesMustBeWellFormed) {
    String longest(129, u'a', 128);
    EXPECT_EQ(CodeOf([&] { MakeNewField(longest, 8); }), 0u);
    String tooLong(130, u'a', 129);
    for (String const& bad : {tooLong, String(""), String("1abc"), String("#tmp")})
        EXPECT_EQ(CodeOf([&] { MakeNewField(bad, 8); }), 0x80502u);
    EXPECT_EQ(CodeOf([&] { MakeNewField(String("_x"), 8); }), 0u);
}

TEST_F(FieldTest, FlagCorrectionAddsIndexedToUniqueAndDropsTheRefusedBits) {
    I_FieldEx* u = NewField("u", kTypeLong, kFieldUnique);
    EXPECT_EQ(static_cast<Field_Imp*>(u)->get_FldStorage()->get_FlagWord() & 0x0006, 0x0006);
    I_FieldEx* h = NewField("h", kTypeLong, kFieldIndexHashed);
    EXPECT_FALSE(h->get_IndexHashed());
    // Identity survives only in the classes that allow it.
    I_FieldEx* s = NewField("s", kTypeShort);
    EXPECT_EQ(static_cast<Field_Imp*>(s)->CorrectFlags(kFieldIdentity, nullptr) & kFieldIdentity, 0);
    EXPECT_EQ(static_cast<Field_Imp*>(u)->CorrectFlags(kFieldIdentity, nullptr) & kFieldIdentity, kFieldIdentity);
}

TEST_F(FieldTest, IdentityMakesACalculatedRecIDFieldOnlyForWideIntegers) {
    I_FieldEx* id = NewField("id", kTypeLong, kFieldIdentity);
    EXPECT_TRUE(id->get_Identity());
    EXPECT_TRUE(id->get_IsMethod());
    EXPECT_EQ(id->get_MethodText(), String("RecID"));
    table->AddRecord();
    table->AddRecord();
    id->ReadValue(2);
    EXPECT_EQ(id->get_Value()->get_Long(), 2);
    EXPECT_TRUE(IsCustomerMethod(id));
    EXPECT_FALSE(IsCustomerMethod(NewField("RecID", kTypeRecID)));

    for (std::uint32_t code : {kTypeByte, kTypeShort, kTypeUShort, kTypeMoney})
        EXPECT_EQ(CodeOf([&] { CreateFieldInstance(table.get(), String("x"), code, kFieldIdentity, nullptr); }),
                  0x8050Au);
    smart_ptr<I_PropertyContainer> props(new PropertyContainer);
    props->Add(smart_ptr<I_Property>(new Prop_MethodSql(String("a + 1"))));
    EXPECT_EQ(CodeOf([&] { CreateFieldInstance(table.get(), String("y"), kTypeLong, kFieldIdentity, props); }),
              0x8050Du);
    EXPECT_EQ(CodeOf([&] { CreateFieldInstance(table.get(), String("id"), kTypeLong, 0, nullptr); }), 0x80501u);
}

TEST_F(FieldTest, CreationChecksOfEnumerationsAndArrays) {
    EXPECT_EQ(CodeOf([&] { CreateFieldInstance(table.get(), String("e"), kTypeEnum8, 0, nullptr); }), 0x96501u);
    smart_ptr<I_PropertyContainer> props(new PropertyContainer);
    EXPECT_EQ(CodeOf([&] { CreateFieldInstance(table.get(), String("a"), kTypeArray, 0, props); }), 0x96501u);
    props->Add(smart_ptr<I_Property>(new Prop_Simple(String("arrayitemtype"), 8LL)));
    EXPECT_EQ(CodeOf([&] { CreateFieldInstance(table.get(), String("a"), kTypeArray, 0, props); }), 0xA000u);
}

TEST_F(FieldTest, ClonesMapPseudoFieldsAndObjectPtrsToPlainIntegers) {
    struct Case {
        std::uint32_t source, clone;
    } const cases[] = {{kTypeRecID, kTypeULong}, {kTypeOID, kTypeLLong}, {kTypeObjectPtr, kTypeULong},
                       {kTypeLong, kTypeLong}};
    smart_ptr<TestTable> other(new TestTable(8, folder.str(), &cache));
    int n = 0;
    for (auto c : cases) {
        std::string name = "s" + std::to_string(n++);
        I_FieldEx* src = NewField(name.c_str(), c.source);
        smart_ptr<I_FieldEx> clone = CloneField(src, other.get());
        EXPECT_EQ(clone->get_Type(), c.clone) << c.source;
        EXPECT_TRUE(AreBrothers(clone.get(), src));
        EXPECT_EQ(clone->get_Storage().get(), src->get_Storage().get());
    }
    // A clone reads the source's cells.
    I_FieldEx* src = NewField("v", kTypeLong);
    RecID r = table->AddRecord();
    src->get_Value(kValueAccessNew)->put_Long(42);
    src->WriteValue(r);
    smart_ptr<I_FieldEx> clone = CloneField(src, other.get());
    clone->ReadValue(r);
    EXPECT_EQ(clone->get_Value()->get_Long(), 42);
    // A clone of the RecID field computes the RecID.
    I_FieldEx* rec = table->get_Field(String("s0"));
    smart_ptr<I_FieldEx> recClone = CloneField(rec, other.get());
    recClone->ReadValue(r);
    EXPECT_EQ(recClone->get_Value()->get_ULong(), r);
    other = nullptr;
}

class PropertiesRoundTrip : public FieldTest, public ::testing::WithParamInterface<int> {};

TEST_P(PropertiesRoundTrip, WrittenSettingsReadBackIntoAFreshField) {
    int length = GetParam();
    smart_ptr<TestSchema> schema(new TestSchema);
    String text(length + 1, u'x', length);
    // A calculated field whose method carries the long text.
    class TextMethod : public I_Method {
        ORX_IMPLEMENT_REFCOUNT
    public:
        explicit TextMethod(String t) : mText(std::move(t)) {}
        void* QueryInterface(unsigned int) const override { return nullptr; }
        String get_Text() const override { return mText; }
        void put_Text(String const& t) override { mText = t; }
        std::uint32_t get_Language() const override { return 1; }
        bool get_IsDirty() const override { return false; }
        void UsePrevValues(bool) override {}
        void Evaluate(RecID id, I_Value* v) override { v->put_Long(static_cast<int>(id) * 2); }

    private:
        String mText;
    };
    smart_ptr<I_PropertyContainer> props(new PropertyContainer);
    props->Add(smart_ptr<I_Property>(new Prop_Simple(String("METHOD_TREE"), smart_ptr<I_Unknown>(new TextMethod(text)))));
    props->Add(smart_ptr<I_Property>(new Prop_Simple(String("INDEX_NAME"), String("idx_m"))));
    I_FieldEx* f = NewField("m", kTypeLong, kFieldNullable, props);
    auto* fi = dynamic_cast<Field_Imp*>(f);
    fi->put_Schema(schema.get());
    fi->put_SchemaObjectID(55);
    fi->WriteProperties();
    EXPECT_EQ(schema->text.count({55, kProp_MethodText}), length >= 504 ? 1u : 0u);
    EXPECT_EQ(schema->plain.count({55, kProp_MethodText}), length >= 504 ? 0u : 1u);

    smart_ptr<I_FieldEx> fresh = MakeNewField(String("m"), kTypeLong);
    auto* ff = dynamic_cast<Field_Imp*>(fresh.get());
    ff->put_Schema(schema.get());
    ff->put_SchemaObjectID(55);
    ff->put_ParentObject(static_cast<I_SchemaStorable*>(table.get()));
    ff->ReadProperties();
    EXPECT_EQ(fresh->get_ID(), f->get_ID());
    EXPECT_EQ(fresh->get_ColumnIndex(), f->get_ColumnIndex());
    EXPECT_EQ(fresh->get_IndexName(), String("idx_m"));
    EXPECT_TRUE(fresh->get_IsMethod());
    EXPECT_TRUE(fresh->get_Nullable());
    EXPECT_EQ(ff->get_FldStorage()->get_FlagWord(), fi->get_FldStorage()->get_FlagWord());
    // The method text comes back through the creation property; with no
    // expression compiler the fresh field holds the text, not a method.
    smart_ptr<I_PropertyContainer> collected(new PropertyContainer);
    std::uint16_t flags = 0;
    ff->CollectProperties(flags, *collected);
    ASSERT_TRUE(collected->get_Property(String("METHOD_TEXT")));
    EXPECT_EQ(collected->get_Property(String("METHOD_TEXT"))->get_StringValue(), text);
    EXPECT_EQ(flags, kFieldNullable);
    fresh->get_Storage()->Close();
}

INSTANTIATE_TEST_SUITE_P(MethodTextLengths, PropertiesRoundTrip, ::testing::Values(503, 504));

TEST_F(FieldTest, TemporaryTablesCountChangesInsteadOfWriting) {
    smart_ptr<TestSchema> schema(new TestSchema);
    table->temporary = true;
    auto* f = dynamic_cast<Field_Imp*>(NewField("t", kTypeLong));
    f->put_Schema(schema.get());
    f->WriteProperties();
    f->put_ColumnIndex(3);
    EXPECT_TRUE(schema->plain.empty());
    EXPECT_EQ(schema->changes, 2);
}

TEST_F(FieldTest, RenameChecksNameSchemaAndCase) {
    smart_ptr<TestSchema> schema(new TestSchema);
    auto* f = dynamic_cast<Field_Imp*>(NewField("a", kTypeLong));
    NewField("b", kTypeLong);
    f->put_Schema(schema.get());
    EXPECT_EQ(CodeOf([&] { f->put_Name(String("9x")); }), 0x80502u);
    EXPECT_EQ(CodeOf([&] { f->put_Name(String("B")); }), 0x80501u);
    f->put_Name(String("A"));  // identifiers ignore case: nothing changes
    EXPECT_EQ(f->get_Name(), String("a"));
    f->put_Name(String("c"));
    EXPECT_EQ(f->get_Name(), String("c"));
    EXPECT_EQ(schema->GetProperty(0, kProp_Name), String("c"));
    EXPECT_EQ(table->record->renames, 1);
    schema->readOnly = true;
    EXPECT_EQ(CodeOf([&] { f->put_Name(String("d")); }), 0x51503u);
    EXPECT_EQ(f->get_Name(), String("c"));
}

TEST_F(FieldTest, FirstFieldGetsColumnOneAndTheNextFreeID) {
    I_FieldEx* a = NewField("a", kTypeLong);
    I_FieldEx* b = NewField("b", kTypeLong);
    EXPECT_EQ(a->get_ColumnIndex(), 1);
    EXPECT_EQ(b->get_ColumnIndex(), 2);
    EXPECT_EQ(a->get_ID(), 1);
    EXPECT_EQ(b->get_ID(), 2);
    EXPECT_EQ(dynamic_cast<Field_Imp*>(a)->DescribeSelf(), String("field 'T.a'"));
}

TEST(FieldItemKinds, EncryptionItemCodesMapToTheirProperties) {
    RegisterTestValues();
    smart_ptr<I_FieldEx> f = MakeNewField(String("f"), 8);
    auto* fi = dynamic_cast<Field_Imp*>(f.get());
    EXPECT_EQ(fi->ItemKindFromCode(0), kProp_IsEncrypted);
    EXPECT_EQ(fi->ItemKindFromCode(1), kProp_EncryptedExample);
    EXPECT_EQ(CodeOf([&] { fi->ItemKindFromCode(2); }), 0x99000u);
}

}  // namespace
}  // namespace orx::test

namespace orx::test {
namespace {

TEST_F(FieldTest, DefaultValueTravelsThroughTheSchema) {
    smart_ptr<TestSchema> schema(new TestSchema);
    auto* f = dynamic_cast<Field_Imp*>(NewField("d", kTypeLLong, kFieldNullable));
    smart_ptr<I_Value> d = internal::CreateValue(kTypeLLong);
    d->put_LLong(-123456789012LL);
    f->put_Schema(schema.get());
    f->put_DefaultValue(d.get());
    EXPECT_EQ(schema->GetProperty(0, kProp_DefaultValue), String("-123456789012"));
    f->WriteProperties();

    smart_ptr<I_FieldEx> fresh = MakeNewField(String("d"), kTypeLLong);
    auto* ff = dynamic_cast<Field_Imp*>(fresh.get());
    ff->put_Schema(schema.get());
    ff->put_ParentObject(static_cast<I_SchemaStorable*>(table.get()));
    ff->ReadProperties();
    ASSERT_TRUE(fresh->get_DefaultValue());
    EXPECT_EQ(fresh->get_DefaultValue()->get_LLong(), -123456789012LL);
    fresh->SetBlank(kValueAccessNew);
    EXPECT_EQ(fresh->get_Value()->get_LLong(), -123456789012LL);
    f->put_DefaultValue(nullptr);
    EXPECT_TRUE(schema->GetProperty(0, kProp_DefaultValue).isEmpty());
    fresh->get_Storage()->Close();
}

TEST_F(FieldTest, AStaticFieldIsCheckedAgainstTheSchema) {
    smart_ptr<TestSchema> schema(new TestSchema);
    auto* f = dynamic_cast<Field_Imp*>(NewField("s", kTypeLong, kFieldNullable));
    f->put_Schema(schema.get());
    f->WriteProperties();
    f->put_IsStatic(true);
    EXPECT_EQ(CodeOf([&] { f->ReadProperties(); }), 0u);
    schema->SetProperty(0, kProp_Nullable, 0LL, true);
    EXPECT_EQ(CodeOf([&] { f->ReadProperties(); }), 0x8050Fu);
    schema->SetProperty(0, kProp_Type, static_cast<long long>(kTypeShort), true);
    EXPECT_EQ(CodeOf([&] { f->ReadProperties(); }), 0x8050Au);
}

TEST_F(FieldTest, AConversionFieldHasItsOwnFilesAndTheMarkerID) {
    I_FieldEx* f = NewField("c", kTypeLong, kFieldNullable);
    smart_ptr<I_FieldEx> conv = MakeNewField(String("c"), kTypeLLong);
    conv->FinishConvert(table.get(), kTypeLLong, kFieldNullable, nullptr);
    EXPECT_EQ(conv->get_ID(), 0xFFFF);
    EXPECT_EQ(table->get_FieldCount(), 1);  // not added to the record
    auto* cs = static_cast<FldStorage*>(conv->get_Storage().get());
    EXPECT_NE(cs->get_File(), nullptr);
    EXPECT_NE(cs->get_NullFile(), nullptr);
    EXPECT_NE(cs->get_File(), static_cast<FldStorage*>(f->get_Storage().get())->get_File());
}

}  // namespace
}  // namespace orx::test
