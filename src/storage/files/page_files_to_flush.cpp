#include "storage/files/page_files_to_flush.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "storage/files/page_file.h"

namespace orx {

namespace {

std::mutex& ListMutex() {
    static std::mutex m;
    return m;
}

std::vector<PageFile*>& Listed() {
    static std::vector<PageFile*> files;
    return files;
}

}  // namespace

void ListPageFileToFlush(PageFile* file) {
    std::lock_guard lock(ListMutex());
    Listed().push_back(file);
}

void UnlistPageFileToFlush(PageFile* file) noexcept {
    std::lock_guard lock(ListMutex());
    auto& all = Listed();
    all.erase(std::remove(all.begin(), all.end(), file), all.end());
}

void FlushListedPageFiles(std::function<bool(PageFile&)> const& take) {
    std::vector<PageFile*> chosen;
    {
        std::lock_guard lock(ListMutex());
        for (PageFile* file : Listed())
            if (take(*file)) chosen.push_back(file);
    }
    // A flush lets its file leave the list; one that found the file closed
    // (thrown out) has nothing to write either.
    for (PageFile* file : chosen) {
        if (file->get_IsOpen())
            file->Flush();
        else
            file->LeaveFlushList();
    }
}

}  // namespace orx
