// JoinExpressionKeys: the records of one side of a join step by the value
// of an expression over that side's table, for an ON whose equality holds
// no plain field on one side (tb.x + 1 = ta.k, UPPER(tb.s) = ta.s): each
// side's expression is computed once a record and a record's partners
// found in one step, where the step would otherwise judge every pair of
// records.
//
// The key reads a value as the equality reads the pair (its reading:
// integers, reals, exact numbers, money, dates and times, texts), so that
// two values the equality takes as equal always share a key: a number by
// its nearest double (-0 as 0, every NaN alike), a date or time by its
// instant, a text by the bytes of its collator's sort key (by its code
// units for a field without a collation). Two values that only share a key
// are told apart by the equality itself, which still judges each pair the
// keys make. NULL meets nothing. An equality of two kinds that never
// compare (a variant beside any value, an array beside a number) holds for
// no pair: its reading kNeverEqual gives no value a key, so no record meets
// another. An equality read any other way (BLOBs, enumeration constants,
// arrays) is not keyed: the caller pairs every record, as before. An
// enumeration beside a text keys both by the enumeration's numbers (the
// text by the identifier it names).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "expressions/i_enode.h"
#include "schema/i_type.h"
#include "zshared/containers/set.h"

namespace orx {

class I_Collator;
class ValueRun;

class JoinExpressionKeys {
public:
    // The reading of an equality that holds for no pair.
    static constexpr std::uint32_t kNeverEqual = 0x100;

    // How an equality of the two values reads them, when its values are
    // keyed; 0 when they are not.
    static std::uint32_t ReadingOf(I_ENode const& left, I_ENode const& right);

    // Whether the value over one table is NULL wherever every field of it
    // that it reads is NULL (a field, arithmetic, CAST, UPPER or LOWER
    // over such a value), so that a row whose record of that table an
    // outer step left missing meets no record by it; false where it may
    // not be (COALESCE, a constant beside the field, any other function).
    static bool NullWhereItsFieldsAre(I_ENode const& value);

    // collator: the equality's own (texts; the system's when null). The
    // equality's two values tell an enumeration reading its type.
    JoinExpressionKeys(std::uint32_t reading, I_Collator* collator, I_ENode* one = nullptr, I_ENode* other = nullptr);

    // Reads the expression over each record of `records`; false when the
    // texts' collator gives no key (the caller then pairs every record).
    // With a run (TakesRunNumbers), its numbers for the records in
    // ascending order, the expression's own read for those it leaves.
    bool Build(I_ENode& expression, Set const& records, ValueRun* run = nullptr, bool real = false);
    // The records, in the order Build met them, whose key is the value of
    // `expression` (over the other side's table) at `record`; null for none.
    std::vector<RecID> const* Find(I_ENode& expression, RecID record) const;
    // The records whose key is the value of `expression` over a record of
    // its table that an outer step left missing, each field it reads NULL
    // (COALESCE(x.v, 0) reads 0); null for none (a NULL value).
    std::vector<RecID> const* FindOverMissing(I_ENode& expression) const;
    // Build, the records of a missing record (record 0) filed as well,
    // under the value over NULLs where it is not NULL.
    bool BuildWithMissing(I_ENode& expression, Set const& records);
    // The rows 0 to count - 1 of a join (in place of records) by the value
    // of an expression over several of its tables: `bind` puts the
    // expression's fields on the row's records (a missing one reads NULL)
    // before its value is read; the fields read their tables again after.
    // Find then answers the rows.
    bool BuildOverRows(I_ENode& expression, std::size_t count, std::function<void(std::size_t)> const& bind);

    // The value's key; false for NULL. For integers, date-times and
    // enumerations (ExactKeys) the key is the value itself: two values
    // share a key exactly when the equality takes them as equal.
    bool KeyOf(I_ENode& expression, RecID record, std::uint64_t& key) const;
    bool ExactKeys() const;
    // Whether the texts' collator gives keys (Build's and BuildOverRows' test).
    bool KeysReadable() const;
    // For a run that computes the other side's value a chunk of records at
    // a time (its numbers' 64 bits: a long long, or a double where real):
    // whether the keys take its numbers as KeyOf would, and the key of one.
    bool TakesRunNumbers(I_ENode const& expression, bool real) const;
    std::uint64_t KeyOfRunNumber(std::uint64_t bits, bool real) const;
    // The records filed under the key; null for none.
    std::vector<RecID> const* FindKey(std::uint64_t key) const {
        auto const found = mRecords.find(key);
        return found == mRecords.end() ? nullptr : &found->second;
    }
    // Whether the other keys read values as these do: the same reading,
    // collator and enumeration, so that one's keys serve the other.
    bool ReadsAs(JoinExpressionKeys const& other) const {
        return mReading == other.mReading && mCollator == other.mCollator && mEnumeration == other.mEnumeration;
    }

private:
    // The key of the value over a missing record, each field it reads
    // NULL; false for NULL.
    bool KeyOverMissing(I_ENode& expression, std::uint64_t& key) const;
    bool TextKey(I_ENode& expression, RecID record, std::uint64_t& key) const;

    std::uint32_t mReading;
    I_Collator* mCollator;
    smart_ptr<I_Type_Enumerated> mEnumeration;
    std::unordered_map<std::uint64_t, std::vector<RecID>> mRecords;
};

}  // namespace orx
