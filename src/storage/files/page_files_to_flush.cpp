#include "storage/files/page_files_to_flush.h"

#include <mutex>
#include <vector>

#include "storage/files/page_file.h"

namespace orx {

namespace {

std::mutex& ListMutex() {
    static std::mutex m;
    return m;
}

struct Listing {
    PageFile* file;
    I_File const* storage;
};

std::vector<Listing>& Listed() {
    static std::vector<Listing> files;
    return files;
}

}  // namespace

void ListPageFileToFlush(PageFile* file, I_File const* storage) {
    std::lock_guard lock(ListMutex());
    Listed().push_back({file, storage});
}

void UnlistPageFileToFlush(PageFile* file) noexcept {
    std::lock_guard lock(ListMutex());
    auto& all = Listed();
    std::erase_if(all, [file](Listing const& listing) { return listing.file == file; });
}

void FlushListedPageFiles(std::function<bool(I_File const*)> const& take) {
    std::vector<PageFile*> chosen;
    {
        std::lock_guard lock(ListMutex());
        for (Listing const& listing : Listed())
            if (take(listing.storage)) chosen.push_back(listing.file);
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
