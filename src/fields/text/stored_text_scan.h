// A scan of a string field's stored texts by a predicate that reads only a
// text's UTF-16 units (LIKE without a collator). The field's storage loads a
// run of records at a time on the calling thread, copying its cells or its
// pages' strings as they are, the next run while the last is tested; the
// run's records are tested where they lie in the copy,
// split by whole result words across worker tasks, each part writing words
// of its own, so the result is the same set as one thread's. Each record's
// text is cut as reading it into a value cuts it: at its first zero unit and
// at the value's maximum length.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fields/predicates.h"
#include "zshared/containers/bit_set.h"

namespace orx {

class StoredTexts {
public:
    virtual ~StoredTexts() = default;

    // Where one thread's walk over a loaded run stands, and room for a text
    // that cannot be read in place.
    struct Cursor {
        std::size_t at = 0;
        std::u16string scratch;
    };

    // How many records a run holds at most (a multiple of 64).
    virtual RecID get_RunRecords() const = 0;
    // Loads the texts of the members of `wanted` (every record, when null)
    // among first..last, on the calling thread. Records the storage does
    // not hold read as empty.
    virtual void Load(RecID first, RecID last, BitSet const* wanted) = 0;
    // The stored units of a loaded record, asked in ascending order of ids
    // through one cursor; called from several threads at once, each with
    // its own cursor and its own ids.
    virtual std::u16string_view Units(RecID id, Cursor& cursor) const = 0;
};

// How many of the n units come before the first zero unit: where reading
// the text into a value cuts it.
std::size_t UnitsBeforeZero(char16_t const* p, std::size_t n);

// Records a part of a scan takes at least, and records a run holds at most.
// Settings, so that tests can make small tables split.
extern std::atomic<std::size_t> gTextScan_RecordsPerTask;
extern std::atomic<std::size_t> gTextScan_RecordsPerRun;

// Marks in `out` (the words of a result set of records' capacity or more) the
// members of `records`, less those of `nulls`, whose text passes
// `predicate.TestUnits`; answers the number marked. The two storages take
// runs in turn: one is loaded while the other's is tested.
RecID ScanStoredTexts(StoredTexts* const (&texts)[2], BitSet const& records, BitSet const* nulls,
                      std::uint32_t maxChars, Predicate_Field const& predicate, std::uint64_t* out);

}  // namespace orx
