// A model-based harness for index kinds: random additions and deletions go
// to the index and to an ordered model at once; after each batch the index
// diagnoses itself and every search answers as the model does, and the same
// holds after the file is closed and opened again. Files live in memory
// behind a small page cache, in the machine's byte order or the other one.
//
// A new index kind plugs in with a factory and, for unique kinds, the model
// of one record id per key. Kinds that keep no key order (hash indexes) skip
// the walk and the range searches.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "indexes/building/map_set.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "storage/volume/cache_fixture.h"
#include "values/value_numeric.h"
#include "zshared/streams/string_stream.h"
#include "zshared/values/value_factory.h"

namespace orx::test {

// A fresh value of a numeric type holding key.
inline smart_ptr<I_Value> MakeKey(std::uint32_t type, long long key) {
    // Through the value factory: every integer type code is known to it.
    smart_ptr<I_Value> v = internal::CreateValue(type);
    v->put_LLong(key);
    return v;
}

// The key range of a type, kept inside what every width holds.
inline void KeyRange(std::uint32_t type, long long& lo, long long& hi) {
    switch (type) {
        case kTypeByte: lo = 0, hi = 255; break;
        case kTypeShort: lo = -32768, hi = 32767; break;
        case kTypeUShort: lo = 0, hi = 65535; break;
        case kTypeMedium: lo = -8388608, hi = 8388607; break;
        case kTypeUMedium: lo = 0, hi = 16777215; break;
        case kTypeLong: lo = -2147483648LL, hi = 2147483647LL; break;
        case kTypeULong: lo = 0, hi = 4294967295LL; break;
        case kTypeLLong: lo = -(1LL << 61), hi = 1LL << 61; break;
        default: lo = 0, hi = 1LL << 62; break;
    }
}

using IndexFactory = std::function<smart_ptr<I_Index>(smart_ptr<I_Value> key, smart_ptr<I_File> file)>;

// How the model's integer keys become index keys and back, in the same
// order. Without one, keys are numbers of the harness's type.
struct KeyCodec {
    std::function<smart_ptr<I_Value>(long long key)> make;
    std::function<long long(I_Value const& value)> read;
};

class IndexHarness {
public:
    IndexHarness(IndexFactory factory, std::uint32_t type, bool swap, bool unique, std::uint32_t seed,
                 KeyCodec codec = {}, std::uint32_t cachePages = 256)
        : mFactory(std::move(factory)),
          mUnique(unique),
          mRandom(seed),
          mCodec(std::move(codec)),
          mCache(cachePages * 4096, 4096, Cache::kMain) {
        if (!mCodec.make) {
            mCodec.make = [type](long long k) { return MakeKey(type, k); };
            mCodec.read = [](I_Value const& v) { return v.get_LLong(); };
        }
        mFile = new TestFile();
        mFile->swap = swap;
        Attach(mFile, mCache);
        KeyRange(type, mLo, mHi);
        mIndex = Make();
        mIndex->Create();
    }
    ~IndexHarness() {
        if (mIndex && mIndex->get_IsOpen()) mIndex->Close();
    }

    smart_ptr<I_Index> Make() { return mFactory(mCodec.make(0), smart_ptr<I_File>(mFile.get())); }
    I_Index& Index() { return *mIndex; }
    void put_Ordered(bool ordered) { mOrdered = ordered; }
    // Keys that a unique index cannot tell from longer ones (a text key cut
    // to its head): the index takes a repeat of them, which only the field
    // can refuse.
    void put_SharedKey(std::function<bool(long long key)> shared) { mSharedKey = std::move(shared); }
    // Keys the index only counts (a unique index of fixed-width parts keeps
    // a compound key with a NULL part, which repeats no other, out of its
    // pages): every add of one is taken, no search finds its record.
    void put_CountedKey(std::function<bool(long long key)> counted) { mCountedKey = std::move(counted); }
    std::map<long long, std::set<RecID>> const& Model() const { return mModel; }

    void Reopen() {
        mIndex->Close();
        mIndex = nullptr;
        mIndex = Make();
        mIndex->Open();
    }

    // A record id no pair has had yet.
    RecID NewRecID() { return ++mNextRecID; }

    // Adds go through AddPairUnlessHeld: a key a unique index holds must
    // answer its record and change nothing (Verify shows it did not).
    void put_AddsUnlessHeld(bool on) { mAddsUnlessHeld = on; }
    // Adds go through AddPairUnlessPairHeld, and a batch adds held pairs
    // again too: those must answer false and change nothing.
    void put_AddsUnlessPairHeld(bool on) { mAddsUnlessPairHeld = on; }

