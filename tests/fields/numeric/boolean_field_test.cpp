// Boolean fields: one bit per record, nullable or not, kept across a close
// and reopen; value searches answered from the bits; the upgrade of a value
// file of one byte per record.
#include <gtest/gtest.h>

#include "fields/numeric/boolean_field.h"
#include "fields/field_fixture.h"
#include "storage/files/file_of_bits.h"
#include "storage/fields/fld_storage.h"
#include "zshared/containers/range.h"

namespace orx::test {
namespace {

// The tests fill a boolean field through the fixture's table, then read each record back or
// compare the record numbers a search gives with a literal list. Fill writes the records, Bool
// makes the value to search for and Ids turns a result into a list that can be compared. The table
// and its fields are state shared with the fixture, and Fill counts its records from 1, so it
// needs a table that has none yet. Expected lists follow from the pattern passed to Fill, less the
// null and deleted records.
class BooleanField : public FieldTest {
protected:
    ZBoolean* NewBool(std::uint16_t flags = 0) { return dynamic_cast<ZBoolean*>(NewField("b", kTypeBoolean, flags)); }

    // Records 1..n; record r is true when pattern(r), null when isNull(r).
    template <class P, class N>
    void Fill(I_FieldEx* f, RecID n, P pattern, N isNull) {
        // The counter runs in step with AddRecord, so r is the number of the record just added
        // only when the table was empty before. isNull is asked first and wins over pattern.
        for (RecID r = 1; r <= n; ++r) {
            table->AddRecord();
            if (isNull(r))
                f->put_IsNull(true, kValueAccessNew);
            else
                f->get_Value(kValueAccessNew)->put_Boolean(pattern(r));
            EXPECT_EQ(f->WriteValue(r), 1u);
            f->put_IsDirty(false);
        }
    }

    // A null value is one that was created and then not set, so b has no effect when isNull is
    // true.
    smart_ptr<I_Value const> Bool(bool b, bool isNull = false) {
        smart_ptr<I_Value> v = internal::CreateValue(kTypeBoolean, internal::kValueNullable);
        if (!isNull) v->put_Boolean(b);
        return v;
    }

