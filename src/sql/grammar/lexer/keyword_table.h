// The keyword table of the SQL dialect and the index the lexer looks words
// up through. The table (ScanKeywords_ZDB, generated from the vocabulary
// source) holds every reserved word in lower case, sorted in strcmp order,
// each with its own token type; a word found in it becomes a token of that
// type, any other word an identifier.
//
// The index is built once per process on first use (MakeLexerKeywords_ZDB)
// and only read afterwards, so lookups need no lock.
#pragma once

#include <cstdint>
#include <memory>

namespace orx::zsql {

struct ScanKeyword {
    char const* keyword;  // lower case, zero-terminated
    std::uint16_t length;
    std::uint16_t tokenType;
    std::uint32_t reserved;  // always 0
};

extern ScanKeyword const ScanKeywords_ZDB[];
extern std::uint32_t const NumScanKeywords;

// An index by first byte over a sorted keyword table: a lookup is one
// bucket and a bisection of its keywords as long as the word.
class LexerKeyWords {
public:
    // Builds the index at once (BuildIndexOfKeyWordArray). A keyword of 32
    // characters or more fails with xInternalError 0x71000.
    LexerKeyWords(ScanKeyword const* table, std::uint32_t count);

    // The entry of the word [begin, end), ASCII capitals folded; null when
    // the word is no keyword. Words longer than the longest keyword are not
    // compared at all.
    ScanKeyword const* ScanKeywordLookup(char const* begin, char const* end) const noexcept;

    std::uint32_t get_EntryCount() const noexcept { return mCount; }
    std::uint32_t get_Longest() const noexcept { return mLongest; }
    std::uint32_t get_BucketCount() const noexcept { return mBucketCount; }

    // A word as the bisection compares it: its bytes zero-padded to the
    // longest keyword, read big-endian eight at a time, so that comparing
    // the words in order ranks two words as strcmp ranks them.
    struct Key {
        std::uint64_t words[4];
    };

private:
    struct Bucket {
        char first;
        ScanKeyword const* firstEntry;
        ScanKeyword const* lastEntry;
    };
    // The keywords of one length in one bucket: a run of mByLength.
    struct LengthRun {
        std::uint32_t first;
        std::uint32_t count;
    };

    void BuildIndexOfKeyWordArray();
    void BuildLengthRuns();

    // A keyword table's words are shorter than this (the copy of a looked-up
    // word lives on the stack).
    static constexpr std::uint32_t kMaxKeywordLength = 32;

    ScanKeyword const* mTable;
    std::uint32_t mCount;
    std::uint32_t mLongest = 0;
    Bucket mBuckets[256] = {};
    std::uint32_t mBucketCount = 0;
    std::int32_t mIndex[256];
    std::uint32_t mKeyWords = 0;  // words of a key that are compared
    std::unique_ptr<Key[]> mKeys;  // one per table entry, in table order
    // A bucket's entries split by length (a word of another length is no
    // keyword of it), each part in table order: the bisection of a bucket
    // runs over the part of the word's length.
    std::unique_ptr<LengthRun[]> mRuns;  // kMaxKeywordLength per bucket
    std::unique_ptr<std::uint32_t[]> mByLength;  // table indexes
};

// The process's index over ScanKeywords_ZDB, made on the first call.
LexerKeyWords const& MakeLexerKeywords_ZDB();

}  // namespace orx::zsql