    void Add(long long key, RecID id) {
        smart_ptr<I_Value> v = mCodec.make(key);
        if (mCountedKey && mCountedKey(key)) {
            if (mAddsUnlessHeld) {
                ASSERT_EQ(mIndex->AddPairUnlessHeld(v.get(), id), 0u) << key;
            } else if (mAddsUnlessPairHeld) {
                ASSERT_TRUE(mIndex->AddPairUnlessPairHeld(v.get(), id)) << key;
            } else {
                mIndex->AddPair(v.get(), id);
            }
            mCounted.emplace_back(key, id);
            ++mRecords;
            return;
        }
        bool const refused = mUnique && mModel.count(key) && !(mSharedKey && mSharedKey(key));
        if (mAddsUnlessHeld) {
            RecID held = mIndex->AddPairUnlessHeld(v.get(), id);
            if (refused) {
                ASSERT_EQ(held, *mModel[key].begin()) << key;
                return;
            }
            ASSERT_EQ(held, 0u) << key;
            mModel[key].insert(id);
            ++mRecords;
            return;
        }
        // Through AddPairUnlessPairHeld a new pair answers true.
        auto add = [&] {
            if (mAddsUnlessPairHeld) return mIndex->AddPairUnlessPairHeld(v.get(), id);
            mIndex->AddPair(v.get(), id);
            return true;
        };
        if (refused) {
            std::uint32_t code = 0;
            try {
                add();
            } catch (xException const& e) {
                code = e.get_ErrorCode();
            }
            ASSERT_EQ(code, 0x83504u) << key;
            return;
        }
        ASSERT_TRUE(add()) << key;
        mModel[key].insert(id);
        ++mRecords;
    }
    // Adds are searched first, as a unique check searches its key, and now
    // and then another change or search comes between the check and the
    // add: the add must place its pair as one without the check would.
    void put_ChecksBeforeAdds(bool on) { mChecksBeforeAdds = on; }
    void CheckThenAdd(long long key, RecID id) {
        {
            smart_ptr<I_Value> v = mCodec.make(key);
            bool held = mIndex->ValueExists(*v, nullptr);
            // A cut key stands for every text of its head.
            if (!(mSharedKey && mSharedKey(key))) {
                ASSERT_EQ(held, mModel.count(key) != 0) << key;
            }
        }
        std::uniform_int_distribution<int> pick(0, 8);
        switch (pick(mRandom)) {
            case 0: {
                // Another key added, often beside the checked one.
                long long other = key + (pick(mRandom) % 3) - 1;
                if (other >= mLo && other <= mHi) Add(other, ++mNextRecID);
                break;
            }
            case 1:
                if (!mModel.empty()) {
                    auto it = mModel.lower_bound(key);
                    if (it == mModel.end()) it = mModel.begin();
                    Delete(it->first, *it->second.begin());
                }
                break;
            case 2: {
                // Another search moves the page object, maybe back again.
                smart_ptr<I_Value> other = mCodec.make(RandomKey());
                mIndex->ValueExists(*other, nullptr);
                if (pick(mRandom) % 2) {
                    smart_ptr<I_Value> again = mCodec.make(key);
                    mIndex->ValueExists(*again, nullptr);
                }
                break;
            }
            case 3:
                // The same key added by another record first.
                Add(key, ++mNextRecID);
                break;
            case 4:
                // The key below it goes and one above it comes: the page
                // may keep its number of keys, the place moving by one.
                if (!mModel.empty()) {
                    auto it = mModel.lower_bound(key);
                    if (it != mModel.begin()) --it;
                    Delete(it->first, *it->second.begin());
                    if (!::testing::Test::HasFatalFailure() && key + 1 <= mHi) Add(key + 1, ++mNextRecID);
                }
                break;
            default: break;
        }
        if (::testing::Test::HasFatalFailure()) return;
        Add(key, id);
    }

    // One of the model's pairs added again.
    void AddHeldPair() {
        auto it = mModel.lower_bound(RandomKey());
        if (it == mModel.end()) it = mModel.begin();
        std::uniform_int_distribution<std::size_t> at(0, it->second.size() - 1);
        auto r = it->second.begin();
        std::advance(r, at(mRandom));
        smart_ptr<I_Value> v = mCodec.make(it->first);
        ASSERT_FALSE(mIndex->AddPairUnlessPairHeld(v.get(), *r)) << it->first;
    }
    void Delete(long long key, RecID id) {
        smart_ptr<I_Value> v = mCodec.make(key);
        mIndex->DeletePair(v.get(), id);
        auto it = mModel.find(key);
        it->second.erase(id);
        if (it->second.empty()) mModel.erase(it);
        --mRecords;
    }

