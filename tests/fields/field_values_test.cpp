// Integer fields end to end: values per record written, read, updated,
// undone and defaulted, nullable or not, and kept across a close and reopen.
#include <gtest/gtest.h>

#include "fields/field_fixture.h"
#include "kernel/errors/exceptions.h"
#include "storage/fields/fld_storage.h"

namespace orx::test {
namespace {

constexpr RecID kRecords = 1000;

struct IntCase {
    std::uint32_t type;
    char const* name;
    long long (*valueOf)(RecID);
    // Bytes per record, checked against the value's storage size, the result of WriteValue and the
    // file length.
    std::uint32_t width;
};

// The remainder keeps values between 0 and 250, inside one unsigned byte. They repeat, so record
// 251 holds 0 again.
long long Bytes(RecID r) { return static_cast<long long>(r % 251); }
// Runs from -15969 to 15000, so both signs occur within 16 bits.
long long Shorts(RecID r) { return static_cast<long long>(r) * 31 - 16000; }
// Reaches 61000 at record 1000, past the signed 16-bit limit of 32767 but below 65536.
long long UShorts(RecID r) { return static_cast<long long>(r) * 61; }
long long Mediums(RecID r) { return static_cast<long long>(r) * 7919 - 4000000; }
long long Longs(RecID r) { return static_cast<long long>(r) * 2147483 - 1073741824; }
// Ends at 4294967000, just under 2^32. A larger kRecords would overflow the 4-byte unsigned cases.
long long ULongs(RecID r) { return static_cast<long long>(r) * 4294967; }
// The product stays near 9 * 10^15 at most, far below 2^62, so every value is negative. Put as
// unsigned bits, they all lie above the signed range.
long long LLongs(RecID r) { return static_cast<long long>(r) * 9007199254740LL - (1LL << 62); }

IntCase const kCases[] = {
    {kTypeByte, "Byte", Bytes, 1},       {kTypeShort, "Short", Shorts, 2},     {kTypeUShort, "UShort", UShorts, 2},
    {kTypeMedium, "Medium", Mediums, 4}, {kTypeUMedium, "UMedium", ULongs, 4}, {kTypeLong, "Long", Longs, 4},
    {kTypeULong, "ULong", ULongs, 4},    {kTypeLLong, "LLong", LLongs, 8},     {kTypeULLong, "ULLong", LLongs, 8},
    {kTypeMoney, "Money", Longs, 8},  // a double: whole numbers up to 2^53 exactly
};

// The ten types are each combined with both settings of nullable, which makes twenty runs.
class IntegerFields : public FieldTest, public ::testing::WithParamInterface<std::tuple<IntCase, bool>> {};

TEST_P(IntegerFields, StoreReadUpdateUndoAndSurviveReopen) {
    auto [c, nullable] = GetParam();
    I_FieldEx* f = NewField("f", c.type, nullable ? kFieldNullable : 0);
    ASSERT_EQ(f->get_Type(), c.type);
    EXPECT_EQ(f->get_Nullable(), nullable);
    EXPECT_EQ(f->get_Value()->get_StorageSize(), c.width);

    // An unsigned 64-bit case's numbers are the bits of its values past
    // the signed range.
    auto put = [type = c.type](I_Value& v, long long bits) {
        if (type == kTypeULLong)
            v.put_ULLong(static_cast<unsigned long long>(bits));
        else
            v.put_LLong(bits);
    };
    for (RecID r = 1; r <= kRecords; ++r) {
        table->AddRecord();
        if (nullable && r % 10 == 0)
            f->put_IsNull(true, kValueAccessNew);
        else
            put(*f->get_Value(kValueAccessNew), c.valueOf(r));
        // A NULL returns the full width too, since its cell is written as well.
        EXPECT_EQ(f->WriteValue(r), c.width);
        f->put_IsDirty(false);
    }
    auto check = [&](RecID r, long long expected, bool isNull) {
        f->ReadValue(r);
        ASSERT_EQ(f->get_IsNull(), isNull) << "record " << r;
        if (!isNull) {
            ASSERT_EQ(f->get_Value()->get_LLong(), expected) << "record " << r;
        }
    };
    for (RecID r = 1; r <= kRecords; ++r) check(r, c.valueOf(r), nullable && r % 10 == 0);
    // Checked before the update below, whose writes would add to the count. NULL records count as
    // writes.
    EXPECT_EQ(f->get_Statistics().Get(Field_Statistics::kWrites), kRecords);

    // An update keeps the stored value as the previous one, however often
    // the value is opened; undo writes it back.
    f->ReadValue(5);
    // Record 5 is opened for update twice, with the values of records 6 and 7. Had the second
    // opening saved the current value again, undo would bring back valueOf(6) instead of
    // valueOf(5).
    put(*f->get_Value(kValueAccessUpdate), c.valueOf(6));
    put(*f->get_Value(kValueAccessUpdate), c.valueOf(7));
    EXPECT_TRUE(f->CheckIfNewValueDiffer());
    f->WriteValue(5);
    check(5, c.valueOf(7), false);
    f->UndoUpdate(5);
    f->put_IsDirty(false);
    check(5, c.valueOf(5), false);

    // A default fills a blank record.
    smart_ptr<I_Value> d = f->get_Value()->Clone(false);
    d->put_LLong(c.valueOf(3));
    f->put_DefaultValue(d.get());
    RecID extra = table->AddRecord();
    // With a default set, a blank record takes that value even where the field could be NULL.
    f->SetBlank(kValueAccessNew);
    f->WriteValue(extra);
    f->put_IsDirty(false);
    check(extra, c.valueOf(3), false);
    // Undoing the insert drops the cells past the table's records.
    table->storage->physical = kRecords;
    f->UndoInsert(extra);
    EXPECT_EQ(f->get_ValueMode(), kValueAccessNew);
    auto* fs = static_cast<FldStorage*>(f->get_Storage().get());
    EXPECT_EQ(fs->get_File()->get_Length(), std::uint64_t(kRecords) * c.width);

    // Closing lets go of the file, so the last pass reads what was really stored, with record 5
    // back at its original value.
    fs->Close();
    EXPECT_EQ(fs->get_File(), nullptr);
    fs->Open();
    for (RecID r = 1; r <= kRecords; ++r) check(r, c.valueOf(r), nullable && r % 10 == 0);
}

INSTANTIATE_TEST_SUITE_P(Widths, IntegerFields, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](auto const& info) {
                             // Test names must be unique within the suite, so the suffix tells the
                             // two runs of a type apart, as in LongNullable and LongNotNull.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Nullable" : "NotNull");
                         });

TEST_F(FieldTest, PreviousValueAndDirtyStateFollowTheAccess) {
    I_FieldEx* f = NewField("f", kTypeLong);
    table->AddRecord();
    f->get_Value(kValueAccessNew)->put_Long(10);
    f->WriteValue(1);
    f->put_IsDirty(false);
    // Clearing the dirty flag also ends the access: the mode falls back to none.
    EXPECT_EQ(f->get_ValueMode(), kValueAccessNone);

    f->ReadValue(1);
    f->get_Value(kValueAccessNew)->put_Long(11);  // access 1 saves nothing
    EXPECT_EQ(f->get_ValueMode(), kValueAccessNew);
    EXPECT_TRUE(f->get_IsDirty());
    f->put_IsDirty(false);
    // The 11 was never written, so the stored 10 is what record 1 gives. The next call, for record
    // 0, hands back the old value already loaded.
    EXPECT_EQ(f->LoadOldValue(1)->get_Long(), 10);
    EXPECT_EQ(f->LoadOldValue(0)->get_Long(), 10);  // record 0: no read
}

TEST_F(FieldTest, PutIsNullOnANullValueDoesNotMarkDirty) {
    I_FieldEx* f = NewField("f", kTypeLong, kFieldNullable);
    ASSERT_TRUE(f->get_IsNull());
    // The field starts out NULL, so this changes nothing. Setting it to false below is a real
    // change and does mark it dirty.
    f->put_IsNull(true);
    EXPECT_FALSE(f->get_IsDirty());
    f->put_IsNull(false);
    EXPECT_TRUE(f->get_IsDirty());
}

TEST_F(FieldTest, SetBlankWithoutDefaultMakesNull) {
    I_FieldEx* f = NewField("f", kTypeLong, kFieldNullable);
    f->get_Value(kValueAccessNew)->put_Long(3);
    f->SetBlank(kValueAccessNew);
    EXPECT_TRUE(f->get_IsNull());
}

TEST_F(FieldTest, ADefaultExpressionThatDoesNotParseFailsWithItsCode) {
    auto* f = dynamic_cast<Field_Imp*>(NewField("f", kTypeLong));
    try {
        f->put_DefaultExpression(String("1 +"));
        FAIL() << "no error";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x80514u);
    }
    // The text stays; asking whether it compiles only answers.
    EXPECT_EQ(f->get_DefaultExpression(), String("1 +"));
    EXPECT_FALSE(f->get_IsDefaultExpressionCorrect());
    // Dropping the parsed tree leaves the text alone, so the expression can be parsed again later.
    f->EraseDefaultExprTree();
    EXPECT_EQ(f->get_DefaultExpression(), String("1 +"));
    // Clearing the default value clears the expression text as well. An empty expression then
    // counts as not correct, though nothing is thrown.
    f->put_DefaultValue(nullptr);
    EXPECT_TRUE(f->get_DefaultExpression().isEmpty());
    EXPECT_FALSE(f->get_IsDefaultExpressionCorrect());
}

}  // namespace
}  // namespace orx::test
