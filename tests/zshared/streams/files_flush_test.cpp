// Flushes of several files at once: each file's flush on a thread of its
// own, the call's errors after all are done.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "support/failing_allocations.h"
#include "support/temp_folder.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/file.h"
#include "zshared/streams/file_disk.h"
#include "zshared/streams/files_flush.h"

namespace orx {
namespace {

// A failed allocation anywhere in the call (a helper thread's state among
// them) fails the call or is absorbed, never ends the process: a helper
// thread started before the failing one was let go unjoined, which called
// std::terminate. After it the files flush again.
TEST(FilesFlush, AFailedAllocationFailsTheCallAndLeavesNoThreadUnjoined) {
#ifdef ZK_SANITIZED
    GTEST_SKIP() << "the sanitizers keep their own allocator: no allocation can be made to fail";
#endif
    test::TempFolder tmp;
    std::vector<smart_ptr<I_File>> files;
    for (int i = 0; i < 4; ++i) {
        files.push_back(CreateFile(smart_ptr<I_Location>(
            CreateDiskLocation(String::fromUtf8(tmp.str() + "/f" + std::to_string(i) + ".bin")))));
        files.back()->Create();
    }
    std::vector<I_File*> raw;
    for (auto const& f : files) raw.push_back(f.get());
    long n = 0;
    for (; n < 1000; ++n) {
        for (std::size_t i = 0; i < files.size(); ++i) files[i]->Write("abcd", 4 * static_cast<std::uint64_t>(n), 4);
        bool failed = false;
        test::FailAllocationAfter(n);
        try {
            FlushFilesTogether(raw);
        } catch (std::bad_alloc const&) {
            failed = true;
        }
        bool const met = test::StopFailingAllocations();
        if (!met) break;
        if (failed) {
            EXPECT_NO_THROW(FlushFilesTogether(raw)) << "allocation " << n;
        }
        for (auto const& f : files) EXPECT_FALSE(f->get_FlushPending()) << "allocation " << n;
    }
    EXPECT_GT(n, 0) << "no allocation failed";
    EXPECT_LT(n, 1000) << "the call never ran whole";
    for (auto const& f : files) f->Close();
}

}  // namespace
}  // namespace orx
