// Index building from the stored values of a field: whichever path fills it
// (one-pass load, value sorter with a small memory budget, pair by pair),
// the index holds the same pairs as one filled by adding each record's pair
// in record order; NULL records are only counted; join tables give one pair
// per join row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "expressions/i_join_mixed_fields_node.h"
#include "indexes/index_build_fixture.h"
#include "kernel/errors/exceptions.h"
#include "schema/routines/i_method_sql.h"
#include "storage/tables/i_table_storage_join.h"
#include "storage/fields/index_maker.h"
#include "support/open_storage.h"

namespace orx::test {
namespace {

TEST(IndexBuilderHook, FieldStoragesFillTheirIndexesThroughTheBuilder) {
    EXPECT_EQ(get_IndexBuilder(), &Alg_BuildIndex);
}

// ---- the paths give the index that pair-by-pair adding gives -----------------

struct PathCase {
    // Becomes the test's name suffix, so it has to be unique in the suite and made of characters
    // gtest accepts in a name.
    char const* name;
    std::uint32_t type;
    // Every nth record is NULL: 7 leaves records 7, 14, 21 and so on without a value, and 0 leaves
    // none.
    std::uint32_t nullEvery;
    std::uint64_t numericBudget;  // 0: the default
    std::uint64_t sorterBudget;   // 0: the default
};

class IndexBuildPaths : public IndexBuild, public ::testing::WithParamInterface<PathCase> {};

TEST_P(IndexBuildPaths, GivesTheSamePairsAsAddingThemOneByOne) {
    PathCase const& c = GetParam();
    // Both limits are set before anything is built, and the objects live to the end of the test,
    // so the build under test runs under the case's budgets.
    StSetting numeric(gBuildIndex_NumericMemoryLimit, c.numericBudget);
    StSetting sorter(gValueSorter_MemoryLimit, c.sorterBudget);
    I_FieldEx* field = NewField("v", c.type, kFieldNullable);
    // The seed depends only on the type and the NULL spacing, so a failing case repeats exactly.
    // LLong and LLongSmallSorter therefore draw the same values and differ only in the sorter's
    // budget.
    std::mt19937_64 rng(c.type * 31 + c.nullEvery);
    // Few distinct values, so keys repeat and long lists form, plus the
    // extremes of the type.
    Fill(field, 6000, c.nullEvery, [&](I_Value& v, RecID r) {
        // The draw lies in -200..499. With 6000 records over at most 700 such values, a key
        // repeats about eight times on average.
        long long x = static_cast<long long>(rng() % 700) - 200;
        // These are the 32-bit limits whatever the field's type. Records 997, 1994 up to 5982 take
        // the smallest, and 991, 1982 up to 5946 the largest.
        if (r % 997 == 0) x = -2147483648LL;
        if (r % 991 == 0) x = 2147483647LL;
        // Dividing by 8 gives fractions that binary floating point holds exactly, such as -200 / 8
        // = -25 and 499 / 8 = 62.375, so repeated draws stay equal keys.
        if (c.type == kTypeDouble || c.type == kTypeFloat)
            v.put_Double(static_cast<double>(x) / 8);
        else if (c.type == kTypeDate)
            v.put_Long(static_cast<int>(x));  // dates and times as their integers
        else if (c.type == kTypeTime)
            v.put_ULong(static_cast<unsigned int>(x));
        else
            v.put_LLong(x);
    });
    // The deletions (50, 261, 472 up to 5958, 29 in all) come before both builds, so both see the
    // same gaps in the record ids.
    for (RecID r = 50; r <= 6000; r += 211) table->storage->DeleteRecord(r);

    smart_ptr<I_Index> built = NewIndex(field);
    Alg_BuildIndex(field, built, nullptr);
    smart_ptr<I_Index> reference = BuildPairByPair(field);
    ExpectSameIndex(*built, *reference);
    // Two empty indexes would also compare equal, so this makes sure the comparison had several
    // keys to work on.
    EXPECT_GT(built->get_DistinctValuesCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Types, IndexBuildPaths,
    ::testing::Values(PathCase{"Byte", kTypeByte, 7, 0, 0}, PathCase{"Short", kTypeShort, 0, 0, 0},
                      PathCase{"UShort", kTypeUShort, 5, 0, 0}, PathCase{"Long", kTypeLong, 3, 0, 0},
                      PathCase{"ULong", kTypeULong, 0, 0, 0},
                      // A budget below the selection's pairs: the general path.
                      PathCase{"LongOverNumericBudget", kTypeLong, 4, 1024, 0},
                      PathCase{"LLong", kTypeLLong, 6, 0, 0},
                      // A sorter that holds a few hundred items spills many times.
                      PathCase{"LLongSmallSorter", kTypeLLong, 6, 0, 4096}, PathCase{"Double", kTypeDouble, 0, 0, 4096},
                      PathCase{"Float", kTypeFloat, 9, 0, 0}, PathCase{"Date", kTypeDate, 5, 0, 0},
                      PathCase{"Time", kTypeTime, 0, 0, 0}),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(IndexBuild, TheSorterPathStaysWithinItsBudgetAndMatchesPairByPairWithoutSorters) {
    // The same build with value sorters switched off goes pair by pair.
    StSetting budget(gValueSorter_MemoryLimit, std::uint64_t(2048));
    I_FieldEx* field = NewField("v", kTypeLLong, kFieldNullable);
    // 7919 and 1000 share no factor, so each residue 0..999 turns up three times in 3000 records.
    // The shift leaves the low 32 bits of each key zero, so a sort that looked only at those would
    // see all keys as equal. Multiples of 10 are NULL, which leaves 900 values with three records
    // each.
    Fill(field, 3000, 10, [](I_Value& v, RecID r) { v.put_LLong(static_cast<long long>((r * 7919) % 1000) << 40); });
    smart_ptr<I_Index> sorted = NewIndex(field);
    Alg_BuildIndex(field, sorted, nullptr);
    smart_ptr<I_Index> plain = NewIndex(field);
    {
        // The inner block limits the switch to this one build; the budget above stays in force for
        // the sorter created further down.
        StSetting off(gIndex_Opt3_Allowed, false);
        Alg_BuildIndex(field, plain, nullptr);
    }
    ExpectSameIndex(*sorted, *plain);
    // The count covers NULL records too: 2700 pairs and 300 NULLs.
    EXPECT_EQ(sorted->get_RecordCount(), 3000u);

    // The sorter the build uses plans no more than the budget allows.
    smart_ptr<I_ValueSorter> s = CreateValueSorter(sorted, 0);
    // The capacity and the item size are asked of the concrete sorter, so the cast also checks
    // which kind of sorter this index gets.
    auto* indirect = dynamic_cast<ValueSorter_Indirect*>(s.get());
    ASSERT_NE(indirect, nullptr);
    indirect->Init(3000);
    // Each item is charged its own size plus 8 bytes. With items of 12 bytes, say, 102 of them
    // would fit, as 102 * 20 = 2040. The capacity is widened first so that the product is computed
    // in 64 bits.
    EXPECT_LE(std::uint64_t(indirect->get_Capacity()) * (indirect->get_ItemSize() + 8), 2048u);
}

// ---- what becomes a pair -------------------------------------------------------

TEST_F(IndexBuild, NullRecordsAreCountedAndNotStored) {
    I_FieldEx* field = NewField("v", kTypeLong, kFieldNullable);
    // Values repeat over 0..4, so a NULL record stored by mistake could hide among valid keys;
    // that is why the ids are checked below and not only the number of pairs.
    Fill(field, 100, 4, [](I_Value& v, RecID r) { v.put_Long(static_cast<int>(r % 5)); });
    smart_ptr<I_Index> index = NewIndex(field);
    Alg_BuildIndex(field, index, nullptr);
    EXPECT_EQ(index->get_RecordCount(), 100u);
    Pairs pairs = PairsOf(*index);
    // Records 4, 8 up to 100 are the 25 NULLs, which leaves 75 pairs while the record count above
    // stays at 100.
    EXPECT_EQ(pairs.size(), 75u);
    for (auto const& p : pairs) EXPECT_NE(p.second % 4, 0u) << p.second;
}

TEST_F(IndexBuild, ASelectionOfNullsOnlyAddsTheirCount) {
    I_FieldEx* field = NewField("v", kTypeLLong, kFieldNullable);
    // With a NULL at every second record, the NULL records are exactly the even ids, the same ones
    // the selection takes.
    Fill(field, 40, 2, [](I_Value& v, RecID r) { v.put_LLong(r); });
    smart_ptr<BitSet> evens(new BitSet(40));
    for (RecID r = 2; r <= 40; r += 2) evens->Include(r);
    smart_ptr<I_Index> index = NewIndex(field);
    Alg_BuildIndex(field, index, evens);
    // Twenty and not forty: the odd records have values but are not selected, so they add neither
    // a pair nor a count.
    EXPECT_EQ(index->get_RecordCount(), 20u);
    EXPECT_EQ(index->get_DistinctValuesCount(), 0u);
    EXPECT_TRUE(PairsOf(*index).empty());
}

TEST_F(IndexBuild, OnlyTheSelectedRecordsAreIndexed) {
    I_FieldEx* field = NewField("v", kTypeULong);
    // Values fall as record ids rise, so key order is the reverse of record order and the expected
    // ids show that the pairs were sorted by key: record 50 has 50, record 9 has 91 and record 3
    // has 97.
    Fill(field, 50, 0, [](I_Value& v, RecID r) { v.put_ULong(100 - r); });
    // A set made for a larger table: ids past the last record have no value.
    smart_ptr<BitSet> some(new BitSet(200));
    // 50 is the last record and 51 the first id past it, so the pair tests both sides of the
    // limit.
    for (RecID r : {3u, 9u, 50u, 51u, 199u}) some->Include(r);
    smart_ptr<I_Index> index = NewIndex(field);
    Alg_BuildIndex(field, index, some);
    Pairs pairs = PairsOf(*index);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].second, 50u);
    EXPECT_EQ(pairs[1].second, 9u);
    EXPECT_EQ(pairs[2].second, 3u);
    // The ids 51 and 199 are not counted as NULLs either; they leave no trace in the index.
    EXPECT_EQ(index->get_RecordCount(), 3u);
}

TEST_F(IndexBuild, AnEmptyTableLeavesTheIndexRecreatedAndEmpty) {
    I_FieldEx* field = NewField("v", kTypeLong);
    smart_ptr<I_Index> index = NewIndex(field);
    smart_ptr<I_Value> v = internal::CreateValue(kTypeLong);
    // The index starts with ten pairs although the field has no records, so an index left
    // untouched by the build would fail the checks below.
    for (RecID r = 1; r <= 10; ++r) {
        v->put_Long(static_cast<int>(r));
        index->AddPair(v.get(), r);
    }
    Alg_BuildIndex(field, index, nullptr);
    EXPECT_EQ(index->get_RecordCount(), 0u);
    EXPECT_TRUE(PairsOf(*index).empty());
    EXPECT_TRUE(index->Diagnose(nullptr, 3));
}

TEST_F(IndexBuild, ABuildReplacesWhatTheIndexHeld) {
    I_FieldEx* field = NewField("v", kTypeShort);
    // Dividing by 3 gives the keys 0..10: records 1 and 2 share 0, record 30 alone has 10, and
    // each key between has three records.
    Fill(field, 30, 0, [](I_Value& v, RecID r) { v.put_Short(static_cast<short>(r / 3)); });
    smart_ptr<I_Index> index = NewIndex(field);
    Alg_BuildIndex(field, index, nullptr);
    // The second build meets an index that already holds all 30 pairs; it must start afresh, since
    // adding to them would break the match with the reference.
    Alg_BuildIndex(field, index, nullptr);
    smart_ptr<I_Index> reference = BuildPairByPair(field);
    ExpectSameIndex(*index, *reference);
}

// ---- key order --------------------------------------------------------------------

TEST_F(IndexBuild, TheSmallestIntegerComesFirstAndEqualKeysListRecordsInOrder) {
    I_FieldEx* field = NewField("v", kTypeLong);
    // Both limits, repeats and negative numbers are mixed. An order by raw unsigned bits would put
    // record 6 (value 0) first and the negative keys last.
    int const values[] = {5, std::numeric_limits<int>::min(), -1, 5, std::numeric_limits<int>::max(), 0, 5, -1};
    Fill(field, 8, 0, [&](I_Value& v, RecID r) { v.put_Long(values[r - 1]); });
    smart_ptr<I_Index> index = NewIndex(field);
    Alg_BuildIndex(field, index, nullptr);
    std::vector<RecID> order;
    for (auto const& p : PairsOf(*index)) order.push_back(p.second);
    // By key: the minimum is in record 2, -1 in 3 and 8, 0 in 6, 5 in 1, 4 and 7, and the maximum
    // in 5.
    EXPECT_EQ(order, (std::vector<RecID>{2, 3, 8, 6, 1, 4, 7, 5}));
    EXPECT_TRUE(index->Diagnose(nullptr, 3));
    smart_ptr<I_Value> key = internal::CreateValue(kTypeLong);
    // Walking the index in order and searching it by key are separate operations, so the smallest
    // key is also looked up directly.
    key->put_Long(std::numeric_limits<int>::min());
    std::uint32_t count = 0;
    EXPECT_TRUE(index->ValueExists(*key, &count));
    EXPECT_EQ(count, 1u);
}

TEST_F(IndexBuild, AUniqueIndexRefusesARepeatedValue) {
    struct Case {
        char const* name;
        std::uint32_t type;
    };
    // The one-pass load and the sorter path both refuse it.
    for (Case c : {Case{"long", kTypeLong}, Case{"llong", kTypeLLong}}) {
        SCOPED_TRACE(c.name);
        I_FieldEx* field = NewField(c.name, c.type);
        // The records are created once, in the first pass. The second field belongs to the same
        // table and gets its values written onto the records already there.
        if (table->storage->physical == 0) Fill(field, 20, 0, [](I_Value& v, RecID r) { v.put_LLong(r); });
        for (RecID r = 1; r <= 20; ++r) {
            // Record 17 repeats the value of record 4, and the other values are distinct, so
            // exactly one pair breaks the uniqueness.
            field->get_Value(kValueAccessUpdate)->put_LLong(r == 17 ? 4 : r);
            field->WriteValue(r);
            field->put_IsDirty(false);
        }
        smart_ptr<I_Index> index = NewIndex(field, kIndexKindUnique);
        // The code stays 0 when nothing is thrown, so a build that accepts the repeat fails the
        // check below as surely as one that reports another error.
        std::uint32_t code = 0;
        try {
            Alg_BuildIndex(field, index, nullptr);
        } catch (xException const& e) {
            code = e.get_ErrorCode();
        }
        EXPECT_EQ(code, 0x83504u);
    }
}

// ---- fields created on a table with records -----------------------------------

TEST_F(IndexBuild, AFieldCreatedOnATableWithRecordsReadsItsValueOnce) {
    I_FieldEx* first = NewField("a", kTypeLong);
    Fill(first, 25, 0, [](I_Value& v, RecID r) { v.put_Long(static_cast<int>(r)); });
    // The deletion happens before the second field exists, so its index must leave out record 7
    // although no value was ever written there for the field.
    table->storage->DeleteRecord(7);
    I_FieldEx* field = NewField("b", kTypeLong);
    smart_ptr<I_Index> index = NewIndex(field);
    // The counter is taken just before the build, so reads made while setting up the field and the
    // index do not count.
    std::uint64_t reads = field->get_Statistics().counters[Field_Statistics::kReads];
    Algs_BuildIndex_OnCreateField(field, index);
    // One read serves all 24 records: a field just created has the same value in each, so the
    // build can pair that single value with every remaining id.
    EXPECT_EQ(field->get_Statistics().counters[Field_Statistics::kReads], reads + 1);
    Pairs pairs = PairsOf(*index);
    ASSERT_EQ(pairs.size(), 24u);
    for (auto const& p : pairs) EXPECT_EQ(p.first, pairs[0].first);
    // All keys are equal, so the pairs are ordered by record id, from 1 to 25.
    EXPECT_EQ(pairs.front().second, 1u);
    EXPECT_EQ(pairs.back().second, 25u);
    EXPECT_EQ(index->get_DistinctValuesCount(), 1u);
}

TEST_F(IndexBuild, TheCreationEntriesKeepWhatTheIndexHeld) {
    I_FieldEx* field = NewField("v", kTypeLong, kFieldNullable);
    Fill(field, 10, 5, [](I_Value& v, RecID r) { v.put_Long(static_cast<int>(r)); });
    smart_ptr<I_Index> index = NewIndex(field);
    // The count of 3 stands for earlier content. A build through Alg_BuildIndex would discard it;
    // the creation entry adds to it.
    index->AddNullRecordsCount(3);
    Algs_BuildIndex_OnCreateMethod(field, index);
    // 3 counted beforehand plus 10 records of the table. Records 5 and 10 are NULL, hence only 8
    // pairs.
    EXPECT_EQ(index->get_RecordCount(), 13u);
    EXPECT_EQ(PairsOf(*index).size(), 8u);

    smart_ptr<I_Index> none = NewIndex(field);
    // A missing field or index makes each of these calls do nothing; they neither throw nor touch
    // the index that is given.
    Algs_BuildIndex_OnCreateField(nullptr, none);
    Algs_BuildIndex_OnCreateMethod(field, nullptr);
    Alg_BuildIndex(nullptr, none, nullptr);
    EXPECT_EQ(none->get_RecordCount(), 0u);
}

// ---- join tables ----------------------------------------------------------------------

// Join rows 1..n of two columns: row r joins record r of the first table
// with record second[r - 1] of the second.
class TestJoinStorage : public test::OpenStorage<I_TableStorage_Join> {
    ORX_IMPLEMENT_REFCOUNT
public:
    // Answers only for the join interface and gives null for others. The pointer is returned
    // without a reference being added here.
    void* QueryInterface(unsigned int iid) const override {
        if (iid == I_TableStorage_Join::kIID)
            return static_cast<I_TableStorage_Join*>(const_cast<TestJoinStorage*>(this));
        return nullptr;
    }

