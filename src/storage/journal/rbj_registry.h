// The journals in use (created for writing), so that the page cache can
// make every journal durable before it writes dirty pages back.
#pragma once

namespace orx {

class RollbackJournal;

void RegisterRBJournal(RollbackJournal* journal);
void UnregisterRBJournal(RollbackJournal* journal);
// Flushes every registered journal; installed as the page cache's hook.
void FlushAllRBJournals_impl();

}  // namespace orx
