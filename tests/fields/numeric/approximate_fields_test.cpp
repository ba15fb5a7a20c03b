// Float and double fields: values per record kept to the last bit across a
// reopen, precision and scale in the value and in the schema (a default is
// never stored, and setting one back removes the stored property).
#include <gtest/gtest.h>

#include <cmath>

#include "fields/numeric/approximate_fields.h"
#include "fields/field_fixture.h"
#include "kernel/errors/exceptions.h"
#include "storage/fields/fld_storage.h"
#include "zshared/system/property_container.h"

namespace orx::test {
namespace {

class ApproximateFields : public FieldTest {
protected:
    // The result is null if the field made is not an approximate one, so a test with an unsuitable
    // type would crash at its first use.
    FldApproximate_Imp* NewApprox(std::uint32_t type, std::uint16_t flags = 0,
                                  smart_ptr<I_PropertyContainer> props = nullptr) {
        return dynamic_cast<FldApproximate_Imp*>(NewField("x", type, flags, props));
    }
    // The schema is attached after creation, so creating the field leaves no entries in it. The
    // number 40 must match the one used by the two lookups below.
    FldApproximate_Imp* WithSchema(FldApproximate_Imp* f) {
        f->put_Schema(schema.get());
        f->put_SchemaObjectID(40);
        return f;
    }
    // Looks for the entry itself, which tells a property that is absent from one stored with its
    // default.
    bool Stored(SysItemKind kind) const { return schema->plain.count({40, kind}) != 0; }
    String StoredText(SysItemKind kind) const { return schema->GetProperty(40, kind); }

    smart_ptr<TestSchema> schema{new TestSchema};
};

// The values have long binary fractions that a float cannot hold. Record 1 gives 0.25 * 2 - 1e-9 =
// 0.499999999, which a float rounds to 0.5.
double DoubleOf(RecID r) { return std::ldexp(1.0 / (r + 3), static_cast<int>(r % 40)) - 1e-9 * r; }

TEST_F(ApproximateFields, StoreReadUpdateAndSurviveReopen) {
    for (std::uint32_t type : {kTypeFloat, kTypeDouble}) {
        for (bool nullable : {false, true}) {
            SCOPED_TRACE(testing::Message() << type << (nullable ? " nullable" : ""));
            // Fields of the previous round go before their table is replaced.
            fields.clear();
            // Doubling the type code and adding the flag gives each round its own table number, so
            // the rounds do not share files.
            table = new TestTable(type * 2 + nullable, folder.str(), &cache);
            I_FieldEx* f = NewApprox(type, nullable ? kFieldNullable : 0);
            ASSERT_EQ(f->get_Type(), type);
            constexpr RecID kN = 500;
            auto isNull = [&](RecID r) { return nullable && r % 7 == 0; };
            auto expected = [&](RecID r) {
                // For a float field the expected number takes the same rounding on the way in, so
                // the comparison can be exact and needs no tolerance.
                return type == kTypeFloat ? static_cast<double>(static_cast<float>(DoubleOf(r))) : DoubleOf(r);
            };
            for (RecID r = 1; r <= kN; ++r) {
                table->AddRecord();
                if (isNull(r))
                    f->put_IsNull(true, kValueAccessNew);
                else
                    f->get_Value(kValueAccessNew)->put_Double(DoubleOf(r));
                f->WriteValue(r);
                f->put_IsDirty(false);
            }
            auto* fs = static_cast<FldStorage*>(f->get_Storage().get());
            EXPECT_EQ(fs->get_File()->get_Length(), std::uint64_t(kN) * (type == kTypeFloat ? 4 : 8));
            // Record 3 is never NULL, as 3 is not a multiple of 7, and -0.5 is exact in both
            // widths.
            f->get_Value(kValueAccessUpdate)->put_Double(-0.5);
            f->WriteValue(3);
            f->put_IsDirty(false);
            // Closing and opening again makes the reads below come from the stored cells,
            // including the updated one.
            fs->Close();
            fs->Open();
            for (RecID r = 1; r <= kN; ++r) {
                f->ReadValue(r);
                ASSERT_EQ(f->get_IsNull(), isNull(r)) << r;
                if (!isNull(r)) {
                    ASSERT_EQ(f->get_Value()->get_Double(), r == 3 ? -0.5 : expected(r)) << r;
                }
            }
            // A scan finds a value by its exact bits.
            smart_ptr<I_Value> probe = f->get_Value()->Clone(false);
            probe->put_Double(expected(11));
            smart_ptr<BitSet> hit = f->FindValue(probe, nullptr);
            ASSERT_TRUE(hit);
            for (RecID r = 1; r <= kN; ++r)
                ASSERT_EQ(hit->Contains(r), !isNull(r) && r != 3 && expected(r) == expected(11)) << r;
        }
    }
}

TEST_F(ApproximateFields, TypeCode15MakesADouble) {
    I_FieldEx* f = NewApprox(kTypeDouble2);
    // The second code is an alias at creation: the field reports the ordinary double type from
    // then on.
    EXPECT_EQ(f->get_Type(), kTypeDouble);
    EXPECT_NE(dynamic_cast<ZDouble*>(f), nullptr);
    EXPECT_NE(f->QueryInterface(I_FldApproximate::kIID), nullptr);
}

TEST_F(ApproximateFields, CreationPropertiesTakeTheLow16Bits) {
    smart_ptr<I_PropertyContainer> props(new PropertyContainer);
    // 65541 is 65536 + 5, so the low 16 bits leave 5. The number is cut down silently, without a
    // range error.
    props->Add(smart_ptr<I_Property>(new Prop_Simple(String("Precision"), 65541LL)));
    props->Add(smart_ptr<I_Property>(new Prop_Simple(String("Scale"), 3LL)));
    FldApproximate_Imp* f = NewApprox(kTypeFloat, 0, props);
    EXPECT_EQ(f->get_Precision(), 5);
    EXPECT_EQ(f->get_Scale(), 3);
    // A clone carries the setting over from the field, already reduced to 5.
    smart_ptr<I_FieldEx> clone = CloneField(f, table.get());
    auto* c = dynamic_cast<FldApproximate_Imp*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->get_Precision(), 5);
}

TEST_F(ApproximateFields, SettingsWriteThroughAndDefaultsAreNotStored) {
    FldApproximate_Imp* f = WithSchema(NewApprox(kTypeDouble));
    std::uint16_t defP = gDoubleDefaultPrecision;

    // An equal value returns early, so it neither writes a property nor counts as a change.
    f->put_Precision(defP);  // already the value: nothing at all
    EXPECT_TRUE(schema->plain.empty());
    EXPECT_EQ(schema->changes, 0);

    f->put_Precision(10);
    EXPECT_EQ(f->get_Precision(), 10);
    EXPECT_EQ(f->get_Value()->QueryInterface(IID_I_ValueApproximate) != nullptr, true);
    ASSERT_TRUE(Stored(kProp_Precision));
    // Numbers are kept in the schema as decimal text.
    EXPECT_EQ(StoredText(kProp_Precision), String("10"));

    f->put_Precision(defP);  // back to the default: the property goes
    EXPECT_EQ(f->get_Precision(), defP);
    EXPECT_FALSE(Stored(kProp_Precision));

    // Setting the scale writes the scale alone. Precision stays absent because it is back at its
    // default.
    f->put_Scale(6);
    EXPECT_EQ(StoredText(kProp_Scale), String("6"));
    EXPECT_FALSE(Stored(kProp_Precision));
}

TEST_F(ApproximateFields, ReadOnlySchemaRefusesAChangeBeforeMakingIt) {
    FldApproximate_Imp* f = WithSchema(NewApprox(kTypeFloat));
    // Set after the field is ready, so the refusal comes from put_Scale itself.
    schema->readOnly = true;
    try {
        f->put_Scale(9);
        FAIL() << "no error";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x51503u);
    }
    // The old scale is still in place, so the check has to run before the member or the value is
    // touched.
    EXPECT_EQ(f->get_Scale(), gFloatDefaultScale);
}

