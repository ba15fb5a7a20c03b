// A host may stop the kernel from the destructor of a static object made
// before its first database, which runs at exit after the statics the
// kernel made later. The stop must still find the process-wide lists: the
// process then ends cleanly, and a double free there fails this test. The
// process is a child of its own, so the kernel it leaves started until its
// exit is not the one the other tests of this binary start and stop.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "database/create_database.h"
#include "kernel/process/startup.h"
#include "support/child_process.h"
#include "support/temp_folder.h"
#include "zshared/streams/disk_location.h"

namespace orx {
namespace {

struct StopAtExit {
    StopAtExit() { ZephrineInit(8u << 20); }
    ~StopAtExit() { ZephrineShutDown(); }
};

TEST(ShutdownAtExit, AStopFromAStaticDestructorAfterDatabasesWereUsed) {
    test::TempFolder folder;
    // Output still buffered would be written twice, by the child at its exit too.
    std::fflush(nullptr);
    int code = test::RunInChild([&] {
        static StopAtExit stop;
        smart_ptr<I_Database> db = CreateDatabase(kStorage_Disk);
        db->put_Location(CreateDiskLocation(String::fromUtf8(folder.str() + "/db")));
        db->Create();
        bool open = db->get_IsOpen();
        db->Close();
        db = nullptr;
        // A normal exit: the static destructors run, the stop among them.
        std::exit(open ? 0 : 3);
    });
    EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace orx