    std::uint32_t get_ColumnCount() const override { return 2; }
    RecID GoTo(RecID row) override { return current = row; }
    // Reads the row chosen by the last GoTo, so GoTo must come first. Before it current is 0, the
    // subtraction wraps and at() throws; a row past the end throws too. The caller's array needs
    // room for both columns.
    void Read(RecID* ids) override {
        ids[0] = current;
        ids[1] = second.at(current - 1);
    }
    std::vector<RecID> second;
    RecID current = 0;
};

class JoinTable : public TestTable {
public:
    using TestTable::TestTable;
    // Once join is set, the table presents itself as the join, while the physical records remain
    // in the base table's storage. The tests store their records before they first call MakeJoin.
    smart_ptr<I_TableStorage> get_Storage() const override {
        if (join) return smart_ptr<I_TableStorage>(join.get());
        return TestTable::get_Storage();
    }
    smart_ptr<TestJoinStorage> join;
};

// The expression of a calculated join field: the sum of the two columns'
// record ids, known only once it is handed the row.
class SumOfIds : public I_Method_SQL, public I_JoinMixedFieldsNode {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int iid) const override {
        return iid == I_Method_SQL::kIID ? static_cast<I_Method_SQL*>(const_cast<SumOfIds*>(this)) : nullptr;
    }
    String get_Text() const override { return String("a + b"); }
    void put_Text(String const&) override {}
    std::uint32_t get_Language() const override { return 1; }
    bool get_IsDirty() const override { return false; }
    void UsePrevValues(bool) override {}
    // The id is expected to be 0 because the row is not named by it: its record ids must have been
    // handed over through Set_JoinMixedFields_Values beforehand. Without them the result is 0.
    void Evaluate(RecID id, I_Value* value) override {
        EXPECT_EQ(id, 0u);
        value->put_Long(static_cast<int>(mIds ? (*mIds)[0] + (*mIds)[1] : 0));
    }
    // The same object serves as method and as expression node, so the ids set on the node are the
    // ones Evaluate adds up.
    I_JoinMixedFieldsNode* get_ExpressionNode() const override {
        return const_cast<SumOfIds*>(this);
    }
    // Keeps the pointer, not a copy. The array must stay alive until Evaluate has run, and
    // refilling it for the next row is enough to change the result.
    void Set_JoinMixedFields_Values(MemPtr<unsigned int>* ids) override { mIds = ids; }

private:
    MemPtr<unsigned int>* mIds = nullptr;
};

class IndexBuildJoin : public IndexBuild {
protected:
    void SetUp() override {
        // The base set-up goes first, since the folder and cache used below belong to the fixture.
        // Then table is pointed at the join table, so the inherited helpers create their fields
        // there.
        IndexBuild::SetUp();
        joinTable = new JoinTable(8, folder.str(), &cache);
        table = joinTable;
    }
    void MakeJoin(RecID rows) {
        joinTable->join = new TestJoinStorage();
        // The result stays within 1..rows. When rows is not a multiple of 7, as with the 30, 12
        // and 5 used here, each record is joined exactly once but out of order: with 30 rows, row
        // 1 joins record 8, row 2 record 15 and row 30 record 1.
        for (RecID r = 1; r <= rows; ++r) joinTable->join->second.push_back((r * 7) % rows + 1);
    }
    smart_ptr<JoinTable> joinTable;
};

TEST_F(IndexBuildJoin, AJoinFieldGivesOnePairPerRowWithItsColumnsValue) {
    auto* field = dynamic_cast<Field_Imp*>(NewField("v", kTypeLong, kFieldNullable));
    ASSERT_NE(field, nullptr);
    Fill(field, 30, 6, [](I_Value& v, RecID r) { v.put_Long(static_cast<int>(1000 + r)); });
    MakeJoin(30);
    // Columns count from 1, so 2 takes the second id of each row; the index must then pair that
    // record's value with the row number, not with the record id.
    field->put_JoinColumnIndex(2);
    smart_ptr<I_Index> index = NewIndex(field);
    Alg_BuildIndex(field, index, nullptr);
    // Rows whose second record is NULL are counted, never stored.
    std::vector<std::pair<long long, RecID>> expected;
    RecID nulls = 0;
    for (RecID row = 1; row <= 30; ++row) {
        // Row 1 joins record 8 and gives the pair (1008, 1); row 5 joins record 6, which is NULL,
        // and is only counted.
        RecID rec = joinTable->join->second[row - 1];
        if (rec % 6 == 0)
            ++nulls;
        else
            expected.emplace_back(1000 + rec, row);
    }
    // Sorting by value and then by row is the order in which the index lists its pairs.
    std::sort(expected.begin(), expected.end());
    std::vector<std::pair<long long, RecID>> got;
    smart_ptr<I_IndexIterator> it = index->MakeNewIndexIterator();
    smart_ptr<I_Value> key = internal::CreateValue(kTypeLong);
    for (RecID r = it->FirstPair(); r != 0; r = it->NextPair()) {
        it->get_Value(*key);
        got.emplace_back(key->get_LLong(), r);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(index->get_RecordCount(), 30u);
    // Shows that the join did reach NULL records, so the check of the count was not met by value
    // pairs alone.
    EXPECT_GT(nulls, 0u);
}

TEST_F(IndexBuildJoin, ACalculatedJoinFieldIsEvaluatedOverEachRow) {
    auto* field = dynamic_cast<Field_Imp*>(NewField("v", kTypeLong));
    ASSERT_NE(field, nullptr);
    // Every stored value is 0, so a build that read the column and did not evaluate the expression
    // would give only zero keys.
    Fill(field, 12, 0, [](I_Value& v, RecID) { v.put_Long(0); });
    MakeJoin(12);
    field->get_FldStorage()->put_Method(smart_ptr<I_Method>(new SumOfIds()));
    // Column 0 marks a field that belongs to no single column and is calculated from the row.
    field->put_JoinColumnIndex(0);
    smart_ptr<BitSet> rows(new BitSet(12));
    rows->IncludeRange(3, 8);
    smart_ptr<I_Index> index = NewIndex(field);
    Alg_BuildIndex(field, index, rows);
    std::vector<std::pair<long long, RecID>> expected, got;
    // Both ends of the range are included. Rows 3 to 8 join records 10, 5, 12, 7, 2 and 9, so the
    // sums are 13, 9, 17, 13, 9 and 17, and the sorted list starts with rows 4 and 7.
    for (RecID row = 3; row <= 8; ++row) expected.emplace_back(row + joinTable->join->second[row - 1], row);
    std::sort(expected.begin(), expected.end());
    smart_ptr<I_IndexIterator> it = index->MakeNewIndexIterator();
    smart_ptr<I_Value> key = internal::CreateValue(kTypeLong);
    for (RecID r = it->FirstPair(); r != 0; r = it->NextPair()) {
        it->get_Value(*key);
        got.emplace_back(key->get_LLong(), r);
    }
    EXPECT_EQ(got, expected);
}

TEST_F(IndexBuildJoin, AJoinFieldThatCannotBeReadIsRefused) {
    struct Case {
        char const* name;
        std::uint32_t column;
    };
    // A column past the join, and a calculated field without an expression.
    for (Case c : {Case{"column 3 of 2", 3}, Case{"no expression", 0}}) {
        SCOPED_TRACE(c.name);
        auto* field = dynamic_cast<Field_Imp*>(NewField(c.name, kTypeLong));
        ASSERT_NE(field, nullptr);
        // Records and join are made in the first pass and shared by the second, so the two cases
        // differ only in the field and its column index.
        if (table->storage->physical == 0) Fill(field, 5, 0, [](I_Value& v, RecID r) { v.put_Long(int(r)); });
        if (!joinTable->join) MakeJoin(5);
        field->put_JoinColumnIndex(c.column);
        smart_ptr<I_Index> index = NewIndex(field);
        std::uint32_t code = 0;
        try {
            Alg_BuildIndex(field, index, nullptr);
        } catch (xException const& e) {
            code = e.get_ErrorCode();
        }
        // Both cases must end in the same error code; a build that returned normally would leave 0
        // here.
        EXPECT_EQ(code, 0xA000u);
    }
}

}  // namespace
}  // namespace orx::test
