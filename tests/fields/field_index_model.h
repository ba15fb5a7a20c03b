// A differential harness for an indexed field: random additions, updates
// and deletions reach the field's cells and its index the way a table
// sends them, and every search answers the same through the index as by a
// full scan, before and after the field's files are closed and reopened.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "fields/field_fixture.h"
#include "indexes/i_index.h"
#include "storage/fields/fld_storage.h"
#include "zshared/containers/range.h"
#include "support/converted_value.h"

namespace orx::test {

constexpr long long kModelDate = 2020LL * 512 + 2 * 32 + 1;
constexpr long long kModelTime = 12LL * (1 << 27) + 30LL * (1 << 21);

// Puts the k-th value of a small domain of the type (k from 0) into v; the
// domain has negative numbers where the type has them, and for floating
// point both zeros.
inline void PutDomainValue(I_Value& v, std::uint32_t type, int k) {
    switch (type) {
        case kTypeFloat:
        case kTypeDouble:
            if (k == 0)
                v.put_Double(-0.0);
            else
                v.put_Double((k - 12) * 0.75);
            break;
        case kTypeDate: v.put_LLong(kModelDate + k); break;
        case kTypeTime: v.put_LLong(kModelTime + k * 1000); break;
        case kTypeDateTime: v.put_LLong((kModelDate << 32) + kModelTime + k); break;
        case kTypeBoolean: v.put_Boolean(k % 2 != 0); break;
        case kTypeByte:
        case kTypeUShort:
        case kTypeULong:
        case kTypeULLong: v.put_LLong(k * 3); break;
        default: v.put_LLong((k - 12) * 1000003LL); break;
    }
}

class IndexedFieldModel {
public:
    static constexpr int kDomain = 25;

    IndexedFieldModel(TestTable& table, I_FieldEx& field, std::uint32_t seed)
        : mTable(table), mField(field), mRandom(seed) {}

    I_FieldEx& Field() { return mField; }
    FldStorage& Storage() { return *static_cast<FldStorage*>(mField.get_Storage().get()); }
    bool HasIndexFile() { return Storage().get_IndexFile(false) != nullptr; }

    smart_ptr<I_Value> Value(int k) const {
        smart_ptr<I_Value> v = mField.get_Value()->Clone(false);
        PutDomainValue(*v, mField.get_Type(), k);
        return v;
    }

    // A record with the k-th value, or NULL for k < 0.
    RecID Add(int k) {
        RecID r = mTable.AddRecord();
        // The domain's numbers pass a narrow type's range: they wrap into
        // its width, as the value converts them.
        if (k < 0)
            mField.put_IsNull(true, kValueAccessNew);
        else
            PutConverted(*mField.get_Value(kValueAccessNew),
                         [&](I_Value& v) { PutDomainValue(v, mField.get_Type(), k); });
        mField.WriteValue(r);
        mField.AddToIndex(r);
        mField.put_IsDirty(false);
        mLive.insert(r);
        mValues[r] = k;
        return r;
    }
    void Update(RecID r, int k) {
        mField.ReadValue(r);
        // The old value, as the table keeps it for the index upkeep (a NULL
        // set to NULL again leaves the field's previous value untouched).
        mField.ReadPrevValue(r);
        mField.put_IsDirty(false);
        if (k < 0)
            mField.put_IsNull(true, kValueAccessUpdate);
        else
            PutConverted(*mField.get_Value(kValueAccessUpdate),
                         [&](I_Value& v) { PutDomainValue(v, mField.get_Type(), k); });
        mField.WriteValue(r);
        mField.DeleteFromIndex(r, true);
        mField.AddToIndex(r);
        mField.put_IsDirty(false);
        mValues[r] = k;
    }
    void Delete(RecID r) {
        mField.ReadValue(r);
        mField.DeleteFromIndex(r, false);
        mTable.storage->DeleteRecord(r);
        mField.OnDeleteRecord(r);
        mLive.erase(r);
        mValues.erase(r);
    }

    // Every live record reads back the value it was given.
    void VerifyValues() {
        smart_ptr<I_Value> v = mField.get_Value()->Clone(false);
        for (auto const& [r, k] : mValues) {
            mField.ReadValue(r, v.get());
            ASSERT_EQ(v->get_IsNull(), k < 0) << r;
            if (k >= 0) {
                ASSERT_EQ(v->Compare(*Value(k)), 0) << r << " " << v->get_String(-1).toUtf8();
            }
        }
    }

    int RandomK() {
        std::uniform_int_distribution<int> k(mField.get_Nullable() ? -2 : 0, kDomain - 1);
        return std::max(k(mRandom), mField.get_Nullable() ? -1 : 0);
    }
    RecID RandomLive() {
        std::uniform_int_distribution<std::size_t> pick(0, mLive.size() - 1);
        return *std::next(mLive.begin(), static_cast<long>(pick(mRandom)));
    }
    void RandomBatch(int n) {
        std::uniform_int_distribution<int> op(0, 9);
        for (int i = 0; i < n; ++i) {
            int o = op(mRandom);
            if (mLive.size() < 5 || o < 5)
                Add(RandomK());
            else if (o < 8)
                Update(RandomLive(), RandomK());
            else
                Delete(RandomLive());
        }
    }

