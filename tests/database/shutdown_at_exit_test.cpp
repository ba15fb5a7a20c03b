// A host may stop the kernel from the destructor of a static object made
// before its first database, which runs at exit after the statics the
// kernel made later. The stop must still find the process-wide lists: the
// process then ends cleanly, and a double free there fails this test.
#include <gtest/gtest.h>

#include "database/create_database.h"
#include "kernel/startup.h"
#include "support/temp_folder.h"
#include "zshared/disk_location.h"

namespace orx {
namespace {

struct StopAtExit {
    StopAtExit() { ZephrineInit(8u << 20); }
    ~StopAtExit() { ZephrineShutDown(); }
};

TEST(ShutdownAtExit, AStopFromAStaticDestructorAfterDatabasesWereUsed) {
    ZephrineShutDown();
    static StopAtExit stop;
    test::TempFolder folder;
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Disk);
    db->put_Location(CreateDiskLocation(String::fromUtf8(folder.str() + "/db")));
    db->Create();
    EXPECT_TRUE(db->get_IsOpen());
    db->Close();
    db = nullptr;
}

}  // namespace
}  // namespace orx
