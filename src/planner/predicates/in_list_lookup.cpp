#include "planner/predicates/in_list_lookup.h"

#include "expressions/constants/enode_date_time.h"
#include "expressions/constants/enode_errors.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/field_nodes/enode_indirect.h"
#include "expressions/parameter_def.h"
#include "zshared/errors/exception.h"

namespace orx {

namespace {

enum class ItemKind : std::uint8_t {
    kNull,       // the NULL constant: it matches nothing
    kConstant,   // a literal, the same for every run of the preparation
    kForRun,     // a placeholder or a variable: fixed for a run
    kPerRecord,  // anything else, read for each record
};

// Constants whose value moves between reads (the connection's last error,
// read once) are read for each record.
bool MovesBetweenReads(I_ENode* node) {
    return dynamic_cast<ENode_Error_Int*>(node) || dynamic_cast<ENode_ErrorStr*>(node);
}

bool IsLiteral(I_ENode* node) {
    return dynamic_cast<ENode_Int*>(node) || dynamic_cast<ENode_UInt*>(node) || dynamic_cast<ENode_Double*>(node) ||
           dynamic_cast<ENode_Str*>(node) || dynamic_cast<ENode_Str_UTF8*>(node) ||
           dynamic_cast<ENode_HexStr*>(node) || dynamic_cast<ENode_DateTime_Imp*>(node);
}

ItemKind KindOf(I_ENode* node, int depth = 0) {
    if (dynamic_cast<ENode_Null*>(node)) return ItemKind::kNull;
    // A user variable's definition answers through the caller's own value.
    if (MovesBetweenReads(node) || dynamic_cast<ENode_ParameterDef*>(node)) return ItemKind::kPerRecord;
    if (auto* holder = dynamic_cast<ENode_Indirect*>(node)) {
        // A variable holding a constant (or another such variable) is
        // fixed until it is assigned; one holding a column's node is not.
        I_ENode* target = holder->get_Target().get();
        if (!target || depth > 8 || KindOf(target, depth + 1) == ItemKind::kPerRecord) return ItemKind::kPerRecord;
        return ItemKind::kForRun;
    }
    if (!node->is_const() || node->get_ChildCount() != 0) return ItemKind::kPerRecord;
    return IsLiteral(node) ? ItemKind::kConstant : ItemKind::kForRun;
}

}  // namespace

bool InListLookup::Stale(I_ENode const& list) const {
    return !mMade || list.get_ChildCount() != mItemCount || (mForRun && mEpoch != RunValuesEpoch::Now());
}

void InListLookup::Make(I_ENode& list) {
    mGroups.clear();
    mOneByOne.clear();
    mHasNull = false;
    mForRun = false;
    mItemCount = list.get_ChildCount();
    std::vector<smart_ptr<I_ENode>> kept;
    std::vector<std::uint32_t> keptAt;
    for (std::uint32_t i = 1; i <= mItemCount; ++i) {
        smart_ptr<I_ENode> item = list.get_Child(i);
        switch (item ? KindOf(item.get()) : ItemKind::kPerRecord) {
            case ItemKind::kNull: mHasNull = true; break;
            case ItemKind::kPerRecord: mOneByOne.push_back(i); break;
            case ItemKind::kForRun: mForRun = true; [[fallthrough]];
            case ItemKind::kConstant:
                kept.push_back(std::move(item));
                keptAt.push_back(i);
                break;
        }
    }
    // Held before any value is read: an assignment from here on moves the epoch.
    if (mForRun && !mHeld) mHeld.emplace();
    mEpoch = RunValuesEpoch::Now();
    // One set for each result type: a set's keys are read in one reading.
    for (std::size_t k = 0; k < kept.size(); ++k) {
        std::uint32_t const type = kept[k]->get_ResultType(), valueType = kept[k]->get_ResultValueType();
        Group* group = nullptr;
        for (auto const& g : mGroups)
            if (g->cells.front()->get_ResultType() == type && g->cells.front()->get_ResultValueType() == valueType)
                group = g.get();
        if (!group) {
            mGroups.push_back(std::make_unique<Group>());
            group = mGroups.back().get();
        }
        group->cells.push_back(kept[k]);
        group->items.push_back(keptAt[k]);
    }
    // A NULL item beside one set's: the set answers unknown for a value
    // it does not hold, as Look does.
    if (mHasNull && mGroups.size() == 1) mGroups.front()->cells.push_back(nullptr);
    for (auto const& g : mGroups) g->set.Reset(&g->cells);
    mMade = true;
}

bool InListLookup::LooksUp(I_ENode& list) {
    if (Stale(list)) Make(list);
    return mOneByOne.empty() && mGroups.size() == 1;
}

ValueLookupSet* InListLookup::SoleSet(I_ENode& list, I_ENode* tested, I_Collator* collator) {
    if (!LooksUp(list) || mGroups.front()->oneByOne) return nullptr;
    Group& g = *mGroups.front();
    try {
        ValueLookupSet::Answer whole;
        g.set.ReadingForRun(tested, collator, whole);
    } catch (xException const&) {
        // As FindIn: a value refused as a key leaves the items one by one.
        g.oneByOne = true;
        return nullptr;
    }
    return &g.set;
}

ValueLookupSet::Answer InListLookup::FindIn(Group& g, I_ENode* tested, RecID id, I_Collator* collator) {
    if (g.oneByOne) return ValueLookupSet::Answer::kNotServed;
    try {
        return g.set.Find(tested, id, collator);
    } catch (xException const&) {
        // A value refused as a key (a text that is no date beside a date):
        // compared item by item, it is refused where it is reached, as before.
        g.oneByOne = true;
        return ValueLookupSet::Answer::kNotServed;
    }
}

}  // namespace orx
