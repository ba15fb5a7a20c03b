// The keyword index: buckets of the sorted table by first byte.
#include "sql/grammar/lexer/keyword_table.h"

#include <cstring>

#include "kernel/errors/exceptions.h"

namespace orx::zsql {

namespace {

using Key = LexerKeyWords::Key;

// Only A to Z change, whatever the locale, so the bytes of UTF-8 characters pass through
// unaltered.
inline char FoldAscii(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// The key of [begin, end) (at most 32 bytes), with ASCII capitals folded
// when asked. Like strcmp, a NUL ends the word; length answers where.
inline Key KeyOf(char const* begin, char const* end, bool fold, std::size_t& length) noexcept {
    // Starting from zeros supplies the padding: a word that is a prefix of another compares as
    // smaller, just as with strcmp.
    Key key{};
    std::size_t n = static_cast<std::size_t>(end - begin);
    if (n > 32) n = 32;
    std::size_t i = 0;
    // Word by word, each gathered in a register.
    for (std::size_t w = 0; w < 4 && i < n; ++w) {
        std::uint64_t v = 0;
        std::size_t stop = i + 8 < n ? i + 8 : n;
        std::size_t from = i;
        for (; i < stop; ++i) {
            // The byte is widened unsigned, so bytes from 0x80 up rank above ASCII, as in strcmp,
            // and do not smear sign bits over the word.
            unsigned c = static_cast<unsigned char>(begin[i]);
            if (c == 0) break;
            if (fold) c = static_cast<unsigned char>(FoldAscii(static_cast<char>(c)));
            v = v << 8 | c;
        }
        // Moves the gathered bytes to the top of the word. For "as", v is 0x6173 and the shift is
        // 8 * (8 - 2) = 48, giving 0x6173000000000000. If a NUL comes first, the shift would be
        // 64, which is undefined; the mask makes it 0, and v is 0 anyway.
        key.words[w] = v << ((8 * (8 - (i - from))) & 63);
        if (i < stop) break;  // a NUL
    }
    length = i;
    return key;
}

// Only the first words need comparing: a looked-up word is no longer than the longest keyword, so
// the rest is zero on both sides.
inline int Compare(Key const& a, Key const& b, std::uint32_t words) noexcept {
    for (std::uint32_t i = 0; i < words; ++i)
        if (a.words[i] != b.words[i]) return a.words[i] < b.words[i] ? -1 : 1;
    return 0;
}

}  // namespace

LexerKeyWords::LexerKeyWords(ScanKeyword const* table, std::uint32_t count) : mTable(table), mCount(count) {
    for (std::int32_t& i : mIndex) i = -1;
    BuildIndexOfKeyWordArray();
}

void LexerKeyWords::BuildIndexOfKeyWordArray() {
    mLongest = 0;
    mBucketCount = 0;
    // Leaves the key and run arrays null. No lookup reaches them, since mLongest stays 0 and
    // ScanKeywordLookup returns first.
    if (mCount == 0) return;
    auto open = [this](ScanKeyword const* entry) {
        Bucket& b = mBuckets[mBucketCount];
        b.first = entry->keyword[0];
        b.firstEntry = entry;
        mIndex[static_cast<unsigned char>(b.first)] = static_cast<std::int32_t>(mBucketCount);
        ++mBucketCount;
    };
    open(&mTable[0]);
    for (std::uint32_t i = 0; i < mCount; ++i) {
        ScanKeyword const& e = mTable[i];
        if (e.length > mLongest) mLongest = e.length;
        if (i > 0 && e.keyword[0] != mTable[i - 1].keyword[0]) {
            mBuckets[mBucketCount - 1].lastEntry = &mTable[i - 1];
            open(&e);
        }
    }
    mBuckets[mBucketCount - 1].lastEntry = &mTable[mCount - 1];
    if (mLongest >= kMaxKeywordLength)
        throw xInternalError(0x71000,
                             "Found token with length > 32 char. The size of NAMEDATALEN variable must be extended.");
    // Rounds up to whole words of eight bytes: a longest keyword of 17 characters needs (17 + 7) /
    // 8 = 3.
    mKeyWords = (mLongest + 7) / 8;
    mKeys = std::make_unique<Key[]>(mCount);
    for (std::uint32_t i = 0; i < mCount; ++i) {
        char const* k = mTable[i].keyword;
        std::size_t length = 0;
        mKeys[i] = KeyOf(k, k + strnlen(k, kMaxKeywordLength), false, length);
    }
    BuildLengthRuns();
}

// A counting sort by bucket and length: count each run, turn the counts into start positions, then
// place the entries. If one bucket holds lengths 3, 2, 3, the run of length 2 starts at 0, that of
// length 3 at 1, and mByLength becomes 1, 0, 2.
void LexerKeyWords::BuildLengthRuns() {
    mRuns = std::make_unique<LengthRun[]>(std::size_t{mBucketCount} * kMaxKeywordLength);
    mByLength = std::make_unique<std::uint32_t[]>(mCount);
    // Each entry's run: its bucket as BuildIndexOfKeyWordArray numbers them,
    // and the length a strcmp sees.
    auto runOf = [this](std::uint32_t i, std::uint32_t bucket) -> LengthRun& {
        return mRuns[std::size_t{bucket} * kMaxKeywordLength + strnlen(mTable[i].keyword, kMaxKeywordLength - 1)];
    };
    auto forEach = [this](auto&& visit) {
        std::uint32_t bucket = 0;
        for (std::uint32_t i = 0; i < mCount; ++i) {
            // Must advance exactly where BuildIndexOfKeyWordArray opens a bucket, or the runs
            // would not match the numbers in mIndex.
            if (i > 0 && mTable[i].keyword[0] != mTable[i - 1].keyword[0]) ++bucket;
            visit(i, bucket);
        }
    };
    forEach([&](std::uint32_t i, std::uint32_t bucket) { ++runOf(i, bucket).count; });
    std::uint32_t at = 0;
    for (std::size_t r = 0; r < std::size_t{mBucketCount} * kMaxKeywordLength; ++r) {
        mRuns[r].first = at;
        at += mRuns[r].count;
        // The count is cleared to serve as the fill position below, and is back at its full value
        // once all entries are placed.
        mRuns[r].count = 0;
    }
    forEach([&](std::uint32_t i, std::uint32_t bucket) {
        LengthRun& run = runOf(i, bucket);
        // Entries are placed in table order, so each run stays sorted, which the bisection depends
        // on.
        mByLength[run.first + run.count++] = i;
    });
}

ScanKeyword const* LexerKeyWords::ScanKeywordLookup(char const* begin, char const* end) const noexcept {
    std::size_t length = static_cast<std::size_t>(end - begin);
    if (length == 0 || length > mLongest) return nullptr;
    // KeyOf also rewrites length, to the position of a NUL if the word contains one, so the run
    // chosen below agrees with the key.
    Key word = KeyOf(begin, end, true, length);
    std::int32_t bucket = mIndex[static_cast<unsigned char>(FoldAscii(*begin))];
    if (bucket < 0) return nullptr;
    // Bisection of the bucket's keywords of the word's length.
    LengthRun const& run = mRuns[static_cast<std::size_t>(bucket) * kMaxKeywordLength + length];
    // When no keyword of the bucket has this length the run is empty, and the loop ends without a
    // comparison.
    std::size_t low = run.first;
    std::size_t high = low + run.count;
    while (low < high) {
        std::size_t middle = low + (high - low - 1) / 2;  // the lower middle
        std::uint32_t entry = mByLength[middle];
        int c = Compare(mKeys[entry], word, mKeyWords);
        if (c == 0) return &mTable[entry];
        if (c < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}

LexerKeyWords const& MakeLexerKeywords_ZDB() {
    // If the constructor throws, the static remains uninitialized and the next call tries again.
    static LexerKeyWords const sKeywords(ScanKeywords_ZDB, NumScanKeywords);
    return sKeywords;
}

}  // namespace orx::zsql
