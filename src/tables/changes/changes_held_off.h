// The tables that take no change on this thread for a while: a foreign
// key's rule that fires the row triggers of the records it rewrites does so
// inside the change of the key's record, whose table's buffer holds that
// change (new values, dirty marks, previous values) until it is written; a
// statement of a trigger's body that changed such a table would be written
// over by the change still to come, or leave the key's index short of the
// records it adds. Such a statement is refused (xFeatureError 0xA000,
// naming the table and the rule's link), and the whole change with it.
#pragma once

#include <vector>

#include "zshared/strings/string.h"

namespace orx {

class I_TableEx;

class StChangesHeldOff {
public:
    // `tables` take no change until this ends; `link` names the rule.
    StChangesHeldOff(std::vector<I_TableEx const*> tables, String link);
    ~StChangesHeldOff();
    StChangesHeldOff(StChangesHeldOff const&) = delete;
    StChangesHeldOff& operator=(StChangesHeldOff const&) = delete;

    // Throws when `table` is held off by a guard alive on this thread.
    static void Refuse(I_TableEx const* table);

private:
    std::vector<I_TableEx const*> mTables;
    String mLink;
    StChangesHeldOff* mOuter;
};

}  // namespace orx
