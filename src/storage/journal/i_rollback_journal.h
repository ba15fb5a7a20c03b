// I_RollbackJournal: what the page cache and the volumes need of a
// database's rollback journal. The journal keeps the on-disk form of every
// page (and length) changed since the last commit, so an interrupted flush
// can be undone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "zshared/streams/i_file.h"
#include "zshared/system/i_unknown.h"

namespace orx {

class I_RollbackJournal : public I_Unknown {
public:
    static constexpr std::uint32_t kSavedPageSize = 4096;

    // Saves the 4096 bytes at `page`, the on-disk form of the page of `file`
    // at `position`, unless a copy of that page is already kept since the
    // last commit.
    virtual void AddPage(I_File* file, std::uint64_t position, char const* page) = 0;
    // Makes the saved copies durable. Called before every write-back of a
    // page of a journalled file, so it must cost nothing when no copy was
    // added since the previous call.
    virtual void Flush() = 0;
    // Makes durable what a direct write of the `count` pages of `file` from
    // `position` on depends on: the saved copies of those pages. A journal
    // that knows which copies are durable already syncs only when one of
    // them is not.
    virtual void FlushBefore(I_File* file, std::uint64_t position, std::uint32_t count) {
        (void)file, (void)position, (void)count;
        Flush();
    }
    // The copies saved since the last commit hold what a change of cipher
    // is rewriting pages to hide (bytes in the clear, or under a key being
    // replaced): the commit must not leave them in the file.
    virtual void ForgetCopiesAtCommit() {}
    // Saves the `count` pages of `file` from `position` on as they stand in
    // the file (a page cut short by the file's end is saved with zeros after
    // it). A journal that knows which pages it keeps, or needs no copy of,
    // reads only the others. The copies are durable after the next Flush (or
    // FlushBefore over them).
    virtual void SaveFilePages(I_File* file, std::uint64_t position, std::uint32_t count) {
        std::vector<char> page(kSavedPageSize);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint64_t at = position + std::uint64_t(i) * kSavedPageSize;
            std::fill(page.begin(), page.end(), 0);
            file->Read(page.data(), at, kSavedPageSize);
            AddPage(file, at, page.data());
        }
    }
};

}  // namespace orx
