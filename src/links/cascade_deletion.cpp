/*
 * Runs chained deletions breadth-first from a thread-local queue. The outermost DeleteRecords owns
 * the queue on its stack and drains it; calls nested in its DeleteEach only append and return.
 * StCascadeChainApart hides the queue for a scope, so a DeleteRecords inside it starts a queue of
 * its own.
 */
#include "links/cascade_deletion.h"

#include <deque>
#include <utility>

#include "tables/i_table_ex.h"

namespace orx {

namespace {

struct Pending {
    smart_ptr<I_TableEx> table;
    smart_ptr<Set> records;
};

// The work list of the thread's running chain; null while none runs.
thread_local std::deque<Pending>* tlsPending = nullptr;

void DeleteEach(Set const& records, I_TableEx& table) {
    smart_ptr<SetIterator> it = records.MakeNewIterator();
    for (RecID r = it->First(); r; r = it->Next())
        if (table.get_RecordExists(r)) table.DeleteCascadedRecord(r);
}

}  // namespace

void DeleteRecords(smart_ptr<Set> set, I_TableEx* table) {
    if (!set || !table || set->get_IsEmpty()) return;
    if (tlsPending) {
        tlsPending->push_back(Pending{smart_ptr<I_TableEx>(table), set});
        return;
    }
    std::deque<Pending> pending;
    tlsPending = &pending;
    try {
        DeleteEach(*set, *table);
        while (!pending.empty()) {
            // Moved out before the pop, as the deletions below may append to the queue.
            Pending next = std::move(pending.front());
            pending.pop_front();
            DeleteEach(*next.records, *next.table);
        }
    } catch (...) {
        // Without this reset the thread's next call would append to a destroyed queue.
        tlsPending = nullptr;
        throw;
    }
    tlsPending = nullptr;
}

StCascadeChainApart::StCascadeChainApart() : mOuter(std::exchange(tlsPending, nullptr)) {}

StCascadeChainApart::~StCascadeChainApart() { tlsPending = static_cast<std::deque<Pending>*>(mOuter); }

}  // namespace orx
