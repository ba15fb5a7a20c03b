// What lasts: changes reach the files at the Flush or Close after them. A
// child process adds records, flushes, adds many more and ends without a
// Close, as a crash would; the database then opens as the flush left it,
// the journal putting back every page written after the flush.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "database/create_database.h"
#include "field_text.h"
#include "kernel/process/startup.h"
#include "zshared/streams/disk_location.h"
#include "zshared/errors/exception.h"
#include "zshared/values/field_types.h"

using namespace orx;

static void AddNotes(I_TableEx* notes, int count, char const* text) {
    for (int i = 0; i < count; ++i) {
        notes->SetBlank(kValueAccessNew);
        Put(notes, "Text", String(text));
        notes->AddRecord();
    }
}

// The child: its changes after the last Flush are lost when it ends.
static int CrashAfterWork(std::string const& path) {
    ZephrineInit(1 << 20);  // a small cache: unflushed pages go to the files
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Disk);
    db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
    if (db->get_Exists()) db->ThrowOut();
    db->Create();
    smart_ptr<I_TableEx> notes = db->CreateTable(String("Notes"));
    notes->CreateField(String("Text"), kTypeVarChar, 0, nullptr);
    AddNotes(notes.get(), 3, "kept");
    db->Flush();
    AddNotes(notes.get(), 20000, "lost, and long enough to push pages out of the cache before any flush");
    std::printf("child: %u records in the table, 3 of them flushed\n", notes->get_RecordCount());
    std::fflush(stdout);
    _exit(0);  // no Close, no ZephrineShutDown
}

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "durability.zdb";
    pid_t child = fork();
    if (child == 0) CrashAfterWork(path);
    int status = 0;
    waitpid(child, &status, 0);

    ZephrineInit(8 << 20);
    try {
        smart_ptr<I_Database> db = CreateDatabase(kStorage_Disk);
        db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        std::printf("a journal waits: %s\n", db->CheckRollback() ? "yes" : "no");
        db->Open();  // puts the journal's pages back first
        smart_ptr<I_TableEx> notes = db->get_Table(String("Notes"));
        std::printf("after the crash: %u records, restored from the journal: %s\n", notes->get_RecordCount(),
                    db->get_IsRestored() ? "yes" : "no");
        // Close writes what a Flush would.
        AddNotes(notes.get(), 1, "closed");
        notes = nullptr;
        db->Close();
        db->Open();
        std::printf("after a close: %u records\n", db->get_Table(String("Notes"))->get_RecordCount());
        db->Close();
    } catch (xException const& e) {
        std::printf("failed: %s\n", e.what());
        ZephrineShutDown();
        return 1;
    }
    ZephrineShutDown();
    return 0;
}
// Prints:
// child: 20003 records in the table, 3 of them flushed
// a journal waits: yes
// after the crash: 3 records, restored from the journal: yes
// after a close: 4 records
