#include "zshared/streams/files_flush.h"

#include <exception>
#include <thread>

#include "zshared/streams/i_file.h"

namespace orx {

void FlushFilesTogether(std::vector<I_File*> const& files) {
    std::vector<I_File*> pending;
    for (I_File* file : files) {
        if (!file) continue;
        // What reaches beyond the file (a watch told of a change) runs here,
        // one file after the other.
        file->PrepareFlush();
        if (file->get_FlushPending()) pending.push_back(file);
    }
    if (pending.size() < 2) {
        for (I_File* file : pending) file->Flush();
        return;
    }
    std::vector<std::exception_ptr> failures(pending.size());
    auto flush = [&](std::size_t i) {
        try {
            pending[i]->Flush();
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(pending.size() - 1);
    for (std::size_t i = 0; i + 1 < pending.size(); ++i) {
        try {
            helpers.emplace_back(flush, i);
        } catch (...) {
            // No thread to be had (none left, or no memory for one): this
            // one flushes the file too. The helpers started are joined
            // below: one let go unjoined would end the process.
            flush(i);
        }
    }
    flush(pending.size() - 1);
    for (std::thread& helper : helpers) helper.join();
    for (std::exception_ptr const& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace orx