TEST_F(ApproximateFields, TemporaryFieldCountsAChangeInsteadOfWriting) {
    FldApproximate_Imp* f = WithSchema(NewApprox(kTypeFloat, kFieldTemporary));
    schema->readOnly = true;  // a temporary field is not held to it
    f->put_Precision(3);
    EXPECT_EQ(f->get_Precision(), 3);
    EXPECT_TRUE(schema->plain.empty());
    // The change is still counted, once, although no property was written.
    EXPECT_EQ(schema->changes, 1);
}

TEST_F(ApproximateFields, PropertiesRoundTripAndSchemaCheck) {
    FldApproximate_Imp* f = WithSchema(NewApprox(kTypeDouble, kFieldNullable));
    // Both settings are at their defaults, so nothing is stored for them. The schema check that
    // follows must accept an absent property as the default.
    f->WriteProperties();
    EXPECT_FALSE(Stored(kProp_Precision));
    EXPECT_FALSE(Stored(kProp_Scale));
    EXPECT_NO_THROW(f->Check_AllFlags_Presented_In_Schema());

    f->put_Precision(12);
    f->put_Scale(5);
    f->WriteProperties();
    EXPECT_NO_THROW(f->Check_AllFlags_Presented_In_Schema());

    // This field never goes through FinishCreate. Schema, object number and parent are set first
    // because ReadProperties works from them, and it restores the nullable flag along with both
    // numbers.
    smart_ptr<I_FieldEx> fresh = MakeNewField(String("x"), kTypeDouble);
    auto* ff = dynamic_cast<FldApproximate_Imp*>(fresh.get());
    ff->put_Schema(schema.get());
    ff->put_SchemaObjectID(40);
    ff->put_ParentObject(static_cast<I_SchemaStorable*>(table.get()));
    ff->ReadProperties();
    EXPECT_EQ(ff->get_Precision(), 12);
    EXPECT_EQ(ff->get_Scale(), 5);
    EXPECT_TRUE(fresh->get_Nullable());
    // The field was not made through the fixture, so its storage is closed here.
    fresh->get_Storage()->Close();

    // The stored text now says 4 while the field still holds 5. The check compares values, not
    // just presence, and reports the difference as 0x8050F.
    schema->plain[{40, kProp_Scale}] = String("4");
    try {
        f->Check_AllFlags_Presented_In_Schema();
        FAIL() << "no error";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x8050Fu);
    }
}

}  // namespace
}  // namespace orx::test
