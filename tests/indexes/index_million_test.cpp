// A million pairs in not-unique and unique indexes of every integer width,
// checked by the model harness: adds mixed with deletes, a few hot keys whose
// record ids fill big page groups, both byte orders, a reopen, and a full
// diagnosis, walk and sample of searches at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "indexes/index_harness.h"
#include "indexes/kinds/index_not_unique.h"
#include "indexes/kinds/index_unique.h"
#include "zshared/strings/type_names.h"

namespace orx {
namespace {

// Sanitized builds run many times slower: they check the same paths with
// fewer pairs.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::uint32_t kScale = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr std::uint32_t kScale = 10;
#else
constexpr std::uint32_t kScale = 1;
#endif
#else
constexpr std::uint32_t kScale = 1;
#endif

constexpr std::uint32_t kMillion = 1000000 / kScale;
constexpr std::uint32_t kSmaller = 100000 / kScale;

struct Case {
    std::uint32_t type;
    bool unique;
    bool swap;
    std::uint32_t pairs;
};

std::string CaseName(Case const& c) {
    return std::string(TypeCode2String(c.type).toUtf8()) + (c.unique ? "_Unique" : "_NotUnique") +
           (c.swap ? "_Swapped" : "_Native") + "_" + std::to_string(c.pairs);
}

// Every width, kind and byte order at a smaller count, and every width and
// kind at a million pairs in one byte order.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (std::uint32_t type : {kTypeByte, kTypeShort, kTypeUShort, kTypeMedium, kTypeUMedium, kTypeLong, kTypeULong,
                               kTypeLLong, kTypeULLong})
        for (bool unique : {false, true})
            for (bool swap : {false, true}) cases.push_back({type, unique, swap, kSmaller});
    // A million pairs for every width and kind, the byte order alternating
    // from width to width so both orders meet both kinds at full size.
    bool swap = false;
    for (std::uint32_t type : {kTypeByte, kTypeShort, kTypeUShort, kTypeMedium, kTypeUMedium, kTypeLong, kTypeULong,
                               kTypeLLong, kTypeULLong}) {
        for (bool unique : {false, true}) cases.push_back({type, unique, unique != swap, kMillion});
        swap = !swap;
    }
    return cases;
}

test::IndexFactory FactoryFor(bool unique) {
    return [unique](smart_ptr<I_Value> key, smart_ptr<I_File> file) {
        return unique ? CreateIndex_Unique(key, file, 1, String(u"idx")) : CreateIndex_NotUnique(key, file, 1, String(u"idx"));
    };
}

// Fills the harness up to the case's pairs (or every key a narrow unique
// index can hold), one delete of a random live pair in five operations.
class Filler {
public:
    Filler(test::IndexHarness& h, Case const& c) : mH(h), mCase(c), mRandom(c.type * 31 + c.unique) {
        test::KeyRange(c.type, mLo, mHi);
        unsigned long long span = static_cast<unsigned long long>(mHi - mLo) + 1;
        mModulus = std::min<unsigned long long>(span, 1ULL << 32);  // a power of two for every width
        mStep = static_cast<long long>(span / mModulus);
        long long third = (mHi - mLo) / 3;
        mHot = {mLo + third, mLo + 2 * third + 1, mHi};
    }

    void Run() {
        std::uint64_t op = 0;
        while (mLive.size() < mCase.pairs && (!mCase.unique || mNext < mModulus)) {
            if (++op % 5 == 0 && !mLive.empty()) {
                DeleteRandom();
            } else {
                RecID id = ++mH.NextRecID();
                long long key = NextKey();
                mH.Add(key, id);
                mLive.emplace_back(key, id);
            }
            if (::testing::Test::HasFatalFailure()) return;
        }
    }

    std::vector<long long> const& HotKeys() const { return mHot; }

private:
    // Unique keys walk the range by an odd multiplier, so none repeats; the
    // others are spread, with three in ten on the hot keys.
    long long NextKey() {
        if (mCase.unique) return mLo + static_cast<long long>((mNext++ * 2654435761ULL) % mModulus) * mStep;
        std::uniform_int_distribution<int> pick(0, 9);
        int p = pick(mRandom);
        if (p < 3) return mHot[p];
        std::uniform_int_distribution<long long> any(mLo, mHi);
        return any(mRandom);
    }

    void DeleteRandom() {
        std::uniform_int_distribution<std::size_t> at(0, mLive.size() - 1);
        std::size_t i = at(mRandom);
        mH.Delete(mLive[i].first, mLive[i].second);
        mLive[i] = mLive.back();
        mLive.pop_back();
    }

    test::IndexHarness& mH;
    Case mCase;
    std::mt19937_64 mRandom;
    long long mLo = 0, mHi = 0;
    unsigned long long mModulus = 1, mNext = 0;
    long long mStep = 1;
    std::vector<long long> mHot;
    std::vector<std::pair<long long, RecID>> mLive;
};

class MillionPairs : public ::testing::TestWithParam<Case> {};

TEST_P(MillionPairs, HarnessAgreesAfterAddsDeletesAndReopen) {
    Case const& c = GetParam();
    // A cache that holds the whole file: the run checks the index, not paging.
    test::IndexHarness h(FactoryFor(c.unique), c.type, c.swap, c.unique, 2027 + c.type, {}, 8192);
    Filler filler(h, c);
    ASSERT_NO_FATAL_FAILURE(filler.Run());
    if (!c.unique) {
        // The hot keys hold far more record ids than a page.
        std::uint32_t count = 0;
        ASSERT_TRUE(h.Index().ValueExists(*test::MakeKey(c.type, filler.HotKeys()[0]), &count));
        ASSERT_GT(count, c.pairs / 20);
    }
    // One full check at the end: the walk, counts and searches over a
    // million pairs cost more than the changes themselves.
    h.Reopen();
    // Random changes after the reopen, refused duplicates among them for
    // unique kinds; then one big group shrinks to a few record ids.
    ASSERT_NO_FATAL_FAILURE(h.RandomBatch(static_cast<int>(std::min<std::uint32_t>(c.pairs / 5, 20000))));
    if (!c.unique) {
        long long hot = filler.HotKeys()[0];
        std::vector<RecID> ids(h.Model().at(hot).begin(), h.Model().at(hot).end());
        for (std::size_t i = 10; i < ids.size(); ++i) h.Delete(hot, ids[i]);
    }
    ASSERT_NO_FATAL_FAILURE(h.Verify());
}

INSTANTIATE_TEST_SUITE_P(AllWidths, MillionPairs, ::testing::ValuesIn(Cases()),
                         [](auto const& info) { return CaseName(info.param); });

}  // namespace
}  // namespace orx