    // A missing set and an empty one both give an empty list, so tests that care about the
    // difference check the pointer itself.
    static std::vector<RecID> Ids(smart_ptr<BitSet> const& s) {
        std::vector<RecID> ids;
        if (s) s->ForEach([&](RecID r) { ids.push_back(r); });
        return ids;
    }
};

TEST_F(BooleanField, StoresOneBitPerRecordAndSurvivesReopen) {
    for (bool nullable : {false, true}) {
        SCOPED_TRACE(nullable);
        // The former round's fields go before the table they were made on is replaced.
        fields.clear();
        table = new TestTable(nullable ? 8 : 9, folder.str(), &cache);
        ZBoolean* f = NewBool(nullable ? kFieldNullable : 0);
        ASSERT_EQ(f->get_Type(), kTypeBoolean);
        // The field reports itself as indexed although no index flag was passed.
        EXPECT_TRUE(f->get_Indexed());
        constexpr RecID kN = 1000;
        auto pattern = [](RecID r) { return r % 3 == 0; };
        // Record 30 meets both conditions (30 % 3 and 30 % 10 are 0). In the nullable round it is
        // stored as null and its boolean is not compared.
        auto isNull = [&](RecID r) { return nullable && r % 10 == 0; };
        Fill(f, kN, pattern, isNull);

        auto* fs = static_cast<FldStorage*>(f->get_Storage().get());
        // 1000 records take exactly 125 bytes. A bit kept for record 0 would make 1001 bits and
        // 126 bytes, and null marks in this file would lengthen it in the nullable round.
        EXPECT_EQ(fs->get_File()->get_Length(), (kN + 7) / 8);
        auto check = [&] {
            for (RecID r = 1; r <= kN; ++r) {
                f->ReadValue(r);
                ASSERT_EQ(f->get_IsNull(), isNull(r)) << r;
                if (!isNull(r)) {
                    ASSERT_EQ(f->get_Value()->get_Boolean(), pattern(r)) << r;
                }
            }
        };
        check();
        // Neither the 1000 WriteValue calls of Fill nor the reads show up in this counter.
        EXPECT_EQ(f->get_Statistics().Get(Field_Statistics::kWrites), 0u);

        // An update flips one bit and leaves its neighbours.
        f->get_Value(kValueAccessUpdate)->put_Boolean(true);
        // The field still holds record 1000 from the check, so the argument alone decides which
        // record is written. Record 1 is false in the pattern (1 % 3 is 1), which makes true a
        // real change.
        f->WriteValue(1);
        f->ReadValue(1);
        EXPECT_TRUE(f->get_Value()->get_Boolean());
        // Record 1 goes back to false because the check after the reopen expects the plain pattern
        // again.
        f->get_Value(kValueAccessUpdate)->put_Boolean(false);
        f->WriteValue(1);
        f->put_IsDirty(false);

        fs->Close();
        fs->Open();
        check();
    }
}

TEST_F(BooleanField, UnwrittenRecordsAndRecordZeroReadFalseNotNull) {
    ZBoolean* f = NewBool(kFieldNullable);
    Fill(f, 2, [](RecID) { return true; }, [](RecID) { return false; });
    // Both written records are true, so a read that left the field's last value in place would
    // fail here. Record 40 lies far past the one byte that two records need.
    for (RecID r : {RecID(0), RecID(40)}) {
        f->ReadValue(r);
        EXPECT_FALSE(f->get_IsNull()) << r;
        EXPECT_FALSE(f->get_Value()->get_Boolean()) << r;
    }
}

TEST_F(BooleanField, SearchesSkipDeletedAndNullRecords) {
    ZBoolean* f = NewBool(kFieldNullable);
    // Even records true, record 7 null, record 4 deleted.
    Fill(f, 10, [](RecID r) { return r % 2 == 0; }, [](RecID r) { return r == 7; });
    // The deletion is made at the table's storage and the field is not told. Record 4 was written
    // as true, so the search has to leave it out by the table's records.
    table->storage->DeleteRecord(4);

    EXPECT_EQ(Ids(f->FindValue(Bool(false), nullptr)), (std::vector<RecID>{1, 3, 5, 9}));
    EXPECT_EQ(Ids(f->FindValue(Bool(true), nullptr)), (std::vector<RecID>{2, 6, 8, 10}));
    // Null record 7 is in neither list: "not true" means false, not "false or null".
    EXPECT_EQ(Ids(f->FindNotValue(Bool(true), nullptr)), Ids(f->FindValue(Bool(false), nullptr)));
    EXPECT_EQ(Ids(f->FindValue(Bool(false, true), nullptr)), (std::vector<RecID>{7}));
    EXPECT_EQ(Ids(f->FindNotValue(Bool(false, true), nullptr)), Ids(f->FindNotNulls(nullptr)));

    smart_ptr<BitSet> sel(new BitSet(10));
    sel->IncludeRange(1, 5);
    // Of records 1 to 5, record 2 is true and 4 is deleted. Records 7 and 9 lie outside the
    // selection.
    EXPECT_EQ(Ids(f->FindValue(Bool(false), sel)), (std::vector<RecID>{1, 3, 5}));

    // Starting at 99 shows up a call that leaves the count unset.
    std::uint32_t count = 99;
    EXPECT_TRUE(f->ValueExists(Bool(true), nullptr, &count));
    EXPECT_EQ(count, 4u);
    EXPECT_TRUE(f->ValueExists(Bool(false, true), nullptr, &count));
    EXPECT_EQ(count, 1u);

    smart_ptr<ArraySet> as = f->FindValueAsArraySet(Bool(true), nullptr, 10);
    ASSERT_TRUE(as);
    EXPECT_EQ(as->get_Count(), 4u);
}

TEST_F(BooleanField, SearchesOfTheFieldBaseReadTheBits) {
    ZBoolean* f = NewBool(kFieldNullable);
    Fill(f, 12, [](RecID r) { return r % 3 == 0; }, [](RecID r) { return r == 5; });
    // With true as both bounds, and both included, the range must give the same records as the
    // list of one value below.
    smart_ptr<Range const> onlyTrue(new Range(true, Bool(true), Bool(true), true));
    EXPECT_EQ(Ids(f->FindRange(onlyTrue, nullptr)), (std::vector<RecID>{3, 6, 9, 12}));
    ValueList list{Bool(true)};
    EXPECT_EQ(Ids(f->FindValues(list, nullptr)), (std::vector<RecID>{3, 6, 9, 12}));
    EXPECT_EQ(Ids(f->FindNulls(nullptr)), (std::vector<RecID>{5}));
}

TEST_F(BooleanField, NullSearchOnANotNullableFieldFindsNothing) {
    ZBoolean* f = NewBool();
    Fill(f, 3, [](RecID) { return false; }, [](RecID) { return false; });
    EXPECT_FALSE(f->FindValue(Bool(false, true), nullptr));
    std::uint32_t count = 99;
    EXPECT_FALSE(f->ValueExists(Bool(false, true), nullptr, &count));
    // The count is set to 0 even though the search finds nothing.
    EXPECT_EQ(count, 0u);
    // Records past the bytes the file holds read as false.
    table->AddRecord();
    table->AddRecord();
    // Records 4 and 5 were added without a WriteValue, yet they count as false.
    EXPECT_EQ(Ids(f->FindValue(Bool(false), nullptr)), (std::vector<RecID>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(f->ValueExists(Bool(true), nullptr, &count));
}

TEST_F(BooleanField, EmptyTableGivesNoResult) {
    ZBoolean* f = NewBool(kFieldNullable);
    EXPECT_FALSE(f->FindValue(Bool(true), nullptr));
    EXPECT_FALSE(f->FindValue(Bool(false), nullptr));
    std::uint32_t count = 99;
    EXPECT_FALSE(f->ValueExists(Bool(true), nullptr, &count));
    EXPECT_EQ(count, 0u);
}

TEST_F(BooleanField, UpgradeTurnsBytesIntoBits) {
    ZBoolean* f = NewBool();
    // No value is written for these records, so the file holds just the four bytes put there
    // below.
    for (int i = 0; i < 4; ++i) table->AddRecord();
    // The old format: one byte per record.
    auto* fs = static_cast<FldStorage*>(f->get_Storage().get());
    // The 2 shows that a byte other than 0 and 1 also becomes true.
    char const old[] = {0, 1, 2, 0};
    fs->get_File()->Write(old, 0, 4);
    f->Convert_23_24();
    ASSERT_NE(fs->get_File(), nullptr);
    // Four records need (4 + 7) / 8 = 1 byte. The file is asked for again through fs after the
    // conversion, so no pointer from before it is used.
    EXPECT_EQ(fs->get_File()->get_Length(), 1u);
    bool const expected[] = {false, true, true, false};
    for (RecID r = 1; r <= 4; ++r) {
        f->ReadValue(r);
        EXPECT_EQ(f->get_Value()->get_Boolean(), expected[r - 1]) << r;
    }
}

}  // namespace
}  // namespace orx::test
