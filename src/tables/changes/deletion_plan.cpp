#include "tables/changes/deletion_plan.h"

#include <algorithm>
#include <iterator>

#include "links/i_link.h"
#include "tables/changes/change_log.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

// The depth of the deletions running on this thread.
thread_local unsigned tlsDeletionDepth = 0;
// The ends of the deletions running on this thread that take what their
// rules leave, outer first.
thread_local std::vector<std::vector<std::function<void()>>*> tlsOpenEnds;

}  // namespace

StDeletion::StDeletion() : mOutermost(tlsDeletionDepth == 0) { ++tlsDeletionDepth; }

StDeletion::~StDeletion() { --tlsDeletionDepth; }

StDeletionsApart::StDeletionsApart() : mDepth(tlsDeletionDepth) { tlsDeletionDepth = 0; }

StDeletionsApart::~StDeletionsApart() { tlsDeletionDepth = mDepth; }

bool DeletionPlan::Marks::Insert(RecID id) {
    for (std::size_t i = 0; i < mListed; ++i)
        if (mList[i] == id) return false;
    if (mMany.empty() && mListed < kListed) {
        mList[mListed++] = id;
        return true;
    }
    return mMany.insert(id).second;
}

bool DeletionPlan::Marks::Contains(RecID id) const {
    for (std::size_t i = 0; i < mListed; ++i)
        if (mList[i] == id) return true;
    return mMany.count(id) != 0;
}

DeletionPlan::Visit& DeletionPlan::VisitOf(I_TableEx* table) {
    for (Visit& v : mVisits)
        if (v.table == table) return v;
    // Each table a cascade enters must take a change at all, as its own
    // deletions will ask.
    table->CheckRecordChangeHead();
    mVisits.push_back(Visit{table, false, {}});
    return mVisits.back();
}

void DeletionPlan::PlanRules(Visit& visit, RecID id) {
    // From the last link to the first, as the deletion applies them.
    I_TableEx* table = visit.table;
    for (std::uint16_t i = table->get_LinkCount(); i > 0; --i)
        if (smart_ptr<I_Link> link = table->get_Link(i)) link->PlanDeletion(id, table, *this);
}

void DeletionPlan::Visit_(Visit& visit, RecID id) {
    if (!visit.ruled.Insert(id)) return;
    if (!visit.allChecked) visit.table->Check_OnDeleteRecord(id);
    PlanRules(visit, id);
}

void DeletionPlan::Reach(I_TableEx* table, Set const& records) {
    if (!table || records.get_IsEmpty()) return;
    Pending pending{table, {}};
    pending.records.reserve(records.get_Count());
    // A forward walk of a bit set reads only the blocks its members are in
    // (an index search answers a sparse set of the whole table).
    if (records.get_Kind() == ESetKind::kBitSet) {
        auto const& bits = static_cast<BitSet const&>(records);
        for (RecID r = bits.FindFirst(); r != 0; r = bits.FindNext(r)) pending.records.push_back(r);
    } else {
        smart_ptr<SetIterator> it = records.MakeNewIterator();
        for (RecID r = it->First(); r; r = it->Next()) pending.records.push_back(r);
    }
    mPending.push_back(std::move(pending));
}

void DeletionPlan::Reach(I_TableEx* table, RecID id) {
    if (!table || id == 0) return;
    mPending.push_back(Pending{table, {id}});
}

void DeletionPlan::SetsDefault(void const* rule, I_TableEx* table, Set const& records,
                               std::function<void(DeletionPlan const*)> judge) {
    if (!table || records.get_IsEmpty()) return;
    auto at = std::find_if(mDefaulted.begin(), mDefaulted.end(),
                           [&](DefaultsToJudge::Defaulted const& d) { return d.rule == rule && d.table == table; });
    if (at == mDefaulted.end()) {
        mDefaulted.push_back(DefaultsToJudge::Defaulted{rule, table, new ArraySet, std::move(judge)});
        at = std::prev(mDefaulted.end());
    }
    smart_ptr<SetIterator> it = records.MakeNewIterator();
    for (RecID r = it->First(); r; r = it->Next()) at->records->Append(r);
}

DeletionPlan::Visit const* DeletionPlan::VisitFound_(I_TableEx const& table) const {
    for (Visit const& v : mVisits)
        if (v.table == &table) return &v;
    return nullptr;
}

