// TIndexContext: the state of one pair operation or one page search as it
// travels from the index through its pages. Made on the stack, zeroed, for
// one operation only.
#pragma once

#include <cstdint>
#include <limits>

#include "zshared/values/i_value.h"
#include "zshared/values/types.h"

namespace orx {

struct TIndexContext {
    // No comparison has been made yet.
    static constexpr std::int32_t kNotCompared = std::numeric_limits<std::int32_t>::min();

    I_Value const* Value = nullptr;
    RecID PairRecID = 0;
    bool ForInsert = false;
    bool SearchRightmost = false;
    std::uint32_t CompareLength = 0;
    // The operation has just made or appended an empty page: the pair goes
    // to its start and the in-page search is skipped.
    bool PlaceKnown = false;
    // The page stands where an earlier search of this key left it, its
    // in-page place found: the add's in-page search is skipped.
    bool PlaceFound = false;
    std::uint32_t FirstPage = 0;
    std::uint32_t LastPage = 0;
    std::uint32_t PageIndex = 0;
    // Below 0 the key lies before the page, 0 on it, above 0 after it; the
    // not-unique kinds use +-2 and +-4 for pages of a big group.
    std::int32_t CompareResult = kNotCompared;
    std::int32_t DistinctDelta = 0;
    // An add that finds its key held by an index refusing a second record
    // does not throw when FindHeld is set: it leaves the pages as they were
    // and gives the held key's (first) record id in HeldRecID.
    bool FindHeld = false;
    RecID HeldRecID = 0;
    // An add of a pair the index holds already leaves the pages as they
    // were and sets PairWasHeld, when RefuseHeldPair is set.
    bool RefuseHeldPair = false;
    bool PairWasHeld = false;
};

}  // namespace orx
