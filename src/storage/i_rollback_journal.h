// I_RollbackJournal: what the page cache and the volumes need of a
// database's rollback journal. The journal keeps the on-disk form of every
// page (and length) changed since the last commit, so an interrupted flush
// can be undone.
#pragma once

#include <cstdint>

#include "zshared/i_unknown.h"

namespace orx {

class I_File;

class I_RollbackJournal : public I_Unknown {
public:
    // Saves the 4096 bytes at `page`, the on-disk form of the page of `file`
    // at `position`, unless a copy of that page is already kept since the
    // last commit.
    virtual void AddPage(I_File* file, std::uint64_t position, char const* page) = 0;
    // Makes the saved copies durable. Called before every write-back of a
    // page of a journalled file, so it must cost nothing when no copy was
    // added since the previous call.
    virtual void Flush() = 0;
};

}  // namespace orx
