// Date, time and date-time fields: values per record kept across a reopen,
// searches by text, and defaults stored as the decimal text of the integer
// form.
#include <gtest/gtest.h>

#include "fields/date_time/date_time_fields.h"
#include "fields/field_fixture.h"
#include "storage/fields/fld_storage.h"
#include "zshared/values/date_time_encoded.h"

namespace orx::test {
namespace {

constexpr long long kDate = 2020LL * 512 + 2 * 32 + 1;                          // 1 February 2020
constexpr long long kTime = 12LL * (1 << 27) + 30LL * (1 << 21) + 15LL * (1 << 15) + 250;  // 12:30:15.250
constexpr long long kDateTime = (kDate << 32) + kTime;

struct Case {
    std::uint32_t type;
    char const* name;
    long long integer;  // the default's integer form
    char const* text;   // its text
};

Case const kCases[] = {
    {kTypeDate, "Date", kDate, "2020-02-01"},
    {kTypeTime, "Time", kTime, "12:30:15.250"},
    {kTypeDateTime, "DateTime", kDateTime, "2020-02-01 12:30:15.250"},
};

long long IntegerOf(I_Value const& v, std::uint32_t type) {
    if (type == kTypeDate) return v.get_Long();
    if (type == kTypeTime) return v.get_ULong();
    return v.get_LLong();
}

class DateTimeFields : public FieldTest, public ::testing::WithParamInterface<std::tuple<Case, bool>> {};

TEST_P(DateTimeFields, StoreSearchAndSurviveReopen) {
    auto [c, nullable] = GetParam();
    I_FieldEx* f = NewField("d", c.type, nullable ? kFieldNullable : 0);
    ASSERT_EQ(f->get_Type(), c.type);
    EXPECT_EQ(f->get_Value()->get_StorageSize(), c.type == kTypeDateTime ? 8u : 4u);
    constexpr RecID kN = 200;
    auto isNull = [takesNull = nullable](RecID r) { return takesNull && r % 9 == 0; };
    // Record r holds the default's integer form plus r in its lowest part.
    for (RecID r = 1; r <= kN; ++r) {
        table->AddRecord();
        if (isNull(r)) {
            f->put_IsNull(true, kValueAccessNew);
        } else {
            I_Value* v = f->get_Value(kValueAccessNew).get();
            v->put_LLong(c.integer - 1 + (r % 20));
        }
        f->WriteValue(r);
        f->put_IsDirty(false);
    }
    auto* fs = static_cast<FldStorage*>(f->get_Storage().get());
    fs->Close();
    fs->Open();
    for (RecID r = 1; r <= kN; ++r) {
        f->ReadValue(r);
        ASSERT_EQ(f->get_IsNull(), isNull(r)) << r;
        if (!isNull(r)) {
            ASSERT_EQ(IntegerOf(*f->get_Value(), c.type), c.integer - 1 + (r % 20)) << r;
        }
    }
    // A text search value is read in the field's own kind: r % 20 == 1.
    smart_ptr<I_Value> probe = f->get_Value()->Clone(false);
    probe->put_String(String(c.text));
    ASSERT_EQ(IntegerOf(*probe, c.type), c.integer);
    ASSERT_EQ(probe->get_String(), String(c.text));
    smart_ptr<BitSet> found = f->FindValue(probe, nullptr);
    ASSERT_TRUE(found);
    for (RecID r = 1; r <= kN; ++r) ASSERT_EQ(found->Contains(r), !isNull(r) && r % 20 == 1) << r;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DateTimeFields, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](auto const& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Nullable" : "NotNull");
                         });

class DateTimeDefaults : public FieldTest, public ::testing::WithParamInterface<Case> {};

TEST_P(DateTimeDefaults, StoredAsIntegerTextAndReadBack) {
    Case c = GetParam();
    smart_ptr<TestSchema> schema(new TestSchema);
    auto* f = dynamic_cast<Field_Imp*>(NewField("d", c.type));
    f->put_Schema(schema.get());
    f->put_SchemaObjectID(70);
    smart_ptr<I_Value> d = f->get_Value()->Clone(false);
    d->put_String(String(c.text));
    f->put_DefaultValue(d.get());
    EXPECT_EQ(schema->GetProperty(70, kProp_DefaultValue), String() << c.integer);

    // Read into a fresh field of the same kind.
    smart_ptr<I_FieldEx> fresh = MakeNewField(String("d"), c.type);
    auto* ff = dynamic_cast<Field_Imp*>(fresh.get());
    ff->put_Schema(schema.get());
    ff->put_SchemaObjectID(70);
    ff->put_ParentObject(static_cast<I_SchemaStorable*>(table.get()));
    schema->SetProperty(70, kProp_Type, static_cast<long long>(c.type), true);
    ff->ReadProperties();
    ASSERT_TRUE(fresh->get_DefaultValue());
    EXPECT_EQ(IntegerOf(*fresh->get_DefaultValue(), c.type), c.integer);
    EXPECT_EQ(fresh->get_DefaultValue()->get_String(), String(c.text));
    fresh->get_Storage()->Close();

    // Removing the default writes an empty text; reading it keeps no default.
    f->put_DefaultValue(nullptr);
    EXPECT_TRUE(schema->plain.count({70, kProp_DefaultValue}));
    EXPECT_TRUE(schema->GetProperty(70, kProp_DefaultValue).isEmpty());
    smart_ptr<I_FieldEx> bare = MakeNewField(String("d"), c.type);
    auto* fb = dynamic_cast<Field_Imp*>(bare.get());
    fb->put_Schema(schema.get());
    fb->put_SchemaObjectID(70);
    fb->put_ParentObject(static_cast<I_SchemaStorable*>(table.get()));
    fb->ReadProperties();
    EXPECT_FALSE(bare->get_DefaultValue());
    bare->get_Storage()->Close();
}

INSTANTIATE_TEST_SUITE_P(Kinds, DateTimeDefaults, ::testing::ValuesIn(kCases),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orx::test
