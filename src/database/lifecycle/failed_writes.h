// What a failed write or sync of a database's files leaves behind, and the
// rule that mends it: the host call that met it fails with a coded error
// and the database is read back from its files through the rollback
// journal, so that memory and files hold the last commit again.
//
// A write that fails part way through a change (a page written back while
// a cache makes room, a segment map's nodes, a journal copy or its sync)
// may leave the structures in memory out of step with the files, which no
// undo of records mends; the journal holds every page's committed bytes
// (no page reaches a volume before its copy is durable), so a restore from
// it does. The restore runs at the end of the outermost kernel call of the
// thread (the serialisation held once): nothing of the database is in use
// beneath the host then. A host call that met a failure and ended without
// such a check (a record added through a table object) leaves the mark on
// the files; the next checked call (an SQL statement, a Flush, a Commit)
// restores first and refuses, and Close closes without a commit and
// refuses, so no change after the failure is ever taken as kept.
#pragma once

#include "kernel/objects/database_serial.h"

namespace orx {

namespace failed_writes {
// Restores every open database of the process whose files failed a change;
// with `refuse`, one restored (or left as it is, having no journal) raises
// xOSFileError 0x59506. Costs a load while no file failed.
void Restore(bool refuse);
}  // namespace failed_writes

// Runs `call`. When the thread holds the serialisation once (its caller is
// the host), a database of the process whose files failed a change is
// restored: before the call (then 0x59506 refuses it: changes since the
// last commit are gone), after a call that failed (its error goes on), and
// after a call that ended although a change failed under it (0x59506: a
// failed write fails the call). Inside another kernel call it only runs
// `call`.
template <class Call>
void RunRestoringAfterFailedWrites(Call&& call) {
    if (!DatabaseSerial::HeldOnceByThisThread()) {
        call();
        return;
    }
    failed_writes::Restore(true);
    try {
        call();
    } catch (...) {
        try {
            failed_writes::Restore(false);
        } catch (...) {
            // The call's own error says what failed; the restore's would hide it.
        }
        throw;
    }
    failed_writes::Restore(true);
}

}  // namespace orx