    // The pairs (ascending by key, then record) and `nulls` NULL records
    // leave the index at once, through DeleteSortedPairs.
    void DeleteSorted(std::vector<std::pair<long long, RecID>> const& pairs, RecID nulls) {
        MapSet set(static_cast<std::uint32_t>(pairs.size()));
        for (auto const& [key, id] : pairs) set.Append(MapSet::ImageOf(*mCodec.make(key)), id);
        ASSERT_TRUE(mIndex->DeleteSortedPairs(set, nulls));
        for (auto const& [key, id] : pairs) {
            auto it = mModel.find(key);
            it->second.erase(id);
            if (it->second.empty()) mModel.erase(it);
        }
        mRecords -= static_cast<std::uint32_t>(pairs.size()) + nulls;
    }
    // Records of a NULL key: only counted.
    void AddNulls(RecID count) {
        mIndex->AddNullRecordsCount(static_cast<std::int32_t>(count));
        mRecords += count;
    }

    // Keys cluster on a few hot values, so lists grow into big groups.
    long long RandomKey() {
        std::uniform_int_distribution<int> pick(0, 9);
        int p = pick(mRandom);
        if (p < 2 && !mUnique) return mLo + (mHi - mLo) / 3;
        if (p < 5) {
            std::uniform_int_distribution<long long> near(0, 600);
            long long k = mLo + near(mRandom);
            return k > mHi ? mHi : k;
        }
        std::uniform_int_distribution<long long> any(mLo, mHi);
        return any(mRandom);
    }

    // Applies n random operations; deletions take about a third.
    void RandomBatch(int n) {
        std::uniform_int_distribution<int> pick(0, 2);
        for (int i = 0; i < n; ++i) {
            if (!mCounted.empty() && i % 4 == 0 && pick(mRandom) == 0) {
                // A counted record leaves the index.
                std::uniform_int_distribution<std::size_t> at(0, mCounted.size() - 1);
                std::size_t const c = at(mRandom);
                smart_ptr<I_Value> v = mCodec.make(mCounted[c].first);
                mIndex->DeletePair(v.get(), mCounted[c].second);
                mCounted.erase(mCounted.begin() + static_cast<std::ptrdiff_t>(c));
                --mRecords;
            } else if (pick(mRandom) == 0 && !mModel.empty()) {
                std::uniform_int_distribution<long long> any(mLo, mHi);
                auto it = mModel.lower_bound(i % 2 ? any(mRandom) : RandomKey());
                if (it == mModel.end()) it = mModel.begin();
                std::uniform_int_distribution<std::size_t> at(0, it->second.size() - 1);
                auto r = it->second.begin();
                std::advance(r, at(mRandom) % 8);
                if (r == it->second.end()) r = it->second.begin();
                Delete(it->first, *r);
            } else if (mAddsUnlessPairHeld && !mModel.empty() && i % 5 == 0) {
                AddHeldPair();
            } else if (mChecksBeforeAdds) {
                long long key = RandomKey();
                CheckThenAdd(key, ++mNextRecID);
            } else {
                Add(RandomKey(), ++mNextRecID);
            }
            if (::testing::Test::HasFatalFailure()) return;
        }
    }

    // Rounds of random operations, each checked, then checked again after
    // the file is closed and opened.
    void RoundsWithReopen(int rounds, int batch) {
        for (int round = 0; round < rounds; ++round) {
            RandomBatch(batch);
            ASSERT_NO_FATAL_FAILURE(Verify()) << "round " << round;
            Reopen();
            ASSERT_NO_FATAL_FAILURE(Verify()) << "round " << round << " reopened";
        }
    }

    std::string DiagnoseText(int level = 3) {
        smart_ptr<String_Stream> out = new String_Stream();
        mLastDiagnose = mIndex->Diagnose(smart_ptr<I_OStream>(out.get()), level);
        return out->get_String().toUtf8();
    }

    // Every check the model can answer.
    void Verify() {
        std::string report = DiagnoseText(3);
        ASSERT_TRUE(mLastDiagnose) << report;
        ASSERT_EQ(mIndex->get_RecordCount(), mRecords);
        ASSERT_EQ(mIndex->get_DistinctValuesCount(), mModel.size());
        if (mOrdered) VerifyWalk();
        VerifySearches();
    }

    void VerifyWalk() {
        std::vector<std::pair<long long, RecID>> expected;
        for (auto const& [k, ids] : mModel)
            for (RecID r : ids) expected.emplace_back(k, r);
        smart_ptr<I_IndexIterator> it = mIndex->MakeNewIndexIterator();
        smart_ptr<I_Value> key = mCodec.make(0);
        std::size_t i = 0;
        bool newKey = true;
        for (RecID r = it->FirstPair(); r != 0; r = it->NextPair(&newKey), ++i) {
            ASSERT_LT(i, expected.size());
            it->get_Value(*key);
            ASSERT_EQ(mCodec.read(*key), expected[i].first) << i;
            ASSERT_EQ(r, expected[i].second) << i;
            if (i > 0) {
                ASSERT_EQ(newKey, expected[i - 1].first != expected[i].first) << i;
            }
        }
        ASSERT_EQ(i, expected.size());
        std::size_t j = expected.size();
        for (RecID r = it->LastPair(); r != 0; r = it->PrevPair()) {
            ASSERT_GT(j, 0u);
            --j;
            ASSERT_EQ(r, expected[j].second) << j;
        }
        ASSERT_EQ(j, 0u);
    }