    // A random selection of about half the records, or none.
    smart_ptr<BitSet> RandomSelection() {
        std::uniform_int_distribution<int> coin(0, 2);
        if (coin(mRandom) == 0) return nullptr;
        smart_ptr<BitSet> s(new BitSet(mTable.get_PhysicalRecordCount()));
        for (RecID r : mLive)
            if (coin(mRandom) != 0) s->Include(r);
        return s;
    }

    static std::vector<RecID> Ids(smart_ptr<BitSet> const& s) {
        std::vector<RecID> out;
        if (s) s->ForEach([&](RecID r) { out.push_back(r); });
        return out;
    }
    static std::vector<RecID> Ids(smart_ptr<ArraySet> const& s) {
        std::vector<RecID> out;
        if (s)
            for (std::uint32_t i = 1; i <= s->get_Count(); ++i) out.push_back(s->get_ItemAt(i));
        return out;
    }

    smart_ptr<Range const> RandomRange() {
        std::uniform_int_distribution<int> k(-1, kDomain);
        std::uniform_int_distribution<int> coin(0, 1);
        int a = k(mRandom), b = k(mRandom);
        if (a > b) std::swap(a, b);
        smart_ptr<I_Value> left = a < 0 ? nullptr : Value(a);
        smart_ptr<I_Value> right = b >= kDomain ? nullptr : Value(b);
        return smart_ptr<Range const>(new Range(coin(mRandom) != 0, left, right, coin(mRandom) != 0));
    }

    // Every kind of search, through the index and by scan, on the same
    // random arguments.
    void VerifySearches(int rounds) {
        for (int i = 0; i < rounds; ++i) {
            std::uniform_int_distribution<int> k(0, kDomain + 1);  // the last two are in no record
            smart_ptr<I_Value const> v = Value(k(mRandom));
            smart_ptr<BitSet> sel = RandomSelection();
            SCOPED_TRACE(testing::Message() << "round " << i << " value " << v->get_String(-1).toUtf8());
            ASSERT_EQ(Ids(mField.FindValue(v, sel)), Ids(mField.FindValue(v, sel, kSearchScan)));
            ASSERT_EQ(Ids(mField.FindNotValue(v, sel)), Ids(mField.FindNotValue(v, sel, kSearchScan)));
            for (std::uint32_t limit : {1u, 3u, kMaxRecID})
                ASSERT_EQ(Ids(mField.FindValueAsArraySet(v, sel, limit)),
                          Ids(mField.FindValueAsArraySet(v, sel, limit, kSearchScan)))
                    << limit;
            ASSERT_EQ(mField.FindSingleValue(v, sel), mField.FindSingleValue(v, sel, kSearchScan));
            std::uint32_t n1 = 99, n2 = 77;
            bool e1 = mField.ValueExists(v, sel, &n1), e2 = mField.ValueExists(v, sel, &n2, kSearchScan);
            ASSERT_EQ(e1, e2);
            ASSERT_EQ(n1, n2);

            smart_ptr<Range const> range = RandomRange();
            ASSERT_EQ(Ids(mField.FindRange(range, sel)), Ids(mField.FindRange(range, sel, kSearchScan)));
            // Cut to a limit, the index keeps the first matches in key
            // order and the scan in record order: both are matches.
            std::vector<RecID> all = Ids(mField.FindRange(range, sel, kSearchScan));
            std::set<RecID> allSet(all.begin(), all.end());
            for (std::uint32_t limit : {2u, kMaxRecID}) {
                std::vector<RecID> a = Ids(mField.FindRangeAsArraySet(range, sel, limit));
                std::vector<RecID> b = Ids(mField.FindRangeAsArraySet(range, sel, limit, kSearchScan));
                ASSERT_EQ(a.size(), b.size()) << limit;
                ASSERT_EQ(a.size(), std::min<std::size_t>(all.size(), limit)) << limit;
                std::set<RecID> as(a.begin(), a.end());
                ASSERT_EQ(as.size(), a.size()) << limit;
                for (RecID r : a) ASSERT_TRUE(allSet.count(r)) << r;
                if (limit == kMaxRecID) {
                    ASSERT_EQ(as, allSet);
                }
            }

            ValueList values{Value(k(mRandom)), Value(k(mRandom)), Value(k(mRandom))};
            RangeList ranges{RandomRange(), RandomRange()};
            ValueList values2 = values;
            RangeList ranges2 = ranges;
            ASSERT_EQ(Ids(mField.FindValues(values, sel)), Ids(mField.FindValues(values2, sel, kSearchScan)));
            ASSERT_EQ(Ids(mField.FindRanges(ranges, sel)), Ids(mField.FindRanges(ranges2, sel, kSearchScan)));
            ASSERT_EQ(Ids(mField.FindValuesAndRanges(values, ranges, sel)),
                      Ids(mField.FindValuesAndRanges(values2, ranges2, sel, kSearchScan)));
        }
    }

private:
    TestTable& mTable;
    I_FieldEx& mField;
    std::mt19937 mRandom;
    std::set<RecID> mLive;
    std::map<RecID, int> mValues;
};

}  // namespace orx::test
