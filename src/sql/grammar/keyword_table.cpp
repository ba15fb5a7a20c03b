// The keyword index: buckets of the sorted table by first byte.
#include "sql/grammar/keyword_table.h"

#include <cstring>

#include "kernel/exceptions.h"

namespace orx::zsql {

// The table must already be sorted, because entries sharing a first byte have to stand together
// for one bucket to cover them. The pointer is kept and no entry is copied, so the table has to
// outlive the index.
LexerKeyWords::LexerKeyWords(ScanKeyword const* table, std::uint32_t count) : mTable(table), mCount(count) {
    // 0 is a valid bucket number, so -1 marks a first byte that no keyword begins with.
    for (std::int32_t& i : mIndex) i = -1;
    BuildIndexOfKeyWordArray();
}

void LexerKeyWords::BuildIndexOfKeyWordArray() {
    mLongest = 0;
    mBucketCount = 0;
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
        // A change of first byte closes the open bucket at the entry before and opens the next one
        // here.
        if (i > 0 && e.keyword[0] != mTable[i - 1].keyword[0]) {
            mBuckets[mBucketCount - 1].lastEntry = &mTable[i - 1];
            open(&e);
        }
    }
    // No later entry closes the last bucket, so it is closed at the end of the table.
    mBuckets[mBucketCount - 1].lastEntry = &mTable[mCount - 1];
    // A keyword may have at most 31 characters, which leaves room for the terminating zero in the
    // lookup's buffer of 32.
    if (mLongest >= kMaxKeywordLength)
        throw xInternalError(0x71000,
                             "Found token with length > 32 char. The size of NAMEDATALEN variable must be extended.");
}

ScanKeyword const* LexerKeyWords::ScanKeywordLookup(char const* begin, char const* end) const noexcept {
    std::size_t length = static_cast<std::size_t>(end - begin);
    // This also bounds the copy into word below. With an empty table mLongest is 0, so every
    // lookup ends here.
    if (length == 0 || length > mLongest) return nullptr;
    char word[kMaxKeywordLength];
    for (std::size_t i = 0; i < length; ++i) {
        char c = begin[i];
        word[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    word[length] = 0;
    std::int32_t bucket = mIndex[static_cast<unsigned char>(word[0])];
    if (bucket < 0) return nullptr;
    // Bisection over [low, high), both taken from the bucket.
    std::size_t low = static_cast<std::size_t>(mBuckets[bucket].firstEntry - mTable);
    // lastEntry is itself part of the bucket, hence the + 1 for a half-open range.
    std::size_t high = static_cast<std::size_t>(mBuckets[bucket].lastEntry - mTable) + 1;
    while (low < high) {
        std::size_t middle = low + (high - low - 1) / 2;  // the lower middle
        int c = std::strcmp(mTable[middle].keyword, word);
        if (c == 0) return &mTable[middle];
        if (c < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}

LexerKeyWords const& MakeLexerKeywords_ZDB() {
    static LexerKeyWords const sKeywords(ScanKeywords_ZDB, NumScanKeywords);
    return sKeywords;
}

}  // namespace orx::zsql
