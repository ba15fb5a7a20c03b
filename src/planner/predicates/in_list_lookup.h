// InListLookup: the items of an IN list whose values hold for a run of the
// statement (constants, placeholders, variables and parameters), kept as
// lookup sets, one for each result type among them, so that a record's
// tested value is looked up rather than compared with every item. Items
// that read a column or an enclosing query's row are compared one by one,
// as are the items of a set that cannot serve the tested value's reading.
//
// Constants are read once for the preparation; a list holding a
// placeholder or a variable is read again at the first record after the
// run's values moved (run_values_epoch.h): a prepared statement run with
// new bindings, a variable assigned between two runs of a loop's
// statement, looks up the values as they are then.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "expressions/run_values_epoch.h"
#include "planner/predicates/value_lookup_set.h"

namespace orx {

class I_Collator;
class I_ENode;

class InListLookup {
public:
    InListLookup() = default;
    // A copy (of a tree) makes its own sets over its own items.
    InListLookup(InListLookup const&) {}
    InListLookup& operator=(InListLookup const&) = delete;

    // The items changed (a preparation): the sets are made again.
    void Forget() { mMade = false; }

    // Whether the list holds the tested value of the record: kFound, or
    // kMissing, or kUnknown when no item was found but a NULL item or
    // value (or an unordered one) left the answer open. `list` holds the
    // items as its children (1-based); the items that are not looked up
    // are given by their child index to `compare`, which answers whether
    // the item equals the value (and notes an unknown comparison itself).
    template <class Compare>
    ValueLookupSet::Answer Look(I_ENode& list, I_ENode* tested, RecID id, I_Collator* collator, Compare compare);

    // Whether one set holds every item (NULL items but one set's, none
    // read per record), for a caller that looks many values up itself.
    bool LooksUp(I_ENode& list);
    // That set, its keys built for `tested`'s reading beside them; null
    // where it does not hold every item or its values failed to read as
    // keys (the records then go through Look).
    ValueLookupSet* SoleSet(I_ENode& list, I_ENode* tested, I_Collator* collator);

private:
    struct Group {
        std::vector<smart_ptr<I_ENode>> cells;
        std::vector<std::uint32_t> items;  // their child indexes
        ValueLookupSet set;
        bool oneByOne = false;  // its values failed to read as keys: compared as before
    };

    void Make(I_ENode& list);
    bool Stale(I_ENode const& list) const;
    // The group's answer; kNotServed for one whose values could not be read as keys.
    static ValueLookupSet::Answer FindIn(Group& g, I_ENode* tested, RecID id, I_Collator* collator);

    bool mMade = false;
    bool mForRun = false;  // an item reads a value bound for the run
    std::uint32_t mItemCount = 0;
    std::uint64_t mEpoch = 0;
    bool mHasNull = false;
    std::vector<std::unique_ptr<Group>> mGroups;
    std::vector<std::uint32_t> mOneByOne;  // items read per record
    std::optional<RunValuesEpoch::StHeld> mHeld;
};

template <class Compare>
ValueLookupSet::Answer InListLookup::Look(I_ENode& list, I_ENode* tested, RecID id, I_Collator* collator,
                                          Compare compare) {
    using Answer = ValueLookupSet::Answer;
    if (Stale(list)) Make(list);
    bool unknown = mHasNull;
    for (auto const& g : mGroups) {
        Answer const a = FindIn(*g, tested, id, collator);
        if (a == Answer::kFound) return a;
        if (a == Answer::kUnknown) unknown = true;
        if (a == Answer::kNotServed)
            for (std::uint32_t item : g->items)
                if (compare(item)) return Answer::kFound;
    }
    for (std::uint32_t item : mOneByOne)
        if (compare(item)) return Answer::kFound;
    return unknown ? Answer::kUnknown : Answer::kMissing;
}

}  // namespace orx
