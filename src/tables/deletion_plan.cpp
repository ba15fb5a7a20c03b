#include "tables/deletion_plan.h"

#include "links/i_link.h"
#include "zshared/array_set.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

// The depth of the deletions running on this thread.
thread_local unsigned tlsDeletionDepth = 0;

}  // namespace

StDeletion::StDeletion() : mOutermost(tlsDeletionDepth == 0) { ++tlsDeletionDepth; }

StDeletion::~StDeletion() { --tlsDeletionDepth; }

DeletionPlan::Visit& DeletionPlan::VisitOf(I_TableEx* table) { return mVisits[table]; }

void DeletionPlan::CheckRecord(I_TableEx* table, Visit& visit, RecID id) {
    if (visit.allChecked || !visit.checked.insert(id).second) return;
    table->Check_OnDeleteRecord(id);
}

void DeletionPlan::PlanRules(I_TableEx* table, Visit& visit, RecID id) {
    if (!visit.ruled.insert(id).second) return;
    // From the last link to the first, as the deletion applies them.
    for (std::uint16_t i = table->get_LinkCount(); i > 0; --i)
        if (smart_ptr<I_Link> link = table->get_Link(i)) link->PlanDeletion(id, table, *this);
}

void DeletionPlan::Reach(I_TableEx* table, Set const& records) {
    if (!table || records.get_IsEmpty()) return;
    mPending.push_back(Pending{table, records.Clone()});
}

void DeletionPlan::Reach(I_TableEx* table, RecID id) {
    if (!table || id == 0) return;
    mPending.push_back(Pending{table, smart_ptr<Set>(new ArraySet(&id, 1))});
}

void DeletionPlan::Drain() {
    while (!mPending.empty()) {
        Pending next = std::move(mPending.front());
        mPending.pop_front();
        Visit& visit = VisitOf(next.table);
        smart_ptr<SetIterator> it = next.records->MakeNewIterator();
        for (RecID r = it->First(); r; r = it->Next()) {
            // A cascade passes over a record that is gone.
            if (!next.table->get_RecordExists(r)) continue;
            CheckRecord(next.table, visit, r);
            PlanRules(next.table, visit, r);
        }
    }
}

void DeletionPlan::Check(I_TableEx& table, BitSet const& records, bool whole) {
    DeletionPlan plan;
    Visit& visit = plan.VisitOf(&table);
    // Every record's own checks come first, as the deletions make them.
    records.ForEach([&](RecID r) {
        if (table.get_RecordExists(r)) plan.CheckRecord(&table, visit, r);
    });
    if (whole) {
        visit.allChecked = true;
        visit.checked.clear();
        // The records of an emptied table are not ruled one by one: should a
        // rule reach one of them, its own rules are asked then.
        for (std::uint16_t i = 1; i <= table.get_LinkCount(); ++i)
            if (smart_ptr<I_Link> link = table.get_Link(i)) link->PlanDeletionOfAll(&table, plan);
    } else {
        // From the highest RecID down, as a deletion of a set runs.
        for (RecID r = records.FindLast(); r != 0; r = records.FindPrev(r))
            if (table.get_RecordExists(r)) plan.PlanRules(&table, visit, r);
    }
    plan.Drain();
}

void DeletionPlan::Check(I_TableEx& table, RecID id) {
    DeletionPlan plan;
    Visit& visit = plan.VisitOf(&table);
    plan.CheckRecord(&table, visit, id);
    plan.PlanRules(&table, visit, id);
    plan.Drain();
}

}  // namespace orx