    std::vector<RecID> ModelRange(long long a, bool ai, long long b, bool bi) {
        std::vector<RecID> ids;
        for (auto it = mModel.lower_bound(a); it != mModel.end() && it->first <= b; ++it) {
            long long k = it->first;
            if ((k > a || ai) && (k < b || bi)) ids.insert(ids.end(), it->second.begin(), it->second.end());
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    static std::vector<RecID> Sorted(ArraySet const& s) {
        std::vector<RecID> ids(s.begin(), s.end());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    void VerifySearches() {
        std::uniform_int_distribution<long long> any(mLo, mHi);
        std::vector<long long> probes = {mLo, mHi, mLo + (mHi - mLo) / 3, RandomKey(), any(mRandom)};
        for (auto const& [k, ids] : mModel) {
            probes.push_back(k);
            if (probes.size() > 12) break;
        }
        for (long long k : probes) {
            smart_ptr<I_Value> v = mCodec.make(k);
            std::uint32_t count = 99;
            bool exists = mIndex->ValueExists(*v, &count);
            auto it = mModel.find(k);
            ASSERT_EQ(exists, it != mModel.end()) << k;
            ASSERT_EQ(count, it == mModel.end() ? 0u : it->second.size()) << k;
            ArraySet found;
            std::uint32_t limit = 0xFFFFFFFF;
            mIndex->FindValue(*v, found, limit);
            ASSERT_EQ(Sorted(found), ModelRange(k, true, k, true)) << k;
            smart_ptr<BitSet> bits = mIndex->FindAsBitSet(*v, mNextRecID);
            ASSERT_EQ(bits ? bits->get_Count() : 0u, it == mModel.end() ? 0u : it->second.size()) << k;
        }
        for (int n = 0; n < 4 && mOrdered; ++n) {
            long long a = probes[n % probes.size()], b = probes[(n + 3) % probes.size()];
            if (a > b) std::swap(a, b);
            bool ai = n % 2 == 0, bi = n % 3 != 0;
            smart_ptr<I_Value> va = mCodec.make(a), vb = mCodec.make(b);
            std::vector<RecID> expected = ModelRange(a, ai, b, bi);
            std::uint32_t limit = 0xFFFFFFFF;
            // A range's ids come in key order, so a sorted array takes each
            // one by a move: wide ranges of big indexes go to a bit set.
            if (expected.size() <= kArrayRangeLimit) {
                ArraySet found;
                mIndex->FindRange(va.get(), ai, vb.get(), bi, found, limit);
                ASSERT_EQ(Sorted(found), expected) << a << " " << b;
            } else {
                BitSet found(mNextRecID);
                mIndex->FindRange(va.get(), ai, vb.get(), bi, found, limit);
                ASSERT_EQ(Sorted(ArraySet(found)), expected) << a << " " << b;
            }
            Range range(ai, smart_ptr<I_Value const>(va.get()), smart_ptr<I_Value const>(vb.get()), bi);
            smart_ptr<BitSet> bits = mIndex->FindAsBitSet(range, mNextRecID);
            ASSERT_EQ(bits ? bits->get_Count() : 0u, expected.size());
        }
    }

    static constexpr std::size_t kArrayRangeLimit = 20000;

    std::uint32_t Records() const { return mRecords; }
    RecID& NextRecID() { return mNextRecID; }

private:
    IndexFactory mFactory;
    bool mUnique;
    std::mt19937_64 mRandom;
    std::function<bool(long long)> mSharedKey;
    std::function<bool(long long)> mCountedKey;
    std::vector<std::pair<long long, RecID>> mCounted;
    bool mChecksBeforeAdds = false;
    KeyCodec mCodec;
    Cache mCache;
    smart_ptr<TestFile> mFile;
    smart_ptr<I_Index> mIndex;
    long long mLo = 0, mHi = 0;
    std::map<long long, std::set<RecID>> mModel;
    std::uint32_t mRecords = 0;
    RecID mNextRecID = 0;
    bool mLastDiagnose = false;
    bool mOrdered = true;
    bool mAddsUnlessHeld = false;
    bool mAddsUnlessPairHeld = false;
};

}  // namespace orx::test
