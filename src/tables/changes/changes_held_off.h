// The tables that take no change on this thread for a while: a foreign
// key's rule that fires the row triggers of the records it rewrites does so
// inside the change of the key's record, whose table's buffer holds that
// change (new values, dirty marks, previous values) until it is written; a
// statement of a trigger's body that changed such a table would be written
// over by the change still to come, or leave the key's index short of the
// records it adds. Such a statement is refused (xFeatureError 0xA000,
// naming the table and the rule's link), and the whole change with it;
// but the key's table, whose buffer the rule keeps round the triggers,
// takes a plain INSERT (one that updates no record on a clash), whose
// records the key record's new keys are judged against once the triggers
// are done.
#pragma once

#include <vector>

#include "zshared/strings/string.h"

namespace orx {

class I_TableEx;

class StChangesHeldOff {
public:
    // `tables` take no change until this ends; `link` names the rule.
    // `adds`, one of them, takes a plain INSERT all the same.
    StChangesHeldOff(std::vector<I_TableEx const*> tables, String link, I_TableEx const* adds = nullptr);
    ~StChangesHeldOff();
    StChangesHeldOff(StChangesHeldOff const&) = delete;
    StChangesHeldOff& operator=(StChangesHeldOff const&) = delete;

    // Throws when `table` is held off by a guard alive on this thread;
    // `adds`: the change is a plain INSERT.
    static void Refuse(I_TableEx const* table, bool adds = false);

    // Whether a plain INSERT into the table that takes one was let in.
    bool get_Added() const { return mAdded; }

private:
    std::vector<I_TableEx const*> mTables;
    String mLink;
    I_TableEx const* mAdds;
    bool mAdded = false;
    StChangesHeldOff* mOuter;
};

}  // namespace orx
