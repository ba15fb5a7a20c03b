// Money fields (type 37) of a database table: made with each index setting,
// they keep fractional amounts, NULLs and negative amounts across a close and
// open, and answer value, range and NULL searches and sorts as a scan does.
#include <algorithm>
#include <set>

#include "database/database_fixture.h"
#include "values/sort_order.h"
#include "zshared/containers/range.h"

namespace orx::test {
namespace {

struct MoneyCase {
    char const* name;
    std::uint16_t flags;
};

class MoneyField : public DatabaseTest, public ::testing::WithParamInterface<MoneyCase> {
protected:
    // Amount of record r (1-based), distinct for r below 1009, in quarters;
    // every seventh is NULL.
    static bool IsNull(std::uint32_t r) { return r % 7 == 0; }
    static double Amount(std::uint32_t r) { return (static_cast<int>(r * 37 % 1009) - 500) * 0.25; }

    smart_ptr<I_Value> Of(I_FieldEx* f, double amount) const {
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        v->put_Double(amount);
        v->put_IsNull(false);
        return v;
    }
};

TEST_P(MoneyField, KeepsAmountsAndAnswersSearchesAcrossReopen) {
    constexpr std::uint32_t kRecords = 300;
    std::uint16_t const flags = static_cast<std::uint16_t>(GetParam().flags | kFieldNullable);
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("Accounts"));
        I_FieldEx* f = AddField(t.get(), "balance", kTypeMoney, flags);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->get_Type(), kTypeMoney);
        EXPECT_EQ(f->get_Value()->get_Category(), vcMoneyType);
        for (std::uint32_t r = 1; r <= kRecords; ++r) {
            if (IsNull(r)) {
                f->put_IsNull(true, kValueAccessNew);
            } else {
                f->get_Value(kValueAccessNew)->put_Double(Amount(r));
                f->put_IsNull(false, kValueAccessNew);
            }
            f->put_IsDirty(true);
            t->AddRecord();
        }
        db->Close();
    }
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    smart_ptr<I_TableEx> t = db->get_Table(String("Accounts"));
    I_FieldEx* f = t->get_Field(String("balance"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->get_Type(), kTypeMoney);
    for (std::uint32_t r = 1; r <= kRecords; ++r) {
        ASSERT_TRUE(t->put_RecID(r));
        ASSERT_EQ(f->get_IsNull(), IsNull(r)) << r;
        if (!IsNull(r)) {
            EXPECT_EQ(f->get_Value()->get_Double(), Amount(r)) << r;
        }
    }
    // Searches, with the index when there is one and by scan, agree with
    // the amounts written.
    double const probe = Amount(5), low = -100.5, high = 80.25;
    std::set<RecID> equal, inRange, nulls;
    for (std::uint32_t r = 1; r <= kRecords; ++r) {
        if (IsNull(r)) {
            nulls.insert(r);
            continue;
        }
        if (Amount(r) == probe) equal.insert(r);
        if (Amount(r) >= low && Amount(r) < high) inRange.insert(r);
    }
    auto ids = [](smart_ptr<BitSet> const& s) {
        std::set<RecID> out;
        if (s) s->ForEach([&](RecID id) { out.insert(id); });
        return out;
    };
    for (ESearch kind : {kSearchUseIndex, kSearchScan}) {
        EXPECT_EQ(ids(f->FindValue(smart_ptr<I_Value const>(Of(f, probe).get()), nullptr, kind)), equal);
        smart_ptr<Range> range(
            new Range(true, smart_ptr<I_Value const>(Of(f, low).get()), smart_ptr<I_Value const>(Of(f, high).get()), false));
        EXPECT_EQ(ids(f->FindRange(smart_ptr<Range const>(range.get()), nullptr, kind)), inRange);
        EXPECT_EQ(ids(f->FindNulls(nullptr, kind)), nulls);
    }
    // A sort puts NULLs first, then the amounts in increasing order.
    smart_ptr<SortOrder> order(new SortOrder);
    order->AddKey(f, kOrderAscending);
    smart_ptr<ArraySet> sorted = t->Sort(nullptr, order);
    ASSERT_NE(sorted, nullptr);
    ASSERT_EQ(sorted->get_Count(), kRecords);
    std::vector<std::pair<int, double>> keys;
    for (std::uint32_t i = 1; i <= sorted->get_Count(); ++i) {
        RecID r = sorted->get_ItemAt(i);
        keys.emplace_back(IsNull(r) ? 0 : 1, IsNull(r) ? 0.0 : Amount(r));
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

INSTANTIATE_TEST_SUITE_P(Indexes, MoneyField,
                         ::testing::Values(MoneyCase{"Plain", 0}, MoneyCase{"Indexed", kFieldIndexed},
                                           MoneyCase{"Unique", kFieldIndexed | kFieldUnique}),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orx::test