bool DeletionPlan::LeavesAnyOf(DeletionPlan const* plan, I_TableEx const& table, Set const& records) {
    Visit const* visit = plan ? plan->VisitFound_(table) : nullptr;
    if (visit && visit->allChecked) return false;
    auto leaves = [&](RecID r) { return plan ? !visit || !visit->ruled.Contains(r) : table.get_RecordExists(r); };
    // The first record left answers.
    if (records.get_Kind() == ESetKind::kBitSet) {
        auto const& bits = static_cast<BitSet const&>(records);
        for (RecID r = bits.FindFirst(); r != 0; r = bits.FindNext(r))
            if (leaves(r)) return true;
        return false;
    }
    auto const& items = static_cast<ArraySet const&>(records);
    return std::any_of(items.begin(), items.end(), leaves);
}

DefaultsToJudge DeletionPlan::JudgeDefaults(I_TableEx const& table) {
    DefaultsToJudge atEnd;
    bool const later = OpenChangeLogOf(table) != nullptr;
    if (later) atEnd.Open_();
    for (DefaultsToJudge::Defaulted& d : mDefaulted) {
        if (!LeavesAnyOf(this, *d.table, *d.records)) continue;
        if (later)
            atEnd.mList.push_back(std::move(d));
        else
            d.judge(this);
    }
    return atEnd;
}

DefaultsToJudge::DefaultsToJudge(DefaultsToJudge&& other) noexcept
    : mList(std::move(other.mList)), mLeft(std::move(other.mLeft)) {}

DefaultsToJudge& DefaultsToJudge::operator=(DefaultsToJudge&& other) noexcept {
    if (this != &other) {
        Close_();
        mList = std::move(other.mList);
        mLeft = std::move(other.mLeft);
    }
    return *this;
}

DefaultsToJudge::~DefaultsToJudge() { Close_(); }

void DefaultsToJudge::Open_() {
    mLeft = std::make_unique<Left>();
    tlsOpenEnds.push_back(mLeft.get());
}

void DefaultsToJudge::Close_() const {
    if (!mLeft) return;
    auto const at = std::find(tlsOpenEnds.begin(), tlsOpenEnds.end(), mLeft.get());
    if (at != tlsOpenEnds.end()) tlsOpenEnds.erase(at);
}

bool DefaultsToJudge::get_TakesLeft() { return !tlsOpenEnds.empty(); }

void DefaultsToJudge::LeaveForEnd(std::function<void()> judge) {
    if (tlsOpenEnds.empty()) {
        judge();
        return;
    }
    tlsOpenEnds.back()->push_back(std::move(judge));
}

void DefaultsToJudge::Judge() const {
    for (Defaulted const& d : mList)
        if (DeletionPlan::LeavesAnyOf(nullptr, *d.table, *d.records)) d.judge(nullptr);
    if (!mLeft) return;
    Close_();
    for (auto const& judge : *mLeft) judge();
}

void DeletionPlan::Drain() {
    // The list grows while it is walked: entries are taken by position.
    for (; mNext < mPending.size(); ++mNext) {
        I_TableEx* table = mPending[mNext].table;
        std::vector<RecID> records = std::move(mPending[mNext].records);
        Visit& visit = VisitOf(table);
        for (RecID r : records)
            // A cascade passes over a record that is gone.
            if (table->get_RecordExists(r)) Visit_(visit, r);
    }
}

DefaultsToJudge DeletionPlan::Check(I_TableEx& table, BitSet const& records, bool whole) {
    DeletionPlan plan;
    Visit& visit = plan.VisitOf(&table);
    // Every record's own checks come first, as the deletions make them.
    records.ForEach([&](RecID r) {
        if (table.get_RecordExists(r)) table.Check_OnDeleteRecord(r);
    });
    if (whole) {
        visit.allChecked = true;
        // The records of an emptied table are not ruled one by one: should a
        // rule reach one of them, its own rules are asked then.
        for (std::uint16_t i = 1; i <= table.get_LinkCount(); ++i)
            if (smart_ptr<I_Link> link = table.get_Link(i)) link->PlanDeletionOfAll(&table, plan);
    } else {
        // From the highest RecID down, as a deletion of a set runs.
        for (RecID r = records.FindLast(); r != 0; r = records.FindPrev(r))
            if (table.get_RecordExists(r) && visit.ruled.Insert(r)) plan.PlanRules(visit, r);
    }
    plan.Drain();
    return plan.JudgeDefaults(table);
}

DefaultsToJudge DeletionPlan::Check(I_TableEx& table, RecID id) {
    DeletionPlan plan;
    plan.Visit_(plan.VisitOf(&table), id);
    plan.Drain();
    return plan.JudgeDefaults(table);
}

}  // namespace orx
