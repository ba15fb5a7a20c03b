// I_PageCacheFile: what the page cache asks of a cached file beyond I_File:
// the byte order and ciphers of its pages and the rollback journal of its
// volume. A file answers it through QueryInterface with kIID; for an
// embedded file that does not, the cache reads the byte order and required
// encryption from I_File_Embedded and the journal from the file's volume
// (no cipher). Any other file is cached unswapped, unencrypted and
// unjournalled.
//
// Closing a cached file writes its pages back through these traits, so a
// class that answers them closes the file in its own destructor, while they
// still answer.
#pragma once

#include "kernel/encryption/i_encryptor.h"
#include "storage/journal/i_rollback_journal.h"
#include "zshared/system/i_unknown.h"

namespace orx {

class I_PageCacheFile {
public:
    // A private id, answered beside I_File_Embedded.
    static constexpr unsigned int kIID = 0x7FFF0101;

    // The file's volume stores numbers in the other byte order.
    virtual bool DetectIfSwap() const = 0;
    // The file must be written encrypted.
    virtual bool GetEncryptorRequired() const = 0;
    // The cipher of a direction (0 encrypts, 1 decrypts), or null.
    virtual I_Encryptor* GetEncryptor(int direction) const = 0;
    // The rollback journal of the file's volume, or null (no journal).
    virtual I_RollbackJournal* Get_RB_Journal() const = 0;
    // Saves to the journal, without a sync, the volume bytes beside the
    // page itself that writing back a page ending at `end` will change (the
    // file's record when the file grows), so that the one journal sync
    // before a whole-cache flush covers them too.
    virtual void SaveBeforeWriteBack(std::uint64_t /*end*/) {}

    virtual ~I_PageCacheFile() = default;
};

}  // namespace orx
