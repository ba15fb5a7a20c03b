// JoinKeyProbe: the partners of a join over a link on values whose searched
// field has no index, found by one lookup a driving record rather than by a
// scan of that field's column for each. The searched side's key values are
// read once, in the form numbers compare in (ExactNumber: equal values of
// any two number types have one form), and kept sorted with their record
// ids; a driving record's key is converted into the searched field's type
// as the link's own search converts it (a key the field cannot hold
// exactly meets nothing), then looked up.
//
// The table is built from the smaller side: where the driving records are
// fewer than the searched ones (MakeFromDriving), the driving keys are read
// and sorted instead, the searched selection is walked once against them,
// and the partners of each driving record are kept for Find. Either way a
// driving record meets the same partners in the same order.
//
// Only what answers exactly as the link's search is served: one pair of
// number fields between two tables (not a table with itself). Make answers
// null for anything else, and the caller searches through the link.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "values/exact_number.h"
#include "zshared/containers/integer_positions.h"
#include "zshared/containers/set.h"
#include "zshared/values/i_value.h"

namespace orx {

class FieldCellRun;
class I_FieldEx;
class I_Link;
class I_TableEx;

class JoinKeyProbe {
public:
    // A probe of the records of `searched` (a selection of `to`) for the
    // link's search from the table `from`, or null where none serves.
    static std::unique_ptr<JoinKeyProbe> Make(I_Link* link, I_TableEx const* from, I_TableEx const* to,
                                              Set const& searched);
    // Whether a probe serves the link's search from `from` to `to`.
    static bool Serves(I_Link* link, I_TableEx const* from, I_TableEx const* to) {
        I_FieldEx* toField = nullptr;
        return New(link, from, to, toField) != nullptr;
    }
    // The same answers, the table built from the `driving` records (of
    // `from`) and `searched` walked once against it.
    static std::unique_ptr<JoinKeyProbe> MakeFromDriving(I_Link* link, I_TableEx const* from, I_TableEx const* to,
                                                         Set const& driving, Set const& searched);

    // The records of the searched selection linked to the driving record,
    // in ascending order; false when none is.
    bool Find(RecID driving, RecID const*& first, RecID const*& last);
    // For a probe Make built: the keys of the `driving` records (those Find
    // will be asked for, `most` the greatest) read once, in ascending
    // order, and each record's partners noted by its id, so that Find
    // reads no key for them; records outside them are found as before.
    // Does nothing where the ids spread far past their count.
    void SettleDriving(Set const& driving, RecID most);

private:
    JoinKeyProbe(I_FieldEx* from, I_FieldEx* to);
    struct Entry {
        ExactNumber key;
        RecID id;
    };
    static bool Less(Entry const& a, Entry const& b);
    // The probe of the link's fields from `from` to `to`, no key read yet;
    // null where none serves.
    static std::unique_ptr<JoinKeyProbe> New(I_Link* link, I_TableEx const* from, I_TableEx const* to,
                                             I_FieldEx*& toField);
    // The driving record's key as the searched field holds it; false when
    // it can meet nothing.
    // `run`, where given, reads the driving field's cells.
    bool DrivingKey(RecID driving, ExactNumber& key, FieldCellRun* run = nullptr);
    // The entries with the key, by record id.
    std::pair<std::vector<Entry>::const_iterator, std::vector<Entry>::const_iterator> EqualKeys(
        ExactNumber const& key) const;

    I_FieldEx* mFrom;
    I_TableEx const* mFromTable = nullptr;
    smart_ptr<I_Value> mFromValue;  // the driving record's key
    smart_ptr<I_Value> mToValue;    // converted into the searched type
    std::uint32_t mToType;          // the searched field's type
    std::vector<Entry> mEntries;    // by key, then by record id
    // Where every key is an integer: the distinct keys, each found in one
    // step, and the first entry of each (one more: the end).
    void IndexKeys();
    bool mKeysIndexed = false;
    IntegerPositions mKeys;
    std::vector<std::uint32_t> mKeyStarts;
    std::vector<RecID> mFound;      // the last Find's records
    // After SettleDriving: for each driving record's id, its partners'
    // range [first, second) of mEntryIds, or kUnsettled where its key was
    // not read; mEntryIds the entries' record ids in their order.
    static constexpr std::uint32_t kUnsettled = static_cast<std::uint32_t>(-1);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mSettled;
    std::vector<RecID> mEntryIds;
    // Built from the driving side: the driving records with partners, each
    // once per partner, ascending, and beside each its partner (a driving
    // record's partners ascending).
    bool mByDriving = false;
    std::vector<RecID> mDriving;
    std::vector<RecID> mPartners;
};

}  // namespace orx
