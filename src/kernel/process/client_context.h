// The per-thread client context, the current database and the dump order.
//
// Each thread that works for a client carries a record naming the client
// (an opaque key) and, under a database server, the server's object for that
// client. The kernel only reads and clears the record; the host fills it.
#pragma once

#include <cstdint>

#include "kernel/process/i_host_client.h"
#include "zshared/values/dump_sort_order.h"
#include "zshared/threads/tls_var.h"

namespace orx {

class I_Database;

struct ClientContext {
    // Identifies the client the thread works for; 0 when there is none.
    std::uintptr_t mClientKey = 0;
    // The host server's object for that client; null without a server.
    I_ClientHandler* mClientHandler = nullptr;
};

// Per-thread value: a ClientContext* made on first use, freed when its thread
// ends.
extern TLS_Var tlsClientContext;

// The calling thread's record, made with both fields 0 on first use.
ClientContext* GetClientContext();
// Sets both fields of the calling thread's record to 0 and returns it.
ClientContext* ClearCurrentClientContext();
// Frees the calling thread's record now (the thread end hook; a thread that
// ends without it frees its record as it ends).
void FreeCurrentClientContext();

// The host server's object of the calling thread's client, or null.
I_ClientHandler* GetCurrentClientHandler();

// The process-wide current database; not reference counted.
I_Database* GetCurrentDb();
void SetCurrentDb(I_Database* db);
// Clears the current database when it is `db` (a database that goes).
void ForgetCurrentDb(I_Database* db);

// Dump order when there is no host server object.
extern EDumpSortOrder gDumpSortOrder;
// The client's dump order under a server, else gDumpSortOrder.
EDumpSortOrder GetDumpSortOrder();

}  // namespace orx
