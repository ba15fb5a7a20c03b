/*
 * Keeps one process-wide list of journals behind a mutex and flushes them through a hook that
 * registration installs.
 */
#include "storage/journal/rbj_registry.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "storage/journal/rollback_journal.h"
#include "storage/volume/page_cache.h"

namespace orx {

namespace {

std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}

// Callers hold RegistryMutex for as long as they use the returned reference.
std::vector<RollbackJournal*>& Registry() {
    static std::vector<RollbackJournal*> journals;
    return journals;
}

}  // namespace

void RegisterRBJournal(RollbackJournal* journal) {
    std::lock_guard lock(RegistryMutex());
    Registry().push_back(journal);
    gpFlushAllRBJournals = &FlushAllRBJournals_impl;
}

void UnregisterRBJournal(RollbackJournal* journal) {
    std::lock_guard lock(RegistryMutex());
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), journal), r.end());
}

// The lock stays held through the loop, so no journal leaves the list mid-flush; Flush itself must
// not register or unregister, as the mutex is not recursive.
void FlushAllRBJournals_impl() {
    std::lock_guard lock(RegistryMutex());
    for (RollbackJournal* journal : Registry()) journal->Flush();
}

}  // namespace orx
